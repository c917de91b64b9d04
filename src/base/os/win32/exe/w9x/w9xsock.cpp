#include "base/os/win32/exe/w9x/w9xsock.h"

#include <winsock2.h>
#include <windows.h>

#include <climits>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/os/win32/exe/w9x/w9xworker.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"

namespace {

const wchar_t SOCK_WINDOW_CLASS[] = L"IoSelectWindow";

// Window messages of the socket thread: WM_USER completes the pending connection whose id is in
// lParam, WM_USER + 1 writes out what was queued for it; each socket's select events come as its
// own message id, 0x8000 | serial.
const UINT SOCK_MSG_COMPLETE = WM_USER;
const UINT SOCK_MSG_QUEUED = WM_USER + 1;
const UINT SOCK_MSG_SELECT_FIRST = 0x8000;
const UINT SOCK_MSG_SELECT_LAST = 0xBFFF;
const uint32_t SOCK_MSG_SERIAL_MASK = 0x3FFF;

const uint32_t SOCK_STATE_CONNECTED = 1;
const uint32_t SOCK_STATE_DISCONNECTED = 2;

const uint32_t SOCK_SEND_CHUNK = 256;
const uint32_t SOCK_COMMAND_CONNECT = 0;

}  // namespace

struct ExeSockCommand {
    uint32_t code;
    uintptr_t connectParam;
    uint32_t firstByte;
};

struct ExeSocket {
    bool IsConnected() const { return (state & SOCK_STATE_CONNECTED) != 0; }
    bool IsDisconnected() const { return (state & SOCK_STATE_DISCONNECTED) != 0; }

    OsCritSect lock;                // over the command list, the send buffer and the state
    TArray<ExeSockCommand> commands;              // the pending connect
    TArray<uint8_t> sendBuffer{SOCK_SEND_CHUNK};  // bytes the system has not taken yet
    uint32_t selectMsg;
    ExeSocketNotifyProc notifyProc;
    uint32_t connectionId;
    SOCKET os;                      // INVALID_SOCKET once closed
    uint32_t state;                 // changed only on the socket thread, under the lock
    uint32_t held;                  // bytes of `receive` in use
    uint8_t receive[EXE_SOCKET_RECEIVE_BYTES];
    uintptr_t userWord;
};

