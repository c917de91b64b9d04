// The friend table: its entries by id, friend name, character name and user GUID, the requests
// and the queries (friendcli.h, friendint.h).
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/idmgr.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/str.h"
#include "client/friend/friendint.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gcrequest.h"

// An entry's membership of one of the three lookup tables, whose key leads its node.
template <class K>
struct TFriendNode {
    // The key borrows the text or GUID inside the record's own entry instead of copying it.
    // Changing those bytes while the node is linked would leave it filed under the old hash, so
    // the setters unlink first, then write, then link again.
    K key;
    THashLink<TFriendNode> link;
    // Set by the Link functions just before the node is added, so a node found in any of the
    // tables leads straight back to its record.
    FriendRecord* record;
};

// One allocation holds the entry and its three nodes. The nodes point back into the record and
// their keys into the entry, so a record must stay at its address while it is linked.
struct FriendRecord {
    FriendEntry entry = {};
    TFriendNode<FriendNameKey> byName = {};
    TFriendNode<FriendNameKey> byCharacter = {};
    TFriendNode<FriendGuidKey> byGuid = {};
};

namespace {

// The login server's category code that leaves an entry's category as it is.
const uint32_t CATEGORY_CODE_OTHER = 3;

struct FriendTable {
    // The tables are intrusive: each is told where the link sits inside a node and allocates no
    // nodes of its own. Both name tables use the same node type and thus the same offset; they
    // differ in which node of the record they hold.
    FriendTable()
        : byName(PriqLinkOffset(&TFriendNode<FriendNameKey>::link)),
          byCharacter(PriqLinkOffset(&TFriendNode<FriendNameKey>::link)),
          byGuid(PriqLinkOffset(&TFriendNode<FriendGuidKey>::link)) {}

    TIdMgr<FriendRecord> ids;
    // Entries per category, kept in step by create, remove and category change. Writing an entry's
    // category directly, without IFriendSetCategory, would make these counts drift.
    uint32_t categoryCounts[FRIEND_CATEGORIES] = {};
    THashTable<TFriendNode<FriendNameKey>, FriendNameKey> byName;
    THashTable<TFriendNode<FriendNameKey>, FriendNameKey> byCharacter;
    THashTable<TFriendNode<FriendGuidKey>, FriendGuidKey> byGuid;
    uint32_t ownStatus = FRIEND_STATUS_NONE;
};

FriendTable& Table() {
    // Built on the first call, so no other static's initialisation order matters to it.
    static FriendTable s_table;
    return s_table;
}

template <class K>
FriendRecord* RecordOf(TFriendNode<K>* node) {
    return node ? node->record : nullptr;
}

void LinkName(FriendRecord* record) {
    // Both key and hash come from the entry's stored copy, so the name must be in the entry before
    // this is called.
    record->byName.key.m_name = record->entry.friendName;
    record->byName.record = record;
    Table().byName.Add(&record->byName, FriendNameKey::Hash(record->entry.friendName));
}

void LinkCharacter(FriendRecord* record) {
    record->byCharacter.key.m_name = record->entry.characterName;
    record->byCharacter.record = record;
    Table().byCharacter.Add(&record->byCharacter, FriendNameKey::Hash(record->entry.characterName));
}

void LinkGuid(FriendRecord* record) {
    // Called only for a GUID that is not zero: IFriendCreate tests for it and IFriendSetGuid
    // asserts it. Otherwise all entries without a GUID would be filed under one key.
    record->byGuid.key.m_guid = record->entry.userGuid;
    record->byGuid.record = record;
    Table().byGuid.Add(&record->byGuid, FriendGuidKey::Hash(record->entry.userGuid));
}

// The login server's code of a category.
uint32_t CategoryCode(uint32_t category) {
    // Categories below the first local one are their own code. The local ones exist only on this
    // client, so the server is sent the code that changes nothing.
    return category < FRIEND_CATEGORY_LOCAL_FIRST ? category : CATEGORY_CODE_OTHER;
}

bool IsLocal(const FriendEntry& entry) {
    return entry.category >= FRIEND_CATEGORY_LOCAL_FIRST;
}

void RemoveAll() {
    FriendTable& table = Table();
    // The loop condition yields null after the last record, which ends the loop. Each removal goes
    // through IFriendRemove so that counts and lookup tables shrink along with the ids.
    for (uint32_t cursor = 0; FriendRecord* record = table.ids.Next(&cursor);)
        IFriendRemove(record->entry.id);
}

}  // namespace

uint32_t FriendGuidKey::Hash(const uint8_t* guid) {
    // Folds the bytes in order over the seed. It must read the same bytes that Equals compares, or
    // equal GUIDs could land under different hashes.
    uint32_t hash = HASH_SEED;
    for (uint32_t i = 0; i < FRIEND_GUID_BYTES; ++i)
        hash = HashStep(hash, guid[i]);
    return hash;
}

bool FriendGuidKey::Equals(const uint8_t* guid) const {
    return !std::memcmp(m_guid, guid, FRIEND_GUID_BYTES);
}

// --- Table operations ---

