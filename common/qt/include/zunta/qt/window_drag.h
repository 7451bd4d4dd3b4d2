// Moving a frameless window with the mouse. The window manager moves it where there is one;
// without one (a bare X server, offscreen) startSystemMove() fails and the window follows the
// mouse by hand until the button is released.
#pragma once

#include <QPoint>

class QWidget;

namespace zunta::qt {

// The window on the screen that shows `widget`: its own window, or, for content shown through a
// graphics view (a shrunk window, zunta/qt/display_scaling.h), the window of that view.
QWidget& WindowOnScreen(QWidget& widget);

class WindowDrag {
  public:
    // A press at `globalCursor` starts moving the window on the screen that shows `widget`. True
    // when the window follows the mouse by hand (Follow and End then do the work); false when
    // the system took the move over, and with it the release.
    bool Begin(QWidget& widget, QPoint globalCursor);
    // Moves the window with the cursor; false when no move by hand is going on.
    bool Follow(QPoint globalCursor);
    // Ends a move by hand; false when none was going on.
    bool End();

  private:
    QWidget* window_ = nullptr;  // while moved by hand
    QPoint cursorOffset_;        // cursor minus window position at the press
};

}  // namespace zunta::qt
