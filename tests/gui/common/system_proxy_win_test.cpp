// Windows: with no proxy environment variable set, requests follow the Internet Options, set
// as a school sets them in the user's registry (what the Internet Options window writes): a
// fixed proxy with its exceptions, or an automatic configuration script. Debian's tinyproxy is
// the school's proxy, so this runs under Wine; each value is restored afterwards.
#include <gtest/gtest.h>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/http_test_server.h"
#include "tests/support/tinyproxy.h"
#include "tests/support/wait.h"
#include "zunta/qt/http_get.h"
#include "zunta/qt/proxy.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace zunta::qt {
namespace {

using testsupport::HttpTestServer;
using testsupport::Tinyproxy;

constexpr wchar_t kSettingsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kConnectionsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// One value of the current user's registry, set for the length of a test and then put back as
// it was (or removed when there was none).
class RegistryValue {
  public:
    RegistryValue(const wchar_t* key, const wchar_t* name) : name_(name) {
        RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                        nullptr);
        DWORD size = 0;
        if (RegQueryValueExW(key_, name_, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.emplace(size, '\0');
            RegQueryValueExW(key_, name_, nullptr, &type_, reinterpret_cast<BYTE*>(saved_->data()),
                             &size);
        }
    }
    ~RegistryValue() {
        if (saved_) {
            Set(type_, *saved_);
        } else {
            RegDeleteValueW(key_, name_);
        }
        RegCloseKey(key_);
    }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;

    bool Set(DWORD type, const std::string& bytes) {
        return RegSetValueExW(key_, name_, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
    }
    bool SetNumber(DWORD value) {
        return Set(REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
    }
    bool SetText(const std::string& text) {  // ASCII
        const std::wstring wide(text.begin(), text.end());
        return Set(REG_SZ, std::string(reinterpret_cast<const char*>(wide.c_str()),
                                       (wide.size() + 1) * sizeof(wchar_t)));
    }

  private:
    HKEY key_ = nullptr;
    const wchar_t* name_;
    DWORD type_ = REG_NONE;
    std::optional<std::string> saved_;
};

// The Internet Options as a school sets them.
struct InternetOptions {
    std::string proxy;       // "host:port", or empty for none
    std::string exceptions;  // "<local>;*.school.kr"
    std::string script;      // the automatic configuration script's address, or empty
};

// The Internet Options window keeps a connection's settings in one binary value: a version, a
// counter, the kinds in use, then the proxy, its exceptions and the script's address, each with
// its length before it.
std::string ConnectionSettings(const InternetOptions& options) {
    constexpr std::uint32_t kDirect = 1, kProxy = 2, kScript = 4;
    std::string bytes;
    const auto number = [&bytes](std::uint32_t value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const auto text = [&](const std::string& value) {
        number(static_cast<std::uint32_t>(value.size()));
        bytes += value;
    };
    number(0x46);
    number(1);
    number(kDirect | (options.proxy.empty() ? 0 : kProxy) | (options.script.empty() ? 0 : kScript));
    text(options.proxy);
    text(options.exceptions);
    text(options.script);
    bytes.append(32, '\0');  // the automatic detection's state, unused here
    return bytes;
}

class InternetOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Tinyproxy::Executable().isEmpty()) {
            GTEST_SKIP() << "tinyproxy is not installed: Debian's runs under Wine (scripts/setup "
                            "installs it)";
        }
        // The Linux name of this computer: the proxy reaches the server by it, and it is no
        // loopback address, which is always reached directly.
        host_ = QHostInfo::localHostName().toStdString();
        ASSERT_FALSE(host_.empty());
        if (!QHostInfo::fromName(QString::fromStdString(host_))
                 .addresses()
                 .contains(QHostAddress(QHostAddress::LocalHost))) {
            GTEST_SKIP() << "the name " << host_
                         << " does not lead to 127.0.0.1, where the test server listens";
        }
        network_.setProxyFactory(new SystemProxyFactory);
    }

    void Use(const InternetOptions& options) {
        ASSERT_TRUE(enable_.SetNumber(options.proxy.empty() ? 0 : 1));
        ASSERT_TRUE(server_.SetText(options.proxy));
        ASSERT_TRUE(override_.SetText(options.exceptions));
        ASSERT_TRUE(script_.SetText(options.script));
        ASSERT_TRUE(connection_.Set(REG_BINARY, ConnectionSettings(options)));
    }

    GetResult Get(const std::string& url) {
        std::optional<GetResult> result;
        StartGet(network_, EncodedUrl(url), GetRequest{}, &network_,
                 [&result](const GetResult& r) { result = r; });
        EXPECT_TRUE(testsupport::WaitUntil(
            "the GET ended", [&] { return result.has_value(); }, 20000));
        return result.value_or(GetResult{});
    }

    const testsupport::ProxyEnvironment noVariables_{""};  // the Internet Options decide
    std::string host_;
    QNetworkAccessManager network_;
    RegistryValue enable_{kSettingsKey, L"ProxyEnable"};
    RegistryValue server_{kSettingsKey, L"ProxyServer"};
    RegistryValue override_{kSettingsKey, L"ProxyOverride"};
    RegistryValue script_{kSettingsKey, L"AutoConfigURL"};
    RegistryValue connection_{kConnectionsKey, L"DefaultConnectionSettings"};
};

TEST_F(InternetOptionsTest, RequestsFollowTheSchoolsInternetOptions) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.started()) << proxy.error();
    HttpTestServer web;
    web.setDefaultReply({200, "page"});
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
    web.setReply("/proxy.pac", {200,
                                "function FindProxyForURL(url, host) {\n"
                                "  return shExpMatch(url, \"*/direct/*\") ? \"DIRECT\" : \"PROXY " +
                                    proxyAddress + "\";\n}\n"});
    const std::string pac = web.baseUrl() + "/proxy.pac";
    struct Case {
        const char* what;
        InternetOptions options;
        const char* path;
        bool throughProxy;
    };
    const Case cases[] = {
        {"no proxy", {}, "/a", false},
        {"a fixed proxy", {proxyAddress, "", ""}, "/b", true},
        {"its exceptions: the local network", {proxyAddress, "<local>", ""}, "/c", false},
        {"an exception that does not match", {proxyAddress, "*.school.kr", ""}, "/d", true},
        {"an automatic configuration script", {"", "", pac}, "/e", true},
        {"the script's own exception", {"", "", pac}, "/direct/f", false},
    };
    for (const Case& c : cases) {
        Use(c.options);
        const std::string url = "http://" + host_ + ":" + std::to_string(web.port()) + c.path;
        const GetResult result = Get(url);
        EXPECT_EQ(result.status, 200) << c.what;
        const std::string log = proxy.Log();
        EXPECT_EQ(log.find("GET " + url) != std::string::npos, c.throughProxy) << c.what << "\n"
                                                                               << log;
        bool via = false;
        for (const auto& request : web.requests()) {
            if (request.target == c.path) {
                via = request.header("Via").find("tinyproxy") != std::string::npos;
            }
        }
        EXPECT_EQ(via, c.throughProxy) << c.what;
    }
}

}  // namespace
}  // namespace zunta::qt
