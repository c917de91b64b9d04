// The game-server client: the login and game connections, their transactions and the account data
// the login server keeps. Start-up starts and stops it; the preferences send the account's block
// through it.
//
// Interim: the game-server client is not built yet. Each function logs its call at debug level and
// does the least its callers need; the client's own work replaces them.
#pragma once

#include <cstdint>

// Starts the game-server client on the main event context's thread with the file client's `port`:
// the message connections, the login-client library and the protocol's tables. False when the
// login-client library failed to load. Interim: there is nothing to start, so it answers true.
bool GcApiInitialize(uint32_t port);

// Destroys pending transactions, closes the connections and unloads the login-client library.
void GcApiShutdown();

// Makes the address `address` ("a.b.c.d" with an optional ":port") the login server, when it
// parses. Interim: there is no login server connection to direct.
void GcSetAuthServer(const wchar_t* address);

// The account's home territory as the login server reported it at login. Interim: nobody has
// logged in, so the territory is 0.
uint32_t GcGetHomeTerritory();

// Queues the account preference block of `bytes` bytes for the login server; true when it was
// queued or did not need sending, false when the login-server client cannot take requests.
// Interim: there is no login-server client, so nothing is queued.
bool GcSetAccountPrefs(uint32_t bytes, const void* data);
