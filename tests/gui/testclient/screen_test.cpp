// The question screen's controls, keyboard and frame, and the start-up failure box.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include "testclient/app/gr_test_form.h"
#include "testclient/app/round_check_box.h"
#include "tests/gui/testclient/client_fixture.h"

namespace zunta::testclient {
namespace {

// Whether the widget shows nothing but white from column `left` on.
bool WhiteFrom(QWidget& widget, int left) {
    // The widget is rendered into an image and every row is scanned from column `left` to the last
    // column. If `left` is at or past the image width, the inner loop never runs and the result is
    // true.
    const QImage shot = widget.grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = left; x < shot.width(); ++x) {
            // Only exact white passes, so any grey antialiasing or off-white background counts as
            // a mark.
            if (shot.pixelColor(x, y) != Qt::white) {
                return false;
            }
        }
    }
    return true;
}

// The helpers build a package in memory, start the client on it, and step through the questions by
// clicking Next, each time waiting until the step label shows the new number.
class ScreenTest : public ClientTest {
  protected:
    // A package of the given entries (UTF-8), no pictures.
    void StartWith(const std::vector<std::string>& entries,
                   const std::string& subject = "단원 평가") {
        // The package holds the subject, a count equal to the number of entries, one "x\r\n" list
        // line per entry, then tags numbered from Q1. For example, two entries give QCOUNT 2,
        // QLIST "x\r\nx\r\n", and <Q1>…</Q1><Q2>…</Q2>.
        std::string package = "<SUBJECT>" + subject + "</SUBJECT><QCOUNT>" +
                              std::to_string(entries.size()) + "</QCOUNT><QLIST>";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            package += "x\r\n";
        }
        package += "</QLIST>";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            package += "<Q" + n + ">" + entries[i] + "</Q" + n + ">";
        }
        WritePackage(package);
        // A failed ASSERT here returns only from this helper, so WaitFor is skipped but the
        // calling test carries on.
        ASSERT_TRUE(StartClient(server_->baseUrl()));
        WaitFor(1);
    }
    void WaitFor(int qno) {
        // The total comes from the run's own QCount, so with five entries question 3 waits for
        // "3/5". The wait gives up after 5000 ms.
        ZUNTA_WAIT_EQ(Find<QLabel>("Lb_Step")->text(),
                      QStringLiteral("%1/%2").arg(qno).arg(window_->Run().State().QCount), 5000);
    }
    void Next(int expectQno) {
        QTest::mouseClick(Find<QWidget>("Img_Btn_Next"), Qt::LeftButton);
        WaitFor(expectQno);
    }
    // Only numbers 1 to 5 are checked. isHidden reads the control's own hidden flag, not whether
    // its parents are shown.
    QStringList Visible(const char* prefix) {
        QStringList names;
        for (int k = 1; k <= 5; ++k) {
            const QString name = QString::fromLatin1(prefix) + QString::number(k);
            if (!window_->findChild<QWidget*>(name)->isHidden()) {
                names << name;
            }
        }
        return names;
    }
    QWidget* Background() { return Find<QWidget>("Img_Background"); }
};

TEST_F(ScreenTest, AnswerControlsPerQuestionType) {
    // Judged by the checks below, these entries are a choice question, written questions with two,
    // one and six "@@" parts, and a question of type 2.
    StartWith({"1|2|0", "2|was@@were|1", "3||1", "4|a@@b@@c@@d@@e@@f|1", "5|2|2"});
    EXPECT_EQ(Visible("CB_").size(), 5);
    EXPECT_TRUE(Visible("Ed_").isEmpty());
    EXPECT_TRUE(Visible("Label").isEmpty());
    QTest::mouseClick(Find<QWidget>("CB_2"), Qt::LeftButton);

    Next(2);
    EXPECT_EQ(Visible("Ed_"), (QStringList{"Ed_1", "Ed_2"}));
    EXPECT_EQ(Visible("Label"), (QStringList{"Label1", "Label2"}));
    EXPECT_TRUE(Visible("CB_").isEmpty());
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("2)"));

    Next(3);
    EXPECT_EQ(Visible("Ed_"), (QStringList{"Ed_1"}));
    Next(4);
    // Six parts still give only five fields, because no sixth field exists.
    EXPECT_EQ(Visible("Ed_").size(), 5);
    QTest::keyClicks(Find<QLineEdit>("Ed_5"), "typed");

    // An unknown type is answered with the choices, as it is graded; the fields go.
    Next(5);
    EXPECT_EQ(Visible("CB_").size(), 5);
    EXPECT_TRUE(Visible("Ed_").isEmpty());
    // The boxes start unchecked on question 5, even though CB_2 was checked on question 1.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_FALSE(
            window_->findChild<RoundCheckBox*>(QStringLiteral("CB_%1").arg(k))->isChecked());
    }
    QTest::mouseClick(Find<QWidget>("CB_2"), Qt::LeftButton);
    // Points are indexed by question minus one. Question 1 scores 1 because CB_2 matches key 2,
    // question 2 scores 0 with nothing typed, question 3 scores 1 with an empty key and nothing
    // typed, and question 4 scores 0.
    const auto& points = window_->Run().State().QPoint;
    EXPECT_EQ(points[0], 1);
    EXPECT_EQ(points[1], 0);
    EXPECT_EQ(points[2], 1);  // empty key, nothing entered
    EXPECT_EQ(points[3], 0);
    // With Ed_1 to Ed_4 left empty, the stored wrong answer is just "typed", with nothing added
    // for the empty fields.
    EXPECT_EQ(window_->Run().State().QWrongAnswer[3], "typed");
    EXPECT_EQ(Find<QLabel>("Lb_Subject")->text(), QStringLiteral("단원 평가"));
}

