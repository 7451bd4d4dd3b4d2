// A test cut short, started again through the real widgets: the student is asked, goes on where
// the test stopped and ends with the study log and Result.txt of a test that never stopped, or
// starts over; a package that changed in between, or a test ended on purpose, is not offered.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "testclient/core/messages.h"
#include "testclient/core/progress.h"
#include "tests/gui/testclient/client_fixture.h"

namespace zunta::testclient {
namespace {

const fs::path kFixture = fs::path(ZUNTA_TEST_DATA_DIR) / "testclient" / "run_basic";

class ResumeTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        server_->setReply("/pictures/q1.png", {200, PicturePng(420, 260, QColor(60, 110, 200))});
        server_->setReply("/pictures/q4.png", {200, PicturePng(380, 220, QColor(40, 150, 90))});
        server_->setReply("/admin/api_sendlog.php", {200, "OK saved"});
        WritePackage(ReadBytes(kFixture / "media" / "MyDataStudy.txt"));
    }
    fs::path ProgressFile() const { return Progress(appDir_ / "media").FilePath(); }
    fs::path SetAsideFile() const { return Progress(appDir_ / "media").SetAsideFilePath(); }

    void WaitForQuestion(int qno) {
        ZUNTA_WAIT_EQ(Find<QLabel>("Lb_Step")->text(), QStringLiteral("%1/5").arg(qno), 5000);
        ZUNTA_WAIT_FOR(Find<QWidget>("Form_GRTEST")->isVisible(), 5000);
    }
    void Click(const char* name) { QTest::mouseClick(Find<QWidget>(name), Qt::LeftButton); }
    void Type(const char* name, const QString& text) {
        QTest::sendKeyEvent(QTest::Click, Find<QLineEdit>(name), Qt::Key_unknown, text, {});
    }
    // Questions `first` to `last` of run_basic, answered as in its whole run (O X O O X), each
    // followed by the next arrow.
    void Answer(int first, int last) {
        for (int q = first; q <= last; ++q) {
            WaitForQuestion(q);
            switch (q) {
                case 1:
                    Click("CB_3");
                    break;
                case 2:
                    Type("Ed_1", QStringLiteral("gone"));
                    Type("Ed_2", QStringLiteral("went"));
                    break;
                case 3:
                    Click("CB_2");
                    Click("CB_4");
                    break;
                case 4:
                    Type("Ed_1", QStringLiteral(" O "));
                    break;
                default:
                    Type("Ed_1", QStringLiteral("학생 & 나="));
            }
            Click("Img_Btn_Next");
        }
    }
    // The process ends without closing its window, as a crash or a killed program does.
    void Kill() { window_.reset(); }
    // A test started, answered up to question `answered` and killed.
    void StopAfter(int answered) {
        ASSERT_TRUE(StartClient(server_->baseUrl()));
        Answer(1, answered);
        WaitForQuestion(answered + 1);
        Kill();
    }

    std::optional<ProgressRecord> Kept() const { return ParseProgress(ReadBytes(ProgressFile())); }
    std::string StudyLogRequest() const {
        std::string line;
        for (const auto& r : server_->requests()) {
            if (r.target.rfind("/admin/", 0) == 0) {
                EXPECT_TRUE(line.empty()) << "a second study log: " << r.requestLine;
                line = r.requestLine;
            }
        }
        return line;
    }
    std::string ExpectedRequest() const {
        return "GET " + Trim(ReadBytes(kFixture / "expected" / "request_target.txt")) + " HTTP/1.1";
    }
    std::string ExpectedResultFile() const {
        return ReplaceAll(ReadBytes(kFixture / "expected" / "Result.txt"), "{SERVER}",
                          server_->baseUrl());
    }
    void FinishAndWaitForTheReport(int from) {
        QSignalSpy reported(window_.get(), &MainWindow::resultReported);
        Answer(from, 5);
        ZUNTA_WAIT_EQ(reported.count(), 1, 5000);
    }
};

