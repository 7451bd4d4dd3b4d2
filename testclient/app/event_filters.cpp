/*
 * Three Qt event filters, each a child of the object it serves. One swallows Enter keys for every
 * control of a window, one turns left-button releases on chosen widgets into a callback, and one
 * notes a trace moment after a widget's first paint. The key filter watches the whole application
 * and removes itself when destroyed; the other two filter single widgets.
 */
#include "testclient/app/event_filters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "zunta/trace.h"

namespace zunta::testclient {

EnterKeySwallower::EnterKeySwallower(QWidget* window) : QObject(window), window_(window) {
    // A filter on qApp sees each key event before the focused control does, wherever that control
    // sits in the window.
    qApp->installEventFilter(this);
}

EnterKeySwallower::~EnterKeySwallower() {
    // Takes the application-wide filter away together with the window that owns this object.
    qApp->removeEventFilter(this);
}

bool EnterKeySwallower::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Return is the main keyboard key and Enter the keypad key. Both the press and the release are
    // taken for widgets of window_, so no control sees either half.
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && widget != nullptr &&
           widget->window() == window_;
}

LeftReleaseWatcher::LeftReleaseWatcher(std::initializer_list<QWidget*> widgets,
                                       std::function<void()> released, QObject* parent)
    : QObject(parent), released_(std::move(released)) {
    for (QWidget* widget : widgets) {
        widget->installEventFilter(this);
    }
}

bool LeftReleaseWatcher::eventFilter(QObject*, QEvent* event) {
    // Other buttons and other events pass on. The left press is taken too, so the matching release
    // comes back to the same widget.
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((!press && event->type() != QEvent::MouseButtonRelease) ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return false;
    }
    if (!press) {
        // Only the release runs the callback; the position of the release is not checked.
        released_();
    }
    return true;
}

FirstPaintTrace::FirstPaintTrace(QWidget* widget, const char* moment)
    : QObject(widget), widget_(widget), moment_(moment) {}

void FirstPaintTrace::Arm(bool armed) {
    if (armed) {
        // Qt keeps one entry per filter object, so arming twice does not double the filter; it
        // acts as if installed last.
        widget_->installEventFilter(this);
    } else {
        widget_->removeEventFilter(this);
    }
}

bool FirstPaintTrace::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // Removing itself first makes the trace fire only once per Arm(true).
        widget_->removeEventFilter(this);
        // The paint event comes before the drawing: the moment is noted after this pass.
        QTimer::singleShot(0, this, [moment = moment_] { TraceEvent(moment); });
    }
    // The paint event itself always passes on to the widget.
    return false;
}

}  // namespace zunta::testclient
