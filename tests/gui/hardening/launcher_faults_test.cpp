// The launcher session when the link is too long to act on or names no test, the server drips
// its reply or sends an empty one, or the reply cannot be stored: the failure panel says so, no
// test client starts on an earlier run's files, and the media files stay whole; during a long
// fetch the student can close the splash.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "launcher/core/hand_off.h"
#include "launcher/core/package_fetch.h"
#include "tests/gui/launcher/session_fixture.h"
#include "tests/support/read_bytes.h"
#include "tests/support/wait.h"
#include "tests/support/widgets.h"
#include "tests/unit/hardening/small_disk.h"
#include "zunta/platform/files.h"

namespace zunta::launcher {
namespace {

namespace fs = std::filesystem;
using LauncherFaultSession = LauncherSessionTest;
using testsupport::ReadBytes;
using testsupport::Reply;

TEST_F(LauncherFaultSession, ALinkTooLongIsRefusedWithOnlyClose) {
    // The server holds a valid package, so any failure here can only come from the link itself.
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    // The UID alone is 100 * 1024 bytes of 'u', far longer than the list at the limit that
    // AListAtTheLimitIsFetched shows being fetched.
    Start("&zurun:IDKEY=1&SNO=2&UID=" + std::string(100 * 1024, 'u'));
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 5000);
    EXPECT_EQ(session_->state(), LauncherSession::State::Failed);
    EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("너무 길어")));
    EXPECT_FALSE(Find<QPushButton>("Btn_Retry")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("Btn_Close")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("Btn_Close")->hasFocus());
    testsupport::SaveScreenshot(*window_, "launcher_link_too_long.png");
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(fs::exists(Media("")));
    EXPECT_FALSE(ReadStandInRecord(standIn_).present);

    // Enter answers "닫기", the one button there is.
    QTest::keyClick(Find<QPushButton>("Btn_Close"), Qt::Key_Return);
    // The session finishes from that key alone, and the server still has seen no request.
    ZUNTA_WAIT_FOR(finished_->count() == 1, 5000);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(LauncherFaultSession, ALaterStartWithALinkTooLongIsRefusedToo) {
    // A 503 reply fails the first start, so the failure panel is already up when the later start
    // arrives.
    server_.setReply(kPackagePath, Reply{503, ""});
    Start("&zurun:IDKEY=1&SNO=2");
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    ASSERT_EQ(server_.requests().size(), 1u);
    // The later list carries a 20 * 1024-byte UID, while the first list was short enough to be
    // fetched.
    const std::string later = "&zurun:IDKEY=3&SNO=4&UID=" + std::string(20 * 1024, 'u');
    // The later start reaches the running session through the hand-off file under the local
    // folder.
    ASSERT_TRUE(WriteHandOff(local_, "&" + kOwnPath + later));
    // Retry disappearing shows that the session took up the later list and refused it with only
    // Close.
    ZUNTA_WAIT_FOR(!Find<QPushButton>("Btn_Retry")->isVisible(), 5000);
    EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("너무 길어")));
    // The session now holds the later list, yet it sent no second request for it.
    EXPECT_EQ(session_->launchList(), later);
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_FALSE(ReadStandInRecord(standIn_).present);
}

// A link without a test key: the server could only answer "no such test", which the test client
// would run as a test of no questions and report.
TEST_F(LauncherFaultSession, ALinkThatNamesNoTestIsRefusedWithOnlyClose) {
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    // Each of these lists lacks IDKEY: nothing after the scheme, only slashes, only blanks, and
    // UID and SNO without a test key.
    for (const char* list : {"&zurun:", "&zurun://", "&zurun:   ", "&zurun:UID=u&SNO=2"}) {
        SCOPED_TRACE(list);
        Start(list);
        ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 5000);
        EXPECT_EQ(session_->state(), LauncherSession::State::Failed);
        EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("시험 정보가")));
        EXPECT_FALSE(Find<QPushButton>("Btn_Retry")->isVisible());
        EXPECT_TRUE(Find<QPushButton>("Btn_Close")->isVisible());
        EXPECT_TRUE(server_.requests().empty());
        EXPECT_FALSE(fs::exists(Media("")));
        EXPECT_FALSE(ReadStandInRecord(standIn_).present);
    }
    testsupport::SaveScreenshot(*window_, "launcher_link_names_no_test.png");
    QTest::keyClick(Find<QPushButton>("Btn_Close"), Qt::Key_Return);
    ZUNTA_WAIT_FOR(finished_->count() == 1, 5000);
}

