// The friend client: the player's friend and ignore list, one process-wide table of entries kept
// from the login server's reports (application events 38, 39, 40 and 44) and two categories that
// live only in the client. The friends window reads it and sends the requests; the chat and
// character clients ask whether a name is a friend or ignored; the interface shell starts and
// stops it. All on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"

// Categories 0 (none), 1 and 2 (ignored) live on the login server, 3 and 4 only in the client.
const uint32_t FRIEND_CATEGORIES = 5;
const uint32_t FRIEND_CATEGORY_NONE = 0;
const uint32_t FRIEND_CATEGORY_FRIENDS = 1;
const uint32_t FRIEND_CATEGORY_IGNORED = 2;
const uint32_t FRIEND_CATEGORY_LOCAL_FIRST = 3;
// Online statuses 0 (offline) to 3; 4 is none (not yet reported).
const uint32_t FRIEND_STATUSES = 4;
const uint32_t FRIEND_STATUS_NONE = 4;
const uint32_t FRIEND_NAME_CHARS = 20;
const uint32_t FRIEND_GUID_BYTES = 16;

struct FriendNameKey {
    using Arg = const wchar_t*;
    const wchar_t* m_name;
    static uint32_t Hash(const wchar_t* name) { return StrHash(name); }
    bool Equals(const wchar_t* name) const { return !StrCmp(m_name, name); }
};

// A user GUID as a hash key: the base library's byte hash over all sixteen bytes.
struct FriendGuidKey {
    using Arg = const uint8_t*;
    const uint8_t* m_guid;
    static uint32_t Hash(const uint8_t* guid);
    bool Equals(const uint8_t* guid) const;
};

struct FriendEntry {
    uint32_t category;
    uint32_t status;
    uint8_t userGuid[FRIEND_GUID_BYTES];  // all zero until the server reports it
    wchar_t friendName[FRIEND_NAME_CHARS];
    wchar_t characterName[FRIEND_NAME_CHARS];
    uint32_t id;
    uint32_t mapId;  // 0 = none
};

// --- UI messages, broadcast to the frames that subscribe ---

const uint32_t UI_MSG_FRIEND_ADDED = 0x10000085;           // the new FriendEntry
const uint32_t UI_MSG_FRIEND_REQUEST_FAILED = 0x10000086;  // {u32 the server's result}
const uint32_t UI_MSG_FRIEND_REMOVED = 0x10000087;         // {u32 id}, its entry gone already
const uint32_t UI_MSG_FRIEND_RENAME_RESULT = 0x10000088;   // FriendRenameResult
const uint32_t UI_MSG_FRIEND_CHANGED = 0x10000089;         // FriendChanged

struct FriendRenameResult {
    const wchar_t* friendName;
    uint32_t result;  // 0 = renamed
};
// The entry as it is now, with the category and status it had before.
struct FriendChanged {
    const FriendEntry* entry;
    uint32_t category;
    uint32_t status;
};

// --- Lifecycle ---

// Empties the table and starts taking the login server's reports.
void FriendCliStartup();
// Reports the player offline, stops taking reports and empties the table.
void FriendCliShutdown();
// Empties the table, before a new login.
void FriendCliClear();

// --- Requests ---

// Adds `friendName`, whose character is `characterName`, in `category`: a local category at once
// (an existing entry of that name is answered unchanged), a server one by asking the server. Null
// for a server category, whose entry arrives with the server's report.
const FriendEntry* FriendCliAdd(const wchar_t* characterName, const wchar_t* friendName, uint32_t category);
void FriendCliRemove(uint32_t id);
void FriendCliSetCategory(uint32_t id, uint32_t category);
// Asks the server to rename a friend or ignored entry; answers the entry's category.
uint32_t FriendCliRename(uint32_t id, const wchar_t* newName);
// The player's own online status (below FRIEND_STATUSES), reported to the login server.
void FriendCliSetStatus(uint32_t status);
uint32_t FriendCliGetStatus();

// --- Queries ---

uint32_t FriendCliGetCategoryCount(uint32_t category);
// The entry of `id`, which must hold one.
const FriendEntry* FriendCliGetData(uint32_t id);
// The next entry from `*index` on, the index moved past it; null at the end.
const FriendEntry* FriendCliEnum(uint32_t* index);
const FriendEntry* FriendCliFindByName(const wchar_t* friendName);
const FriendEntry* FriendCliFindByCharName(const wchar_t* characterName);
const FriendEntry* FriendCliFindByGuid(const uint8_t* guid);
// 1 when an entry of exactly this character name is ignored.
uint32_t FriendCliIsIgnored(const wchar_t* characterName);

// --- Hooks for tests ---

// Applies the login server's report `code` with `bytes` bytes of `data` as if it had arrived.
void FriendCliTestReport(uint32_t code, const void* data, uint32_t bytes);
