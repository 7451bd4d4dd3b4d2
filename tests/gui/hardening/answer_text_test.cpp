// What a student types reaches the server as typed: every printable character and Korean text
// through the real answer fields, the client's own encoding and the development server; what
// is longer than a field takes is clipped however it arrives; and a log the server refuses for
// being too long is kept for the school, with the student told.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "testclient/app/main_window.h"
#include "testclient/app/message_box.h"
#include "testclient/core/grading.h"
#include "testclient/core/outbox.h"
#include "tests/gui/hardening/devserver_fixture.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "zunta/text.h"

namespace zunta {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;

// A package (UTF-8, as the launcher stores it) of written questions whose keys nobody types:
// every answer is wrong and goes into the study log. `fields` gives each question's number of
// answer fields.
std::string WrittenQuestions(const std::vector<int>& fields) {
    std::string list;
    std::string entries;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        std::string key = "zz";
        for (int f = 1; f < fields[i]; ++f) {
            key += "\r\nzz";
        }
        list += "q" + n + "\r\n";
        entries += "<Q" + n + ">" + n + "|" + key + "|1</Q" + n + ">\r\n";
    }
    return "<RESULT>OK</RESULT><SUBJECT>typing</SUBJECT><UID>u1</UID><IDKEY>7</IDKEY>"
           "<TESTIDKEY>8</TESTIDKEY><QCOUNT>" +
           std::to_string(fields.size()) + "</QCOUNT><QLIST>" + list + "</QLIST><QDATA></QDATA>" +
           entries;
}

class AnswerTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testclient::MessageBox::ResetRecord();
        ASSERT_TRUE(server_.started()) << server_.error();
        ASSERT_TRUE(platform::CreateFolders(appDir_ / "media"));
        ASSERT_TRUE(platform::CreateFolders(cwd_));
    }

    void Start(const std::string& packageUtf8) {
        ASSERT_TRUE(
            platform::WriteFileReplacing(appDir_ / "media" / "MyDataStudy.txt", packageUtf8));
        testclient::MainWindowOptions options;
        options.appDir = appDir_;
        options.currentDir = cwd_;
        options.serverBase = server_.baseUrl();
        options.transferTimeoutMs = 5000;
        window_ = std::make_unique<testclient::MainWindow>(options);
        reported_ =
            std::make_unique<QSignalSpy>(window_.get(), &testclient::MainWindow::resultReported);
        ASSERT_TRUE(window_->Start());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    QLineEdit* Field(int k) const {
        return window_->findChild<QLineEdit*>(QStringLiteral("Ed_%1").arg(k));
    }
    void WaitForQuestion(int n, int of) {
        ZUNTA_WAIT_EQ(window_->findChild<QLabel*>(QStringLiteral("Lb_Step"))->text(),
                      QStringLiteral("%1/%2").arg(n).arg(of), 5000);
        ZUNTA_WAIT_FOR(Field(1)->isVisible(), 5000);
    }
    // Key by key for ASCII; Korean text comes as an input method hands it over, in one event.
    static void Type(QLineEdit* field, const QString& text) {
        bool ascii = true;
        for (const QChar c : text) {
            ascii = ascii && c.unicode() < 0x80;
        }
        if (ascii) {
            QTest::keyClicks(field, text);
        } else {
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, {});
        }
    }
    void Next() {
        QTest::mouseClick(window_->findChild<QWidget*>(QStringLiteral("Img_Btn_Next")),
                          Qt::LeftButton);
    }
    void WaitForReport() { ZUNTA_WAIT_FOR(reported_->count() == 1, 10000); }
    std::vector<std::string> RunLog() const { return SplitLines(ReadBytes(cwd_ / "Result.txt")); }

    // The wrong answers the server recorded last, decoded, in order.
    std::vector<std::string> RecordedAnswers() const {
        std::vector<std::string> answers;
        if (const auto log = server_.NewestLog()) {
            for (const auto& wrong : log->fields.wrongAnswers) {
                answers.push_back(wrong.answer);
            }
        }
        return answers;
    }

    testsupport::TempFolder temp_;
    testing::DevServerHarness server_;
    fs::path appDir_ = temp_.path() / "app";
    fs::path cwd_ = temp_.path() / "cwd";
    std::unique_ptr<testclient::MainWindow> window_;
    std::unique_ptr<QSignalSpy> reported_;
};

