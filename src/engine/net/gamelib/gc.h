// The game-server client: the client's connections to the login server and to one game server,
// and the request/reply transactions the user interface makes of them. Start-up initialises it
// on the main event context; the UI makes requests (gcrequest.h) and receives every result and
// notice as an application event (event 35) of that context with source 0, whose data begins
// with the u32 error (0 = success). Everything here runs on the thread that pumps the main event
// context.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exelookup.h"

// --- Application event codes posted to the main event context (source 0) ---

const uint32_t GC_EVENT_LOGIN_VALUE = 10;         // {u32 value} of the login server's greeting
const uint32_t GC_EVENT_ACCOUNT_CREATED = 13;     // {u32 error, address}
const uint32_t GC_EVENT_LOGIN = 14;               // GcLoginResult
const uint32_t GC_EVENT_ACCOUNT_STATUS = 15;      // {u32 status}
const uint32_t GC_EVENT_CHANGE_ACCOUNT_NAME = 16;
const uint32_t GC_EVENT_VALIDATION = 17;
const uint32_t GC_EVENT_PASSWORD_RESET = 18;
const uint32_t GC_EVENT_CHANGE_PASSWORD = 19;
const uint32_t GC_EVENT_STORE_AUTH_DATA = 21;
const uint32_t GC_EVENT_DISTRICTS = 27;
const uint32_t GC_EVENT_TRAVEL = 29;
const uint32_t GC_EVENT_GAME_TRANSFER = 30;
const uint32_t GC_EVENT_GAME_CLOSED = 31;         // {u32 status} of an established game connection
const uint32_t GC_EVENT_CHARACTER = 33;
const uint32_t GC_EVENT_PLAY_CHARACTER = 35;
const uint32_t GC_EVENT_CHARACTER_SUMMARY = 36;
const uint32_t GC_EVENT_RENAME_CHARACTER = 37;
const uint32_t GC_EVENT_FRIEND = 38;
const uint32_t GC_EVENT_FRIEND_QUERY = 39;
const uint32_t GC_EVENT_PLAYER_NOTICE_A = 40;     // login message 32
const uint32_t GC_EVENT_PLAYER_NOTICE_B = 41;     // login message 33
const uint32_t GC_EVENT_LOGIN_STATE = 43;         // {u32 logged in}
const uint32_t GC_EVENT_CONTACT_NAMES = 44;
const uint32_t GC_EVENT_CONTACT_TEXT = 45;
const uint32_t GC_EVENT_SERVER_TEXT = 46;         // GcServerText
const uint32_t GC_EVENT_CONTACT_ADDED = 48;       // {16-byte id}
const uint32_t GC_EVENT_CONTACT_COUNT = 50;       // {u32 contacts}
const uint32_t GC_EVENT_PROFILE_CHANGED = 51;     // no data
const uint32_t GC_EVENT_LATENCY = 162;            // no data
const uint32_t GC_EVENT_LOGIN_CODE = 191;
const uint32_t GC_EVENT_RENAME_CHARACTER_SERVICE = 203;
const uint32_t GC_EVENT_SECONDARY_AUTH = 205;     // {u32 value}, answered with GcLoginSecondaryAuth

// --- Errors the client sets itself; every other value comes from a server ---

const uint32_t GC_ERROR_NONE = 0;
const uint32_t GC_ERROR_CANCELLED = 1;
const uint32_t GC_ERROR_GAME_CONNECT = 5;
const uint32_t GC_ERROR_CONNECTION_LOST = 7;
const uint32_t GC_ERROR_NO_AUTH_ADDRESS = 26;
const uint32_t GC_ERROR_AUTH_UNREACHABLE = 58;
// The login-client library's failures.
const uint32_t GC_ERROR_PORTAL_LOCKED = 242;         // its status 42
const uint32_t GC_ERROR_PORTAL_NOTIFY = 243;         // a notification the client does not know
const uint32_t GC_ERROR_PORTAL_NO_ACCOUNT = 244;     // no game account, and no error said why
const uint32_t GC_ERROR_PORTAL_MANY_ACCOUNTS = 245;  // choose one with GcChooseGameAccount
const uint32_t GC_ERROR_PORTAL_MISSING = 248;        // the library is not loaded
const uint32_t GC_ERROR_PORTAL_ACCOUNTS_FAILED = 249;

