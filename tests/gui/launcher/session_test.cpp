// Launch mode end to end inside one process: splash, Timer1, the fetch from a real server,
// the media files, the test client's start (a stand-in that records how it was started) and
// the end; the failure panel with retry and close, and the take-over of a later start.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>

#include <fstream>

#include "launcher/core/hand_off.h"
#include "launcher/core/messages.h"
#include "tests/gui/launcher/session_fixture.h"
#include "tests/support/read_bytes.h"
#include "tests/support/wait.h"
#include "zunta/text.h"

namespace zunta::launcher {
namespace {

using SessionTest = LauncherSessionTest;
using testsupport::ReadBytes;
using testsupport::Reply;
namespace fs = std::filesystem;

const fs::path kGolden = fs::path(ZUNTA_TEST_DATA_DIR) / "launcher" / "basic";
const char* kMediaNames[] = {"MyDataStudy.txt", "MyVocaStudy.txt", "MyTitleStudy.txt",
                             "MyStudyStudy.txt"};

TEST_F(SessionTest, FetchesWritesTheMediaFilesStartsTheTestClientAndEnds) {
    server_.setReply(kPackagePath, Reply{200, ReadBytes(fs::path(ZUNTA_TEST_DATA_DIR) /
                                                        "package_basic" / "reply_cp949.txt")});
    const std::string list = ReadBytes(kGolden / "launch_list.txt");
    Start(list);
    EXPECT_TRUE(fs::is_directory(install_ + "ZUNTA_RUN"));
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    EXPECT_EQ(session_->state(), LauncherSession::State::Ending);
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(Target(0),
              "/admin/api_getdata.php?cmd=ADD&mode=view&idkey=1203&sno=77&cate=1&page=1&");
    for (const char* name : kMediaNames) {
        // The golden work address names the default server.
        std::string golden = ReadBytes(kGolden / name);
        if (std::string_view(name) == "MyStudyStudy.txt") {
            golden = ReplaceAll(golden, "http://127.0.0.1:8080", server_.baseUrl());
        }
        EXPECT_EQ(ReadBytes(Media(name)), golden) << name;
    }
    const auto record = AwaitStandInRecord(standIn_);
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.arguments, (std::vector<std::string>{standIn_.string(), list}));
    EXPECT_EQ(record.currentFolder, fs::current_path().string());
}

TEST_F(SessionTest, AFailedFetchChangesNoFileAndRetryFetchesAgain) {
    fs::create_directories(Media(""));
    std::ofstream(Media("MyDataStudy.txt"), std::ios::binary) << "earlier run";
    server_.setReply(kPackagePath, Reply{500, "<RESULT>FAIL</RESULT>"});
    Start("&zurun:UID=u&IDKEY=7&SNO=1");
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    EXPECT_EQ(session_->state(), LauncherSession::State::Failed);
    EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("상태 500")));
    EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "earlier run");
    EXPECT_FALSE(fs::exists(Media("MyVocaStudy.txt")));
    EXPECT_FALSE(ReadStandInRecord(standIn_).present);
    EXPECT_EQ(finished_->count(), 0);  // stays open until the student decides

    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    QTest::mouseClick(Find<QPushButton>("Btn_Retry"), Qt::LeftButton);
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(Target(1), Target(0));  // the same parameters
    EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "<SUBJECT>S</SUBJECT>");
    EXPECT_TRUE(AwaitStandInRecord(standIn_).present);
}

TEST_F(SessionTest, ATestClientThatCannotStartIsShownAndRetriedAfterItIsBack) {
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    fs::remove(standIn_);
    Start("&zurun:IDKEY=7");
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    EXPECT_EQ(session_->state(), LauncherSession::State::Failed);
    EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("ZUNTA_Test")));
    EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "<SUBJECT>S</SUBJECT>");
    EXPECT_EQ(finished_->count(), 0);

    standIn_ = InstallStandIn(install_);
    QTest::mouseClick(Find<QPushButton>("Btn_Retry"), Qt::LeftButton);
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    EXPECT_TRUE(AwaitStandInRecord(standIn_).present);
}

