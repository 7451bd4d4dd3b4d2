// The user's copy of the test client, made from an installation's master copy in real folders:
// made once and then left alone, made again for every way the copy or the master can change,
// and never at the cost of the student's own files.
#include "launcher/core/user_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/files.h"
#include "zunta/platform/process.h"

namespace zunta::launcher {
namespace {

namespace fs = std::filesystem;
using Outcome = UserCopyResult::Outcome;
using testsupport::ReadBytes;

// The test client's file name in the platform's form for executables, so the same cases run on
// every system.
const std::string kProgram = platform::ExecutableFileName("ZUNTA_Test");

// Every file below `folder` by its '/'-separated path, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    // Keys are relative paths in generic, '/'-separated form, so maps built on any system compare
    // equal to the literal names in students_.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(folder).generic_string()] =
                ReadBytes(entry.path());
        }
    }
    return files;
}

void Write(const fs::path& file, const std::string& bytes) {
    ASSERT_TRUE(platform::CreateFolders(file.parent_path()));
    ASSERT_TRUE(platform::WriteFileReplacing(file, bytes)) << file;
}

class UserCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Write(master_ / kProgram, "test client 1.0");
        fs::permissions(master_ / kProgram, fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        Write(master_ / "Qt6Core.dll", "core 1.0");
        Write(master_ / "platforms" / "qwindows.dll", "platform plugin");
        // The student's files, from earlier tests.
        for (const auto& [name, bytes] : students_) {
            Write(install_ / name, bytes);
        }
    }

    UserCopyResult Ensure() { return EnsureUserCopy(master_, install_); }

    // The install folder holds exactly the master's files besides the student's and the list.
    void ExpectCurrentCopy() {
        std::map<std::string, std::string> expected = FilesBelow(master_);
        for (const auto& [name, bytes] : students_) {
            expected[name] = bytes;
        }
        std::map<std::string, std::string> actual = FilesBelow(install_);
        EXPECT_EQ(actual.erase(kCopyListName), 1u) << "no copy list";
        EXPECT_EQ(actual, expected);
        EXPECT_FALSE(fs::exists(install_ / "ZUNTA_RUN" / "testclient.new"));
        EXPECT_EQ(Ensure().outcome, Outcome::Current);
    }

    testsupport::TempFolder temp_{"user-copy"};
    const fs::path master_ = temp_.path() / "Program Files" / "ZUNTA" / "testclient";
    const fs::path install_ = temp_.path() / "Documents" / "ZUNTA";
    // These include a file inside ZUNTA_RUN, the folder that also holds the testclient.new
    // staging, so making and removing the staging must leave that file alone.
    const std::map<std::string, std::string> students_ = {
        {"media/MyDataStudy.txt", "<SUBJECT>S</SUBJECT>"},
        {"media/StudyLogOutbox.txt", "/admin/api_sendlog.php?idkey=1\r\n"},
        {"media/TestProgress.txt", "progress"},
        {"Result.txt", "Memo1\n"},
        {"ZUNTA_RUN/kept.txt", "the launcher's"},
        {"notes.txt", "the student's own file"},
    };
};

TEST_F(UserCopyTest, IsMadeOnceAndThenLeftAlone) {
    EXPECT_EQ(Ensure().outcome, Outcome::Copied);
    ExpectCurrentCopy();
#ifndef _WIN32
    EXPECT_NE(fs::status(install_ / kProgram).permissions() & fs::perms::owner_exec,
              fs::perms::none);
#endif
    // An unchanged write time of the list shows that the second call rewrote nothing.
    const auto listTime = fs::last_write_time(install_ / kCopyListName);
    EXPECT_EQ(Ensure().outcome, Outcome::Current);
    EXPECT_EQ(fs::last_write_time(install_ / kCopyListName), listTime);
}

