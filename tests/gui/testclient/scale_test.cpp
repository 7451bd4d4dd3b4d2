// The window on screens that cannot hold it at the system's display scale: the scale it takes
// there, and a shrunk window driven at its scaled places, where every zone, click and key still
// works in the question screen's own coordinates.
#include <QGraphicsView>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <cmath>

#include "testclient/app/gr_test_form.h"
#include "testclient/app/round_check_box.h"
#include "tests/gui/testclient/client_fixture.h"
#include "zunta/qt/display_scaling.h"

namespace zunta::qt {
namespace {

// A screen as Qt sees it: the work area in device pixels at the system's scale, of which Qt
// gives each side divided by the scale and rounded.
struct Screen {
    QSize workArea;
    double systemScale;
    QSize Logical() const {
        return {static_cast<int>(std::lround(workArea.width() / systemScale)),
                static_cast<int>(std::lround(workArea.height() / systemScale))};
    }
};

TEST(DisplayScale, LargestScaleAtWhichTheWindowFitsTheWorkArea) {
    const QSize testWindow(1200, 800);
    const QSize splash(520, 320);
    struct Case {
        const char* what;
        Screen screen;
        QSize design;
        double scale;  // the window's own pixel in device pixels
    };
    const Case cases[] = {
        {"1366 x 768, 40-pixel taskbar", {{1366, 728}, 1.0}, testWindow, 0.91},
        {"1024 x 600, 24-pixel panel", {{1024, 576}, 1.0}, testWindow, 0.72},
        {"1366 x 768 at 125 %", {{1366, 728}, 1.25}, testWindow, 0.91},
        {"1366 x 768 at 150 %, no taskbar", {{1366, 768}, 1.5}, testWindow, 0.96},
        {"1920 x 1080 at 150 %, 40-pixel panel", {{1920, 1040}, 1.5}, testWindow, 1.3},
        {"1920 x 1080 at 150 %, 72-pixel taskbar", {{1920, 1008}, 1.5}, testWindow, 1.26},
        {"1600 x 1000 at 150 %", {{1600, 1000}, 1.5}, testWindow, 1.25},
        {"1920 x 1080 at 100 %: holds it", {{1920, 1040}, 1.0}, testWindow, 1.0},
        {"1200 x 800 exactly", {{1200, 800}, 1.0}, testWindow, 1.0},
        {"3840 x 2160 at 200 %", {{3840, 2080}, 2.0}, testWindow, 2.0},
        {"splash at 150 %", {{1366, 728}, 1.5}, splash, 1.5},
        {"splash at 200 % on 1024 x 600", {{1024, 576}, 2.0}, splash, 1.8},
    };
    for (const Case& c : cases) {
        const double shrink =
            ShrinkToFit(UsableWorkArea(c.screen.Logical(), c.screen.systemScale), c.design);
        const QSize window = shrink < 1.0 ? ShrunkSize(c.design, shrink) : c.design;
        // As Qt puts the window on the screen: its pixels times the scale, rounded.
        const QSize device(static_cast<int>(std::lround(window.width() * c.screen.systemScale)),
                           static_cast<int>(std::lround(window.height() * c.screen.systemScale)));
        EXPECT_LE(device.width(), c.screen.workArea.width()) << c.what;
        EXPECT_LE(device.height(), c.screen.workArea.height()) << c.what;
        // As large as fits: a side of the window meets the work area, but for the pixel or two
        // that whole pixels take off.
        EXPECT_TRUE(device.width() >= c.screen.workArea.width() - 2 ||
                    device.height() >= c.screen.workArea.height() - 2 || shrink == 1.0)
            << c.what;
        EXPECT_NEAR(shrink * c.screen.systemScale, c.scale, 0.01) << c.what;
        EXPECT_EQ(shrink == 1.0, window == c.design) << c.what;
    }
    EXPECT_EQ(ShrinkToFit(QSizeF(), testWindow), 1.0);  // a screen that tells no work area
}

TEST(DisplayScale, PlacedInTheMiddleOfTheWorkAreaHeaderInside) {
    EXPECT_EQ(PlaceInWorkArea(QRect(0, 0, 1366, 728), QSize(1092, 728)), QPoint(137, 0));
    EXPECT_EQ(PlaceInWorkArea(QRect(0, 24, 1024, 576), QSize(864, 576)), QPoint(80, 24));
    EXPECT_EQ(PlaceInWorkArea(QRect(100, 0, 1600, 1000), QSize(1200, 800)), QPoint(300, 100));
    // Larger than the area (a second screen, a test's small screen): the header stays inside.
    EXPECT_EQ(PlaceInWorkArea(QRect(0, 40, 800, 560), QSize(1200, 800)), QPoint(0, 40));
}

}  // namespace
}  // namespace zunta::qt