// An empty reply holds no test: the earlier run's files stay, nothing starts, and retry asks
// again.
TEST_F(LauncherFaultSession, AnEmptyReplyShowsThePanelAndRetryFetchesAgain) {
    // A body of only blanks and line breaks counts as empty, just as a body with no bytes does.
    for (const char* body : {"", " \r\n\t\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(body));
        fs::create_directories(Media(""));
        ASSERT_TRUE(platform::WriteFileReplacing(Media("MyDataStudy.txt"), "earlier package"));
        fs::remove(standIn_.string() + ".record");
        server_.setReply(kPackagePath, Reply{200, body});
        Start("&zurun:IDKEY=1&SNO=2");
        ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
        EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("빈 시험 자료")));
        EXPECT_TRUE(Find<QPushButton>("Btn_Retry")->isVisible());
        // The empty reply is not stored, so the earlier package is left as it was.
        EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "earlier package");
        EXPECT_FALSE(ReadStandInRecord(standIn_).present);

        // A package with content on retry is stored in place of the earlier one and starts the
        // test client.
        server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
        QTest::mouseClick(Find<QPushButton>("Btn_Retry"), Qt::LeftButton);
        ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
        EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "<SUBJECT>S</SUBJECT>");
        EXPECT_TRUE(AwaitStandInRecord(standIn_).present);
    }
}

TEST_F(LauncherFaultSession, AListAtTheLimitIsFetched) {
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    std::string list = "&zurun:IDKEY=1&SNO=2&UID=";
    // The prefix is 25 bytes, so the padding is kMaxLaunchListBytes - 25, which makes the whole
    // list exactly the limit.
    list += std::string(kMaxLaunchListBytes - list.size(), 'u');
    Start(list);
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(AwaitStandInRecord(standIn_).arguments.at(1), list);
}

// A byte every 300 ms restarts the 2 s time-out each time; only the 3 s deadline ends it.
Reply Dripping() {
    // At one byte per 300 ms, these 1000 spaces would take about five minutes, so the body can
    // never be complete before the deadline.
    Reply reply{200, "<SUBJECT>S</SUBJECT>" + std::string(1000, ' ')};
    reply.dripMs = 300;
    return reply;
}

TEST_F(LauncherFaultSession, ADripPastTheDeadlineShowsThePanelAndRetryFetchesAgain) {
    fs::create_directories(Media(""));
    ASSERT_TRUE(platform::WriteFileReplacing(Media("MyDataStudy.txt"), "earlier package"));
    server_.setReply(kPackagePath, Dripping());
    Start("&zurun:IDKEY=1&SNO=2");
    // Timing starts only once the server has seen the request, so the measured wait is never
    // longer than the fetch has actually run.
    ZUNTA_WAIT_FOR(server_.requests().size() == 1, 5000);
    QElapsedTimer waited;
    waited.start();
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    // The bound is 2500 ms rather than 3000 ms to leave room for the time between the request
    // arriving and the timer starting.
    EXPECT_GE(waited.elapsed(), 2500);  // the deadline, not the time-out
    EXPECT_EQ(session_->state(), LauncherSession::State::Failed);
    EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("너무 오래 걸립니다")));
    EXPECT_TRUE(Find<QPushButton>("Btn_Retry")->isVisible());
    // Once the failure panel is up, the close button from the waiting splash is hidden.
    EXPECT_FALSE(Find<QPushButton>("Btn_CloseWaiting")->isVisible());
    testsupport::SaveScreenshot(*window_, "launcher_too_slow.png");
    EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "earlier package");
    EXPECT_FALSE(ReadStandInRecord(standIn_).present);

    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    QTest::mouseClick(Find<QPushButton>("Btn_Retry"), Qt::LeftButton);
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    // The server saw two requests: the dripping one that was given up on, and the retry.
    EXPECT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "<SUBJECT>S</SUBJECT>");
    EXPECT_TRUE(AwaitStandInRecord(standIn_).present);
}