TEST_F(UserCopyTest, IsMadeAgainWhenTheCopyOrTheMasterChanged) {
    // One hour past the master's time is used to change a file's time without changing its size.
    const auto later = fs::last_write_time(master_ / kProgram) + std::chrono::hours(1);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a program file deleted", [&] { fs::remove(install_ / "platforms" / "qwindows.dll"); }},
        {"a program file cut short", [&] { Write(install_ / "Qt6Core.dll", "core"); }},
        {"a program file replaced by one of its size",
         [&] { fs::last_write_time(install_ / "Qt6Core.dll", later); }},
        {"an interrupted copy: no list, staging left",
         [&] {
             fs::remove(install_ / kCopyListName);
             Write(install_ / "ZUNTA_RUN" / "testclient.new" / "Qt6Core.dll", "half");
         }},
        {"a damaged list",
         [&] { Write(install_ / kCopyListName, "ZUNTA test client copy 1\n1\t"); }},
        {"a newer master", [&] { Write(master_ / "Qt6Core.dll", "core 1.1, larger"); }},
        {"a newer master of the same size",
         [&] {
             Write(master_ / kProgram, "test client 1.1");
             fs::last_write_time(master_ / kProgram, later);
         }},
        {"a file more in the master", [&] { Write(master_ / "imageformats" / "qjpeg.dll", "j"); }},
        {"a file fewer in the master",
         [&] { fs::remove_all(master_ / "platforms"); }},  // its folder goes from the copy too
    };
    // Each change is applied to the copy made by the case before it, so each case starts from a
    // current copy.
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // The first pass makes the copy, and later passes find it current; either way there is a
        // copy to change.
        ASSERT_NE(Ensure().outcome, Outcome::Failed);  // a current copy to change
        change();
        EXPECT_EQ(Ensure().outcome, Outcome::Copied);
        ExpectCurrentCopy();
        // Only after the case that removed the master's platforms folder: the copy must have lost
        // that folder too, and the master is then made whole again.
        if (!fs::exists(master_ / "platforms")) {
            EXPECT_FALSE(fs::exists(install_ / "platforms"));
            Write(master_ / "platforms" / "qwindows.dll", "platform plugin");
        }
    }
}

// With no master, the install folder must hold exactly the student's files, with no list and no
// staging.
TEST_F(UserCopyTest, WithoutAMasterTheInstallFolderIsLeftAsItIs) {
    fs::remove_all(master_);
    EXPECT_EQ(Ensure().outcome, Outcome::NoMaster);
    std::map<std::string, std::string> expected(students_.begin(), students_.end());
    EXPECT_EQ(FilesBelow(install_), expected);
}

// Whatever fails, the student's files stay as they were. Each fault on a fresh pair of folders.
TEST(UserCopyFaults, WhatCannotBeDoneSafelyFailsAndKeepsTheStudentsFiles) {
    using Fault = std::function<void(const fs::path& master, const fs::path& install)>;
    // Each fault gets fresh folders built from the same three student files and a two-file master.
    const std::pair<const char*, Fault> faults[] = {
        {"the master holds a student's file",
         [](const fs::path& master, const fs::path&) {
             Write(master / "media" / "StudyLogOutbox.txt", "from the master");
         }},
        {"the master holds one in other letters",
         [](const fs::path& master, const fs::path&) { Write(master / "RESULT.TXT", "x"); }},
        {"the master has no test client",
         [](const fs::path& master, const fs::path&) { fs::remove(master / kProgram); }},
        {"no staging folder can be made",
         [](const fs::path&, const fs::path& install) {
             // A plain file named ZUNTA_RUN stands where the staging folder's parent must go.
             fs::remove_all(install / "ZUNTA_RUN");
             Write(install / "ZUNTA_RUN", "a file in the way");
         }},
        {"a folder where a program file goes",
         [](const fs::path&, const fs::path& install) {
             Write(install / "Qt6Core.dll" / "inside.txt", "in the way");
         }},
    };
    for (const auto& [what, fault] : faults) {
        SCOPED_TRACE(what);
        const testsupport::TempFolder temp{"user-copy-fault"};
        const fs::path master = temp.path() / "testclient";
        const fs::path install = temp.path() / "ZUNTA";
        Write(master / kProgram, "test client");
        Write(master / "Qt6Core.dll", "core");
        Write(install / "media" / "StudyLogOutbox.txt", "/admin/api_sendlog.php?idkey=1\r\n");
        Write(install / "media" / "TestProgress.txt", "progress");
        Write(install / "Result.txt", "Memo1\n");
        fault(master, install);
        // Taken after the fault is set up, so files the fault added count as already there.
        const std::map<std::string, std::string> before = FilesBelow(install);
        const UserCopyResult result = EnsureUserCopy(master, install);
        EXPECT_EQ(result.outcome, UserCopyResult::Outcome::Failed);
        EXPECT_FALSE(result.problem.empty());
        std::map<std::string, std::string> after = FilesBelow(install);
        for (const char* name :
             {"media/StudyLogOutbox.txt", "media/TestProgress.txt", "Result.txt"}) {
            EXPECT_EQ(after[name], before.at(name)) << name;
        }
        EXPECT_FALSE(fs::exists(install / "ZUNTA_RUN" / "testclient.new"));
    }
}

