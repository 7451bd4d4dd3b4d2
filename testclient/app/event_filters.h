// The main window's three event filters, one job each.
#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>

class QWidget;

namespace zunta::testclient {

// Enter and Return reach no control of `window` (its forms have no default button). Watches the
// whole application, as a key goes to whichever control has the focus; boxes of other windows
// still take Enter.
class EnterKeySwallower : public QObject {
  public:
    explicit EnterKeySwallower(QWidget* window);
    ~EnterKeySwallower() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
};

// Runs `released` when the left button is released on one of `widgets`, and takes that press and
// release; other buttons pass on. Taking the press makes the release come back to the same widget
// also when the window shows its content through a scaled view, which hands a release only to a
// widget that took the press.
class LeftReleaseWatcher : public QObject {
  public:
    LeftReleaseWatcher(std::initializer_list<QWidget*> widgets, std::function<void()> released,
                       QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> released_;
};

// Notes the trace moment `moment` once the first paint of `widget` after Arm(true) has been
// drawn and handed to the window system; once per Arm(true). It watches only while armed.
class FirstPaintTrace : public QObject {
  public:
    FirstPaintTrace(QWidget* widget, const char* moment);

    void Arm(bool armed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget_;
    const char* moment_;
};

}  // namespace zunta::testclient
