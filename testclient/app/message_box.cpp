/*
 * Wraps QMessageBox so that each question is recorded and, when a test has set an answer, returned
 * without showing a box. The file-scope state below is shared by Ask and Choose. SetNextAnswer
 * fills nextAnswer, the next call consumes it, and ResetRecord clears everything between tests.
 */
#include "testclient/app/message_box.h"

#include <QPushButton>
#include <optional>

namespace zunta::testclient {
namespace {
// Good for one call only: Asked resets it, so the box after that is shown for real.
std::optional<QMessageBox::StandardButton> nextAnswer;
QString lastCaption;
QString lastText;
int askedCount = 0;

// Notes the question; the answer a test set, if any.
std::optional<QMessageBox::StandardButton> Asked(const QString& caption, const QString& text) {
    lastCaption = caption;
    lastText = text;
    // Counted whether or not a box appears.
    ++askedCount;
    const std::optional<QMessageBox::StandardButton> answer = nextAnswer;
    nextAnswer.reset();
    return answer;
}

}  // namespace

QMessageBox::StandardButton MessageBox::Ask(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) {
    if (const auto answer = Asked(caption, text)) {
        return *answer;
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // exec blocks until a button is pressed; its int result is the chosen standard button.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton MessageBox::Choose(QWidget* parent, QMessageBox::Icon icon,
                                               const QString& caption, const QString& text,
                                               const std::vector<Choice>& choices,
                                               QMessageBox::StandardButton safe) {
    if (const auto answer = Asked(caption, text)) {
        return *answer;
    }
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    for (const auto& [button, wording] : choices) {
        // Each button is a standard one with only its text replaced, so exec still returns the
        // standard value.
        box.addButton(button)->setText(wording);
    }
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::SetNextAnswer(QMessageBox::StandardButton answer) {
    nextAnswer = answer;
}
QString MessageBox::LastCaption() {
    return lastCaption;
}
QString MessageBox::LastText() {
    return lastText;
}
int MessageBox::AskedCount() {
    return askedCount;
}
void MessageBox::ResetRecord() {
    nextAnswer.reset();
    lastCaption.clear();
    lastText.clear();
    askedCount = 0;
}

}  // namespace zunta::testclient
