// How the programs' fixed-size windows meet the screen. Each window has a design size in its own
// pixels (the test window 1200 x 800, the splash its picture). Qt draws every window at the
// system's display scale, as other programs are drawn; a window that would not fit the screen's
// work area (the screen without its taskbar or panels) at that scale is drawn smaller, uniformly,
// below 1:1 too where need be. Either way every position the programs handle (zones, clicks,
// drags) stays in the window's design pixels.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>

class QWidget;

namespace zunta::qt {

// How much smaller than the system's scale a window of `design` pixels is drawn so that it fits a
// work area of `workArea` pixels, both in the pixels Qt gives at that scale: 1 where it fits, else
// the largest factor at which it does.
double ShrinkToFit(QSizeF workArea, QSize design);
// The same on the primary screen's work area.
double ShrinkToFit(QSize design);

// The work area Qt gives as `logical` pixels at the display scale `scale`, no larger than the
// screen's: Qt rounds when it divides, which may add up to half a pixel.
QSizeF UsableWorkArea(QSize logical, double scale);

// The size of a window of `design` pixels drawn `shrink` times smaller, in whole pixels that the
// shrunk design fills (each side rounded down, so it never grows past the work area).
QSize ShrunkSize(QSize design, double shrink);

// Where a window of `size` stands in `workArea`: centred; a window larger than the area keeps its
// top-left corner, and with it the header, inside.
QPoint PlaceInWorkArea(QRect workArea, QSize size);

// Shows `content`, a child of the top-level `window` that fills it at its design size, `shrink`
// (below 1) times smaller: `window` takes the smaller size and shows `content` through a graphics
// view, which draws text and controls through its scaled painter at the final size and resamples
// pictures smoothly. Inside `content` every position stays in design pixels. Qt's own scaling
// cannot do this: it draws nothing smaller than 1:1.
void ShowShrunk(QWidget& window, QWidget& content, double shrink);

// Sets the cursor over `widget`. Shown through a graphics view, a widget's cursor reaches the
// screen only as the mouse enters it: this one shows at once, as it does without a view.
void SetCursorShape(QWidget& widget, Qt::CursorShape shape);

}  // namespace zunta::qt
