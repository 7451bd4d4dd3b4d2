#pragma once

namespace zunta::qt {

// Both windows are laid out in device pixels: the splash shows its picture pixel for pixel, and
// the test window's 1200 x 800 must not grow with the system's display scaling (at 150 % it
// would no longer fit a 1080-row screen). Call before the QApplication is made.
void TurnOffDisplayScaling();

}  // namespace zunta::qt
