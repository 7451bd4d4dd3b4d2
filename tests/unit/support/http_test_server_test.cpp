// The test server is what every network test trusts: check that it records the request line
// byte for byte and sends what it was told, faults included.
#include "tests/support/http_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/support/test_socket.h"

namespace zunta::testsupport {
namespace {

// What came on one connection, and whether the server closed it. Waits up to 10 s for the first
// `expected` bytes, then stops after `quietMs` without a byte.
struct Received {
    std::string bytes;
    bool closed = false;
};

Received Receive(const TestSocket& socket, std::size_t expected, int quietMs) {
    Received received;
    while (true) {
        const int wait = received.bytes.size() < expected ? 10000 : quietMs;
        switch (socket.Read(received.bytes, wait)) {
            case TestSocket::ReadResult::Data:
                break;
            case TestSocket::ReadResult::Nothing:
                return received;
            case TestSocket::ReadResult::Closed:
                received.closed = true;
                return received;
        }
    }
}

std::string Exchange(int port, const std::string& request) {
    const TestSocket socket = TestSocket::Connect(port);
    EXPECT_TRUE(socket.valid());
    EXPECT_TRUE(socket.WriteAll(request));
    const Received received = Receive(socket, 0, 10000);
    EXPECT_TRUE(received.closed);
    return received.bytes;
}

TEST(HttpTestServer, RecordsRawRequestAndSendsReply) {
    HttpTestServer server;
    server.setReply("/a.php", Reply{200, "body\xB0\xA1", {{"X-Test", "1"}}});
    const std::string line = "GET /a.php?x=%2520&y=%B0 HTTP/1.1";
    const std::string reply =
        Exchange(server.port(), line + "\r\nHost: h\r\nUser-Agent: UA 1\r\n\r\n");
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest r = server.requests()[0];
    EXPECT_EQ(r.requestLine, line);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/a.php?x=%2520&y=%B0");
    EXPECT_EQ(r.header("user-agent"), "UA 1");
    EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("X-Test: 1\r\n"), std::string::npos);
    EXPECT_NE(reply.find("Content-Length: 6\r\n\r\nbody\xB0\xA1"), std::string::npos);
}

struct FaultCase {
    const char* name;
    std::optional<Reply> reply;  // none: the default reply
    std::string sent;            // all the server sends
    bool closes;                 // by itself; otherwise only when it stops
    int notBeforeMs = 0;
};

TEST(HttpTestServer, FaultModes) {
    const std::string ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    const FaultCase cases[] = {
        {"closed without a reply", Reply{.closeWithoutReply = true}, "", true},
        {"no Content-Length", Reply{.body = "0123456789", .sendContentLength = false},
         ok + "\r\n0123456789", true},
        {"no reply set", std::nullopt,
         "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", true},
        {"delayed", Reply{.body = "ok", .delayMs = 300}, ok + "Content-Length: 2\r\n\r\nok", true,
         300},
        {"stalled half way", Reply{.body = "0123456789", .stallAfterBytes = 4},
         ok + "Content-Length: 10\r\n\r\n0123", false},
        {"dripping", Reply{.body = "0123", .dripMs = 100}, ok + "Content-Length: 4\r\n\r\n0123",
         true, 400},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        if (c.reply) {
            server.setReply("/x", *c.reply);
        }
        const TestSocket client = TestSocket::Connect(server.port());
        ASSERT_TRUE(client.valid());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.WriteAll("GET /x HTTP/1.1\r\nHost: h\r\n\r\n"));
        const Received received = Receive(client, c.sent.size(), c.closes ? 10000 : 300);
        EXPECT_EQ(received.bytes, c.sent);
        EXPECT_EQ(received.closed, c.closes);
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count(),
                  c.notBeforeMs);
        // Recorded whatever the reply, and only once.
        EXPECT_TRUE(server.waitForRequests(1, 1000));
        EXPECT_FALSE(server.waitForRequests(2, 50));

        server.stop();  // ends a stalled reply
        std::string after;
        EXPECT_EQ(client.Read(after, 10000), TestSocket::ReadResult::Closed);
        EXPECT_EQ(after, "");
    }
}

// Tests take the address of a server that has gone for a server nobody answers at.
TEST(HttpTestServer, RefusesConnectionsOnceGone) {
    int port = 0;
    {
        HttpTestServer gone;
        port = gone.port();
        EXPECT_TRUE(TestSocket::Connect(port).valid());
    }
    EXPECT_FALSE(TestSocket::Connect(port).valid());
}

}  // namespace
}  // namespace zunta::testsupport
