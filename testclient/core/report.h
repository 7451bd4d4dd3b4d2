// The end of a test: the study log request, kept in the outbox before it is sent so that a
// request cut short by the end of the program goes out at the next start; what its outcome
// changes; and Result.txt, written once, by the reply or by the end of the program, whichever
// comes first. A log the server refuses for good is set aside for the school instead of being
// sent again at every start. The window sends the requests and shows the panels; this class
// decides.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testclient/core/progress.h"
#include "testclient/core/test_run.h"

namespace zunta::testclient {

enum class TestStage {
    Loading,    // before the package is loaded
    Testing,    // the questions
    Reporting,  // the result is shown; the study log request runs
    Reported,   // the request ended; the program ends with the next click
};

// What the result panel tells the student once the request has ended.
enum class SendNotice {
    None,     // the server took it
    Kept,     // not taken; kept in the outbox and sent at the next start
    NotKept,  // not taken, and the outbox could not be written either
    Refused,  // refused for good; kept on this computer beside the outbox, for the teacher
};

// True for a status with which the server refuses a request for good: 4xx, except 408 (Request
// Timeout) and 429 (Too Many Requests), which ask for a later try.
bool RefusedForGood(int status);

// The notice's text (UTF-8); empty for SendNotice::None.
std::string_view NoticeText(SendNotice notice);

struct ReportEnd {
    SendNotice notice = SendNotice::None;
    bool endNow = false;  // the student already clicked the result or closed the window
};

class Report {
  public:
    // Result.txt goes to `currentDir`, else beside the program (the run's AppDir). The test's
    // `progress`, when given, is dropped once its study log is safe: kept in the outbox, or
    // taken by the server.
    Report(TestRun& run, std::filesystem::path currentDir, Progress* progress = nullptr);

    TestStage Stage() const { return stage_; }
    // Where Result.txt was written; empty before it was, or when it could not be.
    const std::filesystem::path& ResultFile() const { return resultFile_; }

    // At start-up: the request targets an earlier run could not deliver, to send again to the
    // configured server. Outbox lines that are no study-log request are set aside first.
    std::vector<std::string> Undelivered();
    // One of them ended: the server took it when `received`, else answered `status` (0: no
    // reply).
    void Redelivered(std::string_view target, bool received, int status);

    // The package is loaded: the questions begin.
    void StartTesting();

    // The result step begins: scores the test, logs the request and keeps it in the outbox.
    // Returns the address to send, or nothing when no test is running.
    std::optional<std::string> BeginReporting(std::string_view serverBase);
    // The request ended: the server took it with the reply `body`, or did not, for `reasonUtf8`
    // with the status `status` (0: no reply).
    ReportEnd Received(std::string_view body);
    ReportEnd Failed(std::string_view reasonUtf8, int status);

    // A click on the result: true when the program ends now, false while the request runs
    // (it ends once the request has).
    bool ResultClicked();
    // The window closes. A request still running stays in the outbox and the run log so far is
    // saved now, as the program ends before its reply; a reply that still comes does not write
    // Result.txt again.
    void Closing();

  private:
    ReportEnd Finish(SendNotice notice);
    void SaveOnce();
    void DropProgress();
    // Moves `target` aside for `reason`; the run log says where it is kept now.
    void SetAside(std::string_view target, std::string_view reason);
    void NoteSetAside(std::string_view reason, const std::filesystem::path& keptIn);

    TestRun& run_;
    std::filesystem::path currentDir_;
    Progress* progress_;
    TestStage stage_ = TestStage::Loading;
    std::string target_;  // the request of this run, while it runs
    bool kept_ = false;   // it is in the outbox
    bool resultSeen_ = false;
    bool saved_ = false;
    std::filesystem::path resultFile_;
};

}  // namespace zunta::testclient
