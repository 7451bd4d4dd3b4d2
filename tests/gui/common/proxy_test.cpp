// The proxy both programs go through, against real proxies on 127.0.0.1: which proxy the
// environment variables name for an address, Debian's tinyproxy with and without a login in
// front of a real HTTP server, and a proxy that asks again with 407 after a wrong login as the
// standard has it (tinyproxy 1.11 answers 401 instead). The login window is answered through
// its test seam, and once shown for real.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

#include "tests/support/http_test_server.h"
#include "tests/support/tinyproxy.h"
#include "tests/support/wait.h"
#include "tests/support/widgets.h"
#include "zunta/qt/http_get.h"
#include "zunta/qt/proxy.h"
#include "zunta/qt/proxy_login_dialog.h"

namespace zunta::qt {
namespace {

using testsupport::HttpTestServer;
using testsupport::Tinyproxy;
using Environment = std::map<std::string, std::string>;

EnvironmentReader Reader(Environment env) {
    return [env = std::move(env)](const char* name) -> std::optional<QByteArray> {
        const auto found = env.find(name);
        if (found == env.end()) {
            return std::nullopt;
        }
        return QByteArray::fromStdString(found->second);
    };
}

// The proxy as "host:port", "user:password@host:port", "socks host:port" or "direct"; "system"
// when the environment names none.
std::string Named(const std::optional<QNetworkProxy>& proxy) {
    if (!proxy) {
        return "system";
    }
    if (proxy->type() == QNetworkProxy::NoProxy) {
        return "direct";
    }
    std::string text = proxy->type() == QNetworkProxy::Socks5Proxy ? "socks " : "";
    if (!proxy->user().isEmpty()) {
        text +=
            (proxy->user() + QLatin1Char(':') + proxy->password() + QLatin1Char('@')).toStdString();
    }
    return text + proxy->hostName().toStdString() + ":" + std::to_string(proxy->port());
}

TEST(ProxyEnvironmentTest, TheVariablesNameTheProxyAndItsExceptions) {
    const Environment web = {{"http_proxy", "proxy.school.kr:3128"}};
    const auto with = [](Environment env, std::string name, std::string value) {
        env[name] = value;
        return env;
    };
    struct Case {
        const char* what;
        Environment env;
        const char* url;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing set", {}, "http://edu.kr/a", "system"},
        {"only exceptions set", {{"no_proxy", "edu.kr"}}, "http://x.kr/", "system"},
        {"the web's proxy", web, "http://edu.kr/a", "proxy.school.kr:3128"},
        {"in capitals", {{"HTTP_PROXY", "big:1"}}, "http://edu.kr/", "big:1"},
        {"lower case first", with(web, "HTTP_PROXY", "big:1"), "http://edu.kr/",
         "proxy.school.kr:3128"},
        {"set but empty counts as unset",
         {{"http_proxy", " "}, {"HTTP_PROXY", "big:1"}},
         "http://edu.kr/",
         "big:1"},
        {"https has its own", with(web, "https_proxy", "secure:443"), "https://edu.kr/",
         "secure:443"},
        {"https falls back to the web's", web, "https://edu.kr/", "proxy.school.kr:3128"},
        {"all before the web's", with(web, "all_proxy", "all:1"), "https://edu.kr/", "all:1"},
        {"all in capitals", {{"ALL_PROXY", "all:1"}}, "http://edu.kr/", "all:1"},
        {"no port: 8080", {{"http_proxy", "http://proxy"}}, "http://edu.kr/", "proxy:8080"},
        {"a login in the address",
         {{"http_proxy", "http://kim:p%40ss@proxy:3128/"}},
         "http://edu.kr/",
         "kim:p@ss@proxy:3128"},
        {"socks", {{"all_proxy", "socks5h://s"}}, "http://edu.kr/", "socks s:1080"},
        {"a kind Qt cannot use is passed over", with(web, "all_proxy", "https://tls:1"),
         "http://edu.kr/", "proxy.school.kr:3128"},
        {"only a kind Qt cannot use", {{"http_proxy", "ftp://x:1"}}, "http://edu.kr/", "system"},
        {"this computer: direct", web, "http://127.0.0.1:8080/", "direct"},
        {"localhost: direct", web, "http://localhost/", "direct"},
        {"IPv6 loopback: direct", web, "http://[::1]:80/", "direct"},
        {"exceptions keep this computer direct", with(web, "no_proxy", ".edu.kr"),
         "http://127.0.0.2/", "direct"},
        {"empty exceptions: even this computer", with(web, "no_proxy", ""),
         "http://127.0.0.1:8080/", "proxy.school.kr:3128"},
        {"blank exceptions (Windows keeps no empty variable)", with(web, "no_proxy", " "),
         "http://localhost/", "proxy.school.kr:3128"},
        {"a domain", with(web, "no_proxy", "edu.kr"), "http://www.EDU.kr./", "direct"},
        {"the domain itself", with(web, "no_proxy", ".edu.kr"), "http://edu.kr/", "direct"},
        {"not a longer name", with(web, "no_proxy", "edu.kr"), "http://myedu.kr/",
         "proxy.school.kr:3128"},
        {"a star", with(web, "no_proxy", "*.edu.kr"), "http://a.edu.kr/", "direct"},
        {"everything", with(web, "no_proxy", "*"), "http://a.kr/", "direct"},
        {"a list", with(web, "no_proxy", "a.kr, b.kr"), "http://b.kr/", "direct"},
        {"in capitals", with(web, "NO_PROXY", "b.kr"), "http://b.kr/", "direct"},
        {"lower case first, even empty", with(with(web, "no_proxy", ""), "NO_PROXY", "b.kr"),
         "http://b.kr/", "proxy.school.kr:3128"},
        {"a subnet", with(web, "no_proxy", "10.0.0.0/8"), "http://10.1.2.3/", "direct"},
        {"outside the subnet", with(web, "no_proxy", "10.0.0.0/8"), "http://11.0.0.1/",
         "proxy.school.kr:3128"},
        {"an address", with(web, "no_proxy", "192.168.0.5"), "http://192.168.0.5:81/", "direct"},
        {"the port named", with(web, "no_proxy", "edu.kr:8080"), "http://edu.kr:8080/", "direct"},
        {"another port", with(web, "no_proxy", "edu.kr:8080"), "http://edu.kr/",
         "proxy.school.kr:3128"},
        {"an IPv6 address with its port", with(web, "no_proxy", "[fd00::1]:443"),
         "https://[fd00::1]/", "direct"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Named(ProxyFromEnvironment(QUrl(QString::fromLatin1(c.url)), Reader(c.env))),
                  c.expected)
            << c.what;
    }
}

// On Linux Qt's reader of the system's settings reads these variables too, and names the
// proxy for 127.0.0.1 when no_proxy is empty: this computer stays direct all the same.
TEST(SystemProxyFactoryTest, TheSystemsSettingsNeverTakeThisComputersOwnAddresses) {
    const testsupport::ProxyEnvironment environment("http://127.0.0.1:9");
    SystemProxyFactory factory(Reader({}));
    for (const char* url : {"http://127.0.0.1:8080/x", "http://localhost/", "http://[::1]/"}) {
        const QList<QNetworkProxy> proxies =
            factory.queryProxy(QNetworkProxyQuery(QUrl(QString::fromLatin1(url))));
        ASSERT_FALSE(proxies.isEmpty()) << url;
        EXPECT_EQ(proxies.front().type(), QNetworkProxy::NoProxy) << url;
    }
}

// A proxy as the standard has it: a wrong login gets 407 again. It answers for the server
// itself, and ends each connection after its reply.
class StandardProxy {
  public:
    StandardProxy() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                Serve(socket);
            }
        });
    }
    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort());
    }
    const QList<QByteArray>& logins() const { return logins_; }  // as sent, "" for none
    int served() const { return served_; }

  private:
    void Serve(QTcpSocket* socket) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n")) {
                return;
            }
            QByteArray login;
            for (const QByteArray& line : head->split('\n')) {
                if (line.toLower().startsWith("proxy-authorization:")) {
                    login = QByteArray::fromBase64(line.mid(20).trimmed().mid(6));
                }
            }
            logins_.append(login);
            const bool ok = login == "alice:s3cret";
            served_ += ok ? 1 : 0;
            const QByteArray body = ok ? "through the proxy" : "login";
            socket->write((ok ? QByteArray("HTTP/1.1 200 OK\r\n")
                              : QByteArray("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                           "Proxy-Authenticate: Basic realm=\"school\"\r\n")) +
                          "Content-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer server_;
    QList<QByteArray> logins_;
    int served_ = 0;
};

