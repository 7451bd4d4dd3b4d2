// A TCP socket on 127.0.0.1 for the test server and the tests that talk to it. Every wait has a
// time-out, so a serving thread looks up now and then to see whether it should stop. One file
// per operating system: test_socket_posix.cpp, test_socket_win.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zunta::testsupport {

class TestSocket {
  public:
    enum class ReadResult {
        Data,     // bytes arrived
        Nothing,  // none within the time-out
        Closed,   // the other side closed the connection, or it failed
    };

    TestSocket() = default;  // no socket
    ~TestSocket() { Close(); }
    TestSocket(TestSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    TestSocket& operator=(TestSocket&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, kNone);
        }
        return *this;
    }
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;

    // Listens on 127.0.0.1 on a free port; no socket when that fails.
    static TestSocket Listen();
    // Connects to 127.0.0.1:`port`; no socket when nothing listens there.
    static TestSocket Connect(int port);

    bool valid() const { return handle_ != kNone; }
    int localPort() const;

    // A connection that arrived within `timeoutMs`; no socket otherwise.
    TestSocket Accept(int timeoutMs) const;
    // Appends to `into` what arrives within `timeoutMs`.
    ReadResult Read(std::string& into, int timeoutMs) const;
    bool WriteAll(std::string_view bytes) const;
    // Ends the stream this side sends; the other side reads to its end.
    void ShutdownWrite() const;
    // Both directions: wakes a thread that waits on this socket, which another thread may do.
    void Shutdown() const;
    void Close();

  private:
    explicit TestSocket(std::uintptr_t handle) : handle_(handle) {}

    // A POSIX descriptor of -1 and Winsock's INVALID_SOCKET alike.
    static constexpr std::uintptr_t kNone = ~std::uintptr_t{0};
    std::uintptr_t handle_ = kNone;
};

}  // namespace zunta::testsupport
