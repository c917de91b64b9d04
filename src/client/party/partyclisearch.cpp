// The party search (partycli.h, partyclirecv.h): the entries of the district's advertising
// parties, the own entry, the requests between entries, and the search window's requests.
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/party/partycliint.h"
#include "client/party/partyclirecv.h"
#include "client/party/partycliui.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// Change masks of UiMsgPartySearchChanged.
const uint32_t CHANGED_SIZE = 1;
const uint32_t CHANGED_FLAGS = 2;
const uint32_t CHANGED_TYPE = 4;

// Each code goes out as the first 32-bit slot of a request record.
enum SearchRequest : uint32_t {
    REQ_SET_OWN = 168,
    REQ_PRIMARY = 170,
    REQ_SECONDARY = 171,
    REQ_SET_OWN_TYPE = 172,
};

// Also read for the messages that carry a single search id; those handlers touch only `first`.
struct PairRecord {
    uint32_t id, first, second;
};
// `a` and `b` depend on the message: party size and second count for a size change, type and flags
// for the other.
struct TripleRecord {
    uint32_t id, searchId, a, b;
};
// The received words are read through a cast to this struct, so the order and width of its fields
// are the message's layout and can't be rearranged freely.
struct EntryRecord {
    uint32_t id, searchId, district, language, size, secondCount, type, flags;
    wchar_t description[PARTY_SEARCH_TEXT_CHARS];
    wchar_t leader[PARTY_NAME_CHARS];
    uint32_t primary, secondary, level, sortKey;
};

// The payload of UiMsgPartySearchChanged.
struct Changed {
    // The entry pointer comes first and the mask behind it; a listener reads both from these
    // positions.
    const PartyCliSearchEntry* entry;
    uint32_t mask;
};

// The payload is a local, valid only until the broadcast returns. The entry it points to lives
// until it is removed or the table is cleared.
void PostChanged(const PartyCliSearchEntry* entry, uint32_t mask) {
    const Changed payload = {entry, mask};
    IPartyBroadcast(UI_MSG_PARTY_SEARCH_CHANGED, &payload);
}

// Null has two causes: an id past the end of the table, or a slot whose entry was removed or never
// filled.
PartyCliSearchEntry* EntryOf(uint32_t searchId) {
    const TArray<PartyCliSearchEntry*>& entries = IPartyCliGetContext()->searchEntries;
    return searchId < entries.Count() ? entries[searchId] : nullptr;
}

// The entry a message names, which must lie inside the table; null (logged) when it does not.
bool InsideTable(uint32_t id, uint32_t searchId) {
    // Only the bounds are tested. In a table of 3 slots id 2 passes even if its slot is empty, so
    // callers still have to test the entry for null.
    if (searchId < IPartyCliGetContext()->searchEntries.Count())
        return true;
    return !IPartyDropped(id, "search id outside the table", searchId);
}

}  // namespace

// The table owns its entries, so they are deleted before the pointers are dropped. The own id and
// the request bits are left as they are.
void IPartySearchClear() {
    TArray<PartyCliSearchEntry*>& entries = IPartyCliGetContext()->searchEntries;
    for (PartyCliSearchEntry* entry : entries)
        MemDeleteObject(entry);
    entries.Clear();
}

// --- Messages ---

int PartyCliOnSearchRequest(const void* record, void*) {
    // Both ends must have an entry, otherwise the message is ignored without a log line. The bit
    // that is set belongs to the other party's id: with own id 1, the pair 1, 2 sets outgoing bit
    // 2, the pair 3, 1 sets incoming bit 3, and the pair 2, 3 changes nothing.
    const PairRecord* msg = static_cast<const PairRecord*>(record);
    PartyCliContext* context = IPartyCliGetContext();
    if (!EntryOf(msg->first) || !EntryOf(msg->second))
        return 1;
    if (msg->first == context->ownSearchId) {
        BitArraySet(&context->searchOutgoing, msg->second);
        IPartyPost(UI_MSG_PARTY_SEARCH_REQUEST_OUT, {msg->second});
    } else if (msg->second == context->ownSearchId) {
        BitArraySet(&context->searchIncoming, msg->first);
        IPartyPost(UI_MSG_PARTY_SEARCH_REQUEST_IN, {msg->first});
    }
    return 1;
}

