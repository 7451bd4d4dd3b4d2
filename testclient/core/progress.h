// The answers of a running test, kept in TestProgress.txt of the media folder after every graded
// answer, so a test cut short by a crash, a killed process or a power cut goes on where it
// stopped at the next start on the same package. The file holds what identifies the test (IDKEY,
// TESTIDKEY, UID, QCOUNT and a hash of the package text), the study clock and each answer as
// entered, never a verdict to be trusted: going on replays the answers through the grading, so
// the state and the run log are exactly those of a test that never stopped.
//
// The file, lines ended by LF, every text field passed through UrlEncode:
//   ZUNTA test progress 1
//   package <FNV-1a 64 of the package text, 16 lower-case hexadecimal digits>
//   idkey <IDKEY>
//   testidkey <TESTIDKEY>
//   uid <UID>
//   qcount <QCOUNT>
//   clock <study clock in ms when the last answer was given>
//   answer <n> <O or X as graded> <CB_1..CB_5 as five 0 or 1> <Ed_1>,<Ed_2>,<Ed_3>,<Ed_4>,<Ed_5>
//   ...                                    (one line per question answered, from 1 on)
//   checksum <FNV-1a 64 of every byte before this line, 16 lower-case hexadecimal digits>
// Anything else, a torn file among it, is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testclient/core/grading.h"
#include "testclient/core/test_run.h"

namespace zunta::testclient {

// The largest progress file that is read or written: 1000 answers of five fields of 100
// characters, each byte of them written as "%XX", take some 3 MB.
inline constexpr std::size_t kMaxProgressBytes = 4u * 1024u * 1024u;

// FNV-1a, 64 bits: a short, stable fingerprint, enough to tell a changed package or a torn file
// (it does not stop a deliberate edit; nothing without a secret could, and the answers are
// graded again anyway).
std::uint64_t Fnv1a64(std::string_view bytes);

// What the progress file holds.
struct ProgressRecord {
    std::uint64_t packageHash = 0;
    std::string idKey, testIdKey, uid;  // code page 949, as the package has them
    int questionCount = 0;
    std::int64_t clockMs = 0;
    std::vector<AnswerInput> answers;  // entry n - 1: question n as entered
    std::string marks;                 // one 'O' or 'X' per answer, as graded then
};

std::string FormatProgress(const ProgressRecord& record);
// Nothing when the bytes are not exactly what FormatProgress writes.
std::optional<ProgressRecord> ParseProgress(std::string_view bytes);

// A test an earlier start left unfinished, found to go on from.
struct UnfinishedTest {
    int answered = 0;  // questions 1 to answered are graded
    int questionCount = 0;
    std::int64_t clockMs = 0;
};

// Reasons a progress file is set aside with, for the run log.
inline constexpr std::string_view kProgressOfAnotherTest = "progress of another test";
inline constexpr std::string_view kProgressDamaged = "damaged progress file";

class Progress {
  public:
    explicit Progress(const std::filesystem::path& mediaDir);

    std::filesystem::path FilePath() const { return file_; }
    std::filesystem::path SetAsideFilePath() const { return setAside_; }

    // At start, with `run` loaded and before question 1: the test the file holds when it is
    // this one, its answers replayed aside. A file of another package or student, or a damaged
    // one, is moved to SetAsideFilePath() (replacing an earlier one) and noted in the run log;
    // a finished test whose study log is in the outbox already is dropped.
    std::optional<UnfinishedTest> Find(TestRun& run);
    // Goes on with the test Find found: `run` takes the replayed answers and notes the resume in
    // its run log. QNo is then the next question, or QCount + 1 when every one was answered.
    void Resume(TestRun& run);
    // Starts the test from question 1: the answers Find found are dropped.
    void StartOver();

    // After the next arrow graded question QNo - 1 of `run` from `input`, with the study clock
    // at `clockMs`: writes the answers so far. False when the file cannot be written (the test
    // goes on without it).
    bool Answered(const TestRun& run, const AnswerInput& input, std::int64_t clockMs);

    // The study log is safe (taken by the server or kept in the outbox), or the student ended
    // the test: nothing is left to go on with.
    void Drop();

  private:
    void SetAside(TestRun& run, std::string_view reason);

    std::filesystem::path file_;
    std::filesystem::path setAside_;
    ProgressRecord record_;            // what this run has answered, as the file holds it
    std::optional<TestRun> replayed_;  // the run with the kept answers, until Resume
};

// The run-log line of a resumed test (code page 949).
std::string ResumedLogLine(int answered, int questionCount, std::int64_t clockMs);

}  // namespace zunta::testclient
