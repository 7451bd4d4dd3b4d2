/*
 * Carries the end of a test through TestStage. StartTesting enters Testing. BeginReporting builds
 * the study-log target, adds it to the outbox and enters Reporting. Received or Failed then settle
 * the request through Finish, which writes Result.txt and enters Reported. Undelivered and
 * Redelivered handle the targets that earlier runs left in the outbox. Each step opens a fresh
 * Outbox on the media folder, so the Report itself keeps only the current target and a few flags.
 */
#include "testclient/core/report.h"

#include "testclient/core/flow.h"
#include "testclient/core/messages.h"
#include "testclient/core/outbox.h"
#include "testclient/core/result_file.h"
#include "testclient/core/study_log.h"

namespace zunta::testclient {

std::string_view NoticeText(SendNotice notice) {
    switch (notice) {
        case SendNotice::None:
            break;
        case SendNotice::Kept:
            return messages::kNoticeKept;
        case SendNotice::NotKept:
            return messages::kNoticeNotKept;
        case SendNotice::Refused:
            return messages::kNoticeRefused;
    }
    return {};
}

bool RefusedForGood(int status) {
    // For example, 404 gives true, while 408, 500 and 0 (no reply) give false, so a server error
    // or a lost connection leaves the target in the outbox for the next start.
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

namespace {

std::string StatusReason(int status) {
    return "HTTP " + std::to_string(status);
}

std::string PathUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

Report::Report(TestRun& run, std::filesystem::path currentDir, Progress* progress)
    : run_(run), currentDir_(std::move(currentDir)), progress_(progress) {}

std::vector<std::string> Report::Undelivered() {
    Outbox outbox(run_.MediaDir());
    bool moved = false;
    const std::size_t strays = outbox.SetAsideStrays(moved);
    // Adds one run-log note per stray line. Each note points to the set-aside file when the strays
    // could be moved there, or else to the outbox itself.
    for (std::size_t i = 0; i < strays; ++i) {
        NoteSetAside(kNotAStudyLogRequest, moved ? outbox.SetAsideFilePath() : outbox.FilePath());
    }
    return outbox.Pending();
}

void Report::Redelivered(std::string_view target, bool received, int status) {
    if (received) {
        Outbox(run_.MediaDir()).Remove(target);
    } else if (RefusedForGood(status)) {
        SetAside(target, StatusReason(status));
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
    target_ = BeginStudyLog(run_, serverBase);
    kept_ = Outbox(run_.MediaDir()).Add(target_);
    // Progress is dropped only once the request is safely in the outbox; when Add fails, the
    // progress file stays until the server takes the request.
    if (kept_) {
        DropProgress();
    }
    return ServerAddress(serverBase, target_);
}

ReportEnd Report::Received(std::string_view body) {
    if (stage_ != TestStage::Reporting) {
        return {};
    }
    RecordStudyLogReply(run_, body);
    // Dropped here as well, which covers a request that the outbox could not keep.
    DropProgress();
    Outbox(run_.MediaDir()).Remove(target_);
    return Finish(SendNotice::None);
}

ReportEnd Report::Failed(std::string_view reasonUtf8, int status) {
    if (stage_ != TestStage::Reporting) {
        return {};
    }
    RecordStudyLogFailure(run_, reasonUtf8);
    // A request the outbox never held has nothing to set aside.
    if (!kept_) {
        return Finish(SendNotice::NotKept);
    }
    if (RefusedForGood(status)) {
        // Sending it again would be refused again: it waits beside the outbox for the school,
        // or, when it cannot be moved, stays in the outbox. Kept on this computer either way.
        SetAside(target_, StatusReason(status));
        return Finish(SendNotice::Refused);
    }
    return Finish(SendNotice::Kept);
}

ReportEnd Report::Finish(SendNotice notice) {
    // Saved before the stage changes, so Result.txt includes the reply or failure lines recorded
    // just before.
    SaveOnce();
    stage_ = TestStage::Reported;
    // endNow is true when the result was clicked or the window closed during Reporting, so the
    // program can end at once.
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

void Report::DropProgress() {
    if (progress_ != nullptr) {
        progress_->Drop();
    }
}

void Report::SetAside(std::string_view target, std::string_view reason) {
    Outbox outbox(run_.MediaDir());
    const bool moved = outbox.SetAside(target, reason);
    NoteSetAside(reason, moved ? outbox.SetAsideFilePath() : outbox.FilePath());
}

void Report::NoteSetAside(std::string_view reason, const std::filesystem::path& keptIn) {
    RecordSetAside(run_, reason, PathUtf8(keptIn));
}

void Report::SaveOnce() {
    if (saved_) {
        return;
    }
    // Set before writing, so a failed write is not tried again and resultFile_ stays empty.
    saved_ = true;
    resultFile_ = SaveResultFile(run_.Log().Text(), currentDir_, run_.State().AppDir)
                      .value_or(std::filesystem::path());
}

}  // namespace zunta::testclient