namespace {

struct SockEntry {
    uint32_t connectionId;
    SOCKET os;
    uint32_t selectMsg;
    ExeSocket* object;
    ExeSocketNotifyProc notifyProc;
};

// The socket lock and everything it guards, ready before its first use.
struct SockRegistry {
    SockRegistry() { OsCritSectInit(&lock); }
    OsCritSect lock;
    TArray<SockEntry> entries;
    HWND window = nullptr;        // made and destroyed by the socket thread
    HANDLE thread = nullptr;
    HANDLE readyEvent = nullptr;  // manual reset: the window exists
    uint32_t lastId = 0;
    uint32_t serial = 0;
};

SockRegistry& Registry() {
    static SockRegistry* s_registry = MemNewObject<SockRegistry>(__FILE__, __LINE__);
    return *s_registry;
}

ExeSocket* FindById(uint32_t connectionId) {
    SockRegistry& registry = Registry();
    ExeSocket* object = nullptr;
    CScopedLock lock(&registry.lock);
    for (const SockEntry& entry : registry.entries) {
        if (entry.connectionId == connectionId) {
            object = entry.object;
            break;
        }
    }
    return object;
}

ExeSocket* FindBySelect(uint32_t selectMsg, SOCKET os) {
    SockRegistry& registry = Registry();
    ExeSocket* object = nullptr;
    CScopedLock lock(&registry.lock);
    for (const SockEntry& entry : registry.entries) {
        if (entry.selectMsg == selectMsg && entry.os == os) {
            object = entry.object;
            break;
        }
    }
    return object;
}

void Unregister(ExeSocket* socket) {
    SockRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    for (uint32_t i = 0; i < registry.entries.Count(); ++i) {
        if (registry.entries[i].object == socket) {
            registry.entries.DeleteUnordered(i);
            break;
        }
    }
}

void SetState(ExeSocket* socket, uint32_t bit) {
    CScopedLock lock(&socket->lock);
    socket->state |= bit;
}

void DestroyObject(ExeSocket* socket) {
    Unregister(socket);
    if (socket->os != INVALID_SOCKET)
        closesocket(socket->os);
    OsCritSectDestroy(&socket->lock);
    MemDeleteObject(socket);
}

// Posts a close event for `socket` to the socket window, as the system would.
void PostClose(ExeSocket* socket) {
    SockRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    if (registry.window)
        PostMessageW(registry.window, socket->selectMsg, WPARAM(socket->os), WSAMAKESELECTREPLY(FD_CLOSE, 0));
}

void PostToWindow(UINT message, uint32_t connectionId) {
    SockRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    if (registry.window)
        PostMessageW(registry.window, message, 0, LPARAM(connectionId));
}

// Sends what the system takes of `count` bytes without blocking; answers that count. `*failed`
// is set when the socket reported an error other than would-block.
uint32_t SendSome(SOCKET os, const uint8_t* bytes, uint32_t count, bool* failed) {
    uint32_t sent = 0;
    while (sent < count) {
        uint32_t piece = count - sent < uint32_t(INT_MAX) ? count - sent : uint32_t(INT_MAX);
        int result = send(os, reinterpret_cast<const char*>(bytes + sent), int(piece), 0);
        if (result <= 0) {
            if (result < 0 && WSAGetLastError() != WSAEWOULDBLOCK)
                *failed = true;
            break;
        }
        sent += uint32_t(result);
    }
    return sent;
}

// The handlers below run on the socket thread. Each answers whether `socket` may still be used:
// after code 0 it is gone, after code 2 its owner may have closed it already, and so may the
// procedure during code 1.
bool CompleteConnection(ExeSocket* socket);

// Marks the socket disconnected and reports code 2; a socket never connected completes its
// connection instead.
bool CloseSocket(ExeSocket* socket) {
    if (!socket->IsConnected())
        return CompleteConnection(socket);
    if (socket->IsDisconnected())
        return true;
    Unregister(socket);
    SetState(socket, SOCK_STATE_DISCONNECTED);
    socket->notifyProc(socket, EXE_SOCKET_CLOSED, nullptr, &socket->userWord);
    return false;
}

bool ShutdownAndClose(ExeSocket* socket) {
    shutdown(socket->os, SD_BOTH);
    return CloseSocket(socket);
}

// Sends what the send buffer holds, as far as the system takes it.
bool WriteBuffered(ExeSocket* socket) {
    if (!socket->IsConnected() || socket->IsDisconnected())
        return true;
    bool failed = false;
    CScopedLock lock(&socket->lock);
    uint32_t sent = SendSome(socket->os, socket->sendBuffer.Ptr(), socket->sendBuffer.Count(), &failed);
    uint32_t left = socket->sendBuffer.Count() - sent;
    if (sent && left)
        socket->sendBuffer.Move(0, sent, left);
    socket->sendBuffer.SetCount(left);
    lock.Leave();
    return failed ? ShutdownAndClose(socket) : true;
}

// Offers everything the system holds to the notify procedure, until it would block.
bool ReadAll(ExeSocket* socket) {
    for (;;) {
        uint32_t room = EXE_SOCKET_RECEIVE_BYTES - socket->held;
        // A procedure that leaves the buffer full has stopped taking data: that ends the
        // connection as a peer's close would.
        if (!room)
            return ShutdownAndClose(socket);
        int received = recv(socket->os, reinterpret_cast<char*>(socket->receive + socket->held), int(room), 0);
        if (received < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
            return true;
        if (received <= 0)
            return ShutdownAndClose(socket);
        socket->held += uint32_t(received);
        ExeSocketDataRecord record = {0, 0, socket->receive, socket->held, 0};
        int keep = socket->notifyProc(socket, EXE_SOCKET_DATA, &record, &socket->userWord);
        if (record.consumed >= socket->held) {
            socket->held = 0;
        } else if (record.consumed) {
            socket->held -= record.consumed;
            std::memmove(socket->receive, socket->receive + record.consumed, socket->held);
        }
        if (!keep)
            return ShutdownAndClose(socket);
    }
}

bool CompleteConnection(ExeSocket* socket) {
    CScopedLock lock(&socket->lock);
    if (socket->IsConnected() || !socket->commands.Count())
        return true;
    ExeSockCommand command = socket->commands[0];
    socket->commands.DeleteOrdered(0);
    lock.Leave();

    ExeSocketConnectRecord record = {};
    record.connectParam = command.connectParam;
    record.firstByte = command.firstByte;
    int error = WSAENOTSOCK;
    if (socket->os != INVALID_SOCKET) {
        int length = sizeof(error);
        if (getsockopt(socket->os, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length))
            error = WSAGetLastError();
    }
    if (!error) {
        // A connect still under way (a cancelled one) has no peer yet.
        sockaddr_in peer = {};
        int length = sizeof(peer);
        if (getpeername(socket->os, reinterpret_cast<sockaddr*>(&peer), &length))
            error = WSAGetLastError();
        else
            std::memcpy(&record.peer, &peer, sizeof(peer));
    }
    if (error) {
        std::memset(&record.peer, 0, sizeof(record.peer));
        socket->notifyProc(nullptr, EXE_SOCKET_FAILED, &record, &socket->userWord);
        DestroyObject(socket);
        return false;
    }
    uint32_t connectionId = socket->connectionId;
    int keep = socket->notifyProc(socket, EXE_SOCKET_CONNECTED, &record, &socket->userWord);
    // Not marked connected yet, the socket may be closed by its procedure during the call, which
    // takes it out of the registry.
    if (!FindById(connectionId))
        return false;
    SetState(socket, SOCK_STATE_CONNECTED);
    if (!keep)
        return ShutdownAndClose(socket);
    // The initial bytes, and whatever was sent meanwhile, go out now.
    return WriteBuffered(socket);
}

void OnSelect(uint32_t selectMsg, SOCKET os, uint32_t event) {
    ExeSocket* socket = FindBySelect(selectMsg, os);
    ASSERT_MSG(!socket || !socket->IsDisconnected(), "!object || !object->IsDisconnected()");
    if (!socket)
        return;
    switch (event) {
    case FD_CONNECT:
        CompleteConnection(socket);
        break;
    case FD_READ:
        if (!socket->IsConnected() && (!CompleteConnection(socket) || !socket->IsConnected()))
            break;
        ReadAll(socket);
        break;
    case FD_WRITE:
        WriteBuffered(socket);
        break;
    case FD_CLOSE:
        // Bytes that arrived before the peer's close are delivered first.
        if (socket->IsConnected() && !ReadAll(socket))
            break;
        CloseSocket(socket);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK W9xSocketWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == SOCK_MSG_COMPLETE) {
        if (ExeSocket* socket = FindById(uint32_t(lParam)))
            CompleteConnection(socket);
        return 0;
    }
    if (message == SOCK_MSG_QUEUED) {
        if (ExeSocket* socket = FindById(uint32_t(lParam)))
            WriteBuffered(socket);
        return 0;
    }
    if (message >= SOCK_MSG_SELECT_FIRST && message <= SOCK_MSG_SELECT_LAST) {
        OnSelect(message, SOCKET(wParam), WSAGETSELECTEVENT(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

uint32_t W9xSocketThreadProc(ExeThread*) {
    SockRegistry& registry = Registry();
    ASSERT_MSG(!registry.window, "!s_window");
    CScopedLock lock(&registry.lock);
    HWND window = IExeWindowCreate(SOCK_WINDOW_CLASS, W9xSocketWndProc);
    registry.window = window;
    SetEvent(registry.readyEvent);
    lock.Leave();

    IExeWindowRun(WM_CLOSE);

    lock.Enter();
    DestroyWindow(window);
    return 0;
}

// Starts the socket thread once and waits until its window exists.
void StartThread() {
    SockRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    if (!registry.thread) {
        ASSERT_MSG(!registry.readyEvent, "!s_readyEvent");
        registry.readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_MSG(registry.readyEvent, "s_readyEvent");
        registry.thread = ExeThreadCreate(W9xSocketThreadProc, 0, L"W9xSock");
    }
    HANDLE ready = registry.readyEvent;
    lock.Leave();
    WaitForSingleObject(ready, INFINITE);
}

void SetBufferSize(SOCKET os, int option, uint32_t bytes) {
    if (!bytes)
        return;
    int size = bytes < uint32_t(INT_MAX) ? int(bytes) : INT_MAX;
    setsockopt(os, SOL_SOCKET, option, reinterpret_cast<const char*>(&size), sizeof(size));
}

uint32_t W9xSocketConnect(uint32_t* connectionId, const ExeSockAddr* address, ExeSocketNotifyProc notifyProc,
                          uintptr_t connectParam, const void* initial, uint32_t initialBytes,
                          const ExeSocketOptions* options) {
    ASSERT(connectionId);
    ASSERT(address);
    ASSERT(notifyProc);
    ASSERT(initial || !initialBytes);
    StartThread();

    uint32_t result = 0;
    SOCKET os = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (os == INVALID_SOCKET) {
        result = uint32_t(WSAGetLastError());
    } else if (options) {
        SetBufferSize(os, SO_SNDBUF, options->sendBufferSize);
        SetBufferSize(os, SO_RCVBUF, options->receiveBufferSize);
    }

    ExeSocket* object = MemNewObject<ExeSocket>(__FILE__, __LINE__);
    OsCritSectInit(&object->lock);
    object->notifyProc = notifyProc;
    object->os = os;
    SockRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    registry.lastId = W9xWorkNextId(registry.lastId);
    object->connectionId = registry.lastId;
    object->selectMsg = SOCK_MSG_SELECT_FIRST | (++registry.serial & SOCK_MSG_SERIAL_MASK);
    registry.entries.Add(SockEntry{object->connectionId, os, object->selectMsg, object, notifyProc});
    HWND window = registry.window;
    *connectionId = object->connectionId;
    lock.Leave();

    ASSERT_MSG(!object->IsConnected() && !object->IsDisconnected(), "!IsConnected() && !IsDisconnected()");
    const uint8_t* bytes = static_cast<const uint8_t*>(initial);
    object->commands.Add(ExeSockCommand{SOCK_COMMAND_CONNECT, connectParam, initialBytes ? bytes[0] : 0u});
    object->sendBuffer.AddRange(bytes, initialBytes);

    if (os != INVALID_SOCKET) {
        if (WSAAsyncSelect(os, window, object->selectMsg, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE))
            result = uint32_t(WSAGetLastError());
        else if (connect(os, reinterpret_cast<const sockaddr*>(address), sizeof(sockaddr_in)))
            result = uint32_t(WSAGetLastError());
    }
    // Without a connect under way no select event reports the outcome: complete it on the socket
    // thread, where it fails (or succeeds, for a connect made at once).
    if (result != WSAEWOULDBLOCK)
        PostMessageW(window, SOCK_MSG_COMPLETE, 0, LPARAM(object->connectionId));
    return result;
}

void W9xSocketConnectCancel(ExeSocketNotifyProc notifyProc, uint32_t connectionId) {
    SockRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    for (const SockEntry& entry : registry.entries) {
        if (entry.notifyProc != notifyProc || (connectionId && entry.connectionId != connectionId))
            continue;
        if (registry.window)
            PostMessageW(registry.window, SOCK_MSG_COMPLETE, 0, LPARAM(entry.connectionId));
    }
}

// The spare queuing slot. The bytes are copied behind everything sent or queued before, so the
// caller's buffer is its own again at once, and the socket thread writes them out; no
// notification reports them, so the parameter has no use. A disconnected socket drops them.
void W9xSocketQueue(HExeSocket socket, const void* buffer, uint32_t bytes, uintptr_t) {
    ASSERT(socket);
    ASSERT(buffer || !bytes);
    CScopedLock lock(&socket->lock);
    if (socket->IsDisconnected())
        return;
    socket->sendBuffer.AddRange(static_cast<const uint8_t*>(buffer), bytes);
    uint32_t connectionId = socket->connectionId;
    lock.Leave();
    PostToWindow(SOCK_MSG_QUEUED, connectionId);
}

uint32_t W9xSocketSend(HExeSocket socket, const void* bytes, uint32_t count) {
    ASSERT(socket);
    ASSERT(bytes || !count);
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    CScopedLock lock(&socket->lock);
    if (socket->IsDisconnected())
        return 0;
    uint32_t sent = 0;
    if (socket->IsConnected() && !socket->sendBuffer.Count()) {
        // A send error shows again on the socket thread, which ends the connection.
        bool failed = false;
        sent = SendSome(socket->os, data, count, &failed);
    }
    socket->sendBuffer.AddRange(data + sent, count - sent);
    return 1;
}

void W9xSocketShutdown(HExeSocket socket, uint32_t notify) {
    ASSERT(socket);
    shutdown(socket->os, SD_BOTH);
    if (notify)
        PostClose(socket);
}

void W9xSocketClose(HExeSocket socket) {
    ASSERT(socket);
    ASSERT_MSG(socket->IsDisconnected() || !socket->IsConnected(), "IsDisconnected() || !IsConnected()");
    DestroyObject(socket);
}

void W9xSocketSetNoDelay(HExeSocket socket, uint32_t delay) {
    ASSERT(socket);
    BOOL noDelay = delay ? FALSE : TRUE;
    setsockopt(socket->os, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
}

}  // namespace

void W9xSocketApiFill(ExeApi* api) {
    api->socketConnect = W9xSocketConnect;
    api->socketConnectCancel = W9xSocketConnectCancel;
    api->socketSend = W9xSocketSend;
    api->socketQueue = W9xSocketQueue;
    api->socketShutdown = W9xSocketShutdown;
    api->socketClose = W9xSocketClose;
    api->socketSetNoDelay = W9xSocketSetNoDelay;
}

void W9xSocketDestroy(uint32_t timeoutMs) {
    SockRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    if (registry.window)
        PostMessageW(registry.window, WM_CLOSE, 0, 0);
    registry.window = nullptr;
    HANDLE thread = registry.thread;
    registry.thread = nullptr;
    lock.Leave();
    if (thread) {
        WaitForSingleObject(thread, timeoutMs);
        CloseHandle(thread);
    }
    lock.Enter();
    if (registry.readyEvent)
        CloseHandle(registry.readyEvent);
    registry.readyEvent = nullptr;
}