TEST_F(LauncherFaultSession, CloseDuringALongFetchEndsAtOnceWritingAndStartingNothing) {
    server_.setReply(kPackagePath, Dripping());
    Start("&zurun:IDKEY=1&SNO=2");
    ZUNTA_WAIT_FOR(server_.requests().size() == 1, 5000);
    QElapsedTimer waited;
    waited.start();
    auto* close = Find<QPushButton>("Btn_CloseWaiting");
    EXPECT_FALSE(close->isVisible());  // the splash starts as it always did
    // The close button appears only after roughly a second of waiting, never at once.
    ZUNTA_WAIT_FOR(close->isVisible(), 5000);
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_EQ(close->text(), QStringLiteral("닫기"));
    EXPECT_FALSE(Find<QWidget>("Panel_Failure")->isVisible());
    testsupport::SaveScreenshot(*window_, "launcher_fetch_close_offered.png");

    QTest::mouseClick(close, Qt::LeftButton);
    // Clicking Close moves the session to Ending at once, before any event loop runs.
    EXPECT_EQ(session_->state(), LauncherSession::State::Ending);
    // The session finishes within 1 s, well before the drip's 3 s deadline could end the fetch.
    ZUNTA_WAIT_FOR(finished_->count() == 1, 1000);
    // The instance guard can be acquired again, so the closing session has released it.
    const auto again = platform::InstanceGuard::Acquire(kGuardName, RunDataFolder(local_));
    EXPECT_EQ(again->outcome(), platform::InstanceGuard::Outcome::Acquired);
    again->Release();
    EXPECT_FALSE(fs::exists(Media("")));
    EXPECT_FALSE(ReadStandInRecord(standIn_).present);
    EXPECT_EQ(server_.requests().size(), 1u);
}

// The media folder that turns read-only or fills up: the reply cannot be stored, so the test
// client is not started on the earlier run's package; once there is room, retry goes on.
TEST_F(LauncherFaultSession, AReplyThatCannotBeStoredStartsNoTestClient) {
    zunta::testing::SmallDisk disk(MediaFolder(install_), 128);
    ZUNTA_NEED_DISK(disk);
    ASSERT_TRUE(platform::WriteFileReplacing(Media("MyDataStudy.txt"), "earlier package"));
    // The reply is over 64 KB, more than the 16 * 1024 bytes the full case leaves free.
    const std::string reply = "<SUBJECT>new</SUBJECT>" + std::string(64 * 1024, ' ');
    server_.setReply(kPackagePath, Reply{200, reply});
    struct Case {
        const char* name;
        bool readOnly;
    };
    for (const Case c : {Case{"read-only", true}, Case{"full", false}}) {
        SCOPED_TRACE(c.name);
        // Each case breaks the disk a different way, and the second case runs on a disk restored
        // by the first.
        ASSERT_TRUE(c.readOnly ? disk.MakeReadOnly() : disk.FillLeaving(16 * 1024));
        Start("&zurun:IDKEY=1&SNO=2");
        ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
        EXPECT_TRUE(
            Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("저장할 수 없습니다")));
        EXPECT_TRUE(Find<QPushButton>("Btn_Retry")->isVisible());
        EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "earlier package");
        // A failed store leaves no partial file behind next to the package.
        EXPECT_FALSE(fs::exists(Media("MyDataStudy.txt.part")));
        EXPECT_FALSE(ReadStandInRecord(standIn_).present);
        if (c.readOnly) {
            testsupport::SaveScreenshot(*window_, "launcher_media_not_writable.png");
            // Room is given back before Retry, so the retry is expected to succeed.
            ASSERT_TRUE(disk.MakeWritable());
        } else {
            fs::remove(disk.dir() / ".filler");
        }
        QTest::mouseClick(Find<QPushButton>("Btn_Retry"), Qt::LeftButton);
        ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
        EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), reply);
        EXPECT_TRUE(AwaitStandInRecord(standIn_).present);
        ASSERT_TRUE(platform::WriteFileReplacing(Media("MyDataStudy.txt"), "earlier package"));
        fs::remove(standIn_.string() + ".record");
    }
}

}  // namespace
}  // namespace zunta::launcher
