// Launch mode end to end inside one process: splash, Timer1, the fetch from a real server,
// the media files, the test client's start (a stand-in that records how it was started) and
// the end; the failure panel with retry and close, and the take-over of a later start.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>

#include <fstream>

#include "launcher/core/hand_off.h"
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

}  // namespace
}  // namespace zunta::launcher
