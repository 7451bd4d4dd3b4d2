// The splash window offscreen: the picture as painted, the fade, the drag strip, the progress
// bar and the failure panel; and a screenshot of the picture over a coloured background.
#include <gtest/gtest.h>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <cstdlib>
#include <fstream>

#include "launcher/app/launcher_window.h"
#include "launcher/app/splash_picture.h"
#include "launcher/core/splash_math.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "tests/support/widgets.h"

namespace zunta::launcher {
namespace {

using testsupport::Find;
using testsupport::SaveArtifact;
using testsupport::TempFolder;
namespace fs = std::filesystem;

// Goes through std::string, so the path reaches QImage::save and LoadSplashPicture in the form
// std::filesystem::path::string gives.
QString QPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Reads the stored 32-bit word as it is, so 0xAARRGGBB values in premultiplied images are compared
// exactly, not rebuilt through QColor; x and y must lie inside the image and the format must be 32
// bits per pixel.
std::uint32_t RawPixel(const QImage& image, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
}

TEST(LoadSplashPicture, StretchesAlphaAndPremultipliesBelowTheThreshold) {
    const TempFolder temp;
    // These file alphas sit on each side of the cut-offs that the expected words below show.
    const int alphas[] = {0, 120, 225, 226, 239, 240, 255};
    QImage file(7, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 7; ++x) {
        file.setPixel(x, 0, qRgba(255, 128, 1, alphas[x]));
    }
    ASSERT_TRUE(file.save(QPath(temp.path() / "alpha.png"), "PNG"));
    QImage picture;
    ASSERT_TRUE(LoadSplashPicture(QPath(temp.path() / "alpha.png"), picture));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    // Each word reads 0xAARRGGBB: 120 becomes alpha 0x80 with red 0x80, green 0x40, so the colour
    // is scaled by the new alpha; from file alpha 226 the channels keep the file's 255,128,1
    // unscaled, and from 240 the alpha is 255.
    const std::uint32_t expected[] = {0x00000000, 0x80804001, 0xEFEF7801, 0xF0FF8001,
                                      0xFEFF8001, 0xFFFF8001, 0xFFFF8001};
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(RawPixel(picture, x, 0), expected[x]) << "file alpha " << alphas[x];
    }
}

TEST(LoadSplashPicture, OpaqueAndPaletteTransparencyAndBadFiles) {
    const TempFolder temp;
    QImage rgb(2, 1, QImage::Format_RGB32);
    rgb.fill(QColor(10, 20, 30));
    ASSERT_TRUE(rgb.save(QPath(temp.path() / "rgb.png"), "PNG"));
    QImage picture;
    ASSERT_TRUE(LoadSplashPicture(QPath(temp.path() / "rgb.png"), picture));
    EXPECT_EQ(RawPixel(picture, 1, 0), 0xFF0A141Eu);  // fully opaque

    QImage palette(2, 1, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 0, 0)});
    palette.setPixel(0, 0, 0);
    palette.setPixel(1, 0, 1);
    ASSERT_TRUE(palette.save(QPath(temp.path() / "palette.png"), "PNG"));
    ASSERT_TRUE(LoadSplashPicture(QPath(temp.path() / "palette.png"), picture));
    EXPECT_EQ(RawPixel(picture, 0, 0), 0x00000000u);  // the transparent entry counts as alpha
    EXPECT_EQ(RawPixel(picture, 1, 0), 0xFFC80000u);

    // Starts with the PNG signature byte but holds no valid image, so decoding fails rather than
    // the open.
    std::ofstream(temp.path() / "broken.png") << "\x89PNG not really";
    for (const char* name : {"broken.png", "missing.png"}) {
        EXPECT_FALSE(LoadSplashPicture(QPath(temp.path() / name), picture)) << name;
        // A failed load leaves the output null even after an earlier successful load into the same
        // QImage.
        EXPECT_TRUE(picture.isNull()) << name;
    }
    LauncherWindow window{QImage()};
    EXPECT_EQ(window.size(), QSize(988, 728));  // the design size without a picture
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The picture comes from a build-time path macro; every WindowTest builds its window from
        // this exact image.
        ASSERT_TRUE(LoadSplashPicture(QStringLiteral(ZUNTA_SPLASH_PICTURE), picture_));
        window_ = std::make_unique<LauncherWindow>(picture_);
    }
    // The window as it stands on the screen over a plain background.
    QImage OverBackground(QColor background) {
        // grab() keeps the translucent pixels, and drawing them source-over onto the filled image
        // shows what a desktop of that colour would look like behind the window.
        QImage out(window_->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(background);
        QPainter painter(&out);
        painter.drawImage(0, 0, window_->grab().toImage());
        return out;
    }
    QImage picture_;
    std::unique_ptr<LauncherWindow> window_;
};