// The list is a file in the student's folder: what it names is removed as an earlier version's
// file, so a changed list must not reach anything but program files.
TEST(CopyList, ReadsWhatItWritesAndRefusesPathsOutOfTheProgramFiles) {
    // The negative time and the zero in the second entry check that such numbers survive a round
    // trip.
    const std::vector<CopiedFile> files = {{"Qt6Core.dll", 8, -5, 12},
                                           {"platforms/qwindows.dll", 0, 1, 2}};
    std::vector<CopiedFile> read;
    ASSERT_TRUE(ParseCopyList(FormatCopyList(files), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].relativePath, "platforms/qwindows.dll");
    EXPECT_EQ(read[0].masterTime, -5);
    EXPECT_EQ(read[0].copyTime, 12);

    // Refused, in order: an empty list, another header version, a last line without its newline, a
    // non-numeric field, a line of three fields, a path leaving the folder, absolute paths of both
    // forms, an empty path segment, and the student's files in any letters.
    const char* refused[] = {
        "",
        "ZUNTA test client copy 2\n",
        "ZUNTA test client copy 1\n1\t2\t3\ta.dll",
        "ZUNTA test client copy 1\nx\t2\t3\ta.dll\n",
        "ZUNTA test client copy 1\n1\t2\ta.dll\n",
        "ZUNTA test client copy 1\n1\t2\t3\t../outside.txt\n",
        "ZUNTA test client copy 1\n1\t2\t3\t/etc/passwd\n",
        "ZUNTA test client copy 1\n1\t2\t3\tC:\\Windows\\x.dll\n",
        "ZUNTA test client copy 1\n1\t2\t3\tplatforms//x.dll\n",
        "ZUNTA test client copy 1\n1\t2\t3\tmedia/StudyLogOutbox.txt\n",
        "ZUNTA test client copy 1\n1\t2\t3\tMEDIA/TestProgress.txt\n",
        "ZUNTA test client copy 1\n1\t2\t3\tResult.txt\n",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(ParseCopyList(text, read)) << text;
    }
}

// A list rewritten to name a file outside the install folder and a student file must lead to
// neither being removed; the copy is still remade in full.
TEST_F(UserCopyTest, AChangedListRemovesNothingButProgramFiles) {
    ASSERT_EQ(Ensure().outcome, Outcome::Copied);
    Write(temp_.path() / "Documents" / "outside.txt", "not the program's");
    Write(install_ / kCopyListName,
          "ZUNTA test client copy 1\n1\t2\t3\t../outside.txt\n"
          "1\t2\t3\tmedia/TestProgress.txt\n");
    EXPECT_EQ(Ensure().outcome, Outcome::Copied);
    EXPECT_EQ(ReadBytes(temp_.path() / "Documents" / "outside.txt"), "not the program's");
    ExpectCurrentCopy();
}

}  // namespace
}  // namespace zunta::launcher
