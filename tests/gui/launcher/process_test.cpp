// The built ZUNTA_Run as a real process: a temporary HOME, ZUNTA_SERVER_URL pointing at a
// real server on 127.0.0.1, and the stand-in test client in the install folder.
#include <gtest/gtest.h>
#include <QProcess>

#include "tests/gui/launcher/launcher_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "zunta/guards.h"
#include "zunta/platform/front_window.h"
#include "zunta/platform/instance_guard.h"
#include "zunta/qt/front_request.h"

namespace zunta::launcher {
namespace {

using testsupport::HttpTestServer;
using testsupport::ReadBytes;
using testsupport::Reply;
namespace fs = std::filesystem;

class LauncherProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = temp_.path();
        work_ = home_ / "work";
        fs::create_directories(work_);
        fs::create_directories(home_ / "run");
        fs::permissions(home_ / "run", fs::perms::owner_all);
        standIn_ = InstallStandIn((home_ / "Documents" / "ZUNTA" / "").string());
    }

    std::unique_ptr<QProcess> Launch(const QStringList& arguments) {
        QProcessEnvironment env;
        const QString home = QString::fromStdString(home_.string());
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZUNTA_SERVER_URL", QString::fromStdString(server_.baseUrl()));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QString::fromStdString(work_.string()));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(ZUNTA_RUN_PROGRAM), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    // Waits for the end; true when the launcher ended on its own with exit code 0.
    static bool EndsWithZero(QProcess& process, int timeoutMs = 20000) {
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    fs::path Media(const char* name) const { return home_ / "Documents/ZUNTA/media" / name; }
    fs::path HandOff() const { return home_ / ".local/share/ZUNTA_RUN/ZUNTA_RUN.DAT"; }

    testsupport::TempFolder temp_;
    HttpTestServer server_;
    fs::path home_, work_, standIn_;
};

TEST_F(LauncherProcessTest, WithoutALinkItRegistersTheScheme) {
    auto launcher = Launch({});
    ASSERT_TRUE(EndsWithZero(*launcher));
    const std::string program = fs::canonical(ZUNTA_RUN_PROGRAM).string();
    const std::string entry = ReadBytes(home_ / ".local/share/applications/zunta-run.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + program + "\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/zurun;\n"), std::string::npos) << entry;
    EXPECT_NE(ReadBytes(home_ / ".config/mimeapps.list")
                  .find("[Default Applications]\nx-scheme-handler/zurun=zunta-run.desktop\n"),
              std::string::npos);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(fs::exists(home_ / "Documents/ZUNTA/ZUNTA_RUN"));
}

TEST_F(LauncherProcessTest, WithALinkItFetchesWritesStartsTheTestClientAndEnds) {
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT> Title </SUBJECT><QLIST>a,b</QLIST>"});
    auto launcher = Launch({"zurun:UID=s1&CHK=c9&IDKEY=1203&SNO=77", "tail"});
    ASSERT_TRUE(EndsWithZero(*launcher));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target,
              "/admin/api_getdata.php?cmd=ADD&mode=view&idkey=1203&sno=77&cate=1&page=1&");
    EXPECT_EQ(ReadBytes(Media("MyTitleStudy.txt")), "Title");
    EXPECT_EQ(ReadBytes(Media("MyVocaStudy.txt")), "a|b\r\n");
    EXPECT_TRUE(fs::is_directory(home_ / "Documents/ZUNTA/ZUNTA_RUN"));
    const auto record = AwaitStandInRecord(standIn_);
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.arguments,
              (std::vector<std::string>{standIn_.string(),
                                        "&zurun:UID=s1&CHK=c9&IDKEY=1203&SNO=77&tail"}));
    EXPECT_EQ(record.currentFolder, work_.string());  // the launcher's folder becomes its
}

TEST_F(LauncherProcessTest, KoreanLinkTextIsTakenAsCodePage949) {
    // The desktop hands the link over in UTF-8; the launcher's text is code page 949, as the
    // Windows shell would pass it: the request carries 949 bytes, the media files UTF-8.
    server_.setReply(kPackagePath, Reply{200, "<IDKEY>1203</IDKEY>"});
    auto launcher = Launch({QStringLiteral("zurun:UID=김철수&CHK=c9&IDKEY=1203&SNO=한")});
    ASSERT_TRUE(EndsWithZero(*launcher));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target,
              "/admin/api_getdata.php?cmd=ADD&mode=view&idkey=1203&sno=%C7%D1&cate=1&page=1&");
    EXPECT_NE(ReadBytes(Media("MyStudyStudy.txt")).find("&userid=김철수&"), std::string::npos);
    EXPECT_EQ(AwaitStandInRecord(standIn_).arguments.at(1),
              "&zurun:UID=\xB1\xE8\xC3\xB6\xBC\xF6&CHK=c9&IDKEY=1203&SNO=\xC7\xD1");
}