TEST_F(AnswerTextTest, EveryPrintableCharacterAndKoreanReachTheServerAsTyped) {
    QString printable;  // the 95 printable ASCII characters, the blank inside
    for (char16_t c = 0x21; c <= 0x7E; ++c) {
        printable += QChar(c);
        if (c == 'M') {
            printable += QLatin1Char(' ');
        }
    }
    // One wrong answer per question.
    const QString typed[] = {
        printable,
        QStringLiteral("?"),
        QStringLiteral("why? a?b??"),
        QStringLiteral("&qa9=1&stat=N"),  // cannot add or change a key
        QStringLiteral("%41%2520%"),      // escapes stay text
        QStringLiteral("a+b #c"),
        QStringLiteral("나는 학생입니다"),
        QStringLiteral("똠방각하 뷁"),  // code page 949's extended syllables
        QStringLiteral("I'm 학생? 예! 100%"),
        QStringLiteral("※ ①②"),
    };
    const std::size_t count = std::size(typed);
    Start(WrittenQuestions(std::vector<int>(count, 1)));
    for (std::size_t i = 0; i < count; ++i) {
        WaitForQuestion(static_cast<int>(i + 1), static_cast<int>(count));
        Type(Field(1), typed[i]);
        ASSERT_EQ(Field(1)->text(), typed[i]);
        Next();
    }
    WaitForReport();
    EXPECT_EQ(RunLog().back(), ">>>RS=OK");
    std::vector<std::string> expected;
    for (const QString& text : typed) {
        expected.push_back(text.toStdString());
    }
    EXPECT_EQ(RecordedAnswers(), expected);
}

TEST_F(AnswerTextTest, AnswersLongerThanAFieldTakesAreClippedHoweverTheyArrive) {
    const int limit = testclient::kMaxAnswerLength;
    const QString letters = QString(limit + 50, QLatin1Char('w'));
    const QString korean = QString(limit + 50, QChar(0xD55C));  // 한
    Start(WrittenQuestions({5}));
    WaitForQuestion(1, 1);

    Type(Field(1), letters);  // typed key by key
    QGuiApplication::clipboard()->setText(letters);
    QTest::keyClick(Field(2), Qt::Key_V, Qt::ControlModifier);  // pasted
    Type(Field(3), korean);                                     // one key event
    QInputMethodEvent composed;
    composed.setCommitString(korean);  // handed over by an input method
    QCoreApplication::sendEvent(Field(4), &composed);
    Field(5)->setText(korean);  // set by the program

    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Field(k)->text().size(), limit);
    }
    Next();
    WaitForReport();
    const std::string w = letters.left(limit).toStdString();
    const std::string h = korean.left(limit).toStdString();
    EXPECT_EQ(RecordedAnswers(),
              std::vector<std::string>{w + "@@" + w + "@@" + h + "@@" + h + "@@" + h});
}

TEST_F(AnswerTextTest, ALogTooLongForTheServerIsSetAsideAndTheStudentIsTold) {
    // Two questions with five fields of Korean each: every syllable is two bytes of code page
    // 949, escaped twice, so the request line passes the server's 8 KB.
    const QString korean = QString(testclient::kMaxAnswerLength, QChar(0xD55C));
    Start(WrittenQuestions({5, 5}));
    for (int n = 1; n <= 2; ++n) {
        WaitForQuestion(n, 2);
        for (int k = 1; k <= 5; ++k) {
            Type(Field(k), korean);
        }
        Next();
    }
    WaitForReport();
    EXPECT_EQ(server_.RecordedLogs(), 0);
    const std::vector<std::string> log = RunLog();
    ASSERT_GE(log.size(), 3u);
    const std::string address = log[log.size() - 3];
    EXPECT_GT(address.size() - server_.baseUrl().size(), devserver::kMaxRequestLineBytes);
    EXPECT_NE(log[log.size() - 2].find("(HTTP 414)"), std::string::npos) << log[log.size() - 2];
    const testclient::Outbox outbox(appDir_ / "media");
    EXPECT_EQ(log.back(), ">>>SETASIDE=HTTP 414 -> " + outbox.SetAsideFilePath().string());
    EXPECT_TRUE(outbox.Pending().empty());
    EXPECT_EQ(ReadBytes(outbox.SetAsideFilePath()),
              "HTTP 414\t" + address.substr(server_.baseUrl().size()) + "\r\n");
    auto* notice = window_->findChild<QLabel*>(QStringLiteral("Lb_SendNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("선생님께 알려")));
}

}  // namespace
}  // namespace zunta
