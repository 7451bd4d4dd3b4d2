// The end of a test: the study log request, kept in the outbox before it is sent so that a
// request cut short by the end of the program goes out at the next start; what its outcome
// changes; and Result.txt, written once, by the reply or by the end of the program, whichever
// comes first. The window sends the requests and shows the panels; this class decides.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

// The notice's text (UTF-8); empty for SendNotice::None.
std::string_view NoticeText(SendNotice notice);

struct ReportEnd {
    SendNotice notice = SendNotice::None;
    bool endNow = false;  // the student already clicked the result or closed the window
};

class Report {
  public:
    // Result.txt goes to `currentDir`, else beside the program (the run's AppDir).
    Report(TestRun& run, std::filesystem::path currentDir);

    TestStage Stage() const { return stage_; }
    // Where Result.txt was written; empty before it was, or when it could not be.
    const std::filesystem::path& ResultFile() const { return resultFile_; }

    // At start-up: the requests an earlier run could not deliver, to send again.
    std::vector<std::string> Undelivered() const;
    // One of them ended; the server took it when `received`.
    void Redelivered(std::string_view address, bool received);

    // The package is loaded: the questions begin.
    void StartTesting();

    // The result step begins: scores the test, logs the request and keeps it in the outbox.
    // Returns the address to send, or nothing when no test is running.
    std::optional<std::string> BeginReporting(std::string_view serverBase);
    // The request ended: the server took it with the reply `body`, or did not, for `reasonUtf8`.
    ReportEnd Received(std::string_view body);
    ReportEnd Failed(std::string_view reasonUtf8);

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

    TestRun& run_;
    std::filesystem::path currentDir_;
    TestStage stage_ = TestStage::Loading;
    std::string address_;  // the request of this run, while it runs
    bool kept_ = false;    // it is in the outbox
    bool resultSeen_ = false;
    bool saved_ = false;
    std::filesystem::path resultFile_;
};

}  // namespace zunta::testclient