TEST_F(LauncherProcessTest, ASecondStartHandsOverToAFailedLauncher) {
    server_.setReply(kPackagePath, Reply{500, ""});
    auto first = Launch({"zurun:UID=a&IDKEY=1&SNO=1"});
    ZUNTA_WAIT_FOR(server_.requests().size() == 1, 20000);

    // The second start meets the guard, writes its hand-off and ends without a request of its
    // own; the failed first launcher takes the hand-off and fetches with its parameters.
    auto second = Launch({"zurun:UID=b&IDKEY=22&SNO=2"});
    ASSERT_TRUE(EndsWithZero(*second));
    ZUNTA_WAIT_FOR(server_.requests().size() == 2, 20000);
    EXPECT_EQ(server_.requests()[1].target,
              "/admin/api_getdata.php?cmd=ADD&mode=view&idkey=22&sno=2&cate=1&page=1&");
    ZUNTA_WAIT_FOR(!fs::exists(HandOff()), 5000);
    EXPECT_EQ(first->state(), QProcess::Running);  // failed again, still open
    EXPECT_FALSE(fs::exists(Media("")));
    EXPECT_FALSE(ReadStandInRecord(standIn_).present);

    // The system frees the guard with the process: the next start runs on its own.
    first->kill();
    first->waitForFinished(10000);
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    auto third = Launch({"zurun:UID=c&IDKEY=33&SNO=3"});
    ASSERT_TRUE(EndsWithZero(*third));
    EXPECT_EQ(server_.requests().size(), 3u);
    EXPECT_EQ(AwaitStandInRecord(standIn_).arguments.at(1), "&zurun:UID=c&IDKEY=33&SNO=3");
}

TEST_F(LauncherProcessTest, ARerunStartRunsBesideAHeldGuard) {
    server_.setReply(kPackagePath, Reply{500, ""});
    auto first = Launch({"zurun:IDKEY=1"});
    ZUNTA_WAIT_FOR(server_.requests().size() == 1, 20000);
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>R</SUBJECT>"});
    auto rerun = Launch({"zurun:rerun&IDKEY=5"});
    ASSERT_TRUE(EndsWithZero(*rerun));
    EXPECT_EQ(ReadBytes(Media("MyTitleStudy.txt")), "R");
    // The RERUN start fetched on its own and wrote no hand-off: the failed first launcher
    // took nothing over, so it does not go on to start the test client and end.
    ASSERT_TRUE(AwaitStandInRecord(standIn_).present);
    EXPECT_EQ(server_.requests().size(), 2u);
    EXPECT_FALSE(first->waitForFinished(2000));
    first->kill();
    first->waitForFinished(10000);
}

TEST_F(LauncherProcessTest, ALinkWhileATestIsOpenFetchesNothingAndBringsTheTestForward) {
    // This process is the open test: it holds the test client's guard and takes its requests.
    const std::string folder = RunDataFolder((home_ / ".local/share" / "").string());
    const auto testClient = platform::InstanceGuard::Acquire(kTestClientGuardName, folder);
    ASSERT_EQ(testClient->outcome(), platform::InstanceGuard::Outcome::Acquired);
    int requests = 0;
    const qt::FrontRequestListener front(
        platform::FrontRequestChannel(kTestClientGuardName, folder), [&requests] { ++requests; });
    ASSERT_TRUE(front.isListening());
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});

    // RERUN skips the launcher's own guard, not the open test.
    for (const char* link : {"zurun:UID=a&IDKEY=1&SNO=1", "zurun:RERUN&UID=a&IDKEY=1&SNO=1"}) {
        SCOPED_TRACE(link);
        const int before = requests;
        auto launcher = Launch({link});
        ZUNTA_WAIT_FOR(requests == before + 1, 20000);
        EXPECT_FALSE(launcher->waitForFinished(300)) << "the message waits for the student";
        launcher->kill();
        launcher->waitForFinished(10000);
    }
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(fs::exists(Media("")));
    EXPECT_FALSE(ReadStandInRecord(standIn_).present);
}

}  // namespace
}  // namespace zunta::launcher
