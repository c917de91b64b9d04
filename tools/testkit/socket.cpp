/*
 * Opens a TCP connection to the loopback address and tells from a one-byte read how the connection
 * stands.
 */
#include "testkit/socket.h"

#include <winsock2.h>

CTestClientSocket::~CTestClientSocket() {
    if (m_socket != INVALID)
        closesocket(SOCKET(m_socket));
}

bool CTestClientSocket::Connect(uint16_t port) {
    // Counted by the system: the code under test may or may not have started sockets already.
    static const bool s_started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!s_started)
        return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(s);
        return false;
    }
    // A failed attempt closes its own socket above and leaves m_socket as it was.
    m_socket = s;
    return true;
}

bool CTestClientSocket::ClosedByServer(uint32_t timeoutMs) {
    DWORD bound = timeoutMs;
    setsockopt(SOCKET(m_socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&bound), sizeof(bound));
    char byte;
    // recv gives 0 for an orderly close; a timeout or a reset gives SOCKET_ERROR and a waiting
    // byte gives 1, so both answer false.
    return recv(SOCKET(m_socket), &byte, 1, 0) == 0;
}

bool CTestClientSocket::StillOpen() {
    // Non-blocking mode makes an idle connection fail at once with WSAEWOULDBLOCK; it stays on
    // afterwards.
    u_long nonBlocking = 1;
    ioctlsocket(SOCKET(m_socket), FIONBIO, &nonBlocking);
    char byte;
    return recv(SOCKET(m_socket), &byte, 1, 0) == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK;
}
