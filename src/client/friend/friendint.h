// The friend client's internal layer: the table operations that the requests and the login
// server's reports share.
#pragma once

#include <cstdint>

#include "client/friend/friendcli.h"
#include "engine/event/event.h"

struct FriendRecord;

// A new entry; an entry of the same friend name goes first, without a UI message. An empty
// character name takes the friend name.
FriendEntry* IFriendCreate(uint32_t category, uint32_t status, const uint8_t* guid, const wchar_t* friendName,
                           const wchar_t* characterName);
// Frees the entry of `id`, which must hold one.
void IFriendRemove(uint32_t id);
// IFriendRemove, then UiMsgFriendRemoved {id}.
void IFriendPostRemoved(uint32_t id);
void IFriendSetCategory(FriendEntry* entry, uint32_t category);
// An empty name changes nothing.
void IFriendSetCharacterName(FriendEntry* entry, const wchar_t* characterName);
void IFriendSetFriendName(FriendEntry* entry, const wchar_t* friendName);
// `guid` must not be all zero.
void IFriendSetGuid(FriendEntry* entry, const uint8_t* guid);
FriendEntry* IFriendFindByName(const wchar_t* friendName);
FriendEntry* IFriendFindByGuid(const uint8_t* guid);
void IFriendPost(uint32_t msgId, const void* payload);
// Removes every entry; the own status becomes none.
void IFriendEmpty();
void IFriendSetOwnStatus(uint32_t status);

// Applies the login server's report `head` whose data `body` holds head.bytes bytes; other
// events are not the friend client's.
void IFriendOnReport(const EventAppHead& head, const uint8_t* body);

// True when all FRIEND_GUID_BYTES of `guid` are zero.
bool IFriendGuidIsZero(const uint8_t* guid);