TEST_F(WindowTest, FadesInToFullOpacityAndStaysOnTopWithoutFrame) {
    QSignalSpy faded(window_.get(), &LauncherWindow::fadeFinished);
    QSignalSpy stepped(window_.get(), &LauncherWindow::fadeStepped);
    // Shows the window at once at low opacity, then steps it up; fadeStepped carries each step as
    // an int out of 255.
    window_->FadeIn(kFadeDurationMs);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_LT(window_->windowOpacity(), 0.5);
    ZUNTA_WAIT_FOR(faded.count() == 1, 5000);
    std::vector<int> opacities;
    for (const QList<QVariant>& step : stepped) {
        opacities.push_back(step.at(0).toInt());
    }
    // Ten steps that each rise by 25 or 26 and end at 255, after which fadeFinished fires once.
    EXPECT_EQ(opacities, (std::vector<int>{26, 51, 76, 102, 128, 153, 178, 204, 230, 255}));
    EXPECT_DOUBLE_EQ(window_->windowOpacity(), 1.0);
    EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window_->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("ZUNTA Launcher 2019"));
    EXPECT_EQ(window_->size(), picture_.size());
}

TEST_F(WindowTest, DragsByTheTopThirtyRowsWithTheLeftButtonOnly) {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    struct Case {
        Qt::MouseButton button;
        int y;
        bool moves;
    };
    QWidget* splash = Find<QWidget>(*window_, "Img_Splash");  // the picture, filling the window
    // Rows 0 to 29 form the strip, so 29 drags and 30 does not; the right button never drags.
    for (const Case c : {Case{Qt::LeftButton, 29, true}, Case{Qt::LeftButton, 30, false},
                         Case{Qt::RightButton, 5, false}, Case{Qt::LeftButton, 0, true}}) {
        // The window is put back before each case, so one case's drag cannot shift the next case's
        // expected position.
        window_->move(100, 100);
        QTest::mousePress(splash, c.button, {}, QPoint(60, c.y));
        QTest::mouseMove(splash, QPoint(90, c.y + 20));
        QTest::mouseRelease(splash, c.button, {}, QPoint(90, c.y + 20));
        // Press at x 60 and release at x 90, 20 rows lower, is a (30, 20) drag, taking (100, 100)
        // to (130, 120).
        EXPECT_EQ(window_->pos(), c.moves ? QPoint(130, 120) : QPoint(100, 100))
            << "button " << c.button << " at y " << c.y;
    }
}

