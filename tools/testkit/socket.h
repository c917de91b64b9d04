// A plain loopback client connection, for tests of servers inside the program (the profiler).
#pragma once

#include <cstdint>

class CTestClientSocket {
public:
    CTestClientSocket() = default;
    CTestClientSocket(CTestClientSocket&& other) noexcept : m_socket(other.m_socket) { other.m_socket = INVALID; }
    CTestClientSocket(const CTestClientSocket&) = delete;
    CTestClientSocket& operator=(const CTestClientSocket&) = delete;
    ~CTestClientSocket();

    // Connects to 127.0.0.1:`port`; false when nothing accepted the connection.
    bool Connect(uint16_t port);
    // Whether the server closed the connection: a read sees the end of the stream within `timeoutMs`.
    bool ClosedByServer(uint32_t timeoutMs);
    // Whether the connection is still served: a read finds nothing yet and no end of the stream.
    bool StillOpen();

private:
    static const uintptr_t INVALID = ~uintptr_t(0);
    uintptr_t m_socket = INVALID;
};
