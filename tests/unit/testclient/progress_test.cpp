// The progress file on real files: a test cut short goes on with the same state, run log and
// study log as a test that never stopped; a torn, edited or foreign file never resumes and is
// set aside; and the file goes once the study log is safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testclient/core/flow.h"
#include "testclient/core/messages.h"
#include "testclient/core/outbox.h"
#include "testclient/core/progress.h"
#include "testclient/core/report.h"
#include "testclient/core/study_log.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/codepage.h"
#include "zunta/platform/files.h"
#include "zunta/text.h"

namespace zunta::testclient {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;

// run_basic holds the package under media and what a full run must produce under expected.
const fs::path kFixture = fs::path(ZUNTA_TEST_DATA_DIR) / "testclient" / "run_basic";
// Replaces the {SERVER} marker in the package and is the base passed to BeginStudyLog, so
// study-log targets can be compared across machines.
constexpr const char* kBase = "http://s";

// Boxes are numbered from 1, so Checked({2, 4}) sets checked[1] and checked[3].
AnswerInput Checked(std::initializer_list<int> boxes) {
    AnswerInput input;
    for (const int box : boxes) {
        input.checked[static_cast<std::size_t>(box - 1)] = true;
    }
    return input;
}

// The texts fill written[0], written[1] and so on, in the order given.
AnswerInput Written(std::initializer_list<std::string> texts) {
    AnswerInput input;
    std::size_t k = 0;
    for (const std::string& text : texts) {
        input.written[k++] = text;
    }
    return input;
}

// The answers of the widget test's whole run of run_basic: O X O O X.
const std::vector<AnswerInput>& Answers() {
    // Built once, so every run and every machine answers from the same inputs. Question q takes
    // entry q - 1, and the last text is converted to ANSI as typed into the window.
    static const std::vector<AnswerInput> answers = {
        Checked({3}),
        Written({"gone", "went"}),
        Checked({2, 4}),
        Written({"O"}),
        Written({platform::Utf8ToAnsi("학생 & 나=")}),
    };
    return answers;
}

// A program folder with run_basic's package in its media folder.
struct Machine {
    Machine() {
        EXPECT_TRUE(platform::CreateFolders(media()));
        // The package is written with {SERVER} already replaced by kBase, so every Machine holds
        // the same bytes.
        EXPECT_TRUE(platform::WriteFileReplacing(
            media() / "MyDataStudy.txt",
            ReplaceAll(ReadBytes(kFixture / "media" / "MyDataStudy.txt"), "{SERVER}", kBase)));
    }
    fs::path media() const { return temp.path() / "media"; }
    // A Progress made on the media folder gives the path, without reading or changing any file.
    fs::path progressFile() const { return Progress(media()).FilePath(); }
    fs::path setAsideFile() const { return Progress(media()).SetAsideFilePath(); }
    // The program starting: the package loaded into a new run.
    TestRun Started() const {
        // Each call is a new run on the same folder, standing for a fresh program start after
        // whatever an earlier run left on disk.
        TestRun run(temp.path());
        EXPECT_TRUE(run.LoadStudyPackage().ok());
        return run;
    }

