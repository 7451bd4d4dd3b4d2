/*
 * Runs the test HTTP server: the constructor listens on a free loopback port and starts an accept
 * thread, which polls every 50 ms and hands each connection to a worker thread that owns it. A
 * worker reads one request head, records it, wakes waitForRequests, and then writes the reply set
 * for the path, or the default 404, with its delay, stall, drip or close. Replies, recorded
 * requests, open connections and workers are shared under mutex_, and every loop checks stopping_,
 * so stop() can shut the sockets down and join each thread.
 */
#include "tests/support/http_test_server.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace zunta::testsupport {
namespace {

// Goes through unsigned char, because std::tolower on a negative char is undefined.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Statuses not listed here, such as 408, 414 or 429, go out with the phrase "Status".
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

// Returns the first match, so a header sent twice yields its first value; a missing header and an
// empty one both give "".
std::string RecordedRequest::header(std::string_view name) const {
    const std::string wanted = Lower(name);
    for (const auto& [key, value] : headers) {
        if (Lower(key) == wanted) {
            return value;
        }
    }
    return {};
}

HttpTestServer::HttpTestServer() {
    // Set before any thread starts, so an unknown path is answered with 404 from the first request
    // on.
    defaultReply_.status = 404;
    listening_ = TestSocket::Listen();
    // Throws rather than leaving a server with no port, which tests would only see as failed
    // requests.
    if (!listening_.valid()) {
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port_ = listening_.localPort();
    // Started last, once port_ is known and every member is built, because the loop uses them.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    stop();
}

std::string HttpTestServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Replaces any earlier reply for the same path; the key must not include a query.
void HttpTestServer::setReply(std::string path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[std::move(path)] = std::move(reply);
}

void HttpTestServer::setDefaultReply(Reply reply) {
    std::lock_guard lock(mutex_);
    defaultReply_ = std::move(reply);
}

// Returns a copy taken under the lock, so callers can read it while workers keep appending.
std::vector<RecordedRequest> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpTestServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// The predicate is checked before waiting and on every wake, so it returns true at once if enough
// requests are already recorded since the last clearRequests.
bool HttpTestServer::waitForRequests(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

void HttpTestServer::stop() {
    // Only the first call runs; for example, the destructor after a test's own stop() returns
    // here.
    if (stopping_.exchange(true)) {
        return;
    }
    // The accept thread is joined before the listening socket is closed, so it never polls a
    // closed descriptor, and no new worker can be added once workers_ is taken below.
    listening_.Shutdown();
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    listening_.Close();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        // Shutting down each open connection wakes its worker's Read or ends a drip with a failed
        // write.
        for (const TestSocket* connection : openConnections_) {
            connection->Shutdown();
        }
        workers.swap(workers_);
    }
    // Joined outside the lock, because each worker locks mutex_ at its end; joining while holding
    // it would deadlock.
    for (auto& t : workers) {
        t.join();
    }
}

void HttpTestServer::acceptLoop() {
    while (!stopping_) {
        // Accept returns no socket after 50 ms without a connection, and the loop then checks
        // stopping_ again.
        auto connection = std::make_unique<TestSocket>(listening_.Accept(50));
        if (!connection->valid()) {
            continue;
        }
        std::lock_guard lock(mutex_);
        // Registered before the worker starts, so stop() can reach it; the socket moves into the
        // lambda and lives as long as its worker.
        openConnections_.push_back(connection.get());
        workers_.emplace_back([this, owned = std::move(connection)] { serve(*owned); });
    }
}

Reply HttpTestServer::replyFor(const std::string& target) const {
    // Everything from the first '?' is cut off, so "/admin/api_sendlog.php?idkey=1&qa1=a?b" looks
    // up "/admin/api_sendlog.php".
    const std::string path = target.substr(0, target.find('?'));
    std::lock_guard lock(mutex_);
    const auto it = replies_.find(path);
    return it == replies_.end() ? defaultReply_ : it->second;
}

void HttpTestServer::serve(TestSocket& connection) {
    std::string buffer;
    // One request per connection is enough for the clients under test; the reply says
    // "Connection: close" so they open a new one for the next request.
    while (buffer.find("\r\n\r\n") == std::string::npos && !stopping_) {
        // Reads in 50 ms slices until the head ends, the peer closes, or more than 1 MiB has
        // arrived; a body is never read.
        const TestSocket::ReadResult read = connection.Read(buffer, 50);
        if (read == TestSocket::ReadResult::Closed || buffer.size() > (1u << 20)) {
            break;
        }
    }
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    // Without a complete head, nothing is recorded or answered.
    if (headEnd != std::string::npos) {
        RecordedRequest request;
        const std::string head = buffer.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        request.requestLine = head.substr(0, lineEnd);
        const std::size_t sp1 = request.requestLine.find(' ');
        const std::size_t sp2 = request.requestLine.rfind(' ');
        // The target lies between the first and the last space, so it may contain spaces.
        if (sp1 != std::string::npos && sp2 > sp1) {
            request.method = request.requestLine.substr(0, sp1);
            request.target = request.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        }
        // On the last line next is npos, and substr then takes the rest of the head; lines without
        // a colon are dropped, and leading spaces are removed from the value.
        while (lineEnd != std::string::npos) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers.emplace_back(line.substr(0, colon), value);
            }
            lineEnd = next;
        }
        const Reply reply = replyFor(request.target);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // The request is recorded and announced before any delay, so a test sees it while the
        // reply is still pending.
        arrived_.notify_all();

        // Waits `ms`, looking up every 10 ms; false when the server stops meanwhile.
        const auto pause = [this](int ms) {
            for (int waited = 0; waited < ms && !stopping_; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return !stopping_;
        };
        // The result of the pause is not needed here because stopping_ is checked next.
        pause(reply.delayMs);
        // With closeWithoutReply nothing is written, and the code goes on to half-close and close.
        if (!reply.closeWithoutReply && !stopping_) {
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                              Reason(reply.status) + "\r\nConnection: close\r\n";
            for (const auto& [key, value] : reply.headers) {
                out += key + ": " + value + "\r\n";
            }
            // Without Content-Length, the client can only find the end of the body when the
            // connection closes.
            if (reply.sendContentLength) {
                out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            }
            out += "\r\n";
            if (reply.stallAfterBytes >= 0) {
                // For example, a stallAfterBytes of 2 on "OK and more" sends only "OK".
                out += reply.body.substr(0, static_cast<std::size_t>(reply.stallAfterBytes));
                connection.WriteAll(out);
                while (!stopping_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            } else if (reply.dripMs > 0) {
                bool open = connection.WriteAll(out);
                // Each byte waits dripMs first; dripping ends early when the server stops or a
                // write fails.
                for (std::size_t i = 0; open && i < reply.body.size(); ++i) {
                    open = pause(reply.dripMs) && connection.WriteAll(reply.body.substr(i, 1));
                }
            } else {
                out += reply.body;
                connection.WriteAll(out);
            }
        }
    }
    // The write side is half-closed first, and the socket is unregistered under the lock before
    // Close, so stop() never shuts down a closed handle.
    connection.ShutdownWrite();
    {
        std::lock_guard lock(mutex_);
        std::erase(openConnections_, &connection);
    }
    connection.Close();
}

}  // namespace zunta::testsupport
