// Requests of the game-server client: one operation per request type. Each queues a transaction
// that waits for the login server (or, for the transfer, the game server), sends its request, and
// reports the result as the application event its comment names (gc.h); requests run strictly one
// at a time in the order they were made. Operations without a transaction send at once on the
// current login link and do nothing without one. Called by the user interface and the client
// modules on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exelookup.h"
#include "engine/net/gamelib/gc.h"

// --- Result records (the data of the events) ---

// GC_EVENT_LOGIN: the login's result, also for the login-client library's failures.
struct GcLoginResult {
    uint32_t error;
    wchar_t accountName[GC_ACCOUNT_NAME_CHARS];
    wchar_t characterName[GC_CHARACTER_NAME_CHARS];
    ExeSockAddr address;          // of login message 8
    int32_t territory;
    uint16_t portalStatus[4];     // the library's notification words on its failures
    uint32_t accountStatus;
    uint32_t acceptedValue1;      // the word of login message 17 after the territory
    uint32_t acceptedValue2;      // the word after the two ids
    uint8_t accountId[GC_ID_BYTES];
    uint8_t characterId[GC_ID_BYTES];
    uint32_t reserved;
    uint8_t acceptedBlocks[16];   // the two 8-byte fields of message 17
    uint32_t acceptedByte;
    uint32_t acceptedLast;
    uint32_t finalValues[2];      // of login message 27
    uint32_t hasExtra;            // login message 34 arrived
    uint8_t extra[12];
};
static_assert(sizeof(GcLoginResult) == 304, "the login result is 304 bytes");

// GC_EVENT_TRAVEL: the request as it was asked and the game server the login server answered.
struct GcTravelResult {
    uint32_t error;
    uint32_t mode;
    uint32_t values[2];
    int32_t territory;
    uint32_t value;
    uint8_t id[GC_ID_BYTES];
    ExeSockAddr address;
    uint32_t selector;
    uint32_t mapId;
    uint32_t serverValue;
    uint32_t zero[2];
};
static_assert(sizeof(GcTravelResult) == 84, "the travel result is 84 bytes");

// GC_EVENT_SERVER_TEXT: two values and two texts of the server.
struct GcServerText {
    uint32_t values[2];
    wchar_t texts[2][512];
};
static_assert(sizeof(GcServerText) == 2056, "the server text notice is 2056 bytes");

// --- Login ---

// Logs in through the login-client library with `account` and `password`, then to the login
// server with the library's token and `character` (null: the current one). Cancels every other
// login and game request first. The password is wiped from the client's memory once the library
// has taken it. Result: GC_EVENT_LOGIN.
void GcLogin(const wchar_t* account, const wchar_t* password, const wchar_t* character);

// Continues a login that found several game accounts with the one named `name` (GC_EVENT_LOGIN).
void GcChooseGameAccount(const wchar_t* name);

// The library's list of the account's game accounts: `*count` names at `*names`, valid until the
// library lists them again.
void GcGetGameAccountList(const wchar_t* const** names, uint32_t* count);

// The answer to GC_EVENT_SECONDARY_AUTH, passed to the library unchanged.
void GcLoginSecondaryAuth(uint32_t a, uint32_t b);

// Cancels the pending requests whose type (low 16 bits) is that of `code`; code 1 also cancels
// the library's login. Each reports GC_ERROR_CANCELLED.
void GcCancelRequest(uint32_t code);

// Logs out: cancels every request, tells the server, forgets the character and the contacts and
// posts GC_EVENT_LOGIN_STATE.
void GcLogout();

// --- Account ---

// Asks the login server for a new account with e-mail `address` and `password`
// (GC_EVENT_ACCOUNT_CREATED {error, address}).
void GcCreateAccount(const wchar_t* address, const wchar_t* password);
// GC_EVENT_CHANGE_ACCOUNT_NAME {error, current name, new name}.
void GcChangeAccountName(const wchar_t* newName, const wchar_t* password);
// GC_EVENT_VALIDATION {error}.
void GcRequestValidation();
// GC_EVENT_PASSWORD_RESET {error, name}.
void GcRequestPasswordReset(const wchar_t* account);
// GC_EVENT_CHANGE_PASSWORD {error, account name}.
void GcChangePassword(const wchar_t* oldPassword, const wchar_t* newPassword);

const uint32_t GC_AUTH_DATA_BYTES = 2048;

// Stores the account-wide preferences (at most 2048 bytes; GC_EVENT_STORE_AUTH_DATA {error}).
// Answers false, sending nothing, until the login has delivered the stored ones; true without
// sending when they are unchanged.
bool GcStoreAuthData(uint32_t bytes, const void* data);

// Copies the account-wide preferences last received or stored into `data` (2048 bytes) and
// answers their size; 0, logged, when the login delivered none.
uint32_t GcGetAuthData(void* data);

// Sends a code of at most 10 characters from the login screen (GC_EVENT_LOGIN_CODE {error});
// a longer one is cut to the field.
void GcSendLoginCode(const wchar_t* code);

void GcSetLanguage(uint32_t language);
void GcSendLoginChoice(uint32_t value);
// Sends a chat text of at most 255 characters; a longer one is cut to the field.
void GcSendText(const wchar_t* text);
// Sends a chat line that the game server asked for to the login server, as GcSendText does.
// False, sending nothing, when there is no login link.
bool GcSendChatForward(const wchar_t* text);
void GcSetPlayerStatus(uint32_t status);

// --- Characters ---

// GC_EVENT_CHARACTER {error, name}.
void GcCharacterRequest(const wchar_t* name);
// GC_EVENT_PLAY_CHARACTER {error, name, id, address, value}.
void GcPlayCharacter(const wchar_t* name);
// GC_EVENT_CHARACTER_SUMMARY {error, bytes, name, summary}; at most 64 bytes.
void GcStoreCharacterSummary(const wchar_t* name, const uint8_t* id, uint32_t bytes, const void* summary);
// GC_EVENT_RENAME_CHARACTER {error, new name, old name}.
void GcRenameCharacter(const wchar_t* newName, const wchar_t* oldName);
// The rename the player asks for, as GcRenameCharacter, answered by
// GC_EVENT_RENAME_CHARACTER_SERVICE.
void GcRenameCharacterService(const wchar_t* newName, const wchar_t* oldName);

// --- Districts, travel and transfer ---

// GC_EVENT_DISTRICTS {error, a, b, c, total, 11 counts}.
void GcQueryDistricts(uint32_t a, uint32_t b, uint32_t c);

// Asks the login server for a game server (GC_EVENT_TRAVEL); `territory` -3 means the current
// one. The character becomes the current one.
void GcTravel(int32_t mode, uint32_t value1, uint32_t value2, int32_t territory, const wchar_t* character,
              const uint8_t* characterId, const uint8_t* id, uint32_t value);
void GcTravelDefault();

// Connects to the game server at `address` (GC_EVENT_GAME_TRANSFER {error, values, address}).
void GcGameTransfer(uint32_t value1, uint32_t value2, const ExeSockAddr* address, uint32_t value3, uint32_t value4,
                    uint32_t value5);

// --- Friends ---

// GC_EVENT_FRIEND {error, value, id, character name, friend name}, also at once when the server
// names the friend.
void GcFriendRequest(const wchar_t* character, const wchar_t* friendName, uint32_t value);
void GcFriendRequestById(const uint8_t* id, const wchar_t* name, uint32_t value);
// GC_EVENT_FRIEND_QUERY {error, id, name}.
void GcFriendQuery(const uint8_t* id, const wchar_t* name);
