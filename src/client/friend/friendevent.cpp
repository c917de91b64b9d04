// The friend client's start and stop and its handler of the login server's reports
// (friendcli.h): entries reported, renamed, moved between maps and changing status.
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/comm/commcli.h"
#include "client/friend/friendint.h"
#include "engine/event/event.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"

namespace {

// A failed request is told on this chat channel.
const uint32_t FRIEND_CHAT_CHANNEL = 7;

// The event structs are copied straight from the report's bytes, so the order and size of their
// fields are the format and must not change. Here a categoryCode of 0 removes the entry, 1 and 2
// set its category, and higher codes keep it.
struct EntryEvent {  // 38
    uint32_t result;
    uint32_t categoryCode;
    uint8_t guid[FRIEND_GUID_BYTES];
    wchar_t characterName[FRIEND_NAME_CHARS];
    wchar_t friendName[FRIEND_NAME_CHARS];
};
// The entry is named by its GUID, since friendName is already the new name.
struct RenameEvent {  // 39
    uint32_t result;
    uint8_t guid[FRIEND_GUID_BYTES];
    wchar_t friendName[FRIEND_NAME_CHARS];
};
struct MapEvent {  // 40
    wchar_t friendName[FRIEND_NAME_CHARS];
    uint32_t mapId;
    // Never read, but counted in sizeof(MapEvent): a report that ends after mapId is refused.
    uint32_t unused[3];
};
// The friend name finds the entry; the GUID and character name may be empty, which keeps the known
// ones.
struct StatusEvent {  // 44
    uint8_t guid[FRIEND_GUID_BYTES];
    wchar_t friendName[FRIEND_NAME_CHARS];
    wchar_t characterName[FRIEND_NAME_CHARS];
    uint32_t status;
};

// A name of an event, terminated within its field whatever the event held. The windows put names
// into coded texts: one holding a character a text cannot carry comes out empty, as no name.
void CopyName(wchar_t* out, const wchar_t* in) {
    std::memcpy(out, in, FRIEND_NAME_CHARS * sizeof(wchar_t));
    // Must come before the check below, which reads up to the terminator.
    out[FRIEND_NAME_CHARS - 1] = 0;
    if (const wchar_t unfit = TextLiteralUnfit(out)) {
        LogMsg(2, "FriendCli: a name holding character %u is taken as none", unsigned(unfit));
        out[0] = 0;
    }
}

// `category` and `status` are the values before the change, so callers save them before they touch
// the entry.
void PostChanged(const FriendEntry* entry, uint32_t category, uint32_t status) {
    const FriendChanged payload = {entry, category, status};
    IFriendPost(UI_MSG_FRIEND_CHANGED, &payload);
}

// A report for a known name updates or removes its entry; one for an unknown name may make a new
// one. A failed request does neither.
void OnEntry(const EntryEvent& event) {
    wchar_t friendName[FRIEND_NAME_CHARS];
    wchar_t characterName[FRIEND_NAME_CHARS];
    CopyName(friendName, event.friendName);
    CopyName(characterName, event.characterName);
    if (event.result) {
        uint32_t textId = CommCliGetStatusTextId(event.result);
        // A result without a text prints nothing, but the failure is still posted below.
        if (textId) {
            CommCliPrint(FRIEND_CHAT_CHANNEL, TextEncodeArgs(textId, TEXT_PARAM_STR1, friendName, TEXT_PARAM_END));
        }
        IFriendPost(UI_MSG_FRIEND_REQUEST_FAILED, &event.result);
        return;
    }
    // Codes beyond 2 leave the category as it is.
    uint32_t category = event.categoryCode;
    // True for codes 0 to 2, of which 0 is FRIEND_CATEGORY_NONE and asks for removal.
    bool setsCategory = category < FRIEND_CATEGORY_LOCAL_FIRST;
    if (FriendEntry* entry = IFriendFindByName(friendName)) {
        uint32_t oldCategory = entry->category;
        uint32_t oldStatus = entry->status;
        IFriendSetCharacterName(entry, characterName);
        // IFriendSetGuid does not take an all-zero GUID; such a report keeps the one already
        // known.
        if (!IFriendGuidIsZero(event.guid))
            IFriendSetGuid(entry, event.guid);
        if (setsCategory && category == FRIEND_CATEGORY_NONE) {
            // Frees the entry, so the method must return here: PostChanged would hand out a
            // pointer to a freed entry.
            IFriendPostRemoved(entry->id);
            return;
        }
        if (setsCategory)
            IFriendSetCategory(entry, category);
        PostChanged(entry, oldCategory, oldStatus);
        return;
    }
    // A new entry needs a category of the server's own.
    if (!friendName[0] || !setsCategory || category == FRIEND_CATEGORY_NONE)
        return;
    // A new entry has no status until a report 44 brings one.
    const FriendEntry* entry = IFriendCreate(category, FRIEND_STATUS_NONE, event.guid, friendName, characterName);
    IFriendPost(UI_MSG_FRIEND_ADDED, entry);
}

void OnRename(const RenameEvent& event) {
    wchar_t friendName[FRIEND_NAME_CHARS];
    CopyName(friendName, event.friendName);
    // A failed rename or a zero GUID finds no entry. Without the zero test, the search would run
    // for a GUID that stands for none.
    FriendEntry* entry = event.result || IFriendGuidIsZero(event.guid) ? nullptr : IFriendFindByGuid(event.guid);
    if (entry && friendName[0]) {
        uint32_t category = entry->category;
        uint32_t status = entry->status;
        IFriendSetFriendName(entry, friendName);
        PostChanged(entry, category, status);
    }
    // Posted whether or not an entry was renamed, so the UI hears of refusals as well. The payload
    // points at the local name, which is gone once this method returns.
    const FriendRenameResult payload = {friendName, event.result};
    IFriendPost(UI_MSG_FRIEND_RENAME_RESULT, &payload);
}

void OnMap(const MapEvent& event) {
    wchar_t friendName[FRIEND_NAME_CHARS];
    CopyName(friendName, event.friendName);
    if (FriendEntry* entry = IFriendFindByName(friendName)) {
        entry->mapId = event.mapId;
        // Neither category nor status changes here, so the old and new values in the message are
        // equal.
        PostChanged(entry, entry->category, entry->status);
    }
}

void OnStatus(const StatusEvent& event) {
    wchar_t friendName[FRIEND_NAME_CHARS];
    wchar_t characterName[FRIEND_NAME_CHARS];
    CopyName(friendName, event.friendName);
    CopyName(characterName, event.characterName);
    FriendEntry* entry = IFriendFindByName(friendName);
    if (!entry)
        return;
    // Saved first, because the next lines overwrite the status that the message must report as the
    // old one.
    uint32_t category = entry->category;
    uint32_t status = entry->status;
    // An unknown status becomes none, so that entry->status stays below FRIEND_STATUSES; a 9 is
    // stored as 4.
    entry->status = event.status < FRIEND_STATUSES ? event.status : FRIEND_STATUS_NONE;
    IFriendSetCharacterName(entry, characterName);
    if (!IFriendGuidIsZero(event.guid))
        IFriendSetGuid(entry, event.guid);
    PostChanged(entry, category, status);
}

// Copies the event's data when it holds a whole `T`; logs and answers false when it does not.
template <class T>
bool Take(const EventAppHead& head, const uint8_t* data, T* out) {
    // A longer report passes and its extra bytes are ignored.
    if (head.bytes < sizeof(T)) {
        LogMsg(2, "FriendCli (event %u): %u bytes, %u expected; ignored", head.code, head.bytes, unsigned(sizeof(T)));
        return false;
    }
    // Copied rather than cast, as the data need not be aligned for `T`.
    std::memcpy(out, data, sizeof(T));
    return true;
}

void OnAppEvent(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    // Application events share one type; those with a source other than 0 are left alone.
    if (!head.sourceId)
        IFriendOnReport(head, static_cast<const uint8_t*>(data) + sizeof(head));
}

}  // namespace