TEST_F(SessionTest, CloseEndsTheLauncherAndFreesTheGuard) {
    std::string closedBase;
    {
        testsupport::HttpTestServer gone;
        closedBase = gone.baseUrl();
    }
    Start("&zurun:IDKEY=7", closedBase);
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    EXPECT_TRUE(Find<QLabel>("Lb_Failure")->text().contains(QStringLiteral("연결할 수 없습니다")));
    EXPECT_EQ(platform::InstanceGuard::Acquire(kGuardName, RunDataFolder(local_))->outcome(),
              platform::InstanceGuard::Outcome::AlreadyRunning);
    QTest::mouseClick(Find<QPushButton>("Btn_Close"), Qt::LeftButton);
    ZUNTA_WAIT_FOR(finished_->count() == 1, 5000);
    // Given up again at once: a named mutex stays held until its process ends otherwise.
    const auto again = platform::InstanceGuard::Acquire(kGuardName, RunDataFolder(local_));
    EXPECT_EQ(again->outcome(), platform::InstanceGuard::Outcome::Acquired);
    again->Release();
    EXPECT_FALSE(fs::exists(Media("")));
}

TEST_F(SessionTest, AFailedLauncherTakesOverALaterStart) {
    server_.setReply(kPackagePath, Reply{503, ""});
    Start("&zurun:UID=first&IDKEY=1&SNO=1");
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    server_.setReply(kPackagePath, Reply{200, "<IDKEY>99</IDKEY>"});
    const std::string later = "&zurun:UID=second&CHK=x&IDKEY=99&SNO=5";
    ASSERT_TRUE(WriteHandOff(local_, "&" + kOwnPath + later));
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    EXPECT_EQ(session_->launchList(), later);
    EXPECT_EQ(Target(1), "/admin/api_getdata.php?cmd=ADD&mode=view&idkey=99&sno=5&cate=1&page=1&");
    EXPECT_FALSE(fs::exists(HandOffPath(local_)));
    EXPECT_EQ(AwaitStandInRecord(standIn_).arguments.at(1), later);
    EXPECT_NE(ReadBytes(Media("MyStudyStudy.txt")).find("?bookidkey=99&userid=second&"),
              std::string::npos);
}

TEST_F(SessionTest, AStartBeforeTheFetchIsTakenOverOneDuringTheFetchIsLeft) {
    Reply slow{200, "<SUBJECT>S</SUBJECT>"};
    slow.delayMs = 300;
    server_.setReply(kPackagePath, slow);
    ASSERT_TRUE(WriteHandOff(local_, "&" + kOwnPath + "&zurun:IDKEY=2"));
    Start("&zurun:IDKEY=1");
    ZUNTA_WAIT_FOR(server_.requests().size() == 1, 10000);
    // A later start while the fetch runs: its hand-off stays where it is.
    ASSERT_TRUE(WriteHandOff(local_, "&" + kOwnPath + "&zurun:IDKEY=3"));
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    EXPECT_NE(Target(0).find("idkey=2&"), std::string::npos) << Target(0);
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(session_->launchList(), "&zurun:IDKEY=2");
    EXPECT_TRUE(fs::exists(HandOffPath(local_)));
}

TEST_F(SessionTest, AHandOffWithoutALinkDoesNotReplaceTheParameters) {
    server_.setReply(kPackagePath, Reply{500, ""});
    Start("&zurun:IDKEY=1");
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    ASSERT_TRUE(WriteHandOff(local_, "&" + kOwnPath));
    ZUNTA_WAIT_FOR(!fs::exists(HandOffPath(local_)), 5000);
    EXPECT_EQ(session_->state(), LauncherSession::State::Failed);
    EXPECT_EQ(session_->launchList(), "&zurun:IDKEY=1");
    EXPECT_EQ(server_.requests().size(), 1u);
}