TEST_F(WindowTest, ProgressBarFollowsTheReplyAndFailurePanelOffersRetryAndClose) {
    window_->show();
    auto* bar = Find<QProgressBar>(*window_, "ProgressBar_Download");
    auto* panel = Find<QWidget>(*window_, "Panel_Failure");
    EXPECT_FALSE(bar->isVisible());
    window_->ShowDownloading();
    EXPECT_TRUE(bar->isVisible());
    // A maximum of 0 puts QProgressBar into its busy, indeterminate look.
    EXPECT_EQ(bar->maximum(), 0);  // indeterminate until the length is known
    window_->ShowProgress(100 * 1024, 400 * 1024);
    // Bytes are shown in KiB: 400 * 1024 bytes give a maximum of 400, and 100 * 1024 give a value
    // of 100.
    EXPECT_EQ(bar->maximum(), 400);
    EXPECT_EQ(bar->value(), 100);
    SaveArtifact(OverBackground(QColor(30, 150, 80)), "launcher_splash_downloading.png");
    // A total of -1 means the length is unknown, so the bar goes back to indeterminate.
    window_->ShowProgress(5000, -1);
    EXPECT_EQ(bar->maximum(), 0);

    window_->ShowFailure(QStringLiteral("서버에 연결할 수 없습니다."));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(Find<QLabel>(*window_, "Lb_Failure")->text(),
              QStringLiteral("서버에 연결할 수 없습니다."));
    auto* retry = Find<QPushButton>(*window_, "Btn_Retry");
    auto* close = Find<QPushButton>(*window_, "Btn_Close");
    EXPECT_EQ(retry->text(), QStringLiteral("다시 시도"));
    EXPECT_EQ(close->text(), QStringLiteral("닫기"));
    QSignalSpy retried(window_.get(), &LauncherWindow::retryClicked);
    QSignalSpy closed(window_.get(), &LauncherWindow::closeClicked);
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::mouseClick(close, Qt::LeftButton);
    // The panel's clicks come out as the window's own signals, once per click.
    EXPECT_EQ(retried.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    SaveArtifact(OverBackground(QColor(30, 150, 80)), "launcher_splash_failure.png");
}

TEST_F(WindowTest, ALongDownloadOffersCloseAboveTheBar) {
    window_->show();
    window_->ShowDownloading();
    auto* bar = Find<QProgressBar>(*window_, "ProgressBar_Download");
    auto* close = Find<QPushButton>(*window_, "Btn_CloseWaiting");
    // Right after ShowDownloading the waiting close button stays hidden until SetCloseOffered
    // turns it on.
    EXPECT_FALSE(close->isVisible());
    testsupport::SaveScreenshot(*window_, "launcher_splash_waiting.png");

    window_->SetCloseOffered(true);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->text(), QStringLiteral("닫기"));
    // On the picture, clear of the bar and centred over it.
    EXPECT_TRUE(window_->rect().contains(close->geometry()));
    EXPECT_LT(close->geometry().bottom(), bar->geometry().top());
    // Centres may differ by one pixel, since halving an odd width rounds.
    EXPECT_LE(std::abs(close->geometry().center().x() - bar->geometry().center().x()), 1);
    testsupport::SaveScreenshot(*window_, "launcher_splash_close_offered.png");
    QSignalSpy closed(window_.get(), &LauncherWindow::closeClicked);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);

    window_->ShowFailure(QStringLiteral("서버에 연결할 수 없습니다."));
    EXPECT_FALSE(close->isVisible());  // the panel has its own
    window_->SetCloseOffered(true);
    window_->ShowDownloading();
    EXPECT_FALSE(close->isVisible());  // a new download waits again before offering it
}

TEST_F(WindowTest, TransparentEdgesShowTheBackgroundThrough) {
    window_->show();
    const QColor background(200, 40, 160);
    const QImage shot = OverBackground(background);
    SaveArtifact(shot, "launcher_splash_over_magenta.png");
    // The corner of the picture has alpha 0, its middle is opaque.
    EXPECT_EQ(qAlpha(RawPixel(picture_, 0, 0)), 0);
    EXPECT_EQ(shot.pixelColor(0, 0), background);
    const QPoint middle(picture_.width() / 2, picture_.height() * 3 / 4);
    EXPECT_EQ(qAlpha(RawPixel(picture_, middle.x(), middle.y())), 255);
    // At alpha 255 the premultiplied and straight words are the same, so the screenshot must hold
    // the picture's pixel unchanged.
    EXPECT_EQ(shot.pixel(middle), RawPixel(picture_, middle.x(), middle.y()));
    // On the soft edge the picture and the background mix.
    bool mixed = false;
    // Walks the left half of the middle row up to the first partly transparent pixel, which must
    // differ from the plain background.
    for (int x = 0; x < picture_.width() / 2 && !mixed; ++x) {
        const int a = qAlpha(RawPixel(picture_, x, picture_.height() / 2));
        mixed = a > 0 && a < 255 && shot.pixelColor(x, picture_.height() / 2) != background;
    }
    EXPECT_TRUE(mixed);
}

