// A launcher session inside the test process, as the start-up makes it: the splash offscreen
// (no picture: the launcher must work without one), short pauses, a real HTTP server on
// 127.0.0.1, the folders below a temporary folder, the single-instance guard held and the
// stand-in test client installed; guards of other processes taken on request.
#pragma once

#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/app/launcher_session.h"
#include "launcher/app/launcher_window.h"
#include "launcher/core/startup.h"
#include "tests/gui/launcher/launcher_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/widgets.h"
#include "zunta/platform/front_window.h"
#include "zunta/platform/instance_guard.h"
#include "zunta/qt/front_request.h"

namespace zunta::launcher {

// The open test's side of the request to come to the front, on a thread of its own as in the
// test client's process: the launcher waits for the answer on its own thread.
class OpenTestWindow {
  public:
    explicit OpenTestWindow(const std::string& localAppDataDir) {
        context_.moveToThread(&thread_);
        thread_.start();
        const std::string channel =
            platform::FrontRequestChannel(kTestClientGuardName, RunDataFolder(localAppDataDir));
        QMetaObject::invokeMethod(
            &context_,
            [this, channel] {
                listener_ =
                    std::make_unique<qt::FrontRequestListener>(channel, [this] { ++requests_; });
            },
            Qt::BlockingQueuedConnection);
    }
    ~OpenTestWindow() {
        QMetaObject::invokeMethod(
            &context_, [this] { listener_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    bool listening() const { return listener_ && listener_->isListening(); }
    int requests() const { return requests_; }

  private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<qt::FrontRequestListener> listener_;
    std::atomic<int> requests_ = 0;
};

inline const std::string kOwnPath = "/opt/zunta/ZUNTA_Run";

// Settings of a session in a test: its pauses short, the fetch's time-out 2 s, its deadline 3 s,
// "닫기" offered after 1 s of fetching.
inline LaunchSettings TestLaunchSettings(std::string base, std::string list, std::string myDocs,
                                         std::string local) {
    LaunchSettings settings;
    settings.baseAddress = std::move(base);
    settings.launchList = std::move(list);
    settings.myDocumentsDir = std::move(myDocs);
    settings.localAppDataDir = std::move(local);
    settings.ownProgramPath = kOwnPath;
    settings.fadeMs = 30;
    settings.timerMs = 50;
    settings.endDelayMs = 50;
    settings.timeoutMs = 2000;
    settings.deadlineMs = 3000;
    settings.closeOfferMs = 1000;
    settings.handOffPollMs = 50;
    return settings;
}

class LauncherSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standIn_ = InstallStandIn(install_);
        guard_ = platform::InstanceGuard::Acquire(kGuardName, RunDataFolder(local_));
        ASSERT_EQ(guard_->outcome(), platform::InstanceGuard::Outcome::Acquired);
    }
    // The guard is named for the whole system where it is a named mutex: the next test takes
    // it again.
    void TearDown() override {
        session_.reset();
        if (guard_) {
            guard_->Release();
        }
        for (const auto& held : heldElsewhere_) {
            held->Release();
        }
    }

    // Takes the guard `name` as another process would, until the test ends.
    void HoldElsewhere(const char* name) {
        heldElsewhere_.push_back(platform::InstanceGuard::Acquire(name, RunDataFolder(local_)));
        ASSERT_EQ(heldElsewhere_.back()->outcome(), platform::InstanceGuard::Outcome::Acquired)
            << name;
    }
    // True when nobody holds the guard `name`; it is given up again at once.
    bool IsFree(const char* name) const {
        const auto guard = platform::InstanceGuard::Acquire(name, RunDataFolder(local_));
        guard->Release();
        return guard->outcome() == platform::InstanceGuard::Outcome::Acquired;
    }

    // A new session (and window) for `list` against `base`, by default the test's server.
    void Start(const std::string& list, std::string base = {}) {
        session_.reset();
        window_.reset();
        window_ = std::make_unique<LauncherWindow>(QImage());
        LaunchSettings settings =
            TestLaunchSettings(base.empty() ? server_.baseUrl() : base, list, myDocs_, local_);
        settings.masterFolder = masterFolder_;
        session_ = std::make_unique<LauncherSession>(std::move(settings), *window_, guard_.get());
        finished_ = std::make_unique<QSignalSpy>(session_.get(), &LauncherSession::finished);
        session_->Begin();
    }

    template <class T>
    T* Find(const char* name) const {
        return testsupport::Find<T>(*window_, name);
    }
    std::filesystem::path Media(const char* name) const {
        return std::filesystem::path(install_) / "media" / name;
    }
    std::string Target(std::size_t i) const { return server_.requests().at(i).target; }

    testsupport::TempFolder temp_;  // outlives a disk mounted inside it
    testsupport::HttpTestServer server_;
    const std::string myDocs_ = (temp_.path() / "My Documents" / "").string();
    const std::string local_ = (temp_.path() / "local" / "").string();
    const std::string install_ = InstallFolder(myDocs_);
    std::filesystem::path standIn_;
    std::string masterFolder_;  // the installed test client's master copy; none by default
    std::unique_ptr<platform::InstanceGuard> guard_;
    std::vector<std::unique_ptr<platform::InstanceGuard>> heldElsewhere_;
    std::unique_ptr<LauncherWindow> window_;
    std::unique_ptr<LauncherSession> session_;
    std::unique_ptr<QSignalSpy> finished_;
};

}  // namespace zunta::launcher
