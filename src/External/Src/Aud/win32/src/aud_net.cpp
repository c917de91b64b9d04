/*
 * Opens, accepts, reads and writes TCP sockets through Windows Sockets, turning its errors into
 * engine result codes. AudNetInit comes first: it starts the library and makes the lock that name
 * lookups take, and AudNetShutdown undoes both. AudNetConnect reads a dotted address directly or
 * goes through LookUp, then hands the socket to ConnectInTime, and gives out a blocking one.
 * AudNetReadLine is built on AudNetReceive. Lookup, connect and receive share one time limit,
 * s_timeLimitMs.
 */
#include "External/Src/Aud/win32/src/aud_net.h"

#include <winsock2.h>

#include <cstring>

#include "External/Src/Aud/src/aud_thread.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

const uint32_t LOOKUP_POLL_MS = 10;
// The buffer an asynchronous lookup fills (the size Windows Sockets asks for).
const size_t HOST_ENTRY_BYTES = 1024;

bool s_started;
// Made by AudNetInit and null outside the started state, so a lookup by name needs AudNetInit
// first.
AudCritSect* s_lookupLock;
uint32_t s_timeLimitMs = AUD_NET_TIME_LIMIT_MS;

SOCKET Native(AudSocket socket) {
    return static_cast<SOCKET>(socket);
}

// The unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
// gives 0x20, 32 ms.
uint32_t ElapsedMs(uint32_t since) {
    uint32_t now = 0;
    AudOsTimeMs(&now);
    return now - since;
}

// Looks `host` up within the time limit into `*address` (network order). The lookup runs on the
// socket library's own thread, which writes its answer into the buffer whenever it comes: a
// lookup given up on may still write long after, so its buffer is left to it rather than freed
// or reused.
AudResult LookUp(const char* host, uint32_t* address) {
    // Held through the whole wait, so lookups run one at a time; a second caller's time limit
    // starts only once it has the lock.
    CAudScopedLock guard(s_lookupLock);
    char* entryBytes = static_cast<char*>(AudOsMemAlloc(HOST_ENTRY_BYTES));
    if (!entryBytes)
        return AudResNoMemory;
    // The wait below takes non-null pointers as the sign of an answer, so the buffer must start as
    // zeros.
    memset(entryBytes, 0, HOST_ENTRY_BYTES);
    // Another thread fills the entry; volatile makes the loop read the pointers afresh on each
    // pass.
    volatile hostent* entry = reinterpret_cast<hostent*>(entryBytes);
    HANDLE request = WSAAsyncGetHostByName(nullptr, 0, host, entryBytes, int(HOST_ENTRY_BYTES));
    // No request was started, so nothing will write to the buffer and it can be freed here.
    if (!request) {
        AudOsMemFree(entryBytes);
        return AudResNetLookup;
    }
    uint32_t start = 0;
    AudOsTimeMs(&start);
    // No window is given to receive a completion message, so the buffer itself is polled. A lookup
    // that fails without filling it in looks like a slow one and ends at the time limit.
    while (!entry->h_name || !entry->h_addr_list) {
        if (ElapsedMs(start) >= s_timeLimitMs) {
            WSACancelAsyncRequest(request);
            return AudResNetLookup;
        }
        AudOsSleep(LOOKUP_POLL_MS);
    }
    char** addresses = entry->h_addr_list;
    // The result has room for one IPv4 address of 4 bytes; another family or an empty address list
    // counts as a failed lookup.
    if (entry->h_addrtype != AF_INET || entry->h_length != 4 || !addresses[0]) {
        AudOsMemFree(entryBytes);
        return AudResNetLookup;
    }
    // The address list points into entryBytes, so the address is copied out before the buffer is
    // freed. It is already in network order.
    memcpy(address, addresses[0], 4);
    AudOsMemFree(entryBytes);
    return AudResOk;
}

// Connects the non-blocking `s` within the time limit.
bool ConnectInTime(SOCKET s, uint32_t address, uint16_t port) {
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0)
        return true;
    // WSAEWOULDBLOCK means the connect is under way; another error is final.
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return false;
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    // Split into whole seconds and microseconds: 5000 ms gives 5 and 0, 200 ms gives 0 and 200000.
    timeval limit = {long(s_timeLimitMs / 1000), long(s_timeLimitMs % 1000 * 1000)};
    // Windows reports a failed connect in the third set, so both sets are watched; a result of 0
    // means the time ran out. Windows ignores the first argument.
    if (select(0, nullptr, &writable, &failed, &limit) != 1 || !FD_ISSET(s, &writable))
        return false;
    // A refused connect can be reported as writable: the socket's error tells.
    int error = 0;
    int length = sizeof(error);
    return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
}

}  // namespace

