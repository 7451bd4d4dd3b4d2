#include "zunta/qt/display_scaling.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace zunta::qt {

double ShrinkToFit(QSizeF workArea, QSize design) {
    if (workArea.isEmpty() || design.isEmpty()) {
        return 1.0;  // a screen that tells no work area
    }
    return std::min({1.0, workArea.width() / design.width(), workArea.height() / design.height()});
}

double ShrinkToFit(QSize design) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 1.0;
    }
    return ShrinkToFit(
        UsableWorkArea(screen->availableGeometry().size(), screen->devicePixelRatio()), design);
}

QSizeF UsableWorkArea(QSize logical, double scale) {
    // Qt gives round(device / scale): the screen has at least (logical - 0.5) * scale whole
    // pixels. The tiny allowance keeps a product that is whole but computed a hair above it from
    // counting one pixel more.
    const auto least = [scale](int pixels) {
        return std::ceil((pixels - 0.5) * scale - 1e-9) / scale;
    };
    return {least(logical.width()), least(logical.height())};
}

QSize ShrunkSize(QSize design, double shrink) {
    // The allowance keeps a side that is whole but computed a hair below it from losing a pixel.
    const auto side = [shrink](int pixels) {
        return static_cast<int>(std::floor(pixels * shrink + 1e-9));
    };
    return {side(design.width()), side(design.height())};
}

QPoint PlaceInWorkArea(QRect workArea, QSize size) {
    return {workArea.x() + std::max(0, (workArea.width() - size.width()) / 2),
            workArea.y() + std::max(0, (workArea.height() - size.height()) / 2)};
}

void ShowShrunk(QWidget& window, QWidget& content, double shrink) {
    const QSize design = content.size();
    const QSize size = ShrunkSize(design, shrink);
    auto* view = new QGraphicsView(&window);
    view->setObjectName(QStringLiteral("ShrunkView"));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setRenderHint(QPainter::SmoothPixmapTransform);
    // The view adds no background of its own: a translucent window's clear parts stay clear.
    view->viewport()->setAutoFillBackground(false);

    auto* scene = new QGraphicsScene(view);
    content.setParent(nullptr);  // a view shows only a widget without a parent
    scene->addWidget(&content);
    content.show();
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(design)));
    view->setScene(scene);
    // Each side to its whole pixels: the content fills the window without a sliver at its edge,
    // the two factors apart by less than a pixel in the whole width.
    view->setTransform(QTransform::fromScale(static_cast<double>(size.width()) / design.width(),
                                             static_cast<double>(size.height()) / design.height()));
    view->setGeometry(QRect(QPoint(0, 0), size));
    window.setFixedSize(size);
}

void SetCursorShape(QWidget& widget, Qt::CursorShape shape) {
    widget.setCursor(shape);
    if (QGraphicsProxyWidget* proxy = widget.window()->graphicsProxyWidget()) {
        proxy->setCursor(shape);  // the view shows the cursor of the item under the mouse
    }
}

}  // namespace zunta::qt
