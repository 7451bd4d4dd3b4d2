/*
 * Tests the test client's run flow on real files. Each case writes a study package into a
 * temporary folder's media subfolder and loads a TestRun from it. The cases then drive TimerTick,
 * LoadStudyForm, NextQuestion, BeginStudyLog and RecordStudyLogReply, and check the views, the run
 * state and the exact lines each step adds to the run log. The study clock text and where the
 * result file is saved are tested separately.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "testclient/core/flow.h"
#include "testclient/core/result_file.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/codepage.h"
#include "zunta/platform/files.h"

namespace zunta::testclient {
namespace {

namespace fs = std::filesystem;

// Korean log text is compared after the same UTF-8 to ANSI conversion, so expectations are written
// in UTF-8 and converted here.
std::string A(std::string_view utf8) {
    return platform::Utf8ToAnsi(utf8);
}

// A temporary folder with the media subfolder the package is read from. The destructor first gives
// the owner full permissions, so a folder left unwritable is still removed, and it uses error
// codes so it never throws.
class TempDir {
  public:
    TempDir() {
        path_ = zunta::testsupport::MakeTempFolder("flow");
        fs::create_directories(path_ / "media");
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A loaded run of the given questions (entries in UTF-8) and QDATA.
TestRun Loaded(const TempDir& dir, const std::vector<std::string>& entries,
               const std::string& qdata = "") {
    // The package has a count, one placeholder line per question in QLIST, then QDATA, then Q1 to
    // Qn; two entries give
    // <QCOUNT>2</QCOUNT><QLIST>slot\r\nslot\r\n</QLIST><QDATA></QDATA><Q1>…</Q1><Q2>…</Q2>.
    std::string package = "<QCOUNT>" + std::to_string(entries.size()) + "</QCOUNT><QLIST>";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        package += "slot\r\n";
    }
    package += "</QLIST><QDATA>" + qdata + "</QDATA>";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        package += "<Q" + n + ">" + entries[i] + "</Q" + n + ">";
    }
    EXPECT_TRUE(platform::WriteFileReplacing(dir.path() / "media" / "MyDataStudy.txt", package));
    TestRun run(dir.path());
    EXPECT_TRUE(run.LoadStudyPackage().ok());
    return run;
}

// Only the lines added since the count `from`, so each check covers just its own steps and not the
// loading.
std::vector<std::string> LinesFrom(const TestRun& run, std::size_t from) {
    const auto& lines = run.Log().Lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

struct ViewCase {
    const char* entry;
    std::string type;
    int parts, fields;
    bool choices;
};

TEST(FlowTest, QuestionViewPerType) {
    // Six parts show only five written fields; an empty entry has an empty type and is shown with
    // choices.
    const ViewCase cases[] = {
        {"7|2|0", "0", 0, 0, true}, {"7|was@@were|1", "1", 2, 2, false},
        {"7||1", "1", 1, 1, false}, {"7|a@@b@@c@@d@@e@@f|1", "1", 6, 5, false},
        {"7|2|2", "2", 0, 0, true},  // shown as it is graded: as a choice
        {"", "", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TempDir dir;
        TestRun run = Loaded(dir, {c.entry});
        const QuestionView v = LoadStudyForm(run, StudyFormMode::TestQuestion, c.entry);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.parts, c.parts);
        EXPECT_EQ(v.writtenFields, c.fields);
        EXPECT_EQ(v.choices, c.choices);
    }
}

TEST(FlowTest, TimerAndLoadStudyFormLines) {
    TempDir dir;
    // QDATA names pictures for questions 1 and 3 only, separated by @@@BR@@@, so question 2 shows
    // none.
    TestRun run = Loaded(dir, {"1|3|0", "2|a@@b@@c@@d@@e@@f|1", "3|x|1"},
                         "1=http://h/q1.png@@@BR@@@3=http://h/q3.png");
    run.State().QNo = 2;
    const std::size_t before = run.Log().Lines().size();
    const Tick tick = TimerTick(run);
    EXPECT_FALSE(tick.showResult);
    EXPECT_FALSE(tick.startClock);
    EXPECT_EQ(tick.view.step, "2/3");
    EXPECT_TRUE(tick.view.picture.empty());
    EXPECT_TRUE(tick.view.pageHtml.empty());  // the page keeps the previous picture
    EXPECT_EQ(LinesFrom(run, before),
              (std::vector<std::string>{
                  "*** TIMER QNO=2/3",
                  A("2.LoadStudyForm(1) 문제형식=1///2|a@@b@@c@@d@@e@@f|1//주관식 답 갯수=6"), "2.",
                  "2|a@@b@@c@@d@@e@@f|1"}));

    // Question 1 is the tick that starts the clock, and it takes its picture from QDATA's 1=
    // entry.
    run.State().QNo = 1;
    const Tick first = TimerTick(run);
    EXPECT_TRUE(first.startClock);
    EXPECT_EQ(first.view.picture, "http://h/q1.png");
    EXPECT_NE(first.view.pageHtml.find("1)</B>"), std::string::npos);
}

TEST(FlowTest, GradingBlocksAndTheEnd) {
    TempDir dir;
    TestRun run = Loaded(dir, {"1|3|0", "2|went@@gone|1"});
    const std::size_t before = run.Log().Lines().size();
    AnswerInput right;
    // The log shows this graded as answer 3, matching the entry's answer of 3.
    right.checked[2] = true;
    EXPECT_EQ(NextQuestion(run, right), Advance::ShowNextQuestion);
    AnswerInput wrong;
    // The right words in the wrong order are graded wrong. A third call after the last question is
    // ignored and changes nothing.
    wrong.written = {"gone", "went", "", "", ""};
    EXPECT_EQ(NextQuestion(run, wrong), Advance::ShowResult);
    EXPECT_EQ(NextQuestion(run, wrong), Advance::Ignored);
    EXPECT_EQ(LinesFrom(run, before),
              (std::vector<std::string>{
                  "****** 1) =>3//UA=3//UA2=3", A(" <<< 정답 !!!! >>>"), " -----------------",
                  " -----------------", A("1) 다음 문제로 >>"),
                  "****** 2) =>went@@gone//UA=gone,went//UA2=gone@@went",
                  A(" <<< 오답 @@@@@@@ >>>"), " -----------------2", "gone@@went"}));
    const TestRunState& s = run.State();
    EXPECT_EQ(s.QNo, 3);
    EXPECT_EQ(s.QPoint, (std::vector<int>{1, 0}));
    EXPECT_EQ(s.QWrongAnswer, (std::vector<std::string>{"", "gone@@went"}));

    const std::size_t atResult = run.Log().Lines().size();
    EXPECT_TRUE(TimerTick(run).showResult);
    const std::string target = BeginStudyLog(run, "http://s");
    // tcnt and scnt are the question and right-answer counts, odap has one O or X per question,
    // and the wrong answer gone@@went appears with its '@' percent-encoded twice.
    EXPECT_EQ(target,
              "/admin/api_sendlog.php?idkey=&testidkey=&uid=&tcnt=2&scnt=1&stat=Y"
              "&odap=OX&qa2=gone%2540%2540went");
    RecordStudyLogReply(run, "OK\r\nsaved");
    // The run log names the whole address.
    EXPECT_EQ(
        LinesFrom(run, atResult),
        (std::vector<std::string>{"*** TIMER QNO=3/2", "http://s" + target, ">>>RS=OK", "saved"}));
}

TEST(FlowTest, ZeroQuestionsGoStraightToTheResult) {
    TempDir dir;
    TestRun run = Loaded(dir, {});
    EXPECT_TRUE(TimerTick(run).showResult);
    EXPECT_EQ(BeginStudyLog(run, "http://s"),
              "/admin/api_sendlog.php?idkey=&testidkey=&uid=&tcnt=0&scnt=0&stat=Y&odap=");
    EXPECT_EQ(run.Log().Lines().back(),
              "http://s/admin/api_sendlog.php?idkey=&testidkey=&uid=&tcnt=0&scnt=0&stat=Y&odap=");
}

// Minutes and seconds of the elapsed milliseconds. Part seconds are dropped, so 999 gives 00:00,
// and hours are dropped, so 65 min 30 s gives 05:30; a negative time gives 00:00.
TEST(FlowTest, StudyClockDropsHours) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00"},         {999, "00:00"}, {61'000, "01:01"}, {(65 * 60 + 30) * 1000LL, "05:30"},
        {3'599'999, "59:59"}, {-5, "00:00"}};
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(StudyClockText(ms), text) << ms;
    }
}

TEST(ResultFileTest, CurrentFolderElseBesideTheProgram) {
    TempDir dir;
    const fs::path current = dir.path() / "cwd";
    fs::create_directories(current);
    // Saving again replaces the file rather than adding to it.
    EXPECT_EQ(SaveResultFile("Memo1\r\n", current, dir.path()), current / "Result.txt");
    EXPECT_EQ(platform::ReadWholeFile(current / "Result.txt", 100).bytes, "Memo1\r\n");
    EXPECT_EQ(SaveResultFile("second\r\n", current, dir.path()), current / "Result.txt");
    EXPECT_EQ(platform::ReadWholeFile(current / "Result.txt", 100).bytes, "second\r\n");

    const fs::path missing = dir.path() / "no such folder";
    // When the current folder is missing, the file goes beside the program, the third argument;
    // when both are missing, nothing is saved.
    EXPECT_EQ(SaveResultFile("x\r\n", missing, dir.path()), dir.path() / "Result.txt");
    EXPECT_EQ(SaveResultFile("x\r\n", missing, missing / "either"), std::nullopt);
}

}  // namespace
}  // namespace zunta::testclient