// Each case copies the body into its own struct and calls the handler only when Take succeeded,
// since the struct is uninitialised otherwise. Other codes pass silently, as EVENT_APP also brings
// events such as logins.
void IFriendOnReport(const EventAppHead& head, const uint8_t* body) {
    switch (head.code) {
    case GC_EVENT_FRIEND: {
        EntryEvent event;
        if (Take(head, body, &event))
            OnEntry(event);
        break;
    }
    case GC_EVENT_FRIEND_QUERY: {
        RenameEvent event;
        if (Take(head, body, &event))
            OnRename(event);
        break;
    }
    case GC_EVENT_PLAYER_NOTICE_A: {
        MapEvent event;
        if (Take(head, body, &event))
            OnMap(event);
        break;
    }
    case GC_EVENT_CONTACT_NAMES: {
        StatusEvent event;
        if (Take(head, body, &event))
            OnStatus(event);
        break;
    }
    default:
        break;
    }
}

// The table is emptied before the handler is registered, so the first report meets an empty one.
void FriendCliStartup() {
    IFriendEmpty();
    EventRegisterHandler(EVENT_APP, OnAppEvent, 0);
}

// Sets the own status to 0 here and at the server. The handler goes before the table is emptied,
// so that no later report can fill it again.
void FriendCliShutdown() {
    IFriendSetOwnStatus(0);
    GcSetPlayerStatus(0);
    EventUnregisterHandler(EVENT_APP, OnAppEvent);
    IFriendEmpty();
}

// Takes the same path as a login server event, with source 0. `data` must hold at least `bytes`
// bytes, because the size check trusts that number.
void FriendCliTestReport(uint32_t code, const void* data, uint32_t bytes) {
    const EventAppHead head = {0, code, bytes};
    IFriendOnReport(head, static_cast<const uint8_t*>(data));
}