const ProxyCredentials kRight{QStringLiteral("alice"), QStringLiteral("s3cret")};
const ProxyCredentials kWrong{QStringLiteral("alice"), QStringLiteral("wrong")};

class ProxyLoginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        login_ = UseSystemProxy(network_, nullptr);
        ProxyLoginDialog::SetAnswerForTests([this](const ProxyLoginQuestion& question) {
            asked_.push_back(question);
            if (answerAfterMs_ > 0) {
                QTest::qWait(answerAfterMs_);  // the student typing
            }
            if (answers_.empty()) {
                return std::optional<ProxyCredentials>();
            }
            const std::optional<ProxyCredentials> answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        });
    }
    void TearDown() override { ProxyLoginDialog::SetAnswerForTests({}); }

    // The manager's requests go through `proxy`, as the environment names it.
    void Through(const std::string& proxy) {
        network_.setProxyFactory(
            new SystemProxyFactory(Reader({{"http_proxy", proxy}, {"no_proxy", ""}})));
    }
    // Sends GETs of the server's `paths` at once and waits for all of them.
    std::vector<GetResult> GetAll(const std::vector<std::string>& paths, GetRequest get = {}) {
        std::vector<std::optional<GetResult>> results(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            StartGet(network_, EncodedUrl(server_.baseUrl() + paths[i]), get, &network_,
                     [&results, i](const GetResult& result) { results[i] = result; });
        }
        const auto allDone = [&] {
            return std::all_of(results.begin(), results.end(),
                               [](const auto& r) { return r.has_value(); });
        };
        EXPECT_TRUE(testsupport::WaitUntil("every GET ended", allDone, 20000));
        std::vector<GetResult> ended;
        for (const auto& r : results) {
            ended.push_back(r.value_or(GetResult{}));
        }
        return ended;
    }
    GetResult Get(const std::string& path, GetRequest get = {}) {
        return GetAll({path}, get).front();
    }
    std::size_t RequestsWithVia() const {
        std::size_t n = 0;
        for (const auto& request : server_.requests()) {
            n += request.header("Via").find("tinyproxy") != std::string::npos ? 1 : 0;
        }
        return n;
    }

    HttpTestServer server_;
    QNetworkAccessManager network_;
    ProxyLogin* login_ = nullptr;
    std::vector<std::optional<ProxyCredentials>> answers_;  // nullopt: cancelled
    std::vector<ProxyLoginQuestion> asked_;
    int answerAfterMs_ = 0;
};

