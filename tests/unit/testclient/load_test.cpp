/*
 * Checks loading of a study package from the media folder of a fresh temporary program folder.
 * Each test writes MyDataStudy.txt as UTF-8, builds a TestRun on that folder and calls
 * LoadStudyPackage. It then compares the LoadResult, the TestRunState, the caption, the run log
 * and the derived files TempImg.txt, MyQList.txt and TempQData.txt. The fixture makes the folder
 * in SetUp and deletes it in TearDown, so each test starts with an empty media folder. A failed
 * load is expected to leave the run as it started: QNo 0, no list, and a run log holding only its
 * first line.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "testclient/core/test_run.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/codepage.h"
#include "zunta/platform/files.h"

namespace zunta::testclient {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;

class LoadTest : public ::testing::Test {
  protected:
    // The ASSERT ends the test before its body runs when the media folder cannot be made, so no
    // case runs without it.
    void SetUp() override {
        appDir_ = zunta::testsupport::MakeTempFolder("load");
        ASSERT_TRUE(platform::CreateFolders(appDir_ / "media"));
    }
    // Removing the whole folder takes the derived files with it, so no test can see files left by
    // another.
    void TearDown() override { fs::remove_all(appDir_); }

    // Stores a package as the launcher does: the text in UTF-8.
    void WritePackageUtf8(std::string_view utf8) {
        // Replacing rather than appending lets the loops below rewrite the package for each case
        // in the same folder.
        ASSERT_TRUE(platform::WriteFileReplacing(appDir_ / "media" / "MyDataStudy.txt", utf8));
    }

    fs::path appDir_;
};

TEST_F(LoadTest, FixtureGivesTheExpectedFilesAndRunLog) {
    // ZUNTA_TEST_DATA_DIR is the root of the test data; package_basic holds the package as sent
    // under media and the files it must produce under expected.
    const fs::path fixture = fs::path(ZUNTA_TEST_DATA_DIR) / "package_basic";
    WritePackageUtf8(ReadBytes(fixture / "media" / "MyDataStudy.txt"));

    TestRun run(appDir_);
    const LoadResult result = run.LoadStudyPackage();
    ASSERT_TRUE(result.ok()) << result.message;

    // Each derived file must match its expected copy byte for byte, line ends included.
    for (const char* name : {"TempImg.txt", "MyQList.txt", "TempQData.txt"}) {
        EXPECT_EQ(ReadBytes(appDir_ / "media" / name), ReadBytes(fixture / "expected" / name))
            << name;
    }
    // Text ends every line with CRLF, as the RunLog test at the end shows, so the expected run log
    // is stored that way.
    EXPECT_EQ(run.Log().Text(), ReadBytes(fixture / "expected" / "runlog.txt"));

    const TestRunState& s = run.State();
    EXPECT_EQ(s.QCount, 4);  // written on a line of its own
    EXPECT_EQ(s.QNo, 1);
    // The package arrives in UTF-8 but the subject is kept in the ANSI code page, so the
    // expectation converts the same words before comparing.
    EXPECT_EQ(s.Subject, platform::Utf8ToAnsi("중학 영문법 3단원: 현재완료"));
    // The caption is the fixed prefix followed by the subject in square brackets.
    EXPECT_EQ(run.Caption(), "::: ZUNTA [" + s.Subject + "]");
    EXPECT_EQ(s.Uid, "student01");
    EXPECT_EQ(s.IdKey, "1203");
    EXPECT_EQ(s.TestIdKey, "5501");
    EXPECT_EQ(s.QList.size(), 6u);
    EXPECT_EQ(s.QList[1], "2|went@@gone|1");
    EXPECT_EQ(s.QImageList.size(), 3u);
    // QPoint and QWrongAnswer get one slot per counted question, all zero and empty before any
    // answer.
    EXPECT_EQ(s.QPoint, std::vector<int>(4, 0));
    EXPECT_EQ(s.QWrongAnswer, std::vector<std::string>(4));
    EXPECT_EQ(s.TotalPoint, 0);
}

// One package that must fail to load, the error it must give, and whether the two list files exist
// afterwards.
struct BadPackage {
    const char* name;
    std::string utf8;  // nullopt-like: "<missing>" means no file at all
    LoadError error;
    bool listsSaved;  // the picture list and the question list as sent, before the count check
};

// Every case starts from a freshly made, empty media folder, so files from the case before cannot
// satisfy its checks.
TEST_F(LoadTest, FailuresLeaveStateAndLogUntouchedAndNoLoadedList) {
    const BadPackage cases[] = {
        {"no package file", "<missing>", LoadError::FileMissing, false},
        {"list shorter than the count", "<QCOUNT>3</QCOUNT><QLIST>a\r\nb</QLIST>",
         LoadError::ShortQuestionList, true},
        {"count beyond the tables", "<QCOUNT>2147483647</QCOUNT><QLIST>a</QLIST>",
         LoadError::BadCount, true},
        {"negative count", "<QCOUNT>-1</QCOUNT><QLIST>a</QLIST>", LoadError::BadCount, true},
        {"no count", "<QLIST>a</QLIST>", LoadError::NoCount, true},
        {"empty package", "", LoadError::EmptyPackage, false},
        {"broken UTF-8", "<QCOUNT>1</QCOUNT>\xC3z<QLIST>a</QLIST>", LoadError::BrokenText, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(appDir_ / "media");
        ASSERT_TRUE(platform::CreateFolders(appDir_ / "media"));
        // The "<missing>" marker means no package file is written at all.
        if (std::string_view(c.utf8) != "<missing>") {
            WritePackageUtf8(c.utf8);
        }
        TestRun run(appDir_);
        const LoadResult result = run.LoadStudyPackage();
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.message.empty());
        // Whatever the failure, the run keeps its starting values: QNo and QCount 0, no list, the
        // log holding only "Memo1", and the default caption.
        EXPECT_EQ(run.State().QNo, 0);
        EXPECT_EQ(run.State().QCount, 0);
        EXPECT_TRUE(run.State().QList.empty());
        EXPECT_EQ(run.Log().Lines(), std::vector<std::string>{"Memo1"});
        EXPECT_EQ(run.Caption(), "::: ZUNTA TEST");
        // The list files are written before the count is checked, so cases failing on the count
        // leave them behind. Missing, empty and broken-UTF-8 packages fail before any write.
        for (const char* name : {"TempImg.txt", "MyQList.txt"}) {
            EXPECT_EQ(fs::exists(appDir_ / "media" / name), c.listsSaved) << name;
        }
        if (c.listsSaved) {
            // The saved question list begins with the list exactly as sent, CRLF included.
            EXPECT_EQ(ReadBytes(appDir_ / "media" / "MyQList.txt").substr(0, 3), "a\r\n");
        }
        // TempQData.txt is never written when a load fails.
        EXPECT_FALSE(fs::exists(appDir_ / "media" / "TempQData.txt"));
    }
}

// The count between the tags is read after trimming blanks and line ends. One leading plus sign is
// allowed, and anything else that is not digits gives NoCount. Values below zero, above
// kMaxQuestions or beyond an int give BadCount.
TEST_F(LoadTest, CountReadingAfterTrim) {
    struct Count {
        std::string package;
        LoadError error;
        int count;  // when it loads
    };
    const Count cases[] = {
        {"<QCOUNT>2</QCOUNT>", LoadError::None, 2},
        {"<QCOUNT>\r\n2\r\n</QCOUNT>", LoadError::None, 2},
        {"<QCOUNT> 2 </QCOUNT>", LoadError::None, 2},
        {"<QCOUNT>+2</QCOUNT>", LoadError::None, 2},
        {"<QCOUNT>0</QCOUNT>", LoadError::None, 0},  // a test of no questions, as sent
        {"<QCOUNT>abc</QCOUNT>", LoadError::NoCount, 0},
        {"<QCOUNT>2a</QCOUNT>", LoadError::NoCount, 0},
        {"<QCOUNT>2 3</QCOUNT>", LoadError::NoCount, 0},
        {"<QCOUNT>+-2</QCOUNT>", LoadError::NoCount, 0},
        {"<QCOUNT></QCOUNT>", LoadError::NoCount, 0},
        {"no count tag at all", LoadError::NoCount, 0},
        {"<QCOUNT>-1</QCOUNT>", LoadError::BadCount, 0},
        {"<QCOUNT>1001</QCOUNT>", LoadError::BadCount, 0},
        {"<QCOUNT>2147483648</QCOUNT>", LoadError::BadCount, 0},  // beyond an int
        {"<QCOUNT>-2147483649</QCOUNT>", LoadError::BadCount, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        // Every package gets a three-line list, so each valid count here (at most 2) passes the
        // list-length check and only the count decides the result.
        WritePackageUtf8(c.package + "<QLIST>a\r\nb\r\nc</QLIST>");
        TestRun run(appDir_);
        const LoadResult result = run.LoadStudyPackage();
        EXPECT_EQ(result.error, c.error) << result.message;
        // A failed load leaves QCount at 0, as the cases with count 0 expect.
        EXPECT_EQ(run.State().QCount, c.count);
    }
}

TEST_F(LoadTest, QuestionsWithoutTagsAndZeroQuestionsLoad) {
    // Two list lines but no per-question tags: the load still succeeds and each QList entry is
    // empty.
    WritePackageUtf8("<QCOUNT>2</QCOUNT><QLIST>x\r\ny\r\n</QLIST>");
    TestRun run(appDir_);
    ASSERT_TRUE(run.LoadStudyPackage().ok());
    EXPECT_EQ(run.State().QList, (std::vector<std::string>{"", ""}));
    // TempQData.txt gets one CRLF for each question, even when the question is empty.
    EXPECT_EQ(ReadBytes(appDir_ / "media" / "TempQData.txt"), "\r\n\r\n");
    EXPECT_EQ(ReadBytes(appDir_ / "media" / "MyQList.txt"), "x\r\ny\r\n");
    EXPECT_EQ(ReadBytes(appDir_ / "media" / "TempImg.txt"), "");

    // The subject is used exactly as written, markup included, and a count of 0 loads with no list
    // at all.
    WritePackageUtf8("<SUBJECT>Unit 3 <b></SUBJECT><QCOUNT>0</QCOUNT>");
    TestRun empty(appDir_);
    ASSERT_TRUE(empty.LoadStudyPackage().ok());
    EXPECT_EQ(empty.State().QCount, 0);
    // Even with no questions, a successful load sets QNo to 1.
    EXPECT_EQ(empty.State().QNo, 1);
    EXPECT_EQ(empty.Caption(), "::: ZUNTA [Unit 3 <b>]");
    for (const char* name : {"TempImg.txt", "MyQList.txt", "TempQData.txt"}) {
        EXPECT_EQ(ReadBytes(appDir_ / "media" / name), "") << name;
    }
}

TEST_F(LoadTest, AThousandQuestionsLoadAndOneMoreIsRefused) {
    for (const int count : {1000, 1001}) {
        SCOPED_TRACE(count);
        // Builds a list of count lines, numbered 1 to count, and a tag for the last question only,
        // holding "count|3|0".
        std::string package = "<QCOUNT>" + std::to_string(count) + "</QCOUNT><QLIST>";
        for (int n = 1; n <= count; ++n) {
            package += std::to_string(n) + "\r\n";
        }
        const std::string last = std::to_string(count);
        package += "</QLIST><Q" + last + ">" + last + "|3|0</Q" + last + ">";
        WritePackageUtf8(package);
        TestRun run(appDir_);
        const LoadResult result = run.LoadStudyPackage();
        // kMaxQuestions is the largest count accepted, so 1000 loads and 1001 is refused before
        // anything is set up.
        if (count > kMaxQuestions) {
            EXPECT_EQ(result.error, LoadError::BadCount);
            EXPECT_EQ(run.State().QNo, 0);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(run.State().QCount, count);
        EXPECT_EQ(run.State().QPoint.size(), 1000u);
        // Index 999 is question 1000, the only one with a tag, so its text shows the full range
        // was read.
        EXPECT_EQ(run.State().QList[999], "1000|3|0");
    }
}

TEST_F(LoadTest, MediaFolderNotWritable) {
    WritePackageUtf8("<QCOUNT>0</QCOUNT>");
    // A folder where the first derived file should go makes its write fail on every platform.
    ASSERT_TRUE(platform::CreateFolders(appDir_ / "media" / "TempImg.txt"));
    TestRun run(appDir_);
    const LoadResult result = run.LoadStudyPackage();
    EXPECT_EQ(result.error, LoadError::MediaNotWritable);
    EXPECT_EQ(run.State().QNo, 0);
    // The log keeps only its first line, as in the other failures.
    EXPECT_EQ(run.Log().Lines().size(), 1u);
}

TEST(RunLog, AppendSplitsIntoPieces) {
    RunLog log;
    log.Append("a\r\nb\r\n");
    log.Append("");
    log.Append("c\nd");
    // The log starts with "Memo1", and Append splits on CRLF or LF alone. The first two Appends,
    // "a\r\nb\r\n" and "", together add a, b and two empty lines.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Memo1", "a", "b", "", "", "c", "d"}));
    // Text joins every line, the last one included, with CRLF.
    EXPECT_EQ(log.Text(), "Memo1\r\na\r\nb\r\n\r\n\r\nc\r\nd\r\n");
}

}  // namespace
}  // namespace zunta::testclient
