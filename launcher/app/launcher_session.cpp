#include "launcher/app/launcher_session.h"

#include <cstdio>

#include "launcher/app/launcher_window.h"
#include "launcher/core/hand_off.h"
#include "launcher/core/launch_params.h"
#include "launcher/core/messages.h"
#include "launcher/core/package_fetch.h"
#include "launcher/core/startup.h"
#include "launcher/core/user_copy.h"
#include "zunta/platform/files.h"
#include "zunta/platform/front_window.h"
#include "zunta/platform/instance_guard.h"
#include "zunta/platform/process.h"
#include "zunta/qt/front_request.h"
#include "zunta/text.h"
#include "zunta/trace.h"

namespace zunta::launcher {
namespace {

// Where the open test client takes the request to come to the front.
std::string TestClientChannel(const std::string& localAppDataDir) {
    return platform::FrontRequestChannel(kTestClientGuardName, RunDataFolder(localAppDataDir));
}

}  // namespace

LauncherSession::LauncherSession(LaunchSettings settings, LauncherWindow& window,
                                 platform::InstanceGuard* guard, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), window_(window), guard_(guard) {
    fetcher_.setTimeoutMs(settings_.timeoutMs);
    fetcher_.setDeadlineMs(settings_.deadlineMs);
    // The pauses are fixed lengths: a coarse timer could add up to 5 % to each.
    timer1_.setTimerType(Qt::PreciseTimer);
    timer1_.setSingleShot(true);
    timer1_.setInterval(settings_.timerMs);
    handOffPoll_.setInterval(settings_.handOffPollMs);
    closeOffer_.setSingleShot(true);
    closeOffer_.setInterval(settings_.closeOfferMs);
    connect(&closeOffer_, &QTimer::timeout, this,
            [this] { window_.SetCloseOffered(state_ == State::Fetching); });
    connect(&timer1_, &QTimer::timeout, this, &LauncherSession::Timer1Timer);
    connect(&handOffPoll_, &QTimer::timeout, this, [this] {
        if (state_ == State::Failed && TakeOverHandOff()) {
            FetchStudyPackage();
        }
    });
    connect(&fetcher_, &PackageFetcher::progress, &window_, &LauncherWindow::ShowProgress);
    connect(&fetcher_, &PackageFetcher::finished, this, &LauncherSession::OnFetched);
    connect(&window_, &LauncherWindow::fadeFinished, this, [this] { timer1_.start(); });
    connect(&window_, &LauncherWindow::retryClicked, this, &LauncherSession::Retry);
    connect(&window_, &LauncherWindow::closeClicked, this, &LauncherSession::Close);
}

void LauncherSession::Begin() {
    window_.FadeIn(settings_.fadeMs);
    platform::CreateFolders(InstallRunFolder(settings_.myDocumentsDir));
}

void LauncherSession::Timer1Timer() {
    timer1_.stop();
    if (state_ != State::BeforeFetch) {
        return;
    }
    TakeOverHandOff();  // a later start before the fetch began: its parameters are newer
    FetchStudyPackage();
}

bool LauncherSession::TakeOverHandOff() {
    const auto handOff = TakeHandOff(settings_.localAppDataDir);
    if (!handOff) {
        return false;
    }
    std::string list = LaunchListFromHandOff(*handOff, settings_.ownProgramPath);
    if (list.empty()) {
        return false;  // a start without a link asks for no test
    }
    settings_.launchList = std::move(list);
    return true;
}

void LauncherSession::FetchStudyPackage() {
    handOffPoll_.stop();
    state_ = State::Fetching;
    testOpen_ = false;
    if (!claim_.Take(settings_.localAppDataDir)) {
        ShowTestOpen();
        return;
    }
    if (LaunchListTooLong(settings_.launchList)) {
        Fail(FetchOutcome{FetchOutcome::Failure::LinkTooLong, 0, {}});
        return;
    }
    if (!LaunchListNamesTest(settings_.launchList)) {
        // Fetching again cannot help: only a new link from the web page can.
        Fail(QString::fromUtf8(messages::kLinkNamesNoTest), false);
        return;
    }
    if (!PrepareTestClient()) {
        return;
    }
    window_.ShowDownloading();
    closeOffer_.start();
    fetcher_.Start(PackageRequestAddress(settings_.baseAddress, settings_.launchList));
}

bool LauncherSession::PrepareTestClient() {
    if (settings_.masterFolder.empty()) {
        return true;
    }
    // Before the fetch: a program that cannot be set up is no reason to download a test, and
    // the claim taken before keeps this user's test client from running while it is replaced.
    const UserCopyResult copy =
        EnsureUserCopy(settings_.masterFolder, InstallFolder(settings_.myDocumentsDir));
    if (copy.outcome == UserCopyResult::Outcome::Failed) {
        std::fprintf(stderr, "ZUNTA_Run: the test client cannot be set up: %s\n",
                     copy.problem.c_str());
        Fail(FetchOutcome{FetchOutcome::Failure::TestClientNotSetUp, 0, {}});
        return false;
    }
    if (copy.outcome == UserCopyResult::Outcome::Copied) {
        TraceEvent("launcher_copied_client");
    }
    return true;
}

void LauncherSession::Fail(const FetchOutcome& outcome) {
    Fail(FailureMessage(outcome), CanRetry(outcome));
}

void LauncherSession::Fail(const QString& message, bool canRetry) {
    claim_.Release();  // a launcher that waits keeps no other from starting a test
    state_ = State::Failed;
    canRetry_ = canRetry;
    window_.ShowFailure(message, canRetry);
    TraceEvent("launcher_failure_shown");
    if (TakeOverHandOff()) {
        FetchStudyPackage();
    } else {
        handOffPoll_.start();
    }
}

void LauncherSession::ShowTestOpen() {
    // The test window first, then this window with the message above it.
    qt::AskToComeToFront(TestClientChannel(settings_.localAppDataDir));
    testOpen_ = true;
    Fail(QString::fromUtf8(messages::kTestAlreadyOpen), false);
    window_.raise();
    TraceEvent("launcher_test_open_shown");
}

void LauncherSession::OnFetched(const FetchOutcome& outcome) {
    if (state_ != State::Fetching) {
        return;
    }
    closeOffer_.stop();
    window_.SetCloseOffered(false);
    if (!outcome.ok()) {
        // Nothing is written: the media files of an earlier run stay as they were.
        Fail(outcome);
        return;
    }
    const std::string body = outcome.body.toStdString();
    if (Trim(body).empty()) {
        // No test at all, most likely a server fault that passes: the test client would only
        // refuse it, and the earlier run's files stay as they were.
        Fail(QString::fromUtf8(messages::kEmptyReply), true);
        return;
    }
    const std::string installFolder = InstallFolder(settings_.myDocumentsDir);
    if (!WriteMediaFiles(installFolder,
                         BuildMediaFiles(settings_.baseAddress, body, settings_.launchList))) {
        // A test client started now would read an earlier run's package, or none.
        Fail(FetchOutcome{FetchOutcome::Failure::MediaNotWritable, outcome.status, {}});
        return;
    }
    state_ = State::StartingTestClient;
    TraceEvent("launcher_starts_client");
    claim_.ReleaseTestGuard();  // the test client takes it first thing
    if (!platform::StartProgram(TestClientCommand(installFolder, settings_.launchList), false,
                                false)) {
        // Ending now would leave the student with nothing on the screen and no word why.
        Fail(FetchOutcome{FetchOutcome::Failure::TestClientNotStarted, outcome.status, {}});
        return;
    }
    QTimer::singleShot(settings_.endDelayMs, Qt::PreciseTimer, this, [this] {
        state_ = State::Ending;
        TraceEvent("launcher_ends");
        emit finished();
    });
}

void LauncherSession::Retry() {
    if (state_ == State::Failed && canRetry_) {
        FetchStudyPackage();
    }
}

void LauncherSession::Close() {
    if (state_ != State::Failed && state_ != State::Fetching) {
        return;
    }
    fetcher_.Abort();
    closeOffer_.stop();
    handOffPoll_.stop();
    claim_.Release();
    if (testOpen_) {
        // Back to the open test, with the keyboard.
        qt::AskToComeToFront(TestClientChannel(settings_.localAppDataDir));
    }
    state_ = State::Ending;
    if (guard_) {
        guard_->Release();
    }
    emit finished();
}

}  // namespace zunta::launcher
