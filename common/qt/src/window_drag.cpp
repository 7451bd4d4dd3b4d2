#include "zunta/qt/window_drag.h"

#include <QWidget>
#include <QWindow>

namespace zunta::qt {

bool WindowDrag::Begin(QWidget& window, QPoint globalCursor) {
    QWindow* handle = window.windowHandle();
    if (handle != nullptr && handle->startSystemMove()) {
        window_ = nullptr;
        return false;
    }
    window_ = &window;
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
