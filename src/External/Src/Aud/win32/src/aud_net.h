// The audio engine's socket layer over Windows Sockets: the listening and connected TCP sockets of
// the profiler server, and the client connections of sounds streamed from web servers. Every call
// answers an engine result code; a non-blocking socket that would block answers
// AudResNetWouldBlock instead of waiting.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

typedef uintptr_t AudSocket;
const AudSocket AUD_SOCKET_INVALID = ~AudSocket(0);

// The time limit of name lookups, connects and every receive on a connected socket, in ms.
const uint32_t AUD_NET_TIME_LIMIT_MS = 5000;

// Starts the socket library (version 2.0) and makes the name-lookup lock, once per process; later
// calls do nothing. A lock that cannot be made stops the library again and is the result.
AudResult AudNetInit();
// Deletes the lookup lock and stops the socket library when AudNetInit started it. Always AudResOk.
AudResult AudNetShutdown();
// Connects a TCP socket to `host` (a dotted address, else a name looked up within the time limit)
// on `port` into `*socket`, blocking, with receives limited to the time limit. AudResNoMemory when
// no socket can be made, AudResNetLookup when the name does not resolve in time, AudResNetConnect
// when the connect fails or does not finish in time; the socket is closed on every failure.
AudResult AudNetConnect(const char* host, uint16_t port, AudSocket* socket);
// A non-blocking TCP socket listening on 127.0.0.1:`port` with a backlog of 3. AudResNoMemory when
// no socket can be made, AudResNetSocket when it cannot be made non-blocking, bound or listening.
AudResult AudNetListen(uint16_t port, AudSocket* socket);
// Accepts one pending connection: AudResNetWouldBlock when none is pending, AudResNetSocket on
// other failures or a closed listening socket.
AudResult AudNetAccept(AudSocket listening, AudSocket* socket);
// Receives exactly `count` bytes, writing how many arrived: AudResFileEnd when the peer closed,
// AudResNetWouldBlock when no more are there yet, AudResNetSocket on other failures or for
// AUD_SOCKET_INVALID, AudResInvalidParam for a null buffer or a count of 0.
AudResult AudNetReceive(AudSocket socket, void* buffer, uint32_t count, uint32_t* received);
// Sends all `length` bytes, writing how many went: AudResNetWouldBlock when the socket would block,
// AudResNetSocket on other failures.
AudResult AudNetSend(AudSocket socket, const void* bytes, uint32_t length, uint32_t* sent);
// Reads one line of at most `size` - 1 bytes into `buffer`, dropping carriage returns; the line feed
// ends it and is not stored. A closed connection or a failed receive ends the line (AudResOk); a
// line longer than the buffer leaves its rest for the next call. AudResNetWouldBlock when a
// non-blocking socket has nothing more yet (the bytes read stay unterminated in the buffer);
// AudResNetSocket for AUD_SOCKET_INVALID, AudResInvalidParam for a null buffer or a size of 0.
AudResult AudNetReadLine(AudSocket socket, char* buffer, uint32_t size);
// Closes the socket unless it is AUD_SOCKET_INVALID. Always AudResOk.
AudResult AudNetClose(AudSocket socket);

// Replaces the time limit (AUD_NET_TIME_LIMIT_MS) so that tests of a stalled peer end quickly;
// 0 restores the default.
void AudNetTestSetTimeLimit(uint32_t ms);
