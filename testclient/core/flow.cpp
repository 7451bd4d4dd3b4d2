/*
 * Steps a TestRun through its questions: TimerTick shows question QNo, NextQuestion grades it
 * through GradeAnswer and advances QNo, and once QNo passes QCount the caller turns to the result,
 * where BeginStudyLog scores the run and the Record functions log how sending went. Every step
 * appends to the run's log, and QNo, QPoint, AnswerOK and QWrongAnswer in the shared state are
 * changed along the way.
 */
#include "testclient/core/flow.h"

#include "testclient/core/study_log.h"
#include "zunta/platform/codepage.h"

namespace zunta::testclient {
namespace {

// Questions are numbered from 1 while QList is indexed from 0; q must lie in 1..QCount, which
// NextQuestion checks with InRange before grading.
std::string EntryOf(const TestRunState& s, int q) {
    return s.QList[static_cast<std::size_t>(q - 1)];
}

bool InRange(const TestRunState& s, int q) {
    return q >= 1 && q <= s.QCount;
}

}  // namespace

Tick TimerTick(TestRun& run) {
    TestRunState& s = run.State();
    run.Log().Append("*** TIMER QNO=" + std::to_string(s.QNo) + "/" + std::to_string(s.QCount));
    Tick tick;
    if (s.QNo > s.QCount) {
        tick.showResult = true;
        return tick;
    }
    // QNo is 1 on the first question; a QNo of 0 or less also starts the clock and, being out of
    // range, shows an empty entry.
    tick.startClock = s.QNo <= 1;
    const std::string entry = InRange(s, s.QNo) ? EntryOf(s, s.QNo) : std::string();
    tick.view = LoadStudyForm(run, StudyFormMode::TestQuestion, entry);
    run.Log().Append(entry);
    return tick;
}

Verdict GradeAnswer(TestRun& run, int q, const AnswerInput& input) {
    TestRunState& s = run.State();
    const Verdict v = GradeEntry(EntryOf(s, q), input);
    RunLog& log = run.Log();
    const std::string qs = std::to_string(q);
    log.Append("****** " + qs + ") =>" + v.keyedCorrect + "//UA=" + v.enteredUa +
               "//UA2=" + v.enteredUa2);
    // Cleared before each grade, so a wrong answer leaves AnswerOK empty rather than holding the Y
    // of an earlier question.
    s.AnswerOK.clear();
    if (v.right) {
        s.AnswerOK = "Y";
        log.AppendUtf8(" <<< 정답 !!!! >>>");
        log.Append(" -----------------");
        log.Append(" -----------------");
    } else {
        s.QWrongAnswer[static_cast<std::size_t>(q - 1)] = v.wrongAnswer;
        log.AppendUtf8(" <<< 오답 @@@@@@@ >>>");
        log.Append(" -----------------" + qs);
        log.Append(v.wrongAnswer);
    }
    return v;
}

Advance NextQuestion(TestRun& run, const AnswerInput& input) {
    TestRunState& s = run.State();
    if (s.QNo > s.QCount) {
        return Advance::Ignored;
    }
    if (InRange(s, s.QNo)) {
        if (GradeAnswer(run, s.QNo, input).right) {
            // Only a right answer writes QPoint; a wrong one leaves the slot as it was, and Marks
            // in progress.cpp reads any value above zero as right.
            s.QPoint[static_cast<std::size_t>(s.QNo - 1)] = 1;
            run.Log().AppendUtf8(std::to_string(s.QNo) + ") 다음 문제로 >>");
        }
    }
    // QNo advances even when nothing was graded. With QCount 3 and QNo 3, the third answer is
    // graded, QNo becomes 4 and ShowResult is returned; a further call returns Ignored.
    ++s.QNo;
    return s.QNo > s.QCount ? Advance::ShowResult : Advance::ShowNextQuestion;
}

std::string BeginStudyLog(TestRun& run, std::string_view serverBase) {
    const std::string odap = ScoreTest(run.State());
    std::string target = StudyLogTarget(run.State(), odap);
    run.Log().Append(ServerAddress(serverBase, target));
    return target;
}

void RecordStudyLogReply(TestRun& run, std::string_view body) {
    run.Log().Append(">>>RS=" + std::string(body));
}

void RecordStudyLogFailure(TestRun& run, std::string_view reasonUtf8) {
    run.Log().AppendUtf8(">>>ERR=" + std::string(reasonUtf8));
}

void RecordSetAside(TestRun& run, std::string_view reason, std::string_view keptInUtf8) {
    run.Log().AppendUtf8(">>>SETASIDE=" + std::string(reason) + " -> " + std::string(keptInUtf8));
}

std::string StudyClockText(std::int64_t elapsedMs) {
    if (elapsedMs < 0) {
        elapsedMs = 0;
    }
    const std::int64_t seconds = elapsedMs / 1000;
    const auto two = [](std::int64_t n) {
        return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
    };
    // Hours are dropped by the modulo: 3725000 ms is 3725 s, 62 minutes give 02 and 5 seconds give
    // 05, so the text is 02:05. Both parts stay below 60, so two digits always suffice.
    return two((seconds / 60) % 60) + ":" + two(seconds % 60);
}

}  // namespace zunta::testclient
