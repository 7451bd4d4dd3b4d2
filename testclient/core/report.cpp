#include "testclient/core/report.h"

#include "testclient/core/flow.h"
#include "testclient/core/messages.h"
#include "testclient/core/outbox.h"
#include "testclient/core/result_file.h"

namespace zunta::testclient {

std::string_view NoticeText(SendNotice notice) {
    switch (notice) {
        case SendNotice::None:
            break;
        case SendNotice::Kept:
            return messages::kNoticeKept;
        case SendNotice::NotKept:
            return messages::kNoticeNotKept;
    }
    return {};
}

Report::Report(TestRun& run, std::filesystem::path currentDir)
    : run_(run), currentDir_(std::move(currentDir)) {}

std::vector<std::string> Report::Undelivered() const {
    return Outbox(run_.MediaDir()).Pending();
}

void Report::Redelivered(std::string_view address, bool received) {
    if (received) {
        Outbox(run_.MediaDir()).Remove(address);
    }
}

void Report::StartTesting() {
    stage_ = TestStage::Testing;
    resultSeen_ = false;
}

std::optional<std::string> Report::BeginReporting(std::string_view serverBase) {
    if (stage_ != TestStage::Testing) {
        return std::nullopt;
    }
    stage_ = TestStage::Reporting;
    address_ = BeginStudyLog(run_, serverBase);
    kept_ = Outbox(run_.MediaDir()).Add(address_);
    return address_;
}

ReportEnd Report::Received(std::string_view body) {
    if (stage_ != TestStage::Reporting) {
        return {};
    }
    RecordStudyLogReply(run_, body);
    Outbox(run_.MediaDir()).Remove(address_);
    return Finish(SendNotice::None);
}

ReportEnd Report::Failed(std::string_view reasonUtf8) {
    if (stage_ != TestStage::Reporting) {
        return {};
    }
    RecordStudyLogFailure(run_, reasonUtf8);
    return Finish(kept_ ? SendNotice::Kept : SendNotice::NotKept);
}

ReportEnd Report::Finish(SendNotice notice) {
    SaveOnce();
    stage_ = TestStage::Reported;
    return {notice, resultSeen_};
}

bool Report::ResultClicked() {
    resultSeen_ = true;
    return stage_ == TestStage::Reported;
}

void Report::Closing() {
    resultSeen_ = true;
    if (stage_ == TestStage::Reporting) {
        SaveOnce();
    }
}

void Report::SaveOnce() {
    if (saved_) {
        return;
    }
    saved_ = true;
    resultFile_ = SaveResultFile(run_.Log().Text(), currentDir_, run_.State().AppDir)
                      .value_or(std::filesystem::path());
}

}  // namespace zunta::testclient
