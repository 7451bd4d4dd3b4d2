// The package fetch against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include <optional>

#include "launcher/app/package_fetcher.h"
#include "launcher/core/package_fetch.h"
#include "tests/gui/launcher/launcher_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/wait.h"

namespace zunta::launcher {
namespace {

using testsupport::HttpTestServer;
using testsupport::Reply;
using Failure = FetchOutcome::Failure;

// Each Fetch call builds a fresh PackageFetcher from the fixture's current bodyLimit_ and
// deadlineMs_, so a test changes those fields before calling Fetch; progress_ is never cleared and
// collects reports from every fetch in the test.
class FetchTest : public ::testing::Test {
  protected:
    // Runs one fetch to its end and returns what it gave.
    FetchOutcome Fetch(const std::string& address, int timeoutMs = 30000) {
        PackageFetcher fetcher;
        fetcher.setTimeoutMs(timeoutMs);
        fetcher.setDeadlineMs(deadlineMs_);
        fetcher.setBodyLimit(bodyLimit_);
        std::optional<FetchOutcome> outcome;
        // The lambdas capture the local outcome and progress_ by reference; the fetcher is
        // destroyed on return, so neither lambda can run after Fetch ends.
        QObject::connect(&fetcher, &PackageFetcher::finished,
                         [&](const FetchOutcome& o) { outcome = o; });
        QObject::connect(&fetcher, &PackageFetcher::progress, [&](qint64 received, qint64 total) {
            progress_.push_back({received, total});
        });
        fetcher.Start(address);
        AwaitOutcome(outcome);
        // Status -1 matches none of the statuses the tests expect, so a missing outcome also fails
        // any status check.
        return outcome.value_or(FetchOutcome{Failure::CannotConnect, -1, {}});
    }
    // A fetch that never finishes fails the test (and then gives "cannot connect").
    static void AwaitOutcome(const std::optional<FetchOutcome>& outcome) {
        // The wait gives up after 15000 ms, half of Fetch's default 30000 ms time-out, so with
        // that default a fetch must end through some other failure or a reply.
        ZUNTA_WAIT_FOR(outcome.has_value(), 15000);
    }
    std::string Address(const std::string& list) {
        return PackageRequestAddress(server_.baseUrl(), list);
    }

    HttpTestServer server_;
    qint64 bodyLimit_ = PackageFetcher::kDefaultBodyLimit;
    int deadlineMs_ = PackageFetcher::kDefaultDeadlineMs;
    // Each pair is (received, total) from one progress signal, appended in the order the signals
    // arrive.
    std::vector<std::pair<qint64, qint64>> progress_;
};

TEST_F(FetchTest, SendsTheExactRequestAndHoldsTheWholeReply) {
    // Non-ASCII bytes plus 200000 filler bytes check that the whole body comes back unchanged,
    // byte for byte.
    const std::string body = "<SUBJECT>\xC1\xDF\xC7\xD0</SUBJECT>" + std::string(200000, 'x');
    server_.setReply(kPackagePath, Reply{200, body});
    const FetchOutcome outcome = Fetch(Address("&ZURUN:UID=a1&CHK=77&IDKEY=1 0&SNO=\xB0\xA1"));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body.toStdString(), body);
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Only IDKEY and SNO reach the request; the space in "1 0" and each byte of the SNO value are
    // percent-encoded, and the target ends in "&".
    EXPECT_EQ(requests[0].requestLine,
              "GET /admin/api_getdata.php?cmd=ADD&mode=view&idkey=1%200&sno=%B0%A1&cate=1&page=1& "
              "HTTP/1.1");
    EXPECT_EQ(requests[0].header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98; Maxthon)");
    EXPECT_EQ(requests[0].header("Accept"), "text/html, */*");
    ASSERT_FALSE(progress_.empty());
    // The last report has received equal to total, so the total came from the Content-Length
    // header.
    EXPECT_EQ(progress_.back(), (std::pair<qint64, qint64>(body.size(), body.size())));
}

TEST_F(FetchTest, AReplyWithoutLengthEndsWithTheClosedConnection) {
    Reply reply{200, "<QLIST>a</QLIST>"};
    // Without Content-Length, the body is complete only when the server closes the connection.
    reply.sendContentLength = false;
    server_.setReply(kPackagePath, reply);
    const FetchOutcome outcome = Fetch(Address("&IDKEY=1"));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.body, "<QLIST>a</QLIST>");
}

