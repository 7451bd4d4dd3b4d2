// The shared GET against a real HTTP server on 127.0.0.1: the body's cap under both of its
// rules, the redirect limit, which no program's own tests reach (their caps are megabytes,
// their redirect limits 0 and 15), and the deadline told apart from the time-out.
#include <gtest/gtest.h>
#include <QNetworkAccessManager>

#include <optional>

#include "tests/support/http_test_server.h"
#include "tests/support/wait.h"
#include "zunta/qt/http_get.h"

namespace zunta::qt {
namespace {

using testsupport::HttpTestServer;
using testsupport::Reply;
using OverCap = GetRequest::OverCap;

class HttpGetTest : public ::testing::Test {
  protected:
    // Runs one GET of `path` to its end; result_ holds what it gave.
    void Get(const std::string& path, const GetRequest& get) {
        result_.reset();
        StartGet(network_, EncodedUrl(server_.baseUrl() + path), get, &network_,
                 [this](const GetResult& result) { result_ = result; });
        ZUNTA_WAIT_FOR(result_.has_value(), 10000);
    }

    HttpTestServer server_;
    QNetworkAccessManager network_;
    std::optional<GetResult> result_;
};

TEST_F(HttpGetTest, BodyPastTheCapAbortsOrKeepsItsFirstBytes) {
    constexpr qint64 kCap = 1000;
    struct Case {
        const char* what;
        std::size_t size;
        bool sendLength;
        OverCap rule;
        bool tooLarge;
    };
    const Case cases[] = {
        {"exactly the cap", 1000, true, OverCap::Abort, false},
        {"one byte past, length told", 1001, true, OverCap::Abort, true},
        {"one byte past, length untold", 1001, false, OverCap::Abort, true},
        {"far past, length untold", 300000, false, OverCap::Abort, true},
        {"far past, first bytes kept", 300000, true, OverCap::KeepFirst, false},
        {"far past, length untold, first bytes kept", 300000, false, OverCap::KeepFirst, false},
    };
    for (const Case& c : cases) {
        std::string body(c.size, '\0');
        for (std::size_t i = 0; i < body.size(); ++i) {
            body[i] = static_cast<char>('a' + i % 26);
        }
        Reply reply{200, body};
        reply.sendContentLength = c.sendLength;
        server_.setReply("/body", reply);
        GetRequest get;
        get.maxBodyBytes = kCap;
        get.overCap = c.rule;
        Get("/body", get);
        ASSERT_TRUE(result_.has_value()) << c.what;
        EXPECT_EQ(result_->tooLarge, c.tooLarge) << c.what;
        EXPECT_FALSE(result_->timedOut) << c.what;
        if (c.tooLarge) {
            EXPECT_NE(result_->error, QNetworkReply::NoError) << c.what;
        } else {
            EXPECT_EQ(result_->error, QNetworkReply::NoError) << c.what;
            EXPECT_EQ(result_->status, 200) << c.what;
            EXPECT_EQ(result_->body.size(), kCap) << c.what;
            EXPECT_TRUE(result_->body.toStdString() == body.substr(0, kCap))
                << c.what << ": not the body's first bytes";
        }
    }
}

TEST_F(HttpGetTest, TheDeadlineEndsADripThatTheTimeOutNeverCatches) {
    struct Case {
        const char* what;
        Reply reply;
        int deadlineMs;
        bool pastDeadline;
        bool timedOut;
    };
    // Every pause is 100 ms, well inside the 400 ms time-out.
    const Case cases[] = {
        {"drip past the deadline",
         {.body = std::string(100, 'x'), .dripMs = 100},
         1000,
         true,
         false},
        {"drip within the deadline", {.body = "12345", .dripMs = 100}, 3000, false, false},
        {"drip without a deadline", {.body = "12345", .dripMs = 100}, 0, false, false},
        {"stall before the deadline", {.body = "12345", .stallAfterBytes = 2}, 3000, false, true},
    };
    for (const Case& c : cases) {
        server_.setReply("/slow", c.reply);
        GetRequest get;
        get.timeoutMs = 400;
        get.deadlineMs = c.deadlineMs;
        Get("/slow", get);
        ASSERT_TRUE(result_.has_value()) << c.what;
        EXPECT_EQ(result_->pastDeadline, c.pastDeadline) << c.what;
        EXPECT_EQ(result_->timedOut, c.timedOut) << c.what;
        const bool whole = !c.pastDeadline && !c.timedOut;
        EXPECT_EQ(result_->error == QNetworkReply::NoError, whole) << c.what;
        if (whole) {
            EXPECT_EQ(result_->body.toStdString(), c.reply.body) << c.what;
        }
    }
}

TEST_F(HttpGetTest, FollowsRedirectsUpToTheLimitOnly) {
    // /r0 -> /r1 -> /r2 -> /r3, which answers.
    for (int i = 0; i < 3; ++i) {
        Reply hop{302, ""};
        hop.headers = {{"Location", "/r" + std::to_string(i + 1)}};
        server_.setReply("/r" + std::to_string(i), hop);
    }
    server_.setReply("/r3", Reply{200, "end"});
    struct Case {
        int maxRedirects;
        bool error;
        int status;
        std::size_t requests;
    };
    // 0: the 3xx is the reply itself, without an error; the caller reads the status.
    for (const Case c : {Case{0, false, 302, 1}, Case{2, true, 302, 3}, Case{3, false, 200, 4}}) {
        server_.clearRequests();
        GetRequest get;
        get.maxRedirects = c.maxRedirects;
        Get("/r0", get);
        ASSERT_TRUE(result_.has_value()) << c.maxRedirects;
        EXPECT_EQ(result_->error != QNetworkReply::NoError, c.error) << c.maxRedirects;
        EXPECT_EQ(result_->status, c.status) << c.maxRedirects;
        EXPECT_EQ(server_.requests().size(), c.requests) << c.maxRedirects;
    }
    EXPECT_EQ(result_->body, "end");
}

}  // namespace
}  // namespace zunta::qt