// No key-exchange parameters for a login server that is not on a loopback address: the settings
// give none, so the client refuses to connect.
const uint32_t GC_ERROR_NO_KEY_EXCHANGE = 250;

// Characters of the names the client keeps.
const uint32_t GC_ACCOUNT_NAME_CHARS = 64;
const uint32_t GC_CHARACTER_NAME_CHARS = 20;
const uint32_t GC_ID_BYTES = 16;

// --- Start-up and shutdown ---

// Starts the client on the current (main) event context: loads the login-client library,
// registers the login and game-command message tables, and starts finding and connecting to the
// login server. `port` is the server port of start-up's settings. False when start-up must fail
// (the library could not be written where it must go).
bool GcApiInitialize(uint32_t port);

// Ends every connection and transaction without reporting them, and unloads the library.
void GcApiShutdown();

// Reads the `authsrv` option: a dotted IPv4 address with an optional port (default 6112) that
// becomes the only login-server address. Anything else is ignored.
void GcSetAuthServer(const wchar_t* text);

// --- Login state ---

// A character of the account, as the login server listed it.
struct GcCharacterEntry {
    uint32_t requested;  // 3600 once a character request for it succeeded
    uint32_t summaryBytes;
    uint8_t id[GC_ID_BYTES];
    wchar_t name[GC_CHARACTER_NAME_CHARS];
    uint8_t summary[64];
    uint32_t value;
};

// A contact of the account's list.
struct GcContactEntry {
    uint8_t id[GC_ID_BYTES];
    uint32_t value;
    wchar_t names[2][GC_CHARACTER_NAME_CHARS];
    uint64_t time;  // file time
    wchar_t text[256];
};

// Copies entry `index` of the character list into `*entry` and answers true; false with a zeroed
// entry when there is none.
bool GcGetCharacter(uint32_t index, GcCharacterEntry* entry);

// The same for the entry of `name` (compared whole and case-sensitively), null meaning the
// current character.
bool GcFindCharacter(const wchar_t* name, GcCharacterEntry* entry);

// The same for the contact with the 16-byte `id`.
bool GcFindContact(const uint8_t* id, GcContactEntry* entry);

// The current account name into `buffer` of `chars` characters (empty before a login).
void GcGetAccountName(wchar_t* buffer, uint32_t chars);

// Whether a character is current and the login server has accepted the login link.
bool GcIsLoggedIn();

// Whether the login server has accepted the login link: the player is signed in.
bool GcIsSignedIn();

int32_t GcGetTerritory();
int32_t GcGetHomeTerritory();

// Sets the current territory; -3 leaves it as it is.
void GcSetTerritory(int32_t territory);

// The value of the login server's greeting into `*value`; answers the login status (0 while a
// login link is current, -1 while one is coming, else the error a request would get).
int32_t GcGetLoginValue(uint32_t* value);

// The newest latency the game server reported and the average of the newest ones (at most 10),
// both 0 before the first.
void GcGetPing(uint32_t* latest, uint32_t* average);

// Two server performance values that the mission client keeps for the root's net graph, which
// reads them back (both 0 before the server sent any).
void GcSetServerStats(float value, uint32_t count);
void GcGetNetGraphValues(float* value, uint32_t* count);

// -1 until a login-server profile transfer has ended in this run, then 0.
int32_t GcProfileChanged();

// The 16-byte machine id sent to the login server into `id`.
void GcGetMachineIdCopy(uint8_t* id);

// --- The game connection ---

struct MsgConn;

// The game server's message connection, null when there is none; every game message goes out on it.
MsgConn* GcGameGetConn();

// Told of the game connection once its handshake has completed, and with null once it is gone.
typedef void (*GcGameConnNotify)(MsgConn* conn);

// Registers `notify` (null: none) as the one told of the game connection; the agent layer, which
// sends its lag notices on it, registers at its start-up.
void GcSetGameConnNotify(GcGameConnNotify notify);

// Sends what the client modules queued for the servers when the flush interval `intervalMs` has
// passed since the last flush; the UI calls it every frame.
void GcFlushOutgoing(uint32_t intervalMs);

// Ends the game connection: says goodbye to the server and closes the connection 4 seconds later
// unless the server closes it first.
void GcGameDisconnect();
