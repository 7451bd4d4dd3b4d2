/*
 * Moves a window on screen by the cursor. Begin finds the window that is really on screen and
 * first asks the platform for a system move. Only when that is refused does it keep the window and
 * the cursor's offset, so that Follow can move the window by hand. Calls go Begin, then any number
 * of Follow, then End, which clears that state.
 */
#include "zunta/qt/window_drag.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>
#include <QWindow>

namespace zunta::qt {

QWidget& WindowOnScreen(QWidget& widget) {
    QWidget* window = widget.window();
    // A widget embedded in a graphics scene has a window() that is not on screen, so the loop
    // climbs to the first view's window, once for each level of nesting.
    while (const QGraphicsProxyWidget* proxy = window->graphicsProxyWidget()) {
        const QList<QGraphicsView*> views =
            proxy->scene() != nullptr ? proxy->scene()->views() : QList<QGraphicsView*>();
        if (views.isEmpty()) {
            break;
        }
        window = views.first()->window();
    }
    return *window;
}

bool WindowDrag::Begin(QWidget& widget, QPoint globalCursor) {
    QWidget& window = WindowOnScreen(widget);
    QWindow* handle = window.windowHandle();
    // When the platform takes over the move, window_ is cleared so that Follow does nothing, and
    // false tells the caller that no Follow is needed.
    if (handle != nullptr && handle->startSystemMove()) {
        window_ = nullptr;
        return false;
    }
    window_ = &window;
    // For example, a cursor at (500,300) and a window at (400,250) give an offset of (100,50), so
    // Follow(520,310) moves the window to (420,260).
    cursorOffset_ = globalCursor - window.pos();
    return true;
}

bool WindowDrag::Follow(QPoint globalCursor) {
    if (window_ == nullptr) {
        return false;
    }
    window_->move(globalCursor - cursorOffset_);
    return true;
}

bool WindowDrag::End() {
    const bool wasMoving = window_ != nullptr;
    window_ = nullptr;
    return wasMoving;
}

}  // namespace zunta::qt
