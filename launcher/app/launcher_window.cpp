/*
 * A frameless, always-on-top splash window. A progress bar, a "닫기" button for long waits and a
 * failure panel are built as children of the picture, and then the window shrinks and places
 * itself. FadeIn steps through the FadeOpacities table, one entry per timer tick, and emits
 * fadeFinished after the last entry. The session then drives ShowDownloading, ShowProgress,
 * SetCloseOffered and ShowFailure. The window answers only through signals, and both close buttons
 * emit the same closeClicked.
 */
#include "launcher/app/launcher_window.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "launcher/app/splash_picture.h"
#include "launcher/core/messages.h"
#include "launcher/core/splash_math.h"
#include "zunta/qt/display_scaling.h"

namespace zunta::launcher {

LauncherWindow::LauncherWindow(QImage picture, double shrink, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form_DWriting"));
    setWindowTitle(QStringLiteral("ZUNTA Launcher 2019"));
    // Per-pixel alpha: a layered window on Windows, an ARGB visual under a compositor.
    setAttribute(Qt::WA_TranslucentBackground);
    // Every child geometry below is worked out in these unshrunk picture pixels; ShowShrunk
    // applies the factor afterwards.
    const QSize size = SizeFor(picture);
    setFixedSize(size);
    splash_ = new SplashPicture(std::move(picture), this);
    splash_->setGeometry(rect());

    // A slim bar over the lower part of the picture.
    progress_ = new QProgressBar(splash_);
    progress_->setObjectName(QStringLiteral("ProgressBar_Download"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    // For a 600x400 picture the bar sits at x 100, y 360, and is 400 wide and 6 high.
    progress_->setGeometry(size.width() / 6, size.height() - 40, size.width() * 2 / 3, 6);
    progress_->hide();

    // Above the bar, centred; hidden at the start so the splash looks as it always did.
    closeWaiting_ = new QPushButton(QString::fromUtf8(messages::kClose), splash_);
    closeWaiting_->setObjectName(QStringLiteral("Btn_CloseWaiting"));
    // The button is at least 96 pixels wide and sits 12 pixels above the bar. With the bar at y
    // 360 and a button 30 high, the button's top is at y 318.
    const QSize closeSize = closeWaiting_->sizeHint().expandedTo(QSize(96, 0));
    closeWaiting_->setGeometry((size.width() - closeSize.width()) / 2,
                               progress_->y() - 12 - closeSize.height(), closeSize.width(),
                               closeSize.height());
    closeWaiting_->hide();
    connect(closeWaiting_, &QPushButton::clicked, this, &LauncherWindow::closeClicked);

    failurePanel_ = new QFrame(splash_);
    failurePanel_->setObjectName(QStringLiteral("Panel_Failure"));
    failurePanel_->setAutoFillBackground(true);
    failurePanel_->setFrameShape(QFrame::StyledPanel);
    failureText_ = new QLabel(failurePanel_);
    failureText_->setObjectName(QStringLiteral("Lb_Failure"));
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignCenter);
    retry_ = new QPushButton(QString::fromUtf8(messages::kRetry), failurePanel_);
    retry_->setObjectName(QStringLiteral("Btn_Retry"));
    close_ = new QPushButton(QString::fromUtf8(messages::kClose), failurePanel_);
    close_->setObjectName(QStringLiteral("Btn_Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(retry_);
    buttons->addWidget(close_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(failurePanel_);
    layout->addWidget(failureText_);
    layout->addLayout(buttons);
    // For a 600x400 picture the panel is 420 wide at x 90, y 180, and min(200, 120) = 120 high. A
    // picture 300 wide gets a panel 280 wide.
    const int panelWidth = std::min(size.width() - 20, 420);
    failurePanel_->setGeometry((size.width() - panelWidth) / 2, size.height() / 2 - 20, panelWidth,
                               std::min(size.height() / 2, 120));
    failurePanel_->hide();
    // Outside a dialog a push button takes Enter only as an auto-default one.
    retry_->setAutoDefault(true);
    close_->setAutoDefault(true);
    connect(retry_, &QPushButton::clicked, this, &LauncherWindow::retryClicked);
    connect(close_, &QPushButton::clicked, this, &LauncherWindow::closeClicked);

    // The window is only ever made smaller, never enlarged.
    if (shrink < 1.0) {
        qt::ShowShrunk(*this, *splash_, shrink);
    }
    // screen() can be null, and then the window stays where Qt puts it.
    if (const QScreen* screen = this->screen()) {
        move(qt::PlaceInWorkArea(screen->availableGeometry(), this->size()));
    }

    fadeTimer_.setTimerType(Qt::PreciseTimer);
    fadeTimer_.setSingleShot(true);
    connect(&fadeTimer_, &QTimer::timeout, this, &LauncherWindow::FadeStep);
}

QSize LauncherWindow::SizeFor(const QImage& picture) {
    return picture.isNull() ? QSize(kDesignWidth, kDesignHeight) : picture.size();
}

void LauncherWindow::FadeIn(int durationMs) {
    fadeTimer_.setInterval(FadePauseMs(durationMs));
    fadeStep_ = 0;
    setWindowOpacity(0.0);
    show();
    FadeStep();
}

void LauncherWindow::FadeStep() {
    // Static, so the table is computed once and shared by every window.
    static const auto opacities = FadeOpacities();
    // fadeStep_ counts the entries already shown. With three entries, FadeIn shows the first at
    // once, two ticks show the others, and a third tick emits fadeFinished, one pause after the
    // last opacity.
    if (fadeStep_ == static_cast<int>(opacities.size())) {
        emit fadeFinished();
        return;
    }
    const int opacity = opacities[static_cast<std::size_t>(fadeStep_++)];
    // The table's values run from 0 to 255 and are scaled here to the 0.0 to 1.0 range that Qt
    // expects.
    setWindowOpacity(opacity / 255.0);
    update();  // under X11 the opacity reaches the server with the next repaint
    emit fadeStepped(opacity);
    fadeTimer_.start();
}

void LauncherWindow::ShowDownloading() {
    failurePanel_->hide();
    closeWaiting_->hide();
    progress_->setRange(0, 0);  // indeterminate until the reply's length is known
    progress_->show();
}

void LauncherWindow::ShowProgress(qint64 received, qint64 total) {
    if (total > 0) {
        // Kilobytes keep large replies inside the bar's int range.
        progress_->setRange(0, static_cast<int>((total + 1023) / 1024));
        progress_->setValue(static_cast<int>((received + 1023) / 1024));
    } else {
        progress_->setRange(0, 0);
    }
}

void LauncherWindow::SetCloseOffered(bool offered) {
    closeWaiting_->setVisible(offered);
}

void LauncherWindow::ShowFailure(const QString& message, bool canRetry) {
    progress_->hide();
    closeWaiting_->hide();
    failureText_->setText(message);
    // Without retry, only "닫기" is left in the panel.
    retry_->setVisible(canRetry);
    failurePanel_->show();
    failurePanel_->raise();
    // Enter retries and Tab reaches "닫기": the failure can be answered from the keyboard too.
    (canRetry ? retry_ : close_)->setFocus();
}

// The image belongs to splash_, so the reference stays valid as long as the window does.
const QImage& LauncherWindow::picture() const {
    return splash_->picture();
}

}  // namespace zunta::launcher