TEST_F(ResumeTest, GoesOnWhereItStoppedAndEndsAsATestThatNeverStopped) {
    for (const int stopped : {1, 4}) {
        SCOPED_TRACE("stopped after question " + std::to_string(stopped));
        TearDown();
        SetUp();
        StopAfter(stopped);
        // An hour, two minutes and three seconds on the clock when the program stopped.
        std::optional<ProgressRecord> kept = Kept();
        ASSERT_TRUE(kept.has_value());
        ASSERT_EQ(kept->answers.size(), static_cast<std::size_t>(stopped));
        kept->clockMs = 3723000;
        ASSERT_TRUE(platform::WriteFileReplacing(ProgressFile(), FormatProgress(*kept)));

        MessageBox::SetNextAnswer(QMessageBox::Yes);
        ASSERT_TRUE(StartClient(server_->baseUrl()));
        EXPECT_EQ(MessageBox::AskedCount(), 1);
        EXPECT_EQ(MessageBox::LastCaption(), QStringLiteral("영문법 테스트"));
        EXPECT_EQ(MessageBox::LastText().toStdString(),
                  messages::ResumeQuestion(stopped, 5, 3723000));
        WaitForQuestion(stopped + 1);
        // The clock goes on from the time so far (hours are not shown).
        EXPECT_EQ(Find<QLabel>("Lb_StudyTimer")->text(), QStringLiteral("02:03"));
        FinishAndWaitForTheReport(stopped + 1);

        EXPECT_EQ(StudyLogRequest(), ExpectedRequest());
        // Result.txt of the whole run, with one line more before the question it went on with.
        std::string expected = ExpectedResultFile();
        const std::size_t next =
            expected.find("\r\n*** TIMER QNO=" + std::to_string(stopped + 1) + "/5\r\n");
        ASSERT_NE(next, std::string::npos);
        expected.insert(next + 2, ResumedLogLine(stopped, 5, 3723000) + "\r\n");
        EXPECT_EQ(ReadBytes(cwd_ / "Result.txt"), expected);
        EXPECT_FALSE(fs::exists(ProgressFile()));  // the study log is safe: nothing to go on with
        EXPECT_FALSE(fs::exists(SetAsideFile()));
    }
}

// Every question answered, but the study log neither reached the server nor could be kept in
// the outbox: the answers are all that is left, and going on sends the log at once.
TEST_F(ResumeTest, AFinishedTestWhoseStudyLogWasNotKeptIsReportedAtTheNextStart) {
    const fs::path outbox = appDir_ / "media" / "StudyLogOutbox.txt";
    ASSERT_TRUE(platform::CreateFolders(outbox));  // a folder in its place: it cannot be written
    server_->setReply("/admin/api_sendlog.php", {503, "busy"});
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    FinishAndWaitForTheReport(1);
    EXPECT_TRUE(Find<QLabel>("Lb_SendNotice")->text().contains(QStringLiteral("저장하지도")));
    Kill();
    const std::optional<ProgressRecord> kept = Kept();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->answers.size(), 5u);

    fs::remove(outbox);
    server_->setReply("/admin/api_sendlog.php", {200, "OK saved"});
    server_->clearRequests();
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    MakeClient(server_->baseUrl());
    QSignalSpy reported(window_.get(), &MainWindow::resultReported);
    ASSERT_TRUE(window_->Start());
    window_->show();
    EXPECT_TRUE(MessageBox::LastText().contains(QStringLiteral("5문제 중 5문제를 풀었습니다")));
    ZUNTA_WAIT_EQ(reported.count(), 1, 5000);
    EXPECT_TRUE(Find<QWidget>("Panel_RESULT")->isVisible());
    EXPECT_EQ(StudyLogRequest(), ExpectedRequest());
    // Result.txt of the whole run, with one line more before the request.
    std::string expected = ExpectedResultFile();
    const std::size_t request = expected.find("\r\n" + server_->baseUrl() + "/admin/");
    ASSERT_NE(request, std::string::npos);
    expected.insert(request + 2, ResumedLogLine(5, 5, kept->clockMs) + "\r\n");
    EXPECT_EQ(ReadBytes(cwd_ / "Result.txt"), expected);
    EXPECT_FALSE(fs::exists(ProgressFile()));
}

TEST_F(ResumeTest, StartingOverBeginsAtQuestionOneAsAnOrdinaryRun) {
    StopAfter(2);
    ASSERT_TRUE(fs::exists(ProgressFile()));

    MessageBox::SetNextAnswer(QMessageBox::No);
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    EXPECT_EQ(MessageBox::AskedCount(), 1);
    EXPECT_FALSE(fs::exists(ProgressFile()));
    WaitForQuestion(1);
    Answer(1, 1);
    WaitForQuestion(2);
    ASSERT_TRUE(Kept().has_value());
    EXPECT_EQ(Kept()->answers.size(), 1u);
    FinishAndWaitForTheReport(2);
    EXPECT_EQ(StudyLogRequest(), ExpectedRequest());
    EXPECT_EQ(ReadBytes(cwd_ / "Result.txt"), ExpectedResultFile());
    EXPECT_FALSE(fs::exists(ProgressFile()));
}