FriendEntry* IFriendCreate(uint32_t category, uint32_t status, const uint8_t* guid, const wchar_t* friendName,
                           const wchar_t* characterName) {
    ASSERT(category < FRIEND_CATEGORIES);
    FriendTable& table = Table();
    // A friend name identifies one entry here: an older entry of that name is replaced, without a
    // removed message to the interface. Pointers to the old entry and its id are void afterwards.
    if (FriendEntry* old = IFriendFindByName(friendName))
        IFriendRemove(old->id);
    FriendRecord* record = MemNewObject<FriendRecord>(__FILE__, __LINE__);
    FriendEntry& entry = record->entry;
    entry.category = category;
    entry.status = status;
    std::memcpy(entry.userGuid, guid, FRIEND_GUID_BYTES);
    StrCopy(entry.friendName, friendName, FRIEND_NAME_CHARS);
    // An empty character name falls back to the friend name, so the character table always has a
    // key: friend name "Ann" with character name "" is stored as "Ann" in both fields.
    StrCopy(entry.characterName, *characterName ? characterName : friendName, FRIEND_NAME_CHARS);
    entry.id = table.ids.New(record);
    ++table.categoryCounts[category];
    LinkName(record);
    LinkCharacter(record);
    // An entry without a GUID stays out of the GUID table and can be found by id or name only,
    // until IFriendSetGuid gives it one.
    if (!IFriendGuidIsZero(entry.userGuid))
        LinkGuid(record);
    return &entry;
}

void IFriendRemove(uint32_t id) {
    FriendTable& table = Table();
    // The record must be fetched before its id is deleted, since the id is the only way to it
    // here. It stays allocated until the last line, so its category can still be read for the
    // count.
    FriendRecord* record = table.ids.Peek(id);
    ASSERT_MSG(record, "data");
    table.ids.Delete(id);
    --table.categoryCounts[record->entry.category];
    // The nodes' links leave their tables as the record goes.
    MemDeleteObject(record);
}

void IFriendSetCategory(FriendEntry* entry, uint32_t category) {
    ASSERT(category < FRIEND_CATEGORIES);
    FriendTable& table = Table();
    --table.categoryCounts[entry->category];
    entry->category = category;
    ++table.categoryCounts[category];
}

void IFriendSetCharacterName(FriendEntry* entry, const wchar_t* characterName) {
    ASSERT(characterName);
    // An empty name means no news and keeps the known one. An unchanged name is left alone too,
    // which spares the unlinking and relinking.
    if (!*characterName || !StrCmp(entry->characterName, characterName))
        return;
    FriendRecord* record = Table().ids.Peek(entry->id);
    Table().byCharacter.Remove(&record->byCharacter);
    StrCopy(entry->characterName, characterName, FRIEND_NAME_CHARS);
    LinkCharacter(record);
}

void IFriendSetFriendName(FriendEntry* entry, const wchar_t* friendName) {
    ASSERT(friendName);
    FriendRecord* record = Table().ids.Peek(entry->id);
    // The node has to leave the table while the entry still holds the old name, because its key
    // points at that text.
    Table().byName.Remove(&record->byName);
    StrCopy(entry->friendName, friendName, FRIEND_NAME_CHARS);
    LinkName(record);
}

void IFriendSetGuid(FriendEntry* entry, const uint8_t* guid) {
    ASSERT_MSG(!IFriendGuidIsZero(guid), "!guid.IFriendGuidIsZero()");
    // The same GUID again changes nothing. Past this test the old bytes must stay in place until
    // the node is out of the table.
    if (!std::memcmp(entry->userGuid, guid, FRIEND_GUID_BYTES))
        return;
    FriendRecord* record = Table().ids.Peek(entry->id);
    Table().byGuid.Remove(&record->byGuid);
    std::memcpy(entry->userGuid, guid, FRIEND_GUID_BYTES);
    LinkGuid(record);
}

FriendEntry* IFriendFindByName(const wchar_t* friendName) {
    FriendRecord* record = RecordOf(Table().byName.Find(friendName));
    return record ? &record->entry : nullptr;
}

FriendEntry* IFriendFindByGuid(const uint8_t* guid) {
    FriendRecord* record = RecordOf(Table().byGuid.Find(guid));
    return record ? &record->entry : nullptr;
}

void IFriendPost(uint32_t msgId, const void* payload) {
    FrameBroadcast(msgId, const_cast<void*>(payload), 0);
}

void IFriendPostRemoved(uint32_t id) {
    IFriendRemove(id);
    // Only the id can be sent, since the entry is already freed. The payload is the address of
    // this parameter, so listeners must read it during the broadcast.
    IFriendPost(UI_MSG_FRIEND_REMOVED, &id);
}

void IFriendEmpty() {
    // Records go first, while their ids still resolve; only then is the id manager cleared.
    // Listeners get no message for the single entries.
    RemoveAll();
    Table().ids.Clear();
    Table().ownStatus = FRIEND_STATUS_NONE;
}

// --- Requests ---

void FriendCliClear() {
    IFriendEmpty();
}