AudResult AudNetInit() {
    if (s_started)
        return AudResOk;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0)
        return AudResNetSocket;
    // If the lock fails, the library start is undone and s_started stays false, so a later call
    // tries again from the beginning.
    AudResult result = AudCritSectCreate(&s_lookupLock, false);
    if (result != AudResOk) {
        WSACleanup();
        return result;
    }
    s_started = true;
    return AudResOk;
}

AudResult AudNetShutdown() {
    if (s_started) {
        // No lookup may be running or waiting here, since it would still be using the lock.
        AudCritSectDelete(s_lookupLock);
        s_lookupLock = nullptr;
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
    // Port 0 lets the system pick a free port. The listening socket is made non-blocking so that
    // AudNetAccept can be polled.
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 3) != 0) {
        closesocket(s);
        return AudResNetSocket;
    }
    *out = AudSocket(s);
    return AudResOk;
}

AudResult AudNetConnect(const char* host, uint16_t port, AudSocket* out) {
    if (!out || !host)
        return AudResInvalidParam;
    *out = AUD_SOCKET_INVALID;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return AudResNoMemory;
    uint32_t address = inet_addr(host);
    if (address == INADDR_NONE) {
        AudResult looked = LookUp(host, &address);
        if (looked != AudResOk) {
            closesocket(s);
            return looked;
        }
    }
    u_long nonBlocking = 1;
    // Non-blocking only for the connect, since a blocking one would wait as long as the system
    // likes instead of s_timeLimitMs.
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 || !ConnectInTime(s, address, port)) {
        closesocket(s);
        return AudResNetConnect;
    }
    u_long blocking = 0;
    // A server that stops sending must not hold the reading thread (and the sound's release that
    // waits for it) for ever: every receive ends at the time limit.
    DWORD receiveLimit = s_timeLimitMs;
    if (ioctlsocket(s, FIONBIO, &blocking) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveLimit), sizeof(receiveLimit)) != 0) {
        closesocket(s);
        return AudResNetConnect;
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
    // On Windows an accepted socket takes over the listening socket's non-blocking mode, so
    // receives and sends on it can answer AudResNetWouldBlock.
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
    // One recv may bring only part of the bytes, so it repeats until count is reached. If 10 are
    // asked for and 4 arrive before the peer closes, the result is AudResFileEnd with 4 received.
    // On a socket from AudNetConnect the time limit applies to each recv, not to the whole count.
    while (done < count) {
        int got = recv(Native(socket), bytes + done, int(count - done), 0);
        if (got == 0) {
            if (received)
                *received = done;
            return AudResFileEnd;
        }
        // A receive that runs into the time limit also lands here and answers AudResNetSocket; the
        // bytes counted so far are in the buffer.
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
    // A send may take only part of the data. After AudResNetWouldBlock the caller goes on from
    // bytes + *sent; a length of 0 sends nothing and succeeds.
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

AudResult AudNetReadLine(AudSocket socket, char* buffer, uint32_t size) {
    if (buffer && size)
        buffer[0] = 0;
    if (socket == AUD_SOCKET_INVALID)
        return AudResNetSocket;
    if (!buffer || size == 0)
        return AudResInvalidParam;
    uint32_t stored = 0;
    while (stored < size) {
        char c = 0;
        uint32_t got = 0;
        // Read byte by byte so that nothing after the line feed is taken from the socket; the next
        // line or the data that follows stays there for the next call.
        AudResult result = AudNetReceive(socket, &c, 1, &got);
        if (result == AudResNetWouldBlock)
            return result;
        // An empty line and a closed connection both give an empty string with AudResOk, so the
        // result does not tell them apart.
        if (result != AudResOk || got == 0 || c == '\n')
            break;
        // Dropped wherever they stand, not just before the line feed: "a\rb\rc\n" gives "abc".
        if (c != '\r')
            buffer[stored++] = c;
    }
    buffer[stored < size ? stored : size - 1] = 0;
    return AudResOk;
}

AudResult AudNetClose(AudSocket socket) {
    if (socket != AUD_SOCKET_INVALID)
        closesocket(Native(socket));
    return AudResOk;
}

void AudNetTestSetTimeLimit(uint32_t ms) {
    // Lookups and connects read the new value when they run; a socket already connected keeps the
    // receive limit it was given.
    s_timeLimitMs = ms ? ms : AUD_NET_TIME_LIMIT_MS;
}
