#include "External/Src/Aud/win32/src/aud_net.h"

#include <winsock2.h>

namespace {

bool s_started;

SOCKET Native(AudSocket socket) {
    return static_cast<SOCKET>(socket);
}

}  // namespace

AudResult AudNetInit() {
    if (s_started)
        return AudResOk;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0)
        return AudResNetSocket;
    s_started = true;
    return AudResOk;
}

AudResult AudNetShutdown() {
    if (s_started) {
        WSACleanup();
        s_started = false;
    }
    return AudResOk;
}

AudResult AudNetListen(uint16_t port, AudSocket* out) {
    if (!out)
        return AudResInvalidParam;
    *out = AUD_SOCKET_INVALID;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return AudResNoMemory;
    u_long nonBlocking = 1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Measurements of the running game are for tools on this machine only.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 3) != 0) {
        closesocket(s);
        return AudResNetSocket;
    }
    *out = AudSocket(s);
    return AudResOk;
}

AudResult AudNetAccept(AudSocket listening, AudSocket* out) {
    if (!out)
        return AudResInvalidParam;
    *out = AUD_SOCKET_INVALID;
    if (listening == AUD_SOCKET_INVALID)
        return AudResNetSocket;
    SOCKET s = accept(Native(listening), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return WSAGetLastError() == WSAEWOULDBLOCK ? AudResNetWouldBlock : AudResNetSocket;
    *out = AudSocket(s);
    return AudResOk;
}

AudResult AudNetReceive(AudSocket socket, void* buffer, uint32_t count, uint32_t* received) {
    if (received)
        *received = 0;
    if (socket == AUD_SOCKET_INVALID)
        return AudResNetSocket;
    if (!buffer || count == 0)
        return AudResInvalidParam;
    char* bytes = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        int got = recv(Native(socket), bytes + done, int(count - done), 0);
        if (got == 0) {
            if (received)
                *received = done;
            return AudResFileEnd;
        }
        if (got == SOCKET_ERROR) {
            if (received)
                *received = done;
            return WSAGetLastError() == WSAEWOULDBLOCK ? AudResNetWouldBlock : AudResNetSocket;
        }
        done += uint32_t(got);
    }
    if (received)
        *received = done;
    return AudResOk;
}

AudResult AudNetSend(AudSocket socket, const void* bytes, uint32_t length, uint32_t* sent) {
    if (sent)
        *sent = 0;
    if (socket == AUD_SOCKET_INVALID)
        return AudResNetSocket;
    const char* data = static_cast<const char*>(bytes);
    uint32_t done = 0;
    while (done < length) {
        int went = send(Native(socket), data + done, int(length - done), 0);
        if (went == SOCKET_ERROR) {
            if (sent)
                *sent = done;
            return WSAGetLastError() == WSAEWOULDBLOCK ? AudResNetWouldBlock : AudResNetSocket;
        }
        done += uint32_t(went);
    }
    if (sent)
        *sent = done;
    return AudResOk;
}

AudResult AudNetClose(AudSocket socket) {
    if (socket != AUD_SOCKET_INVALID)
        closesocket(Native(socket));
    return AudResOk;
}
