// The profiler server: with a system initialised with AUD_INIT_PROFILE, the engine listens on
// 127.0.0.1 and serves profiling tools the CPU usage of its mixing, stream and update work and
// snapshots of its DSP graph. One profiler serves the process; every packet, in both directions,
// starts with a 12-byte header (length, timestamp, type, subtype, two zero bytes), little-endian.
// Clients subscribe to packet kinds with a minimum interval; sending never blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "External/Src/Aud/src/aud.h"

const uint16_t AUD_PROFILER_DEFAULT_PORT = 9264;
const uint32_t AUD_PROFILER_HEADER_BYTES = 12;
const uint8_t AUD_PROFILER_PACKET_SUBSCRIBE = 0;
const uint8_t AUD_PROFILER_PACKET_DSP = 1;
const uint8_t AUD_PROFILER_PACKET_CPU = 3;
const uint32_t AUD_PROFILER_DSP_RECORD_BYTES = 45;
// Clients served at once: a profiling session is one tool, and a few more let it reconnect while
// its old connection is still being dropped. Every client holds a 16 KB buffer while it stays, so
// further ones are refused (closed at once, with a log line).
const uint32_t AUD_PROFILER_MAX_CLIENTS = 4;

// Starts the server on the system's profiler port (9264 when 0) with its CPU and DSP modules, or
// counts one more system on a running one. AudResNoMemory, or the socket layer's failure.
AudResult IAudProfilerStart(AudSystem* system);
// Counts the system off; the last one stops the server.
void IAudProfilerStop(AudSystem* system);
// Accepts a client (refused beyond AUD_PROFILER_MAX_CLIENTS), runs the modules that are due and
// serves every client, once per 50 ms of `elapsedMs`. AudResNotInitialized when no server runs.
AudResult IAudProfilerUpdate(AudSystem* system, uint32_t elapsedMs);

// --- Hooks for tests ---

// Reads `size` bytes as one client's requests, as if its socket delivered them and then closed.
// Writes the subscriptions the client holds afterwards; true when every byte was consumed.
bool AudProfilerTestReadRequests(const uint8_t* data, size_t size, int32_t* subscriptions);
// Reads a request whose payload never comes, on a clock that moves `msPerPause` milliseconds each
// time the read pauses for it. Returns the milliseconds waited before the client was closed.
uint32_t AudProfilerTestStalledPayloadWait(uint32_t msPerPause);