// A test client holds its guard (a test is open), or another launcher holds the start guard (it
// is starting one, RERUN or not): nothing is fetched or written, the test window is asked to the
// front, the student is told with only "닫기", which asks it again; a retry after a failure
// checks again.
TEST_F(SessionTest, AnOpenTestOrOneBeingStartedIsNotFetchedOver) {
    for (const char* heldName : {kTestClientGuardName, kTestStartGuardName}) {
        SCOPED_TRACE(heldName);
        const OpenTestWindow testWindow(local_);
        ASSERT_TRUE(testWindow.listening());
        fs::remove_all(Media(""));
        fs::create_directories(Media(""));
        std::ofstream(Media("MyDataStudy.txt"), std::ios::binary) << "the open test";
        server_.setReply(kPackagePath, Reply{500, ""});
        const std::size_t requestsBefore = server_.requests().size();

        // The first fetch fails; the test is opened meanwhile; "다시 시도" finds it.
        Start("&zurun:UID=u&IDKEY=7&SNO=1");
        ZUNTA_WAIT_FOR(server_.requests().size() == requestsBefore + 1, 10000);
        ZUNTA_WAIT_FOR(Find<QWidget>("Btn_Retry")->isVisible(), 10000);
        EXPECT_TRUE(IsFree(kTestStartGuardName)) << "a launcher that waits blocks no other";
        EXPECT_TRUE(IsFree(kTestClientGuardName));
        HoldElsewhere(heldName);
        server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
        QTest::mouseClick(Find<QPushButton>("Btn_Retry"), Qt::LeftButton);

        ZUNTA_WAIT_EQ(Find<QLabel>("Lb_Failure")->text(),
                      QString::fromUtf8(messages::kTestAlreadyOpen), 5000);
        EXPECT_EQ(testWindow.requests(), 1);
        EXPECT_FALSE(Find<QWidget>("Btn_Retry")->isVisible());
        EXPECT_TRUE(Find<QWidget>("Btn_Close")->isVisible());
        testsupport::SaveScreenshot(*window_, "test_already_open.png");
        EXPECT_EQ(server_.requests().size(), requestsBefore + 1);
        EXPECT_EQ(ReadBytes(Media("MyDataStudy.txt")), "the open test");
        EXPECT_EQ(std::distance(fs::directory_iterator(Media("")), fs::directory_iterator()), 1);
        EXPECT_FALSE(ReadStandInRecord(standIn_).present);

        QTest::mouseClick(Find<QPushButton>("Btn_Close"), Qt::LeftButton);
        ZUNTA_WAIT_FOR(finished_->count() == 1, 5000);
        EXPECT_EQ(testWindow.requests(), 2);
        heldElsewhere_.back()->Release();
        heldElsewhere_.clear();
    }
}

// While the launcher fetches and writes it holds the test client's guard (a test client started
// by hand then ends); the test client it starts finds that guard free; the start guard stays
// held until the launcher ends, across the moment the test client takes its guard.
TEST_F(SessionTest, TheGuardsOfATestStartAreHeldUntilTheirTime) {
    Reply slow{200, "<SUBJECT>S</SUBJECT>"};
    slow.delayMs = 300;
    server_.setReply(kPackagePath, slow);
    Start("&zurun:IDKEY=1");
    ZUNTA_WAIT_FOR(server_.requests().size() == 1, 10000);
    EXPECT_FALSE(IsFree(kTestClientGuardName));
    EXPECT_FALSE(IsFree(kTestStartGuardName));
    ZUNTA_WAIT_FOR(ReadStandInRecord(standIn_).present, 10000);
    EXPECT_TRUE(IsFree(kTestClientGuardName));
    EXPECT_FALSE(IsFree(kTestStartGuardName));
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    EXPECT_FALSE(IsFree(kTestStartGuardName));
    session_.reset();  // the launcher's process ends
    EXPECT_TRUE(IsFree(kTestStartGuardName));
}

// An installation keeps the test client beside the launcher; a student's account that installed
// nothing gets its own copy before the test, and a copy that cannot be made stops the start
// before anything is fetched, with a message and a way to try again.
TEST_F(SessionTest, TheStudentsCopyOfTheTestClientIsMadeBeforeTheFetch) {
    const fs::path master = temp_.path() / "Program Files" / "ZUNTA" / "testclient";
    fs::remove(standIn_);  // the student has no copy yet
    InstallStandIn(master.string());
    fs::create_directories(master / "platforms");
    std::ofstream(master / "platforms" / "qplugin.dll", std::ios::binary) << "plugin";
    masterFolder_ = master.string();
    // The runs folder exists as a file: no staging folder can be made there.
    fs::create_directories(install_);
    std::ofstream(install_ + "ZUNTA_RUN") << "in the way";
    server_.setReply(kPackagePath, Reply{200, "<SUBJECT>S</SUBJECT>"});
    Start("&zurun:IDKEY=7");
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_Failure")->isVisible(), 10000);
    EXPECT_EQ(Find<QLabel>("Lb_Failure")->text(), QString::fromUtf8(messages::kTestClientNotSetUp));
    EXPECT_TRUE(Find<QPushButton>("Btn_Retry")->isVisible());
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(fs::exists(standIn_));
    EXPECT_FALSE(fs::exists(Media("")));

    fs::remove(install_ + "ZUNTA_RUN");
    QTest::mouseClick(Find<QPushButton>("Btn_Retry"), Qt::LeftButton);
    ZUNTA_WAIT_FOR(finished_->count() == 1, 10000);
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(ReadBytes(fs::path(install_) / "platforms" / "qplugin.dll"), "plugin");
    EXPECT_TRUE(fs::exists(fs::path(install_) / "ZUNTA_Test.files"));
    // Started from the student's copy, not from the master.
    EXPECT_TRUE(AwaitStandInRecord(standIn_).present);
    EXPECT_FALSE(ReadStandInRecord(master / standIn_.filename()).present);
}

}  // namespace
}  // namespace zunta::launcher