    testsupport::TempFolder temp{"progress"};
};

// Answers questions QNo .. last as the window does: the timer shows, the next arrow grades, the
// answer is kept; the clock stands at 1000 ms per question answered.
void Answer(TestRun& run, Progress& progress, int last) {
    // Works from the current QNo up to and including last. It calls TimerTick before NextQuestion
    // to match the window, then records the answer with a clock of 1000 ms times q. A run stopped
    // after question 3 therefore shows a clock of 3000 ms.
    while (run.State().QNo <= last) {
        const int q = run.State().QNo;
        TimerTick(run);
        const AnswerInput& input = Answers()[static_cast<std::size_t>(q - 1)];
        NextQuestion(run, input);
        // Answered returns whether the progress file was written; every step here must succeed.
        EXPECT_TRUE(progress.Answered(run, input, 1000 * q));
    }
}

std::vector<std::string> LogLines(const TestRun& run) {
    return run.Log().Lines();
}

// A straight run first gives the reference state, run log, study-log target and final progress
// file. For each stopping point 1 to 5, a run is then cut off, found, resumed and finished, and
// must match the reference.
TEST(ProgressTest, AResumedTestEndsAsOneThatNeverStopped) {
    // The test taken in one go: its state, run log, study log and last progress file.
    Machine straight;
    TestRun whole = straight.Started();
    Progress wholeProgress(straight.media());
    std::vector<std::string> answerOk;  // AnswerOK after each question
    for (int q = 1; q <= 5; ++q) {
        Answer(whole, wholeProgress, q);
        answerOk.push_back(whole.State().AnswerOK);
    }
    const std::string lastProgress = ReadBytes(straight.progressFile());
    const std::vector<std::string> wholeLog = LogLines(whole);
    const std::string wholeTarget = BeginStudyLog(whole, kBase);
    EXPECT_EQ(wholeTarget, Trim(ReadBytes(kFixture / "expected" / "request_target.txt")));

    for (int stopped = 1; stopped <= 5; ++stopped) {
        SCOPED_TRACE("stopped after question " + std::to_string(stopped));
        Machine machine;
        {
            TestRun first = machine.Started();
            Progress progress(machine.media());
            // The scope ends the TestRun and Progress, so the next start sees only what is on
            // disk.
            Answer(first, progress, stopped);
        }  // the program is gone: nothing else of it is on the disk

        TestRun run = machine.Started();
        Progress progress(machine.media());
        const std::optional<UnfinishedTest> found = progress.Find(run);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->answered, stopped);
        EXPECT_EQ(found->questionCount, 5);
        EXPECT_EQ(found->clockMs, 1000 * stopped);
        // Resume must add to the log; this counts the lines the load wrote.
        const std::size_t loadedLines = run.Log().Lines().size();
        progress.Resume(run);
        const TestRunState& s = run.State();
        EXPECT_EQ(s.QNo, stopped + 1);
        EXPECT_EQ(s.AnswerOK, answerOk[static_cast<std::size_t>(stopped - 1)]);
        for (int q = 1; q <= 5; ++q) {
            const auto i = static_cast<std::size_t>(q - 1);
            // Questions up to the stop get back the points and wrong answers of the straight run;
            // later ones start at 0 and empty.
            EXPECT_EQ(s.QPoint[i], q <= stopped ? whole.State().QPoint[i] : 0) << q;
            EXPECT_EQ(s.QWrongAnswer[i], q <= stopped ? whole.State().QWrongAnswer[i] : "") << q;
        }
        EXPECT_GT(run.Log().Lines().size(), loadedLines);
        EXPECT_EQ(run.Log().Lines().back(), ResumedLogLine(stopped, 5, 1000 * stopped));

        Answer(run, progress, 5);
        // Once finished, the resumed run writes the same progress file as the run that never
        // stopped.
        EXPECT_EQ(ReadBytes(machine.progressFile()), lastProgress);
        // The run log is the straight one with the line that says so before what came next.
        std::vector<std::string> expected = wholeLog;
        const std::string nextTick =
            "*** TIMER QNO=" + std::to_string(stopped + 1) + "/5";  // absent after the last
        // After question 5 there is no next timer line, so find returns end and the resumed line
        // is appended last.
        const auto at = std::find(expected.begin(), expected.end(), nextTick);
        expected.insert(at, ResumedLogLine(stopped, 5, 1000 * stopped));
        EXPECT_EQ(LogLines(run), expected);
        // The resumed run must produce the same study-log target as the straight run.
        EXPECT_EQ(BeginStudyLog(run, kBase), wholeTarget);
        EXPECT_EQ(run.State().AnswerOK, whole.State().AnswerOK);
    }
}