// A click on Label2 puts "2" into an empty Ed_2, or takes it out when the field holds exactly "2".
// Any other text stays, and the right button changes nothing.
TEST_F(ScreenTest, LabelsToggleOnlyTheirOwnDigit) {
    StartWith({"1|a@@b|1"});
    auto* label = Find<QWidget>("Label2");
    auto* edit = Find<QLineEdit>("Ed_2");
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("2"));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QString());
    QTest::keyClicks(edit, "were");
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("were"));
    edit->clear();
    QTest::keyClicks(edit, "2");  // typed by hand: the label takes it out
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QString());
    QTest::mouseClick(label, Qt::RightButton);
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(ScreenTest, ChoiceBoxesToggleByLeftPressOnly) {
    StartWith({"1|2,4|0"});
    auto* cb2 = Find<RoundCheckBox>("CB_2");
    auto* cb4 = Find<RoundCheckBox>("CB_4");
    // The box toggles and takes focus on the press, so a check made just after the press already
    // sees the new state.
    QTest::mousePress(cb2, Qt::LeftButton);  // at the press, not at the release
    EXPECT_TRUE(cb2->isChecked());
    EXPECT_TRUE(cb2->hasFocus());
    QTest::mouseRelease(cb2, Qt::LeftButton);
    QTest::mouseClick(cb4, Qt::LeftButton);
    EXPECT_TRUE(cb2->isChecked());  // not exclusive
    QTest::mouseClick(cb2, Qt::LeftButton);
    EXPECT_FALSE(cb2->isChecked());
    EXPECT_TRUE(cb4->isChecked());
    QTest::mouseClick(cb2, Qt::RightButton);
    EXPECT_FALSE(cb2->isChecked());
    // No key toggles a box: cb4 stays checked after every key, including Space.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select}) {
        QTest::keyClick(cb4, key);
        EXPECT_TRUE(cb4->isChecked()) << key;
    }
}

TEST_F(ScreenTest, EnterReachesNoControlAndTabWalksTheAnswers) {
    StartWith({"1|a@@b@@c|1", "2|1|0"});
    auto* ed1 = Find<QLineEdit>("Ed_1");
    QSignalSpy returns(ed1, &QLineEdit::returnPressed);
    ed1->setFocus();
    QTest::keyClicks(ed1, "abc");
    QTest::keyClick(ed1, Qt::Key_Return);
    QTest::keyClick(ed1, Qt::Key_Enter);
    EXPECT_EQ(returns.count(), 0);
    EXPECT_EQ(ed1->text(), QStringLiteral("abc"));
    // QNo is still 1, so neither Return nor Enter moved on to the next question.
    EXPECT_EQ(window_->Run().State().QNo, 1);

    // The window is activated so that QApplication::focusWidget() returns a widget inside it,
    // which the tab loops need.
    window_->activateWindow();
    ed1->setFocus();
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // Tab moves only among the three shown fields and wraps from Ed_3 back to Ed_1, skipping the
    // hidden Ed_4 and Ed_5.
    EXPECT_EQ(order, (QStringList{"Ed_2", "Ed_3", "Ed_1"}));

    // On a choice question the tab key walks the five boxes and toggles none of them.
    Next(2);
    Find<QWidget>("CB_1")->setFocus();
    order.clear();
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"CB_2", "CB_3", "CB_4", "CB_5", "CB_1"}));
    for (int k = 1; k <= 5; ++k) {
        const std::string name = "CB_" + std::to_string(k);
        EXPECT_FALSE(Find<RoundCheckBox>(name.c_str())->isChecked()) << name;
    }
}