namespace zunta::testclient {
namespace {

class ShrunkWindowTest : public ClientTest, public ::testing::WithParamInterface<double> {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        shrink_ = GetParam();
        WritePackage(
            "<SUBJECT>단원 평가</SUBJECT><QCOUNT>2</QCOUNT><QLIST>x\r\nx\r\n</QLIST>"
            "<Q1>1|2|0</Q1><Q2>2|가나|1</Q2>");
        ASSERT_TRUE(StartClient(server_->baseUrl()));
        WaitFor(1);
    }

    // The question screen's own pixel (x, y) in the window's pixels.
    QPoint Scaled(int x, int y) const {
        const QSize window = window_->size();
        return {static_cast<int>(std::lround(x * window.width() / 1200.0)),
                static_cast<int>(std::lround(y * window.height() / 800.0))};
    }
    // Where the student's mouse at the form's (x, y) lands: the view at the scaled place, or
    // without one the control there (QTest hands an event to the widget it is given).
    std::pair<QWidget*, QPoint> At(QPoint form) const {
        if (auto* view = window_->findChild<QGraphicsView*>()) {
            return {view->viewport(), Scaled(form.x(), form.y())};
        }
        QWidget* control = window_->childAt(form);
        QWidget* target = control != nullptr ? control : window_.get();
        return {target, target->mapFrom(window_.get(), form)};
    }
    void Press(QPoint at) {
        const auto [target, pos] = At(at);
        QTest::mousePress(target, Qt::LeftButton, {}, pos);
        grabbed_ = target;  // the press's widget takes the moves and the release
    }
    // The form's (x, y) in the pressed widget's pixels, moved by `device` screen pixels.
    QPoint InGrabbed(QPoint at, QPoint device) const {
        const QPoint pos = window_->findChild<QGraphicsView*>() != nullptr
                               ? Scaled(at.x(), at.y())
                               : grabbed_->mapFrom(window_.get(), at);
        return pos + device;
    }
    void MoveBy(QPoint at, QPoint device) { QTest::mouseMove(grabbed_, InGrabbed(at, device)); }
    void ReleaseAt(QPoint at, QPoint device = {}) {
        QTest::mouseRelease(grabbed_, Qt::LeftButton, {}, InGrabbed(at, device));
    }
    void Click(QPoint at) {
        Press(at);
        ReleaseAt(at);
    }
    // The cursor the screen shows over the form's (x, y) after the mouse moved there.
    Qt::CursorShape CursorAt(QPoint at) {
        const auto [target, pos] = At(at);
        QTest::mouseMove(target, pos);
        auto* view = window_->findChild<QGraphicsView*>();
        return (view != nullptr ? view->viewport() : target)->cursor().shape();
    }
    // A control of the window, wherever it lies (through the view, it is no child of the window).
    template <class T>
    T* Control(const char* name) const {
        return testsupport::Find<T>(*window_->QuestionScreen()->window(), name);
    }
    void WaitFor(int qno) {
        ZUNTA_WAIT_EQ(Control<QLabel>("Lb_Step")->text(), QStringLiteral("%1/2").arg(qno), 5000);
    }
    static QPoint Centre(const QWidget* widget) { return widget->geometry().center(); }