TEST(ProgressTest, StartingOverDropsTheAnswersAndBeginsAtQuestionOne) {
    Machine machine;
    {
        TestRun first = machine.Started();
        Progress progress(machine.media());
        Answer(first, progress, 3);
    }
    TestRun run = machine.Started();
    const std::vector<std::string> loaded = LogLines(run);
    Progress progress(machine.media());
    ASSERT_TRUE(progress.Find(run).has_value());
    // StartOver deletes the file, leaves QNo at 1 and adds nothing to the log.
    progress.StartOver();
    EXPECT_FALSE(fs::exists(machine.progressFile()));
    EXPECT_EQ(run.State().QNo, 1);
    EXPECT_EQ(LogLines(run), loaded);
    // The new answers make a new file, from question 1.
    Answer(run, progress, 1);
    // The next answer starts a new file holding one answer, not four.
    const std::optional<ProgressRecord> kept = ParseProgress(ReadBytes(machine.progressFile()));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->answers.size(), 1u);
}

// What a power cut can leave: any first part of the file. Only the whole file goes on.
TEST(ProgressTest, EveryTornFileIsSetAsideAndOnlyTheWholeOneResumes) {
    Machine machine;
    {
        TestRun first = machine.Started();
        Progress progress(machine.media());
        Answer(first, progress, 3);
    }
    const std::string whole = ReadBytes(machine.progressFile());
    // The file must be long enough that the loop tries many different cut points.
    ASSERT_GT(whole.size(), 200u);
    // Each case copies this one loaded run, so every prefix is tested from the same state and log.
    const TestRun loaded = machine.Started();
    const std::string setAsideLine =
        ">>>SETASIDE=" + std::string(kProgressDamaged) + " -> " + machine.setAsideFile().string();
    // Every prefix length from empty up to the whole file, inclusive.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
        const std::string part = whole.substr(0, size);
        EXPECT_EQ(ParseProgress(part).has_value(), size == whole.size());
        // Writes the raw prefix in binary, replacing the file, as a cut-off write would leave it.
        std::ofstream(machine.progressFile(), std::ios::binary) << part;
        TestRun run = loaded;
        Progress progress(machine.media());
        const std::optional<UnfinishedTest> found = progress.Find(run);
        if (size == whole.size()) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->answered, 3);
            // Finding a whole file adds nothing to the log.
            EXPECT_EQ(LogLines(run), LogLines(loaded));
            continue;
        }
        EXPECT_FALSE(found.has_value());
        // Resume after a failed Find must leave the run at question 1.
        progress.Resume(run);  // nothing to go on with
        EXPECT_EQ(run.State().QNo, 1);
        EXPECT_FALSE(fs::exists(machine.progressFile()));
        // The set-aside copy holds exactly the torn bytes, and one SETASIDE line giving the reason
        // and the path is logged.
        EXPECT_EQ(ReadBytes(machine.setAsideFile()), part);
        std::vector<std::string> expected = LogLines(loaded);
        expected.push_back(setAsideLine);
        EXPECT_EQ(LogLines(run), expected);
    }
}

TEST(ProgressTest, AnyChangedByteIsRefused) {
    ProgressRecord record;
    record.packageHash = 0x0123456789abcdefull;
    record.idKey = "1203";
    record.testIdKey = "5501";
    record.uid = "stu 7";
    record.questionCount = 5;
    record.clockMs = 83000;
    record.answers = {Answers()[0], Answers()[1], Answers()[4]};
    record.marks = "OXX";
    const std::string text = FormatProgress(record);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Flips the low bit, the 0x20 bit and the high bit of every byte. Each single-byte change
        // must be refused.
        for (const unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string edited = text;
            edited[i] = static_cast<char>(static_cast<unsigned char>(edited[i]) ^ flip);
            EXPECT_FALSE(ParseProgress(edited).has_value()) << "byte " << i << " ^ " << int(flip);
        }
    }
    // Anything after the end, a doubled record or a trailing newline, is refused, as are CRLF line
    // ends.
    EXPECT_FALSE(ParseProgress(text + text).has_value());
    EXPECT_FALSE(ParseProgress(text + "\n").has_value());
    EXPECT_FALSE(ParseProgress(ReplaceAll(text, "\n", "\r\n")).has_value());
}

