// The observe table (missionobserve.h): entries gathered until the list completes, then committed
// in arrival order and by game key.
#include "client/mission/missionobserve.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg.h"

// Keeps the list of watchable games in two stages. A 0x19C message becomes a node on a pending
// list that no query reads; the 0x19D message frees the old list, moves the pending nodes into an
// array in arrival order and a hash table by game key, and posts the change. The count, index and
// key lookups read only the committed half. The table hangs off the mission client's context and
// owns its nodes, so entry pointers handed out last only until the next list completes or the
// context is cleared.
struct MissionObserveNode {
    THashKeyVal<uint32_t> key;
    THashLink<MissionObserveNode> hashLink;
    TLink<MissionObserveNode> pendingLink;
    MissionCliObserveEntry entry;
    wchar_t names[MISSION_OBSERVE_TEAMS][MISSION_OBSERVE_NAME_CHARS];
};

// A node is owned by pending or by committed, never by both; byKey only indexes the committed
// ones.
struct MissionObserveTable {
    MissionObserveTable() : byKey(PriqLinkOffset(&MissionObserveNode::hashLink)) {
        pending.SetLinkOffset(PriqLinkOffset(&MissionObserveNode::pendingLink));
    }
    ~MissionObserveTable() {
        while (MissionObserveNode* node = pending.Head())
            MemDeleteObject(node);
        FreeCommitted();
    }
    // Does not touch byKey, so it relies on a node's hash link leaving the table when the node is
    // deleted.
    void FreeCommitted() {
        for (MissionObserveNode* node : committed)
            MemDeleteObject(node);
        committed.Clear();
    }

    TList<MissionObserveNode> pending;
    THashTable<MissionObserveNode, THashKeyVal<uint32_t>> byKey;
    TArray<MissionObserveNode*> committed{64};
};

namespace {

const uint32_t REFRESH_MS = 15000;

struct TeamFields {
    uint32_t flags, value, values[5], value16, value8;
    wchar_t name[MISSION_OBSERVE_NAME_CHARS];
};
// Laid over the decoded words, so order and sizes must match the message: eight leading words,
// then the teams.
struct ObserveEntryRecord {
    uint32_t msgId, gameKey, mapId, minutes, values[3], teamCount;
    TeamFields teams[MISSION_OBSERVE_TEAMS];
};

MissionObserveTable* ObserveTable() {
    MissionCliContext* context = IMissionCliGetContext();
    if (!context->observeTable)
        context->observeTable = MemNewObject<MissionObserveTable>(__FILE__, __LINE__);
    return context->observeTable;
}

void PostChanged() {
    static uint32_t s_none = 0;
    IMissionCliPost(UI_MSG_OBSERVE_LIST_CHANGED, &s_none);
}

}  // namespace

// Drops half-gathered entries too; the zeroed time lets the next list request go out at once.
void IMissionCliObserveClear(MissionCliContext* context) {
    MemDeleteObject(context->observeTable);
    context->observeTable = nullptr;
    context->observeRefreshTime = 0;
}

int MissionCliOnObserveEntry(const void* record, void*) {
    const ObserveEntryRecord* msg = static_cast<const ObserveEntryRecord*>(record);
    MissionObserveNode* node = MemNewObject<MissionObserveNode>(__FILE__, __LINE__);
    MissionCliObserveEntry& entry = node->entry;
    entry.gameKey = msg->gameKey;
    entry.mapId = msg->mapId;
    entry.minutes = msg->minutes;
    std::memcpy(entry.values, msg->values, sizeof(entry.values));
    // A count of 5 becomes 2, which keeps the loop inside both team arrays.
    entry.teamCount = msg->teamCount < MISSION_OBSERVE_TEAMS ? msg->teamCount : MISSION_OBSERVE_TEAMS;
    for (uint32_t i = 0; i < entry.teamCount; ++i) {
        const TeamFields& in = msg->teams[i];
        MissionCliObserveTeam& team = entry.teams[i];
        team.value = in.value;
        // Bits 0 and 1: flags of 2 give flagA 0 and flagB 1.
        team.flagA = in.flags & 1;
        team.flagB = in.flags >> 1 & 1;
        std::memcpy(team.values, in.values, sizeof(team.values));
        team.value16 = in.value16;
        team.value8 = in.value8;
        StrCopy(node->names[i], in.name, MISSION_OBSERVE_NAME_CHARS);
        // Points into the node itself, so the node must not be copied or moved while the entry is
        // in use.
        team.name = node->names[i];
    }
    node->key.m_value = msg->gameKey;
    ObserveTable()->pending.Link(node);
    return 1;
}

int MissionCliOnObserveListEnd(const void*, void*) {
    MissionObserveTable* table = ObserveTable();
    // Has to come before the loop: games of the old list still in byKey would make the new ones
    // count as duplicates.
    table->FreeCommitted();
    while (MissionObserveNode* node = table->pending.Head()) {
        table->pending.Unlink(node);
        // A game the list names twice is listed once, as it came first.
        if (table->byKey.Find(node->key.m_value)) {
            LogMsg(2, "Game message 0x19C: game %u listed twice; ignored", node->key.m_value);
            MemDeleteObject(node);
            continue;
        }
        table->byKey.Add(node, THashKeyVal<uint32_t>::Hash(node->key.m_value));
        table->committed.Add(node);
    }
    PostChanged();
    return 1;
}

uint32_t MissionCliObserveGetCount() {
    return ObserveTable()->committed.Count();
}

const MissionCliObserveEntry* MissionCliObserveGetEntry(uint32_t index) {
    const TArray<MissionObserveNode*>& committed = ObserveTable()->committed;
    return index < committed.Count() ? &committed[index]->entry : nullptr;
}

const MissionCliObserveEntry* MissionCliObserveFind(uint32_t gameKey) {
    const MissionObserveNode* node = ObserveTable()->byKey.Find(gameKey);
    return node ? &node->entry : nullptr;
}

void MissionCliObserveRequestList() {
    MissionCliContext* context = IMissionCliGetContext();
    uint32_t now = TimeGetMs();
    // Zero means no request yet. The unsigned difference stays right when the clock wraps. After a
    // request at 1000, a call at 15000 is 14000 ms later and only announces the table at hand; one
    // at 16000 asks again.
    if (context->observeRefreshTime && now - context->observeRefreshTime < REFRESH_MS) {
        PostChanged();
        return;
    }
    MissionMsgSendObserveListRequest();
    context->observeRefreshTime = now;
}

void MissionCliObserveGame(uint32_t gameKey) {
    ASSERT_MSG(MissionCliObserveFind(gameKey), "context->observeTable.Find(gameKey)");
    MissionMsgSendObserveGame(gameKey);
}