#define REQUIRE_TINYPROXY()                                                      \
    if (Tinyproxy::Executable().isEmpty()) {                                     \
        GTEST_SKIP() << "tinyproxy is not installed: scripts/setup installs it"; \
    }

TEST_F(ProxyLoginTest, RequestsGoWhereTheEnvironmentSendsThem) {
    REQUIRE_TINYPROXY();
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.started()) << proxy.error();
    server_.setReply("/a", {200, "package"});
    network_.setProxyFactory(new SystemProxyFactory);  // the real environment's
    {
        const testsupport::ProxyEnvironment environment(proxy.address());
        const GetResult result = Get("/a");
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body, "package");
    }
    EXPECT_EQ(RequestsWithVia(), 1u) << "not through the proxy";
    EXPECT_NE(proxy.Log().find("GET " + server_.baseUrl() + "/a"), std::string::npos)
        << proxy.Log();
    {
        const testsupport::ProxyEnvironment environment("");  // no proxy named
        EXPECT_EQ(Get("/a").status, 200);
    }
    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(server_.requests()[1].header("Via"), "") << "the second went through the proxy";
    EXPECT_TRUE(asked_.empty());
}

TEST_F(ProxyLoginTest, TheLoginIsAskedOncePerRunForEveryRequest) {
    REQUIRE_TINYPROXY();
    Tinyproxy proxy("alice", "s3cret");
    ASSERT_TRUE(proxy.started()) << proxy.error();
    Through(proxy.address());
    server_.setDefaultReply({200, "picture"});
    answers_ = {kRight};
    for (const GetResult& result : GetAll({"/1", "/2", "/3", "/4"})) {
        EXPECT_EQ(result.status, 200);
        EXPECT_FALSE(result.proxyLoginFailed);
    }
    EXPECT_EQ(Get("/later").status, 200);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_FALSE(asked_[0].refused);
    EXPECT_EQ(asked_[0].proxy, QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    EXPECT_EQ(RequestsWithVia(), 5u);
}

TEST_F(ProxyLoginTest, AWrongLoginThatTheProxyAnswersWith401FailsAsTheProxys) {
    REQUIRE_TINYPROXY();
    Tinyproxy proxy("alice", "s3cret");
    ASSERT_TRUE(proxy.started()) << proxy.error();
    Through(proxy.address());
    server_.setDefaultReply({200, "log received"});
    answers_ = {kWrong};
    GetResult result = Get("/log");
    EXPECT_TRUE(result.proxyLoginFailed);
    EXPECT_FALSE(result.status.has_value()) << "the proxy's 401 taken for the server's";
    EXPECT_TRUE(server_.requests().empty());
    // The same run asks no more: the next request fails as well.
    EXPECT_TRUE(Get("/picture").proxyLoginFailed);
    EXPECT_EQ(asked_.size(), 1u);
    // Tried again by the student: asked again, told the last login was wrong.
    login_->AskAgain();
    answers_ = {kRight};
    result = Get("/log");
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(result.proxyLoginFailed);
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_TRUE(asked_[1].refused);
    EXPECT_EQ(asked_[1].user, QStringLiteral("alice"));
    EXPECT_EQ(RequestsWithVia(), 1u);
}

TEST_F(ProxyLoginTest, AWrongLoginIsAskedAgainUpToThreeTimesThenTheRequestFails) {
    StandardProxy proxy;
    Through(proxy.address());
    struct Case {
        const char* what;
        std::vector<std::optional<ProxyCredentials>> answers;
        bool through;
        int asked;
    };
    const Case cases[] = {
        {"right at once", {kRight}, true, 1},
        {"right the third time", {kWrong, ProxyCredentials{"alice", "x"}, kRight}, true, 3},
        // Qt sends a login only when it changed: typed again as it was, it still goes out.
        {"the same wrong login typed twice", {kWrong, kWrong, kRight}, true, 3},
        {"wrong three times", {kWrong, kWrong, kWrong, kRight}, false, 3},
        {"cancelled", {std::nullopt, kRight}, false, 1},
        {"cancelled after a wrong login", {kWrong, std::nullopt, kRight}, false, 2},
    };
    for (const Case& c : cases) {
        network_.clearAccessCache();
        login_->AskAgain();
        answers_ = c.answers;
        asked_.clear();
        const GetResult result = Get("/a");
        EXPECT_EQ(result.status.has_value(), c.through) << c.what;
        EXPECT_EQ(result.proxyLoginFailed, !c.through) << c.what;
        ASSERT_EQ(asked_.size(), static_cast<std::size_t>(c.asked)) << c.what;
        for (int i = 0; i < c.asked; ++i) {
            EXPECT_EQ(asked_[i].ask, i + 1) << c.what;
            EXPECT_EQ(asked_[i].maxAsks, 3) << c.what;
            EXPECT_EQ(asked_[i].refused, i > 0) << c.what;
            EXPECT_EQ(asked_[i].user, i > 0 ? QStringLiteral("alice") : QString()) << c.what;
        }
        if (!c.through) {
            // Given up: the next request of the run is not asked for, and fails.
            EXPECT_TRUE(Get("/b").proxyLoginFailed) << c.what;
            EXPECT_EQ(asked_.size(), static_cast<std::size_t>(c.asked)) << c.what;
        }
    }
}

TEST_F(ProxyLoginTest, TheTimeOutAndTheDeadlineWaitForTheLogin) {
    StandardProxy proxy;
    Through(proxy.address());
    answers_ = {kRight};
    answerAfterMs_ = 1500;
    GetRequest get;
    get.timeoutMs = 400;
    get.deadlineMs = 800;
    const GetResult result = Get("/a", get);
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.pastDeadline);
    EXPECT_EQ(result.body, "through the proxy");
}