    QWidget* grabbed_ = nullptr;
};

TEST_P(ShrunkWindowTest, SmallerWindowSameForm) {
    const QSize expected = GetParam() < 1.0 ? qt::ShrunkSize(MainWindow::kDesignSize, GetParam())
                                            : MainWindow::kDesignSize;
    EXPECT_EQ(window_->size(), expected);
    EXPECT_EQ(window_->findChild<QGraphicsView*>() != nullptr, GetParam() < 1.0)
        << "at 1:1 the form is the window's own child, pixel for pixel";
    // The form keeps its own size and places.
    EXPECT_EQ(window_->QuestionScreen()->size(), QSize(1200, 800));
    EXPECT_EQ(Control<QWidget>("Ed_1")->geometry(), QRect(680, 248, 400, 33));
    const QImage shot = window_->grab().toImage();
    EXPECT_EQ(shot.size(), expected);
    const std::string name =
        "testclient_window_at_" + std::to_string(std::lround(GetParam() * 100));
    testsupport::SaveArtifact(shot, (name + ".png").c_str());
}

TEST_P(ShrunkWindowTest, ClicksZonesAndDragsAtTheScaledPlaces) {
    auto* choice = Control<RoundCheckBox>("CB_2");
    Click(Centre(choice));
    EXPECT_TRUE(choice->isChecked());

    // The cross shows the hand; the header left of it does not.
    EXPECT_EQ(CursorAt({1180, 30}), Qt::PointingHandCursor);
    EXPECT_EQ(CursorAt({900, 30}), Qt::ArrowCursor);

    // The header moves the window by the mouse's own movement.
    const QPoint start = window_->pos();
    Press({900, 30});
    MoveBy({900, 30}, {-30, 20});
    ReleaseAt({900, 30}, {-30, 20});
    ZUNTA_WAIT_EQ(window_->pos(), start + QPoint(-30, 20), 5000);

    // A press in the content area released on the cross asks; Cancel keeps the test.
    MessageBox::SetNextAnswer(QMessageBox::Cancel);
    Press({800, 600});
    ReleaseAt({1180, 20});
    EXPECT_EQ(MessageBox::AskedCount(), 1);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(choice->isChecked());

    Click(Centre(Control<QWidget>("Img_Btn_Next")));
    WaitFor(2);
    EXPECT_EQ(window_->Run().State().QPoint[0], 1);
}

TEST_P(ShrunkWindowTest, KoreanTypedThroughTheInputMethodAndTheResultEndsIt) {
    Click(Centre(Control<QWidget>("Img_Btn_Next")));
    WaitFor(2);
    auto* field = Control<QLineEdit>("Ed_1");
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    Click(Centre(field));
    ASSERT_TRUE(field->hasFocus());
    // Keys go where the window's keyboard focus is: letters reach the field, Enter no control.
    QWidget* keys = window_->focusWidget();
    QSignalSpy returns(field, &QLineEdit::returnPressed);
    QTest::keyClicks(keys, "ab");
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(returns.count(), 0);
    QTest::keyClick(keys, Qt::Key_Backspace);
    QTest::keyClick(keys, Qt::Key_Backspace);
    // What an input method sends to the window's focus: a syllable being composed, then given.
    QObject* focus = QGuiApplication::focusObject();
    ASSERT_NE(focus, nullptr);
    QInputMethodEvent composing(QStringLiteral("가"), {});
    QCoreApplication::sendEvent(focus, &composing);
    QInputMethodEvent given;
    given.setCommitString(QStringLiteral("가나"));
    QCoreApplication::sendEvent(focus, &given);
    EXPECT_EQ(field->text(), QStringLiteral("가나"));
    const std::string name =
        "testclient_written_at_" + std::to_string(std::lround(GetParam() * 100));
    testsupport::SaveScreenshot(*window_, (name + ".png").c_str());

    QSignalSpy reported(window_.get(), &MainWindow::resultReported);
    Click(Centre(Control<QWidget>("Img_Btn_Next")));
    ZUNTA_WAIT_EQ(reported.count(), 1, 5000);
    EXPECT_EQ(window_->Run().State().QPoint[1], 1);
    EXPECT_TRUE(Control<QWidget>("Panel_RESULT")->isVisible());
    Click({600, 420});  // the result picture
    ZUNTA_WAIT_FOR(!window_->isVisible(), 10000);
}

INSTANTIATE_TEST_SUITE_P(Scales, ShrunkWindowTest, ::testing::Values(1.0, 0.91, 0.72),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "at_" + std::to_string(std::lround(info.param * 100));
                         });

}  // namespace
}  // namespace zunta::testclient
