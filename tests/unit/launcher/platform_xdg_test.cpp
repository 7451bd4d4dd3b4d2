// The Linux side of the launcher's platform services, on real files in a temporary HOME.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <thread>

#include "launcher/core/registration.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/files.h"
#include "zunta/platform/instance_guard.h"
#include "zunta/platform/process.h"
#include "zunta/platform/special_folders.h"
#include "zunta/platform/url_scheme.h"

namespace zunta::platform {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadBytes;

// Points HOME and the XDG variables at a temporary folder for one test.
class XdgHome : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test starts with HOME at its own temporary folder and the four XDG variables unset,
        // so the variables of the machine running the tests cannot change the folders found.
        home_ = temp_.path().string();
        ::setenv("HOME", home_.c_str(), 1);
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_BIN_HOME"}) {
            ::unsetenv(name);
        }
    }
    zunta::testsupport::TempFolder temp_;
    std::string home_;
};

// Sets the variable, or unsets it for nothing.
void SetEnvironment(const char* name, const std::optional<std::string>& value) {
    // An empty optional unsets the variable rather than setting it to an empty value; the HOME
    // unset cases rely on this.
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

TEST_F(XdgHome, SpecialFoldersFollowTheXdgFolders) {
    CreateFolders(home_ + "/cfg");
    // The file goes below the folder that the second and fourth cases give as XDG_CONFIG_HOME. Its
    // documents entry uses $HOME, which gives the separator alone when HOME is unset, as the
    // fourth case expects. Its public entry is absolute and is read even then.
    std::ofstream(home_ + "/cfg/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                 << "XDG_DOCUMENTS_DIR=\"$HOME/내 문서\"\n"
                                                 << "XDG_PUBLICSHARE_DIR=\"/srv/public/\"\n";
    using Value = std::optional<std::string>;
    struct Case {
        const char* what;
        Value home, configHome, dataHome, dataDirs, binHome;
        SpecialFolders expected;
    };
    const Value unset;
    // Traced from the cases: every folder ends in a slash, so home_ + "/data" gains one. A
    // relative XDG_BIN_HOME falls back to .local/bin. An XDG_DATA_DIRS whose first entry is
    // relative gives /usr/local/share/ even though /usr/share follows, while an absolute first
    // entry such as /opt/share/ is taken.
    const Case cases[] = {
        {"HOME alone",
         home_,
         unset,
         unset,
         unset,
         unset,
         {home_ + "/Documents/", "/usr/local/share/", home_ + "/.local/share/",
          home_ + "/.local/bin/", home_ + "/Public/"}},
        {"user-dirs.dirs and XDG variables; relative entries do not count",
         home_,
         home_ + "/cfg",
         home_ + "/data/",
         "relative:/usr/share",
         "bin",
         {home_ + "/내 문서/", "/usr/local/share/", home_ + "/data/", home_ + "/.local/bin/",
          "/srv/public/"}},
        // Nothing is made up below the file-system root: an unknown folder is the separator.
        {"HOME unset",
         unset,
         unset,
         unset,
         unset,
         unset,
         {"/", "/usr/local/share/", "/", "/", "/"}},
        {"HOME unset, absolute XDG variables",
         unset,
         home_ + "/cfg",
         home_ + "/data",
         "/opt/share/:/usr/share",
         home_ + "/bin",
         {"/", "/opt/share/", home_ + "/data/", home_ + "/bin/", "/srv/public/"}},
    };
    for (const Case& c : cases) {
        SetEnvironment("HOME", c.home);
        SetEnvironment("XDG_CONFIG_HOME", c.configHome);
        SetEnvironment("XDG_DATA_HOME", c.dataHome);
        SetEnvironment("XDG_DATA_DIRS", c.dataDirs);
        SetEnvironment("XDG_BIN_HOME", c.binHome);
        const SpecialFolders folders = InitSpecialFolders();
        EXPECT_EQ(folders.myDocumentsDir, c.expected.myDocumentsDir) << c.what;
        EXPECT_EQ(folders.commonAppDataDir, c.expected.commonAppDataDir) << c.what;
        EXPECT_EQ(folders.localAppDataDir, c.expected.localAppDataDir) << c.what;
        EXPECT_EQ(folders.programFilesDir, c.expected.programFilesDir) << c.what;
        EXPECT_EQ(folders.commonDocumentsDir, c.expected.commonDocumentsDir) << c.what;
    }
    EXPECT_EQ(GetSpecialFolder(static_cast<SpecialFolderKind>(5)), "");  // no such kind
}

TEST_F(XdgHome, GuardIsHeldOnceUntilReleased) {
    const std::string folder = home_ + "/lock/";
    // The lock folder does not exist yet, so a successful Acquire here depends on it being made.
    // Each name is locked on its own, which is why OTHER is acquired while the first name is held.
    auto first = InstanceGuard::Acquire("ZUNTA_RUN-2019", folder);
    ASSERT_EQ(first->outcome(), InstanceGuard::Outcome::Acquired);
    // flock locks belong to the open file, so a second open in this process meets the lock as
    // another process would.
    EXPECT_EQ(InstanceGuard::Acquire("ZUNTA_RUN-2019", folder)->outcome(),
              InstanceGuard::Outcome::AlreadyRunning);
    EXPECT_EQ(InstanceGuard::Acquire("OTHER", folder)->outcome(), InstanceGuard::Outcome::Acquired);
    first->Release();
    EXPECT_EQ(InstanceGuard::Acquire("ZUNTA_RUN-2019", folder)->outcome(),
              InstanceGuard::Outcome::Acquired);
    // A folder that cannot be made gives Failed, kept apart from AlreadyRunning.
    EXPECT_EQ(InstanceGuard::Acquire("ZUNTA_RUN-2019", "/proc/no-such/")->outcome(),
              InstanceGuard::Outcome::Failed);
}

TEST_F(XdgHome, StartProgramPassesTheArgumentsUntouchedWithoutAShell) {
    // The folder name holds a space and $HOME, which a shell would split or expand. The copied
    // program writes a .record file beside itself describing how it was started.
    const fs::path folder = temp_.path() / "My Docs $HOME" / "ZUNTA";
    CreateFolders(folder);
    const fs::path program = folder / "ZUNTA_Test";
    fs::copy_file(ZUNTA_TEST_CLIENT_STANDIN, program);
    // Quotes, a semicolon, $( ), backticks and %26 must all arrive as one untouched argument.
    const std::string list = "&ZURUN:UID=a b&X=\"q\";$(echo no)`x`%26";
    // The arguments vector alone decides what runs here; the commandLine text plays no part, as
    // the record proves.
    ASSERT_TRUE(StartProgram({"ignored here", {program.string(), list}}, false, true));
    const std::string record = ReadBytes(program.string() + ".record");
    // Traced from this parsing: the record's second line is the working directory, and what
    // follows it is each argument ended by a zero byte, with the program path first.
    const std::size_t cwdEnd = record.find('\n', record.find('\n') + 1);
    EXPECT_EQ(record.substr(record.find('\n') + 1, cwdEnd - record.find('\n') - 1),
              fs::current_path().string());
    EXPECT_EQ(record.substr(cwdEnd + 1), program.string() + '\0' + list + '\0');
    EXPECT_FALSE(StartProgram({"", {(folder / "missing").string()}}, false, false));
    EXPECT_EQ(ExecutableFileName("ZUNTA_Test"), "ZUNTA_Test");
    EXPECT_EQ(OwnProgramPath(), fs::canonical("/proc/self/exe").string());
}

// Without xdg-mime on the PATH the default handler is set in the user's mimeapps.list, every
// other line kept.
TEST_F(XdgHome, DesktopEntryAndDefaultHandlerWithoutXdgMime) {
    // PATH is saved and pointed at a folder that does not exist, so xdg-mime cannot be found and
    // the list file is edited directly. PATH is restored after the cases.
    const std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (home_ + "/empty-bin").c_str(), 1);
    const std::string list = home_ + "/.config/mimeapps.list";
    const std::string entry = "x-scheme-handler/zurun=zunta-run.desktop\n";
    struct Case {
        std::optional<std::string> before;  // nothing: no list yet
        std::string after;
    };
    // The cases fix these rules. A missing or empty list gains a Default Applications section. An
    // earlier zurun line there is replaced in place and the other lines are kept. CRLF ends become
    // LF. The entry goes at the end of that section, before the next one. A zurun line in another
    // section stays, and a new section is added at the end.
    const Case cases[] = {
        {std::nullopt, "[Default Applications]\n" + entry},
        {"", "[Default Applications]\n" + entry},
        {"[Added Associations]\ntext/plain=editor.desktop\n"
         "[Default Applications]\nx-scheme-handler/zurun=old.desktop\ntext/html=web.desktop\n",
         "[Added Associations]\ntext/plain=editor.desktop\n"
         "[Default Applications]\n" +
             entry + "text/html=web.desktop\n"},
        {"[Default Applications]\r\na=b.desktop\r\n[Other]\nc=d\n",
         "[Default Applications]\na=b.desktop\n" + entry + "[Other]\nc=d\n"},
        {"[Other]\nx-scheme-handler/zurun=keep\n",
         "[Other]\nx-scheme-handler/zurun=keep\n[Default Applications]\n" + entry},
    };
    for (const Case& c : cases) {
        fs::remove(list);
        if (c.before) {
            CreateFolders(home_ + "/.config");
            std::ofstream(list, std::ios::binary) << *c.before;
        }
        EXPECT_TRUE(
            RegisterUrlScheme(launcher::kLauncherScheme, "/opt/My \"ZUNTA\" 100%/ZUNTA_Run"));
        EXPECT_EQ(ReadBytes(list), c.after) << c.before.value_or("(no list)");
    }
    ::setenv("PATH", path.c_str(), 1);
    // Inside the quoted Exec path, each double quote is written as two backslashes and a quote,
    // and % is doubled, so 100% becomes 100%%. The trailing %u is left for the URL.
    EXPECT_EQ(ReadBytes(home_ + "/.local/share/applications/zunta-run.desktop"),
              "[Desktop Entry]\nType=Application\nName=ZUNTA Launcher\n"
              "Exec=\"/opt/My \\\\\"ZUNTA\\\\\" 100%%/ZUNTA_Run\" %u\n"
              "NoDisplay=true\nTerminal=false\nMimeType=x-scheme-handler/zurun;\n");
}

// Without HOME there is no applications folder: nothing is written below the file-system root.
TEST_F(XdgHome, NoRegistrationWithoutAHome) {
    ::unsetenv("HOME");
    // With HOME unset the special folders fall back to the separator, as the SpecialFolders cases
    // show, so registration has to fail rather than write there.
    EXPECT_FALSE(RegisterUrlScheme(launcher::kLauncherScheme, "/opt/ZUNTA_Run"));
    EXPECT_FALSE(fs::exists("/.local/share/applications/zunta-run.desktop"));
}

}  // namespace
}  // namespace zunta::platform
