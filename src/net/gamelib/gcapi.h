// The game-server client: the login and game connections, their transactions and the account data
// the login server keeps. Start-up starts and stops it; the preferences send the account's block
// through it.
//
// Interim: the game-server client is not built yet. Each function logs its call at debug level and
// does the least its callers need; the client's own work replaces them.
#pragma once

#include <cstdint>

// The account's home territory as the login server reported it at login. Interim: nobody has
// logged in, so the territory is 0.
uint32_t GcGetHomeTerritory();

// Queues the account preference block of `bytes` bytes for the login server; true when it was
// queued or did not need sending, false when the login-server client cannot take requests.
// Interim: there is no login-server client, so nothing is queued.
bool GcSetAccountPrefs(uint32_t bytes, const void* data);