// On a screen that cannot hold the splash at the system's scale: drawn smaller through a view,
// whose surface takes the mouse at the scaled places.
class ShrunkSplashTest : public WindowTest {
  protected:
    static constexpr double kShrink = 0.75;

    void SetUp() override {
        WindowTest::SetUp();
        // Replaces the full-size window made by the base SetUp with one drawn at kShrink.
        window_ = std::make_unique<LauncherWindow>(picture_, kShrink);
        view_ = window_->findChild<QGraphicsView*>();
        ASSERT_NE(view_, nullptr);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    // The picture's own pixel (x, y) on the view's surface.
    static QPoint Scaled(int x, int y) {
        // Truncates toward zero: (60, 26) lands at (45, 19) and (60, 32) at (45, 24).
        return {static_cast<int>(x * kShrink), static_cast<int>(y * kShrink)};
    }

    QGraphicsView* view_ = nullptr;
};

TEST_F(ShrunkSplashTest, DraggedByThePicturesOwnTopStrip) {
    EXPECT_EQ(window_->size(), QSize(390, 240));
    QWidget* surface = view_->viewport();
    // The strip is the picture's top 30 rows, whatever the window's size.
    for (const auto& [y, moves] : {std::pair{26, true}, std::pair{32, false}}) {
        window_->move(100, 100);
        QTest::mousePress(surface, Qt::LeftButton, {}, Scaled(60, y));
        // The move is (30, 20) on the surface, and the window moves those same screen pixels, not
        // the scaled amount.
        QTest::mouseMove(surface, Scaled(60, y) + QPoint(30, 20));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, Scaled(60, y) + QPoint(30, 20));
        EXPECT_EQ(window_->pos(), moves ? QPoint(130, 120) : QPoint(100, 100)) << "y " << y;
    }
}

TEST_F(ShrunkSplashTest, ButtonsAtTheirScaledPlacesAndClearEdges) {
    window_->ShowFailure(QStringLiteral("서버에 연결할 수 없습니다."));
    // Shown through the view, the picture and what lies on it are no children of the window.
    const auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(view_->scene()->items().value(0));
    ASSERT_NE(proxy, nullptr);
    QWidget* splash = proxy->widget();
    auto* retry = Find<QPushButton>(*splash, "Btn_Retry");
    QSignalSpy retried(window_.get(), &LauncherWindow::retryClicked);
    // Gives the button's centre in picture pixels; Scaled then turns it into the spot on the view
    // that receives the click.
    const QPoint centre = retry->mapTo(splash, retry->rect().center());
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, Scaled(centre.x(), centre.y()));
    EXPECT_EQ(retried.count(), 1);

    const QColor background(200, 40, 160);
    const QImage shot = OverBackground(background);
    SaveArtifact(shot, "launcher_splash_at_75.png");
    EXPECT_EQ(shot.pixelColor(0, 0), background);  // the picture's clear corner stays clear
    // Screenshot coordinates are scaled, but the same fractions of width and height point to the
    // picture's opaque spot checked on the next line.
    const QPoint middle(shot.width() / 2, shot.height() * 3 / 4);
    EXPECT_EQ(qAlpha(RawPixel(picture_, picture_.width() / 2, picture_.height() * 3 / 4)), 255);
    EXPECT_NE(shot.pixelColor(middle), background);
}

}  // namespace
}  // namespace zunta::launcher
