// Launch mode of the launcher: splash, the 500 ms timer, the fetch, the media files, the test
// client's start and the end; "닫기" during a long fetch; on a failed download the failure
// panel, retry, close and the take-over of a later start's parameters; no fetch while a test is
// open, whose window comes to the front instead.
#pragma once

#include <QObject>
#include <QTimer>
#include <string>

#include "launcher/app/package_fetcher.h"
#include "launcher/core/startup.h"

namespace zunta::launcher {

class LauncherWindow;

struct LaunchSettings {
    std::string baseAddress;      // the organisation's web server, no trailing "/"
    std::string launchList;       // the launch parameter list
    std::string myDocumentsDir;   // ends in a separator
    std::string localAppDataDir;  // ends in a separator; holds the hand-off file
    std::string ownProgramPath;   // argument 0 of a hand-off from this program
    // The master copy of the test client an installation keeps beside the launcher; the
    // user's copy is brought up to date from it before each test. Empty: there is none.
    std::string masterFolder;
    int fadeMs = 300;
    int timerMs = 500;                       // Timer1: from the end of the fade to the fetch
    int endDelayMs = 500;                    // from the test client's start to the end
    int timeoutMs = qt::kTransferTimeoutMs;  // the package request, without progress
    int deadlineMs = PackageFetcher::kDefaultDeadlineMs;  // the package request, in all
    // From the fetch's start to "닫기" on the splash. An ordinary start fetches in well under a
    // second, so the splash looks as it always did; five seconds is long enough to be a wait
    // and short of the ten after which a waiting user looks for a way out.
    int closeOfferMs = 5000;
    int handOffPollMs = 500;  // how often a failed launcher looks for a later start
};

class LauncherSession : public QObject {
    Q_OBJECT
  public:
    // BeforeFetch: the splash fades in and Timer1 runs; the package is not asked for yet.
    enum class State { BeforeFetch, Fetching, StartingTestClient, Failed, Ending };

    LauncherSession(LaunchSettings settings, LauncherWindow& window, platform::InstanceGuard* guard,
                    QObject* parent = nullptr);

    // Shows the splash (fade-in) and then arms Timer1.
    void Begin();

    State state() const { return state_; }
    const std::string& launchList() const { return settings_.launchList; }

  signals:
    // The launcher is done: after the test client's start and the pause, or on close.
    void finished();

  private:
    void Timer1Timer();
    void FetchStudyPackage();
    // Brings the user's copy of the test client up to date; false, with the failure panel
    // shown, when it cannot be.
    bool PrepareTestClient();
    void OnFetched(const FetchOutcome& outcome);
    // Shows the failure panel and waits for retry, close or a later start.
    void Fail(const FetchOutcome& outcome);
    void Fail(const QString& message, bool canRetry);
    // A test is open, or another launcher is starting one: that test window comes to the front
    // and the student is told, with only "닫기".
    void ShowTestOpen();
    // Takes a later start's parameters when there are any; true when it did.
    bool TakeOverHandOff();
    void Retry();
    // Ends the launcher from the failure panel or during the fetch, which is dropped: nothing
    // is written and nothing started.
    void Close();

    LaunchSettings settings_;
    LauncherWindow& window_;
    platform::InstanceGuard* guard_;
    TestStartClaim claim_;
    PackageFetcher fetcher_;
    QTimer timer1_;
    QTimer handOffPoll_;
    QTimer closeOffer_;
    State state_ = State::BeforeFetch;
    bool canRetry_ = true;   // of the failure shown
    bool testOpen_ = false;  // the failure shown is an open test
};

}  // namespace zunta::launcher
