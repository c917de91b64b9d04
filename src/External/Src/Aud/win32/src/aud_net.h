// The audio engine's socket layer over Windows Sockets: the listening and connected TCP sockets of
// the profiler server. Every call answers an engine result code; a socket that would block answers
// AudResNetWouldBlock instead of waiting.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

typedef uintptr_t AudSocket;
const AudSocket AUD_SOCKET_INVALID = ~AudSocket(0);

// Starts the socket library (version 2.0) once per process; later calls do nothing.
AudResult AudNetInit();
// Stops the socket library when AudNetInit started it. Always AudResOk.
AudResult AudNetShutdown();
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
// Closes the socket unless it is AUD_SOCKET_INVALID. Always AudResOk.
AudResult AudNetClose(AudSocket socket);