TEST_F(FetchTest, FailuresAreToldApart) {
    struct Case {
        const char* what;
        Reply reply;
        Failure failure;
        int status;
    };
    Reply stalled{200, std::string(5000, 'x')};
    // After 100 bytes the status (200) is known, which is why this case expects status 200 with
    // TimedOut.
    stalled.stallAfterBytes = 100;
    Reply late{200, "late"};
    // A 3000 ms delay is longer than the 300 ms time-out, so no status line arrives and the
    // expected status is 0.
    late.delayMs = 3000;
    Reply closed;
    closed.closeWithoutReply = true;
    // A byte every 100 ms never lets the 300 ms time-out pass.
    Reply dripping{200, std::string(5000, 'x')};
    // Sending 5000 bytes at one per 100 ms would take 500 s, far past the 1500 ms deadline, so the
    // result is TooSlow rather than TimedOut.
    dripping.dripMs = 100;
    const Case cases[] = {
        {"redirect is not followed",
         {302, "", {{"Location", "/elsewhere"}}},
         Failure::ErrorStatus,
         302},
        {"server error", {500, "<RESULT>FAIL</RESULT>"}, Failure::ErrorStatus, 500},
        {"not found", {404, ""}, Failure::ErrorStatus, 404},
        {"no reply before the time-out", late, Failure::TimedOut, 0},
        {"transfer stalls half way", stalled, Failure::TimedOut, 200},
        {"bytes drip past the deadline", dripping, Failure::TooSlow, 200},
        {"connection closed without a reply", closed, Failure::CannotConnect, 0},
    };
    // If the 302 were followed, this path would answer 200, and the prefix check at the end of the
    // loop would also see its request.
    server_.setReply("/elsewhere", Reply{200, "must not be fetched"});
    deadlineMs_ = 1500;
    for (const Case& c : cases) {
        server_.setReply(kPackagePath, c.reply);
        // Clearing the request log per case means the prefix check below sees only this case's
        // requests.
        server_.clearRequests();
        const FetchOutcome outcome = Fetch(Address("&IDKEY=1"), 300);
        EXPECT_EQ(outcome.failure, c.failure) << c.what;
        EXPECT_EQ(outcome.status, c.status) << c.what;
        // The body is empty for every failure, even when bytes already arrived, as in the stalled
        // and dripping cases.
        EXPECT_TRUE(outcome.body.isEmpty()) << c.what;
        for (const auto& request : server_.requests()) {
            // rfind with start position 0 returns 0 only when the target begins with kPackagePath.
            EXPECT_EQ(request.target.rfind(kPackagePath, 0), 0u)
                << c.what << ": " << request.target;
        }
    }
}

TEST_F(FetchTest, UnreachableServerAndTooLargeReply) {
    std::string closedBase;
    {
        HttpTestServer gone;
        closedBase = gone.baseUrl();
    }  // nothing listens on its port any more
    EXPECT_EQ(Fetch(PackageRequestAddress(closedBase, "&IDKEY=1")).failure, Failure::CannotConnect);
    // A string that is not an address fails the same way as a refused connection.
    EXPECT_EQ(Fetch("not an address").failure, Failure::CannotConnect);

    bodyLimit_ = 1000;
    server_.setReply(kPackagePath, Reply{200, std::string(1001, 'x')});
    // 1001 bytes is one byte over the 1000 limit, and the declared length exceeds it.
    EXPECT_EQ(Fetch(Address("&IDKEY=1")).failure, Failure::TooLarge);
    Reply unsized{200, std::string(5000, 'x')};
    unsized.sendContentLength = false;
    server_.setReply(kPackagePath, unsized);
    // Without a length, the 5000 received bytes alone exceed the limit.
    EXPECT_EQ(Fetch(Address("&IDKEY=1")).failure, Failure::TooLarge);
    server_.setReply(kPackagePath, Reply{200, std::string(1000, 'x')});
    // Exactly 1000 bytes succeeds, so the limit itself is allowed.
    EXPECT_TRUE(Fetch(Address("&IDKEY=1")).ok());
}

TEST(FailureMessage, SaysWhatWentWrongInKorean) {
    EXPECT_TRUE(FailureMessage({Failure::CannotConnect, 0, {}})
                    .contains(QStringLiteral("연결할 수 없습니다")));
    EXPECT_TRUE(FailureMessage({Failure::TimedOut, 0, {}}).contains(QStringLiteral("시간 초과")));
    EXPECT_TRUE(
        FailureMessage({Failure::TooSlow, 200, {}}).contains(QStringLiteral("너무 오래 걸립니다")));
    EXPECT_TRUE(
        FailureMessage({Failure::ErrorStatus, 503, {}}).contains(QStringLiteral("상태 503")));
    // No failure gives an empty message.
    EXPECT_TRUE(FailureMessage({Failure::None, 200, {}}).isEmpty());
}

}  // namespace
}  // namespace zunta::launcher
