// Name lookups and socket addresses. Host names become IPv4 socket addresses on the executive's
// "ExeLookup" thread without blocking their callers; the same module reads dotted IPv4 address
// texts with optional ports and writes addresses as text. Callers are the network layer (login,
// game and file servers), the diagnostics and the UI's address texts; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

// The program's IPv4 socket address: 24 bytes, zero where unused, the same on every target. Its
// first 16 bytes are a Windows SOCKADDR_IN.
struct ExeSockAddr {
    uint16_t family;    // 2 (AF_INET)
    uint16_t port;      // network byte order
    uint32_t address;   // network byte order
    uint8_t zero[16];
};
static_assert(sizeof(ExeSockAddr) == 24, "socket addresses are 24 bytes");

// --- Lookups ---

// Called once per lookup on the lookup thread with `param`, the name the caller gave and the
// addresses found (each with the lookup's port); `count` 0 and no array when the lookup failed
// or was cancelled. The array lives only during the call.
typedef void (*ExeLookupProc)(uintptr_t param, const wchar_t* name, uint32_t count, const ExeSockAddr* addrs);

// Starts looking up `name` (at most 127 characters are used) and stores the lookup's id, an odd
// number, in `*lookupId`. A ":port" after the name gives the port of the results (0 means
// `defaultPort`). `lookupProc` is called exactly once, also when the lookup cannot start or the
// port is out of range.
void ExeAddrLookup(uint32_t* lookupId, ExeLookupProc lookupProc, const wchar_t* name, uint32_t defaultPort,
                   uintptr_t param);

// Cancels the pending lookups of `lookupProc` (null: of every procedure) with id `lookupId` (0:
// any id). Each is still completed through its procedure, with no addresses.
void ExeAddrLookupCancel(ExeLookupProc lookupProc, uint32_t lookupId);

// Stops the lookup thread within `timeoutMs` (part of ExeDestroy); lookups still pending are
// completed with no addresses. A later lookup starts the thread again, also beside one that did
// not end in time, which still completes its own lookups when it ends.
void ExeAddrShutdown(uint32_t timeoutMs);

// --- Address texts and comparisons ---

// Reads `text` as a dotted IPv4 address ("10.1" is 10.1.0.0; each part in C notation, so a
// leading 0 means octal and 0x hexadecimal), optionally followed by ':' and a port, into `*addr`.
// Without a port `defaultPort` is used. False for anything else, for 0.0.0.0 and for a port of 0
// or above 65535.
bool ExeAddrParse(ExeSockAddr* addr, const wchar_t* text, uint32_t defaultPort);

// Formats of ExeAddrToString.
const uint32_t EXE_ADDR_FORMAT_ADDRESS = 0;   // "1.2.3.4"
const uint32_t EXE_ADDR_FORMAT_WITH_PORT = 1;  // "1.2.3.4:6112"

// Writes `addr` as text into `text` of `chars` characters in `format`.
void ExeAddrToString(const ExeSockAddr* addr, wchar_t* text, size_t chars, uint32_t format);

// Orders two addresses by their address word, then by their port word, each as stored (network
// byte order): -1 or 1 when the addresses differ, else the difference of the port words.
int ExeAddrCompare(const ExeSockAddr* a, const ExeSockAddr* b);

// True when both addresses name the same host, whatever their ports.
bool ExeAddrSameHost(const ExeSockAddr* a, const ExeSockAddr* b);

// The port in host byte order.
uint32_t ExeAddrGetPort(const ExeSockAddr* addr);
void ExeAddrSetPort(ExeSockAddr* addr, uint32_t port);