TEST_F(ScreenTest, HeaderMovesTheWindowAndTheCrossShowsTheHand) {
    StartWith({"1|1|0"});
    QWidget* bg = Background();
    const QPoint start = window_->pos();
    // A left-button drag from the header moves the window by the mouse's movement: from (100, 20)
    // to (150, 40) is (50, 20).
    QTest::mousePress(bg, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(bg, QPoint(150, 40));
    QTest::mouseRelease(bg, Qt::LeftButton, {}, QPoint(150, 40));
    ZUNTA_WAIT_EQ(window_->pos(), start + QPoint(50, 20), 5000);

    const QPoint moved = window_->pos();
    // Neither a right-button drag nor a left drag started at (1160, 10) moves the window.
    QTest::mousePress(bg, Qt::RightButton, {}, QPoint(100, 20));
    QTest::mouseMove(bg, QPoint(180, 50));
    QTest::mouseRelease(bg, Qt::RightButton, {}, QPoint(180, 50));
    QTest::mousePress(bg, Qt::LeftButton, {}, QPoint(1160, 10));  // neither zone
    QTest::mouseMove(bg, QPoint(1100, 40));
    QTest::mouseRelease(bg, Qt::LeftButton, {}, QPoint(1100, 40));
    EXPECT_EQ(window_->pos(), moved);

    // Taken together, these spots show the hand appears from x 1161 to 1199 and from y 0 to 59.
    // Both x 1160 and y 60 fall outside that zone.
    const std::pair<QPoint, Qt::CursorShape> spots[] = {
        {{1161, 0}, Qt::PointingHandCursor},
        {{1199, 59}, Qt::PointingHandCursor},
        {{1180, 60}, Qt::ArrowCursor},
        {{1160, 30}, Qt::ArrowCursor},
    };
    for (const auto& [at, shape] : spots) {
        QTest::mouseMove(bg, at);
        EXPECT_EQ(bg->cursor().shape(), shape) << at.x() << "," << at.y();
    }
    EXPECT_EQ(MessageBox::AskedCount(), 0);
}

TEST_F(ScreenTest, CloseZoneAsksAndCancelKeepsTheAnswers) {
    StartWith({"1|a|1", "2|b|1"});
    QTest::keyClicks(Find<QLineEdit>("Ed_1"), "typed");

    // A press in the content area released in the close zone asks, with any button.
    MessageBox::SetNextAnswer(QMessageBox::Cancel);
    QTest::mousePress(Background(), Qt::LeftButton, {}, QPoint(640, 600));
    // The press was made with the left button and the release with the right. The question is
    // still asked, so it is where the release lands that decides.
    QTest::mouseRelease(Background(), Qt::RightButton, {}, QPoint(1170, 20));
    EXPECT_EQ(MessageBox::AskedCount(), 1);
    EXPECT_EQ(MessageBox::LastCaption(), QStringLiteral("Information"));
    EXPECT_EQ(MessageBox::LastText(), QStringLiteral("현재 영문법 테스트를 종료하시겠습니까?"));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(Find<QLineEdit>("Ed_1")->text(), QStringLiteral("typed"));
    EXPECT_EQ(window_->Run().State().QNo, 1);

    // x 1200 is one past the form's last column, so releasing there asks nothing.
    QTest::mouseRelease(Background(), Qt::LeftButton, {}, QPoint(1200, 20));  // outside
    EXPECT_EQ(MessageBox::AskedCount(), 1);

    MessageBox::SetNextAnswer(QMessageBox::Ok);
    // A release above the top edge, at y −3, still counts as the close zone. After Ok the program
    // ends without sending a log or writing Result.txt in either directory.
    QTest::mouseRelease(Background(), Qt::LeftButton, {}, QPoint(1170, -3));  // above the top
    EXPECT_EQ(MessageBox::AskedCount(), 2);
    ZUNTA_WAIT_FOR(!window_->isVisible(), 5000);
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_FALSE(fs::exists(cwd_ / "Result.txt"));
    EXPECT_FALSE(fs::exists(appDir_ / "Result.txt"));
}

// The clock counts from the first question, not from the window's making: it stands at 00:00
// however long the window was there before, and its first step after the question is 00:01.
TEST_F(ScreenTest, StudyClockStartsAtTheFirstQuestion) {
    WritePackage("<QCOUNT>1</QCOUNT><QLIST>x</QLIST><Q1>1|1|0</Q1>");
    // MakeClient builds the window without starting the run, so no question is shown yet. This
    // package also has no SUBJECT.
    MakeClient(server_->baseUrl());
    auto* clock = Find<QLabel>("Lb_StudyTimer");
    QTest::qWait(2500);  // two ticks: a clock started with the window would show 00:01
    EXPECT_EQ(clock->text(), QStringLiteral("00:00"));

    ASSERT_TRUE(window_->Start());
    window_->show();
    WaitFor(1);
    EXPECT_EQ(clock->text(), QStringLiteral("00:00"));
    // The clock's first change must be to exactly 00:01, so it skips no second once the question
    // is up.
    ZUNTA_WAIT_FOR(clock->text() != QStringLiteral("00:00"), 3000);
    EXPECT_EQ(clock->text(), QStringLiteral("00:01"));
}

TEST_F(ScreenTest, LongSubjectEndsBeforeTheCounter) {
    const std::string subject =
        "Unit 12 관계대명사와 관계부사, 분사구문, 가정법 과거와 과거완료, 간접의문문 총정리";
    StartWith({"1|a|1"}, subject);
    const QLabel* label = Find<QLabel>("Lb_Subject");
    EXPECT_LT(label->geometry().right(), Find<QLabel>("Lb_Step")->x());
    // The shown text is a leading part of the subject followed by U+2026, the ellipsis.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_TRUE(QString::fromUtf8(subject).startsWith(label->text().chopped(1)));
    // The whole text fits in the label: nothing is cut off at its edge.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    SaveScreenshot(*window_, "testclient_long_subject.png");
}

// The width of the dark caption text in `box` of the picture.
int InkWidth(const QImage& picture, QRect box) {
    // Both ends start outside the box. If no pixel is dark, the result is the negative box width:
    // for the box below, 1009 − 1126 + 1 = −116.
    int left = box.right() + 1;
    int right = box.left() - 1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            // A pixel counts as ink when its HSL lightness is below 128.
            if (picture.pixelColor(x, y).lightness() < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right - left + 1;
}

TEST(ResultPicture, CloseCaptionIsKorean) {
    const QImage picture(QStringLiteral(":/testclient/result.png"));
    ASSERT_EQ(picture.size(), QSize(1200, 820));
    // Two Hangul syllables ("닫기") at 18 px are at most two em wide; the English "CLOSE" the
    // picture had before is 54 to 62 px in the faces it could be drawn with.
    const int ink = InkWidth(picture, QRect(1010, 760, 116, 30));
    // A width between 24 and 36 px matches two syllables at 18 px but not the wider English
    // caption.
    EXPECT_GE(ink, 24);
    EXPECT_LE(ink, 36);
}

TEST_F(ScreenTest, PictureThatCannotBeLoadedLeavesNoMark) {
    // The only picture the package asks for gets a 404, and the test waits until that single
    // request arrives.
    server_->setReply("/missing.png", {404, "not here"});
    WritePackage(
        "<QCOUNT>1</QCOUNT><QLIST>x</QLIST><QDATA>1={SERVER}/missing.png</QDATA>"
        "<Q1>1|1|0</Q1>");
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    ZUNTA_WAIT_EQ(server_->requests().size(), 1u, 5000);
    QWidget* page = Find<QWidget>("WB_Img");
    // Right of the question number the page stays white: no broken-picture mark.
    ZUNTA_WAIT_FOR(WhiteFrom(*page, 150), 5000);
    EXPECT_EQ(MessageBox::AskedCount(), 0);
}

TEST_F(ScreenTest, FailedLoadIsShownAndEndsTheProgram) {
    // No package at all, and one whose list is too short.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    // No package has been written yet in this test, so the start fails and exactly one box is
    // shown.
    EXPECT_FALSE(StartClient(server_->baseUrl()));
    EXPECT_EQ(MessageBox::AskedCount(), 1);
    EXPECT_TRUE(MessageBox::LastText().contains(QStringLiteral("찾을 수 없습니다")))
        << MessageBox::LastText().toStdString();
    EXPECT_EQ(MessageBox::LastCaption(), QStringLiteral("영문법 테스트"));

    // QCOUNT says 3, but the list has only two lines, so this start fails as well.
    WritePackage("<QCOUNT>3</QCOUNT><QLIST>a\r\nb</QLIST>");
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(StartClient(server_->baseUrl()));
    EXPECT_EQ(MessageBox::AskedCount(), 2);
    EXPECT_TRUE(MessageBox::LastText().contains(QStringLiteral("짧습니다")));
    EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace zunta::testclient