TEST_F(ResumeTest, APackageChangedOnTheServerMeanwhileStartsFromQuestionOne) {
    StopAfter(3);
    const std::string kept = ReadBytes(ProgressFile());

    // The teacher corrected question 3's key on the server; the launcher stored the new package.
    const std::string package = ReadBytes(kFixture / "media" / "MyDataStudy.txt");
    ASSERT_NE(package.find("<Q3>3|2,4|0</Q3>"), std::string::npos);
    WritePackage(ReplaceAll(package, "<Q3>3|2,4|0</Q3>", "<Q3>3|2,3|0</Q3>"));
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    EXPECT_EQ(MessageBox::AskedCount(), 0);
    WaitForQuestion(1);
    EXPECT_EQ(ReadBytes(SetAsideFile()), kept);
    EXPECT_FALSE(fs::exists(ProgressFile()));
    const std::vector<std::string>& log = window_->Run().Log().Lines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        ">>>SETASIDE=" + std::string(kProgressOfAnotherTest) + " -> " +
                            SetAsideFile().string()),
              log.end());
    Answer(1, 1);
    WaitForQuestion(2);
    EXPECT_EQ(Kept()->answers.size(), 1u);
}

// The close spot asks first: yes ends the test on purpose, and it is not offered again. A close
// that does not ask (the system's, at a shutdown or a log-off) keeps it.
TEST_F(ResumeTest, OnlyATestEndedOnPurposeIsNotOfferedAgain) {
    struct Case {
        const char* name;
        bool throughTheCloseSpot;
        QMessageBox::StandardButton answer;
        bool offeredAgain;
    };
    const Case cases[] = {
        {"close spot, yes", true, QMessageBox::Ok, false},
        {"close spot, cancel, then the system closes", true, QMessageBox::Cancel, true},
        {"the system closes", false, QMessageBox::NoButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(StartClient(server_->baseUrl()));
        Answer(1, 2);
        WaitForQuestion(3);
        if (c.throughTheCloseSpot) {
            MessageBox::SetNextAnswer(c.answer);
            QWidget* background = Find<QWidget>("Img_Background");
            QTest::mousePress(background, Qt::LeftButton, {}, QPoint(640, 600));
            QTest::mouseRelease(background, Qt::LeftButton, {}, QPoint(1170, 20));
            ASSERT_EQ(MessageBox::AskedCount(), 1);
        }
        window_->close();
        ZUNTA_WAIT_FOR(!window_->isVisible(), 5000);
        EXPECT_EQ(fs::exists(ProgressFile()), c.offeredAgain);

        MessageBox::ResetRecord();
        MessageBox::SetNextAnswer(QMessageBox::Yes);
        ASSERT_TRUE(StartClient(server_->baseUrl()));
        EXPECT_EQ(MessageBox::AskedCount(), c.offeredAgain ? 1 : 0);
        WaitForQuestion(c.offeredAgain ? 3 : 1);
    }
}

// The question as the student sees it: the real box, answered with its own button.
TEST_F(ResumeTest, TheQuestionShowsInKoreanWithItsOwnButtons) {
    StopAfter(3);
    std::optional<ProgressRecord> kept = Kept();
    ASSERT_TRUE(kept.has_value());
    kept->clockMs = 754000;
    ASSERT_TRUE(platform::WriteFileReplacing(ProgressFile(), FormatProgress(*kept)));

    QStringList buttons;
    QString defaultButton;
    bool shot = false;
    // Runs inside the box's own event loop.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            QTimer::singleShot(20, answer);
            return;
        }
        SaveScreenshot(*box, "testclient_resume_question.png");
        shot = true;
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text();
        }
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Escape);  // as the box's close button: goes on
    };
    QTimer::singleShot(0, answer);
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    EXPECT_TRUE(shot);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("이어서 하기"), QStringLiteral("처음부터")}));
    EXPECT_EQ(defaultButton, QStringLiteral("이어서 하기"));
    EXPECT_TRUE(
        MessageBox::LastText().contains(QStringLiteral("전체 5문제 중 3문제를 풀었습니다")));
    EXPECT_TRUE(MessageBox::LastText().contains(QStringLiteral("12분 34초")));
    WaitForQuestion(4);
    SaveScreenshot(*window_, "testclient_resumed_question4.png");
}

}  // namespace
}  // namespace zunta::testclient