TEST(ProgressTest, WhatIsWrittenReadsBackByteForByte) {
    // Every byte a field may hold: separators of the format, blanks, "%", code page 949.
    std::string everyByte;
    // All 256 byte values in one string, so no byte is special to the format.
    for (int b = 0; b < 256; ++b) {
        everyByte.push_back(static_cast<char>(b));
    }
    const std::vector<std::string> texts = {
        "",     " ",    ",",          "a b,c",   "%25",
        "\r\n", "x\ny", "answer 2 O", everyByte, std::string(200, '\xB0')};
    ProgressRecord record;
    record.packageHash = ~0ull;
    record.idKey = "a&b=c";
    record.testIdKey = everyByte;
    record.uid = platform::Utf8ToAnsi("학생 1");
    // The largest question count and a clock beyond 32 bits must both survive the round trip.
    record.questionCount = kMaxQuestions;
    record.clockMs = 999999999999;
    for (const std::string& text : texts) {
        AnswerInput input;
        input.written = {text, "", text, "", text};
        input.checked = {true, false, true, false, true};
        record.answers.push_back(input);
        // Marks alternate: after the first answer the size is 1, giving 'O', after the second 'X',
        // and so on.
        record.marks += record.answers.size() % 2 ? 'O' : 'X';
    }
    const std::optional<ProgressRecord> read = ParseProgress(FormatProgress(record));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->packageHash, record.packageHash);
    EXPECT_EQ(read->idKey, record.idKey);
    EXPECT_EQ(read->testIdKey, record.testIdKey);
    EXPECT_EQ(read->uid, record.uid);
    EXPECT_EQ(read->questionCount, record.questionCount);
    EXPECT_EQ(read->clockMs, record.clockMs);
    EXPECT_EQ(read->marks, record.marks);
    ASSERT_EQ(read->answers.size(), record.answers.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(read->answers[i].written, record.answers[i].written) << i;
        EXPECT_EQ(read->answers[i].checked, record.answers[i].checked) << i;
    }
    // The format's own lines only: no field can add or split one.
    const std::string text = FormatProgress(record);
    // Eight fixed lines plus one per answer, 18 here. The texts holding "\n" and "\r\n" must come
    // out encoded, not as raw line breaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              static_cast<std::ptrdiff_t>(8 + texts.size()));
}

TEST(ProgressTest, AFileOfAnotherTestIsSetAsideAndTheTestBeginsAtOne) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer.
        void (*edit)(ProgressRecord&);
        std::string_view reason;  // empty: dropped without a word
    };
    // Changes to the package hash, student or test fields give kProgressOfAnotherTest. Changes
    // that grading again would contradict give kProgressDamaged. A file with no answers is dropped
    // and not set aside.
    const Case cases[] = {
        {"package changed", [](ProgressRecord& r) { r.packageHash ^= 1; }, kProgressOfAnotherTest},
        {"another student", [](ProgressRecord& r) { r.uid = "stu 8"; }, kProgressOfAnotherTest},
        {"another test key", [](ProgressRecord& r) { r.idKey = "1204"; }, kProgressOfAnotherTest},
        {"another test id", [](ProgressRecord& r) { r.testIdKey += "0"; }, kProgressOfAnotherTest},
        {"another count", [](ProgressRecord& r) { r.questionCount = 6; }, kProgressOfAnotherTest},
        // A wrong answer turned right in the file: graded again, it is not what was written.
        {"verdict edited", [](ProgressRecord& r) { r.marks[1] = 'O'; }, kProgressDamaged},
        {"answer edited", [](ProgressRecord& r) { r.answers[0].checked[3] = true; },
         kProgressDamaged},
        {"no answer yet",
         [](ProgressRecord& r) {
             r.answers.clear();
             r.marks.clear();
         },
         ""},
    };
    Machine machine;
    {
        TestRun first = machine.Started();
        Progress progress(machine.media());
        // Two answers are enough for marks[1], the second question's X, to exist for the verdict
        // case.
        Answer(first, progress, 2);
    }
    const std::optional<ProgressRecord> kept = ParseProgress(ReadBytes(machine.progressFile()));
    ASSERT_TRUE(kept.has_value());
    const TestRun loaded = machine.Started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressRecord record = *kept;
        c.edit(record);
        std::error_code ignored;
        // The error_code overload makes a missing set-aside file from the case before not an
        // error.
        fs::remove(machine.setAsideFile(), ignored);
        // The edited record is formatted again, so it passes the byte check and only its content
        // is wrong.
        ASSERT_TRUE(platform::WriteFileReplacing(machine.progressFile(), FormatProgress(record)));
        TestRun run = loaded;
        Progress progress(machine.media());
        EXPECT_FALSE(progress.Find(run).has_value());
        EXPECT_EQ(run.State().QNo, 1);
        // A refused file is always gone from its place, whether set aside or dropped.
        EXPECT_FALSE(fs::exists(machine.progressFile()));
        std::vector<std::string> expected = LogLines(loaded);
        if (!c.reason.empty()) {
            // What is set aside is the edited file exactly as it was written.
            EXPECT_EQ(ReadBytes(machine.setAsideFile()), FormatProgress(record));
            expected.push_back(">>>SETASIDE=" + std::string(c.reason) + " -> " +
                               machine.setAsideFile().string());
        } else {
            EXPECT_FALSE(fs::exists(machine.setAsideFile()));
        }
        EXPECT_EQ(LogLines(run), expected);
    }
}

