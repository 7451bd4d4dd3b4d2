#include "zunta/qt/proxy_login_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zunta::qt {
namespace {
ProxyLoginDialog::Answer testAnswer;
}  // namespace

ProxyLoginDialog::ProxyLoginDialog(const ProxyLoginQuestion& question, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    using namespace proxy_messages;
    setObjectName(QStringLiteral("Dlg_ProxyLogin"));
    setWindowTitle(QString::fromUtf8(kCaption));

    auto* text = new QLabel(QString::fromUtf8(kAsk), this);
    text->setObjectName(QStringLiteral("Lb_ProxyAsk"));
    text->setWordWrap(true);
    auto* refused =
        new QLabel(QString::fromUtf8(kRefused) +
                       QStringLiteral(" (%1/%2)").arg(question.ask).arg(question.maxAsks),
                   this);
    refused->setObjectName(QStringLiteral("Lb_ProxyRefused"));
    refused->setWordWrap(true);
    refused->setStyleSheet(QStringLiteral("QLabel { color: #b00020; }"));
    refused->setVisible(question.refused);
    auto* proxy = new QLabel(QString::fromUtf8(kProxy) + question.proxy, this);
    proxy->setObjectName(QStringLiteral("Lb_ProxyServer"));

    user_ = new QLineEdit(question.user, this);
    user_->setObjectName(QStringLiteral("Ed_ProxyUser"));
    // A login is Latin letters and digits: a keyboard left in Hangul mode must not compose.
    user_->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Ed_ProxyPassword"));
    password_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8(kUser), user_);
    form->addRow(QString::fromUtf8(kPassword), password_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("Btn_ProxyOk"));
    ok->setText(QString::fromUtf8(kOk));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("Btn_ProxyCancel"));
    cancel->setText(QString::fromUtf8(kCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto needUser = [this, ok] { ok->setEnabled(!user_->text().trimmed().isEmpty()); };
    connect(user_, &QLineEdit::textChanged, this, needUser);
    needUser();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(refused);
    layout->addWidget(proxy);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(400);
    (question.user.isEmpty() ? user_ : password_)->setFocus();
}

ProxyCredentials ProxyLoginDialog::credentials() const {
    return {user_->text().trimmed(), password_->text()};
}

std::optional<ProxyCredentials> ProxyLoginDialog::Ask(QWidget* parent,
                                                      const ProxyLoginQuestion& question) {
    if (testAnswer) {
        return testAnswer(question);
    }
    ProxyLoginDialog dialog(question, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.credentials();
}

void ProxyLoginDialog::SetAnswerForTests(Answer answer) {
    testAnswer = std::move(answer);
}

}  // namespace zunta::qt