// Undoes what the request message set. Listeners get the same notice for both directions, so it
// doesn't tell them which one ended.
int PartyCliOnSearchRequestEnded(const void* record, void*) {
    const PairRecord* msg = static_cast<const PairRecord*>(record);
    PartyCliContext* context = IPartyCliGetContext();
    if (!EntryOf(msg->first) || !EntryOf(msg->second))
        return 1;
    if (msg->first == context->ownSearchId) {
        BitArrayClear(&context->searchOutgoing, msg->second);
        IPartyPost(UI_MSG_PARTY_SEARCH_REQUEST_GONE, {msg->second});
    } else if (msg->second == context->ownSearchId) {
        BitArrayClear(&context->searchIncoming, msg->first);
        IPartyPost(UI_MSG_PARTY_SEARCH_REQUEST_GONE, {msg->first});
    }
    return 1;
}

int PartyCliOnSearchEntry(const void* record, void*) {
    const EntryRecord* msg = static_cast<const EntryRecord*>(record);
    // Both texts become literals of the search's coded lines.
    for (const wchar_t* text : {msg->description, msg->leader}) {
        // Checked before the table grows or an entry is touched, so a refused message leaves the
        // old state whole.
        if (wchar_t unfit = TextLiteralUnfit(text))
            return IPartyDropped(msg->id, "search text character", unfit);
    }
    TArray<PartyCliSearchEntry*>& entries = IPartyCliGetContext()->searchEntries;
    // The search id is the index, so the table grows to reach it. Id 9 in an empty table gives 10
    // slots, and zeroing them makes 0 to 8 read as empty instead of as stray pointers.
    if (msg->searchId >= entries.Count()) {
        uint32_t old = entries.Count();
        entries.SetCount(msg->searchId + 1);
        entries.ZeroRange(old, msg->searchId + 1 - old);
    }
    PartyCliSearchEntry* entry = entries[msg->searchId];
    // An existing object is overwritten in place, so pointers handed out earlier stay valid and
    // show the new values.
    bool added = !entry;
    if (added)
        entry = entries[msg->searchId] = MemNewObject<PartyCliSearchEntry>(__FILE__, __LINE__);
    *entry = {msg->searchId,    msg->type, msg->flags, msg->district, msg->language,  msg->size,
              msg->secondCount, {},        {},         msg->primary,  msg->secondary, msg->level,
              msg->sortKey};
    StrCopy(entry->description, msg->description, PARTY_SEARCH_TEXT_CHARS);
    StrCopy(entry->leaderName, msg->leader, PARTY_NAME_CHARS);
    // A new entry is broadcast by itself. A replaced one goes out as a change with mask 0, which
    // names no single field because any of them may differ.
    if (added)
        IPartyBroadcast(UI_MSG_PARTY_SEARCH_ADDED, entry);
    else
        PostChanged(entry, 0);
    return 1;
}

// The request bits are relative to the own entry, so both sets are emptied here, even when the
// same id is set again.
int PartyCliOnSearchOwn(const void* record, void*) {
    uint32_t searchId = static_cast<const PairRecord*>(record)->first;
    PartyCliContext* context = IPartyCliGetContext();
    context->ownSearchId = searchId;
    context->searchOutgoing.Clear();
    context->searchIncoming.Clear();
    IPartyPost(UI_MSG_PARTY_SEARCH_OWN_SET, {searchId});
    return 1;
}

int PartyCliOnSearchRemove(const void* record, void*) {
    const PairRecord* msg = static_cast<const PairRecord*>(record);
    PartyCliContext* context = IPartyCliGetContext();
    uint32_t searchId = msg->first;
    // Requests with the leaving entry end first, so listeners hear that the request is gone before
    // they hear of the removal.
    if (BitArrayTest(context->searchOutgoing, searchId) || BitArrayTest(context->searchIncoming, searchId)) {
        BitArrayClear(&context->searchOutgoing, searchId);
        BitArrayClear(&context->searchIncoming, searchId);
        IPartyPost(UI_MSG_PARTY_SEARCH_REQUEST_GONE, {searchId});
    }
    PartyCliSearchEntry* entry = EntryOf(searchId);
    if (!entry)
        return IPartyDropped(msg->id, "search entry unknown", searchId);
    MemDeleteObject(entry);
    // The slot is emptied, not taken out, because the other entries are found by their index. The
    // entry is already deleted, so the notice carries only the id.
    context->searchEntries[searchId] = nullptr;
    IPartyPost(UI_MSG_PARTY_SEARCH_REMOVED, {searchId});
    return 1;
}

