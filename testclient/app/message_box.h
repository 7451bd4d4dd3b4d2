// Every message box of the test client goes through here, so tests can answer it without a
// modal box on screen.
#pragma once

#include <QMessageBox>
#include <QString>
#include <utility>
#include <vector>

namespace zunta::testclient {

class MessageBox {
  public:
    static QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

    // As Ask, with a wording of its own on each button. `safe` is the default button and also
    // the answer of Escape and of the box's close button, so no stray key takes the other one.
    using Choice = std::pair<QMessageBox::StandardButton, QString>;
    static QMessageBox::StandardButton Choose(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& caption, const QString& text,
                                              const std::vector<Choice>& choices,
                                              QMessageBox::StandardButton safe);

    // Tests: the next Ask or Choose returns `answer` at once instead of showing a box.
    static void SetNextAnswer(QMessageBox::StandardButton answer);
    // Tests: what the last Ask or Choose was asked, and how many were asked since the last reset.
    static QString LastCaption();
    static QString LastText();
    static int AskedCount();
    static void ResetRecord();
};

}  // namespace zunta::testclient