const FriendEntry* FriendCliAdd(const wchar_t* characterName, const wchar_t* friendName, uint32_t category) {
    ASSERT_MSG(characterName && *characterName, "characterName && *characterName");
    ASSERT_MSG(friendName && *friendName, "friendName && *friendName");
    // Local categories never reach the server: the entry is made at once and announced. For other
    // categories only a request goes out, and the caller gets null.
    if (category >= FRIEND_CATEGORY_LOCAL_FIRST && category < FRIEND_CATEGORIES) {
        // Unlike IFriendCreate, which would replace it, adding a local friend twice returns the
        // entry already there, whatever its category, and posts nothing.
        if (const FriendEntry* existing = IFriendFindByName(friendName))
            return existing;
        static const uint8_t s_zero[FRIEND_GUID_BYTES] = {};
        const FriendEntry* entry = IFriendCreate(category, 1, s_zero, friendName, characterName);
        IFriendPost(UI_MSG_FRIEND_ADDED, entry);
        return entry;
    }
    GcFriendRequest(characterName, friendName, CategoryCode(category));
    return nullptr;
}

void FriendCliRemove(uint32_t id) {
    const FriendEntry* entry = FriendCliGetData(id);
    // A local entry is dropped on the spot. For the others the server is asked to set no category,
    // and the entry stays in the table when this returns.
    if (IsLocal(*entry))
        IFriendPostRemoved(id);
    else
        GcFriendRequestById(entry->userGuid, entry->friendName, FRIEND_CATEGORY_NONE);
}

void FriendCliSetCategory(uint32_t id, uint32_t category) {
    FriendEntry* entry = const_cast<FriendEntry*>(FriendCliGetData(id));
    if (category == FRIEND_CATEGORY_IGNORED)
        entry->mapId = 0;
    if (IsLocal(*entry)) {
        // A local entry is requested by its names, not by a GUID, since FriendCliAdd creates it
        // with a zero one. The request reads the entry's texts and so must come before the removal
        // that frees them.
        GcFriendRequest(entry->characterName, entry->friendName, CategoryCode(category));
        IFriendPostRemoved(id);
    } else {
        GcFriendRequestById(entry->userGuid, entry->friendName, CategoryCode(category));
    }
}

uint32_t FriendCliRename(uint32_t id, const wchar_t* newName) {
    const FriendEntry* entry = FriendCliGetData(id);
    // Changes nothing in the table itself; it sends a query with the new name for these two
    // categories. The returned category lets the caller tell whether one went out.
    if (entry->category == 1 || entry->category == FRIEND_CATEGORY_IGNORED)
        GcFriendQuery(entry->userGuid, newName);
    return entry->category;
}

void FriendCliSetStatus(uint32_t status) {
    ASSERT_MSG(status < FRIEND_STATUSES, "status < FRIEND_STATUSES");
    Table().ownStatus = status;
    GcSetPlayerStatus(status);
}

uint32_t FriendCliGetStatus() {
    return Table().ownStatus;
}

void IFriendSetOwnStatus(uint32_t status) {
    // Stores the status without sending it, whereas FriendCliSetStatus also tells the server.
    Table().ownStatus = status;
}

// --- Queries ---

uint32_t FriendCliGetCategoryCount(uint32_t category) {
    ASSERT_MSG(category < FRIEND_CATEGORIES, "category < FRIEND_CATEGORIES");
    return Table().categoryCounts[category];
}

const FriendEntry* FriendCliGetData(uint32_t id) {
    const TIdMgr<FriendRecord>& ids = Table().ids;
    // Callers use the result without a null test, so an id out of range or already removed must
    // stop here.
    ASSERT_MSG(id < ids.Count(), "friendId < m_array.Count()");
    const FriendRecord* record = ids.Peek(id);
    ASSERT_MSG(record, "data");
    return &record->entry;
}

const FriendEntry* FriendCliEnum(uint32_t* index) {
    // The caller starts with an index of 0 and passes the same variable until null comes back, as
    // RemoveAll does with its cursor.
    const FriendRecord* record = Table().ids.Next(index);
    return record ? &record->entry : nullptr;
}

const FriendEntry* FriendCliFindByName(const wchar_t* friendName) {
    return IFriendFindByName(friendName);
}

const FriendEntry* FriendCliFindByCharName(const wchar_t* characterName) {
    // Character names, unlike friend names, are not kept unique by IFriendCreate, so two entries
    // may share one and a single one of them is returned.
    FriendRecord* record = RecordOf(Table().byCharacter.Find(characterName));
    return record ? &record->entry : nullptr;
}

const FriendEntry* FriendCliFindByGuid(const uint8_t* guid) {
    return IFriendFindByGuid(guid);
}

uint32_t FriendCliIsIgnored(const wchar_t* characterName) {
    const FriendEntry* entry = FriendCliFindByCharName(characterName);
    return entry && entry->category == FRIEND_CATEGORY_IGNORED;
}

bool IFriendGuidIsZero(const uint8_t* guid) {
    static const uint8_t s_zero[FRIEND_GUID_BYTES] = {};
    return !std::memcmp(guid, s_zero, FRIEND_GUID_BYTES);
}