TEST(ProgressTest, AFileTooLargeOrNoFileAtAllNeverBlocksTheTest) {
    Machine machine;
    const TestRun loaded = machine.Started();
    {
        TestRun run = loaded;
        // With no file, Find returns nothing, logs nothing and sets nothing aside.
        EXPECT_FALSE(Progress(machine.media()).Find(run).has_value());
        EXPECT_EQ(LogLines(run), LogLines(loaded));
        EXPECT_FALSE(fs::exists(machine.setAsideFile()));
    }
    ASSERT_TRUE(platform::WriteFileReplacing(machine.progressFile(),
                                             std::string(kMaxProgressBytes + 1, 'x')));
    TestRun run = loaded;
    EXPECT_FALSE(Progress(machine.media()).Find(run).has_value());
    EXPECT_FALSE(fs::exists(machine.progressFile()));
    EXPECT_EQ(fs::file_size(machine.setAsideFile()), kMaxProgressBytes + 1);
}

// Every question answered, then the program stopped before the study log was safe, or between
// keeping it in the outbox and dropping the progress: it is sent once, never twice.
TEST(ProgressTest, AFinishedTestGoesOnToItsResultUnlessItsStudyLogIsKeptAlready) {
    for (const bool inOutbox : {false, true}) {
        SCOPED_TRACE(inOutbox ? "study log in the outbox" : "study log nowhere");
        Machine machine;
        std::string target;
        {
            TestRun first = machine.Started();
            Progress progress(machine.media());
            Answer(first, progress, 5);
            target = BeginStudyLog(first, kBase);
        }
        if (inOutbox) {
            // Another entry comes first, so the match must be against any line of the outbox, not
            // just the first.
            ASSERT_TRUE(Outbox(machine.media()).Add("/admin/api_sendlog.php?idkey=1&odap=X"));
            ASSERT_TRUE(Outbox(machine.media()).Add(target));
        }
        TestRun run = machine.Started();
        Progress progress(machine.media());
        const std::optional<UnfinishedTest> found = progress.Find(run);
        // When the outbox already holds the study log, the progress file is deleted without being
        // set aside, so the log is not sent a second time.
        EXPECT_EQ(found.has_value(), !inOutbox);
        EXPECT_EQ(fs::exists(machine.progressFile()), !inOutbox);
        EXPECT_FALSE(fs::exists(machine.setAsideFile()));
        if (found) {
            EXPECT_EQ(found->answered, 5);
            progress.Resume(run);
            // Resuming a finished test puts QNo one past the last question, and BeginStudyLog
            // gives the same target again.
            EXPECT_EQ(run.State().QNo, 6);
            EXPECT_EQ(BeginStudyLog(run, kBase), target);
        }
    }
}

