// The bridge to the login-client library (portalapi.h): the library travels in the local archive,
// is copied to disk, verified and loaded at start-up, and unloaded at shutdown. The game-server
// client makes its login calls through the bound functions.
#pragma once

#include <cstdint>

#include "engine/net/cli/portalapi.h"

// The archive file that holds the library.
const uint32_t PORTAL_ARCHIVE_FILE_ID = 376457;

// Why PortalLoadDll left the client without the library.
const uint32_t PORTAL_LOAD_OK = 0;
const uint32_t PORTAL_LOAD_UNSUPPORTED = 1;  // Windows older than XP
const uint32_t PORTAL_LOAD_NO_FILE = 2;      // the archive lacks the library
const uint32_t PORTAL_LOAD_NO_COPY = 3;      // no copy could be written and verified
const uint32_t PORTAL_LOAD_FAILED = 4;       // the system refused to load it
const uint32_t PORTAL_LOAD_MISSING_PROC = 5; // a function is missing

// Writes the library beside the program (or, when that is refused, to a temporary file), verifies
// the copy against the archive's bytes while holding it against changes, loads and binds it, and
// initialises it: with `portalOption` (the `portal` option: an IPv4 address, default port 6600) or,
// when that is empty, with port 6112. Answers PORTAL_LOAD_OK, or why the client runs without it;
// `*fatal` is set when the copy beside the program was refused to a user without administrator
// rights, which ends start-up.
uint32_t PortalLoadDll(const wchar_t* portalOption, bool* fatal);

// The bound functions, null while the library is not loaded.
const PortalApi* PortalGet();

// Destroys and unloads the library and deletes a temporary copy; nothing without one.
void PortalUnload();

// For tests: where the library is written instead of beside the program (null: beside it), and
// whether the user counts as an administrator (-1: ask the system).
void PortalTestSetFolder(const wchar_t* folder);
void PortalTestSetAdmin(int32_t admin);