// The window itself, over three pictures asked for at once: shown once, a wrong login shown
// again with the note, and every request through with the right one.
TEST_F(ProxyLoginTest, TheLoginWindowAsTheStudentSeesIt) {
    ProxyLoginDialog::SetAnswerForTests({});
    StandardProxy proxy;
    Through(proxy.address());
    int shown = 0;
    bool okWithoutUser = true;
    QPointer<ProxyLoginDialog> handled;
    QTimer student;
    QObject::connect(&student, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ProxyLoginDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == handled || !dialog->isVisible()) {
            return;
        }
        handled = dialog;
        ++shown;
        auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("Ed_ProxyUser"));
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("Ed_ProxyPassword"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Btn_ProxyOk"));
        ASSERT_TRUE(user && password && ok);
        if (shown == 1) {
            okWithoutUser = ok->isEnabled();
            testsupport::SaveArtifact(dialog->grab().toImage(), "proxy_login.png");
            QTest::keyClicks(user, "alice");
            QTest::keyClicks(password, "wrong");
        } else {
            EXPECT_EQ(user->text(), QStringLiteral("alice"));
            EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("Lb_ProxyRefused"))->isVisible());
            testsupport::SaveArtifact(dialog->grab().toImage(), "proxy_login_refused.png");
            QTest::keyClicks(password, "s3cret");
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    student.start(50);
    for (const GetResult& result : GetAll({"/q1.png", "/q2.png", "/q3.png"})) {
        EXPECT_EQ(result.status, 200);
    }
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(okWithoutUser) << "확인 took an empty user name";
    EXPECT_EQ(proxy.served(), 3);
}

}  // namespace
}  // namespace zunta::qt
