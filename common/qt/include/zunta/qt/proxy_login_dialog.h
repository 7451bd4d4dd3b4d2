// The small window that asks the student for the school proxy's login, in Korean. Every ask
// goes through ProxyLoginDialog::Ask, so tests can answer it without a modal window.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

namespace zunta::qt {

namespace proxy_messages {
inline constexpr char kCaption[] = "프록시 로그인";
inline constexpr char kAsk[] =
    "학교 인터넷을 쓰려면 프록시 서버에 로그인해야 합니다.\n선생님께 받은 사용자 이름과 비밀번호를 "
    "입력해 주세요.";
inline constexpr char kRefused[] = "사용자 이름 또는 비밀번호가 맞지 않습니다. 다시 입력해 주세요.";
inline constexpr char kProxy[] = "프록시 서버: ";
inline constexpr char kUser[] = "사용자 이름";
inline constexpr char kPassword[] = "비밀번호";
inline constexpr char kOk[] = "확인";
inline constexpr char kCancel[] = "취소";
}  // namespace proxy_messages

struct ProxyLoginQuestion {
    QString proxy;         // "host:port"
    QString user;          // the user name tried last, if a login was refused
    bool refused = false;  // the login given last was wrong
    int ask = 1;           // this ask's number, of maxAsks in a row
    int maxAsks = 1;
};

struct ProxyCredentials {
    QString user;
    QString password;
};

class ProxyLoginDialog : public QDialog {
    Q_OBJECT
  public:
    ProxyLoginDialog(const ProxyLoginQuestion& question, QWidget* parent);
    ProxyCredentials credentials() const;

    // The login, or nullopt when the student cancelled.
    static std::optional<ProxyCredentials> Ask(QWidget* parent, const ProxyLoginQuestion& question);

    // Tests: Ask calls `answer` instead of showing the dialog; an empty one shows it again.
    using Answer = std::function<std::optional<ProxyCredentials>(const ProxyLoginQuestion&)>;
    static void SetAnswerForTests(Answer answer);

  private:
    QLineEdit* user_;
    QLineEdit* password_;
};

}  // namespace zunta::qt
