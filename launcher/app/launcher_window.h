// The launcher's one window: the splash picture with per-pixel alpha in a frameless,
// translucent, stay-on-top window, with the download's progress bar, the "닫기" of a long wait
// and the failure panel on top of it. It shows what it is told and reports clicks; the start-up
// decides. Drawn at the system's display scale, and smaller where it would not fit the screen.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zunta::launcher {

class SplashPicture;

class LauncherWindow : public QWidget {
    Q_OBJECT
  public:
    // The window's size without a picture.
    static constexpr int kDesignWidth = 988;
    static constexpr int kDesignHeight = 728;

    // `shrink` below 1: drawn that much smaller than the system's display scale
    // (zunta/qt/display_scaling.h).
    explicit LauncherWindow(QImage picture, double shrink = 1.0, QWidget* parent = nullptr);

    // The window's size in its own pixels: the picture's, or the design size without one.
    static QSize SizeFor(const QImage& picture);

    // Shows the window and fades it in: the ten opacities, each held for duration / 10 ms.
    void FadeIn(int durationMs);

    void ShowDownloading();
    void ShowProgress(qint64 received, qint64 total);
    // "닫기" above the bar while a download takes long; ShowDownloading and ShowFailure hide it.
    void SetCloseOffered(bool offered);
    // Without `canRetry` only "닫기" is offered.
    void ShowFailure(const QString& message, bool canRetry = true);

    const QImage& picture() const;

  signals:
    void fadeStepped(int opacity);  // 0..255, as each step of the fade is applied
    void fadeFinished();
    void retryClicked();
    void closeClicked();  // the failure panel's or the long wait's "닫기"

  private:
    void FadeStep();

    SplashPicture* splash_;  // fills the window; everything else lies on it
    QProgressBar* progress_;
    QPushButton* closeWaiting_;
    QFrame* failurePanel_;
    QLabel* failureText_;
    QPushButton* retry_;
    QPushButton* close_;

    QTimer fadeTimer_;
    int fadeStep_ = 0;
};

}  // namespace zunta::launcher
