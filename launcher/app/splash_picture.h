// The splash picture "ZUNTA_Run.png" as the window paints it, and the widget that shows it.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "zunta/qt/window_drag.h"

namespace zunta::launcher {

// Reads the PNG at `path` into `picture` (premultiplied ARGB32) with the splash pixel rule:
// alpha stretched, colour premultiplied below the threshold. A picture without an alpha
// channel is fully opaque; palette transparency counts as alpha. False, with an empty
// picture, when the file is missing or no readable PNG.
bool LoadSplashPicture(const QString& path, QImage& picture);

// The picture over a clear background, and its top strip, by which the window on the screen is
// dragged; both in the picture's own pixels whatever the scale the window is drawn at. A press
// anywhere raises the window.
class SplashPicture : public QWidget {
  public:
    SplashPicture(QImage picture, QWidget* parent);

    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The picture at the scale of the screen's pixels.
    const QImage& ScreenPicture();

    QImage picture_;
    QImage screenPicture_;  // picture_ resampled for a scaled screen, made at the first paint
    qt::WindowDrag drag_;
};

}  // namespace zunta::launcher