// Posts even when both numbers are unchanged, unlike the type and flags handler.
int PartyCliOnSearchSize(const void* record, void*) {
    const TripleRecord* msg = static_cast<const TripleRecord*>(record);
    if (!InsideTable(msg->id, msg->searchId))
        return 1;
    if (PartyCliSearchEntry* entry = EntryOf(msg->searchId)) {
        entry->partySize = msg->a;
        entry->secondCount = msg->b;
        PostChanged(entry, CHANGED_SIZE);
    }
    return 1;
}

int PartyCliOnSearchTypeFlags(const void* record, void*) {
    const TripleRecord* msg = static_cast<const TripleRecord*>(record);
    if (!InsideTable(msg->id, msg->searchId))
        return 1;
    PartyCliSearchEntry* entry = EntryOf(msg->searchId);
    if (!entry)
        return 1;
    // Collects only real differences. An entry of type 2 and flags 0 that receives 3 and 1 posts
    // mask 4 | 2 = 6; receiving 2 and 0 posts nothing.
    uint32_t mask = 0;
    if (entry->type != msg->a) {
        entry->type = msg->a;
        mask |= CHANGED_TYPE;
    }
    if (entry->flags != msg->b) {
        entry->flags = msg->b;
        mask |= CHANGED_FLAGS;
    }
    if (mask)
        PostChanged(entry, mask);
    return 1;
}

// --- Accessors ---

const PartyCliSearchEntry* PartyCliSearchGetEntry(uint32_t searchId) {
    return EntryOf(searchId);
}

// Start with the cursor at 0 and call until null. The cursor is left just past the returned entry,
// so removing that entry between calls doesn't disturb the walk.
const PartyCliSearchEntry* PartyCliSearchNext(uint32_t* cursor) {
    const TArray<PartyCliSearchEntry*>& entries = IPartyCliGetContext()->searchEntries;
    while (*cursor < entries.Count()) {
        if (const PartyCliSearchEntry* entry = entries[(*cursor)++])
            return entry;
    }
    return nullptr;
}

uint32_t PartyCliSearchGetOwnId() {
    return IPartyCliGetContext()->ownSearchId;
}

uint32_t PartyCliSearchHasIncoming(uint32_t searchId) {
    return BitArrayTest(IPartyCliGetContext()->searchIncoming, searchId);
}

uint32_t PartyCliSearchHasOutgoing(uint32_t searchId) {
    return BitArrayTest(IPartyCliGetContext()->searchOutgoing, searchId);
}

// --- Requests ---

void PartyCliSearchSetOwn(uint32_t type, const wchar_t* description, uint32_t searchId) {
    if (!PartyCliIsLeader())
        return;
    // Sent as one block, so the field order is the message's layout. The initializer zeroes the
    // whole text before the copy. A search id without an entry is sent as 0.
    struct {
        uint32_t code;
        uint32_t type;
        wchar_t description[PARTY_SEARCH_TEXT_CHARS];
        uint32_t searchId;
    } record = {REQ_SET_OWN, type, {}, EntryOf(searchId) ? searchId : 0};
    StrCopy(record.description, description, PARTY_SEARCH_TEXT_CHARS);
    IPartySendRecord(&record, sizeof(record));
}

void PartyCliSearchPrimaryAction(uint32_t searchId) {
    // An id without an entry sends nothing, where the own-entry request above would send 0 in its
    // place.
    if (!EntryOf(searchId))
        return;
    const uint32_t record[] = {REQ_PRIMARY, searchId};
    IPartySendRecord(record, sizeof(record));
}

void PartyCliSearchSecondaryAction(uint32_t searchId) {
    if (!EntryOf(searchId))
        return;
    const uint32_t record[] = {REQ_SECONDARY, searchId};
    IPartySendRecord(record, sizeof(record));
}

void PartyCliSearchSetOwnType(uint32_t type) {
    // Own id 0 counts as having no own entry. Leadership isn't checked here.
    if (!IPartyCliGetContext()->ownSearchId)
        return;
    const uint32_t record[] = {REQ_SET_OWN_TYPE, type};
    IPartySendRecord(record, sizeof(record));
}