TEST(ProgressTest, GoesOnlyOnceTheStudyLogIsSafe) {
    enum class End { Received, Failed };
    struct Case {
        const char* name;
        bool outboxWritable;
        End end;
        bool goneAtTheRequest;  // dropped when the request begins (kept in the outbox)
        bool goneAtTheEnd;
    };
    const Case cases[] = {
        {"kept, then received", true, End::Received, true, true},
        {"kept, then failed", true, End::Failed, true, true},
        {"not kept, then received", false, End::Received, false, true},
        // The progress file is all that is left of the test: it goes on at the next start.
        {"not kept, then failed", false, End::Failed, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        if (!c.outboxWritable) {  // a folder where the outbox file should be
            // A folder at the outbox file's path makes the outbox unwritable.
            ASSERT_TRUE(platform::CreateFolders(Outbox(machine.media()).FilePath()));
        }
        TestRun run = machine.Started();
        Progress progress(machine.media());
        Report report(run, machine.temp.path(), &progress);
        report.StartTesting();
        Answer(run, progress, 5);
        ASSERT_TRUE(fs::exists(machine.progressFile()));
        ASSERT_TRUE(report.BeginReporting(kBase).has_value());
        // The progress file is deleted when the request begins only if the outbox has kept the
        // study log.
        EXPECT_EQ(fs::exists(machine.progressFile()), !c.goneAtTheRequest);
        const ReportEnd end =
            c.end == End::Received ? report.Received("OK") : report.Failed("HTTP 503", 503);
        // The NotKept notice comes only when the outbox failed and the send failed too.
        EXPECT_EQ(end.notice == SendNotice::NotKept, !c.outboxWritable && c.end == End::Failed);
        // In that one case the progress file stays, as the only copy of the answers.
        EXPECT_EQ(fs::exists(machine.progressFile()), !c.goneAtTheEnd);
    }
}

TEST(ProgressTest, TheResumedLineAndTheQuestionSayWhereTheTestStopped) {
    // Times are cut to whole seconds and shown as hours, minutes and seconds: 83999 ms gives 83 s,
    // shown as 00:01:23.
    EXPECT_EQ(platform::AnsiToUtf8(ResumedLogLine(3, 6, 83999)),
              "-- 이어서 하기: 답한 문제 3/6, 걸린 시간 00:01:23");
    EXPECT_EQ(platform::AnsiToUtf8(ResumedLogLine(6, 6, 3723000)),
              "-- 이어서 하기: 답한 문제 6/6, 걸린 시간 01:02:03");
    const std::string partway = messages::ResumeQuestion(3, 6, 83999);
    EXPECT_NE(partway.find("전체 6문제 중 3문제를 풀었습니다 (걸린 시간 1분 23초)"),
              std::string::npos);
    // The question names the next question to answer, one past the number answered: 3 answered
    // gives question 4.
    EXPECT_NE(partway.find("[이어서 하기]: 4번 문제부터 계속합니다."), std::string::npos);
    EXPECT_NE(partway.find("[처음부터]: 지금까지의 답을 지우고 1번 문제부터"), std::string::npos);
    // The spoken time leaves out zero hours and minutes: 2500 ms becomes 2 seconds.
    EXPECT_NE(messages::ResumeQuestion(1, 6, 2500).find("(걸린 시간 2초)"), std::string::npos);
    const std::string finished = messages::ResumeQuestion(6, 6, 3723000);
    EXPECT_NE(finished.find("(걸린 시간 1시간 2분 3초)"), std::string::npos);
    // When every question is answered, going on sends the results and no question is named.
    EXPECT_NE(finished.find("[이어서 하기]: 시험 결과를 보냅니다."), std::string::npos);
}

}  // namespace
}  // namespace zunta::testclient
