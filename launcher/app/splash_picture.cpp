#include "launcher/app/splash_picture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include "launcher/core/splash_math.h"
#include "zunta/qt/display_scaling.h"

namespace zunta::launcher {

bool LoadSplashPicture(const QString& path, QImage& picture) {
    picture = QImage();
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QImageReader reader(path, "png");
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        return false;
    }
    // ARGB32 rows hold exactly width * 4 bytes: the pixels form one array.
    decoded = decoded.convertToFormat(QImage::Format_ARGB32);
    ConvertSplashPixels(
        reinterpret_cast<std::uint32_t*>(decoded.bits()),
        static_cast<std::size_t>(decoded.width()) * static_cast<std::size_t>(decoded.height()));
    // The converted bytes are what a layered window takes: premultiplied BGRA, with the
    // colours of file alphas 226..239 left as they were.
    decoded.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    picture = decoded;
    return true;
}

SplashPicture::SplashPicture(QImage picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("Img_Splash"));
}

void SplashPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, ScreenPicture());
}

const QImage& SplashPicture::ScreenPicture() {
    const qreal scale = devicePixelRatioF();
    if (scale == 1.0 || picture_.isNull()) {
        return picture_;  // pixel for pixel
    }
    if (screenPicture_.devicePixelRatio() != scale) {
        // Resampled once per scale, smoothly: the painter would repeat or drop whole pixels.
        screenPicture_ = picture_.scaled(picture_.size() * scale, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
        screenPicture_.setDevicePixelRatio(scale);
    }
    return screenPicture_;
}

void SplashPicture::mousePressEvent(QMouseEvent* event) {
    qt::WindowOnScreen(*this).raise();
    if (!StartsDrag(event->button() == Qt::LeftButton, event->position().toPoint().y())) {
        return;
    }
    qt::SetCursorShape(*this, Qt::SizeAllCursor);
    if (!drag_.Begin(*this, event->globalPosition().toPoint())) {
        qt::SetCursorShape(*this, Qt::ArrowCursor);  // the window manager moves the window
    }
}

void SplashPicture::mouseMoveEvent(QMouseEvent* event) {
    drag_.Follow(event->globalPosition().toPoint());
}

void SplashPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && drag_.End()) {
        qt::SetCursorShape(*this, Qt::ArrowCursor);
    }
}

}  // namespace zunta::launcher
