// Executive sockets: non-blocking IPv4 TCP connections whose connection, received data and
// closing are reported to a notify procedure on the one "W9xSock" thread. Sends go out from the
// caller's thread when the system takes the bytes at once; the rest waits in the socket's send
// buffer for the socket thread. The message connections and the file-download client build their
// protocols on them; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/os/win32/exe/exelookup.h"

struct ExeSocket;
typedef ExeSocket* HExeSocket;

// Codes of the notify procedure.
const uint32_t EXE_SOCKET_FAILED = 0;     // the connection failed; no socket, a connect record
const uint32_t EXE_SOCKET_CONNECTED = 1;  // connected; a connect record
const uint32_t EXE_SOCKET_CLOSED = 2;     // closed by the peer, an error or a local shutdown; no record
const uint32_t EXE_SOCKET_DATA = 4;       // bytes arrived; a data record

// Bytes a socket holds of received data until its procedure consumes them.
const uint32_t EXE_SOCKET_RECEIVE_BYTES = 2920;

// The record of codes 0 and 1.
struct ExeSocketConnectRecord {
    uintptr_t connectParam;  // as given to ExeSocketConnect
    uint32_t reserved1;      // 0
    uint8_t reserved2[24];   // 0
    ExeSockAddr peer;        // the peer's address; zero when not connected
    uint32_t firstByte;      // the first initial byte, 0 when there were none
};

// The record of code 4. The procedure sets `consumed` to the length of the prefix it took; the
// rest stays at the front of the buffer and is offered again, followed by new bytes.
struct ExeSocketDataRecord {
    uint32_t reserved1;  // 0
    uint32_t reserved2;  // 0
    uint8_t* buffer;
    uint32_t bytes;
    uint32_t consumed;
};

// Called on the socket thread with the socket (null for code 0), the code, its record and the
// address of the socket's user word (0 at creation, the procedure's own). Answers nonzero to keep
// the socket; 0 for codes 1 and 4 shuts it down, and code 2 follows.
typedef int (*ExeSocketNotifyProc)(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord);

// Buffer sizes of a new socket; 0 keeps the system's.
struct ExeSocketOptions {
    uint32_t sendBufferSize;
    uint32_t receiveBufferSize;
};

// Starts connecting to `address` and stores the connection id (never 0) in `*connectionId` before
// any notification can come. The `initialBytes` bytes of `initial` go out first once connected.
// Answers 0 or the system's error of the connect (WSAEWOULDBLOCK being the normal answer); every
// outcome, a failure too, reaches `notifyProc`. Starts the executive when needed.
uint32_t ExeSocketConnect(uint32_t* connectionId, const ExeSockAddr* address, ExeSocketNotifyProc notifyProc,
                          uintptr_t connectParam, const void* initial, uint32_t initialBytes,
                          const ExeSocketOptions* options);

// Ends the pending connection `connectionId` of `notifyProc` now (with id 0, every pending one of
// that procedure): one that has not been made yet fails with code 0 and its socket is destroyed.
void ExeSocketConnectCancel(ExeSocketNotifyProc notifyProc, uint32_t connectionId);

// Sends or buffers `count` bytes. Answers 0 when the socket is already disconnected, else 1.
uint32_t ExeSocketSend(HExeSocket socket, const void* bytes, uint32_t count);

// Shuts the socket down both ways; with `notify`, code 2 follows (once).
void ExeSocketShutdown(HExeSocket socket, uint32_t notify);

// Destroys a socket that is disconnected or was never connected; no notification follows.
void ExeSocketClose(HExeSocket socket);

// Nonzero `delay` keeps the system's delay of small sends (Nagle's); 0 sends them at once.
void ExeSocketSetNoDelay(HExeSocket socket, uint32_t delay);
