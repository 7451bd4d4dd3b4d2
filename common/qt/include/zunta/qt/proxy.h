// The school's network: every request goes through the proxy the computer's configuration
// names, and a proxy that asks for a login gets one, typed by the student once per run.
//
// Which proxy: the proxy environment variables when one is set (http_proxy, https_proxy,
// all_proxy, each also in capitals, the lower-case one first; no_proxy for the exceptions),
// else the system's settings as Qt reads them: on Windows the Internet Options (a fixed proxy
// with its exceptions, or an automatic configuration script, found or named). This computer's
// own addresses are reached directly unless no_proxy is set and blank.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace zunta::qt {

// Reads one environment variable: nullopt when it is not set.
using EnvironmentReader = std::function<std::optional<QByteArray>(const char* name)>;
std::optional<QByteArray> ReadEnvironment(const char* name);

// The proxy the environment variables name for `url`, or NoProxy where no_proxy exempts it;
// nullopt when they name no proxy at all, so the system's settings decide.
std::optional<QNetworkProxy> ProxyFromEnvironment(const QUrl& url, const EnvironmentReader& env);

class SystemProxyFactory : public QNetworkProxyFactory {
  public:
    explicit SystemProxyFactory(EnvironmentReader env = ReadEnvironment) : env_(std::move(env)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

  private:
    EnvironmentReader env_;
};

// While a proxy login is asked, the request that needs it stands still: its time-out and its
// deadline stop meanwhile, so a student who types slowly does not lose the request.
class ProxyLoginPause : public QObject {
    Q_OBJECT
  public:
    static ProxyLoginPause& Instance();
    bool asking() const { return asking_; }
    void SetAsking(bool asking);

  signals:
    void askingChanged(bool asking);

  private:
    bool asking_ = false;
};

// Answers the login requests of one manager's proxy. A login refused is asked again, up to
// kMaxAsks times in a row; cancelled or refused that often, the request fails and this run asks
// no more, until AskAgain. The login lives in the manager's memory only, never on disk.
class ProxyLogin : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxAsks = 3;

    // Becomes a child of `network`; the dialog opens over `dialogParent` (may be null).
    ProxyLogin(QNetworkAccessManager& network, QWidget* dialogParent);

    // The student tries again (the launcher's retry): a login given up on is asked afresh.
    // Only between requests: it drops the manager's connections and the logins it keeps.
    void AskAgain();

  private:
    void OnProxyLoginRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void OnServerLoginRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void OnFinished(QNetworkReply* reply);

    QNetworkAccessManager& network_;
    QPointer<QWidget> dialogParent_;
    int asks_ = 0;  // since a request last got through
    bool gaveUp_ = false;
    bool loginGiven_ = false;      // a login was typed in this run
    bool refusedWith401_ = false;  // the last login, by a proxy that answers so
    QString lastUser_;
    QString proxyRealm_;  // of the proxy's login request
};

// A proxy that answers a wrong login with 401 (as some do, instead of asking again with 407)
// has its reply marked: the login failed, the server was never reached.
bool ProxyRefusedLogin(const QNetworkReply& reply);

// Sets `network` up for the school's network: the proxy of the computer's configuration and
// the login its proxy may ask for. Returns the login, owned by `network`.
ProxyLogin* UseSystemProxy(QNetworkAccessManager& network, QWidget* dialogParent);

}  // namespace zunta::qt
