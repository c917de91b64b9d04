// The mission's feat groups (missionstatus.h): entries the server sends in batches, a group
// complete when the server says so, and requests that a fresh group answers at once.
#include <cstring>

#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg.h"
#include "client/mission/missionstatusint.h"

// Files feat records from the server under their group and index, and tells the interface when a
// group can be read. MissionCliOnFeatEntry stores each record, and MissionCliOnFeatComplete stamps
// the group with the time and posts UI_MSG_FEAT_GROUP_READY. The next entry for a completed group
// empties it first, so one batch replaces another. MissionCliFeatRequest posts the same message
// for a fresh group or else asks the server. A block holds the characters its entry points to, so
// entry and texts live and die together.
struct MissionFeatEntryBlock {
    MissionCliFeatEntry entry;
    wchar_t name[64];
    wchar_t texts[MISSION_FEAT_TEXTS][20];
};

namespace {

// A group completed this recently answers a request without asking the server.
const uint32_t FRESH_MS = 60000;

struct FeatEntryRecord {
    uint32_t msgId, group, value, subGroup, index, number;
    wchar_t name[64];
    uint32_t textCount;
    wchar_t texts[MISSION_FEAT_TEXTS][20];
};
struct GroupRecord {
    uint32_t msgId, group, subGroup;
};

// Packs the pair into one key: group 5 with subGroup 2 gives 0x50002. Pairs stay distinct as long
// as both numbers fit in 16 bits.
uint32_t KeyOf(uint32_t group, uint32_t subGroup) {
    return group << 16 | subGroup;
}

MissionFeatGroup* FindGroup(uint32_t group, uint32_t subGroup) {
    return IMissionStatus()->feats.Find(KeyOf(group, subGroup));
}

void PostReady(uint32_t group, uint32_t subGroup) {
    uint32_t payload[2] = {group, subGroup};
    IMissionCliPost(UI_MSG_FEAT_GROUP_READY, payload);
}

}  // namespace

MissionFeatGroup::~MissionFeatGroup() {
    FreeEntries();
}

void MissionFeatGroup::FreeEntries() {
    for (MissionFeatEntryBlock* block : entries)
        MemDeleteObject(block);
    entries.Clear();
}

MissionStatus::MissionStatus() : feats(PriqLinkOffset(&MissionFeatGroup::hashLink)) {}

MissionStatus::~MissionStatus() {
    // The loop ends only because deleting a group also takes it out of feats; Head would otherwise
    // return the same group again.
    while (MissionFeatGroup* group = feats.Head())
        MemDeleteObject(group);
}

int MissionCliOnFeatEntry(const void* record, void*) {
    const FeatEntryRecord* msg = static_cast<const FeatEntryRecord*>(record);
    MissionStatus* status = IMissionStatus();
    MissionFeatGroup* group = FindGroup(msg->group, msg->subGroup);
    if (!group) {
        group = MemNewObject<MissionFeatGroup>(__FILE__, __LINE__);
        group->key.m_value = KeyOf(msg->group, msg->subGroup);
        // The key is set before this, since the hash is taken from it.
        status->feats.Add(group, THashKeyVal<uint32_t>::Hash(group->key.m_value));
    } else if (group->complete) {
        // A new batch of the group begins.
        group->FreeEntries();
        group->complete = false;
    }
    MissionFeatEntryBlock* block = MemNewObject<MissionFeatEntryBlock>(__FILE__, __LINE__);
    MissionCliFeatEntry& entry = block->entry;
    entry = {msg->group, msg->value, msg->subGroup, msg->index, msg->number, block->name, 0, {}};
    StrCopy(block->name, msg->name, 64);
    // The count comes from the message, so it is capped at the number of text slots before it
    // drives the loop.
    entry.textCount = msg->textCount < MISSION_FEAT_TEXTS ? msg->textCount : MISSION_FEAT_TEXTS;
    for (uint32_t i = 0; i < entry.textCount; ++i) {
        StrCopy(block->texts[i], msg->texts[i], 20);
        entry.texts[i] = block->texts[i];
    }
    TArray<MissionFeatEntryBlock*>& entries = group->entries;
    if (msg->index >= entries.Count()) {
        uint32_t old = entries.Count();
        // Entries may arrive in any order: index 3 in an empty group grows the list to 4 and nulls
        // all four slots, and 0 to 2 stay null until their records come.
        entries.SetCount(msg->index + 1);
        entries.ZeroRange(old, msg->index + 1 - old);
    }
    // A repeated index replaces the earlier entry; a slot not filled before holds null here.
    MemDeleteObject(entries[msg->index]);
    entries[msg->index] = block;
    return 1;
}

int MissionCliOnFeatComplete(const void* record, void*) {
    const GroupRecord* msg = static_cast<const GroupRecord*>(record);
    MissionFeatGroup* group = FindGroup(msg->group, msg->subGroup);
    if (!group)
        return 1;
    // No entry came since the last completion, so the new batch is empty and the old entries must
    // go.
    if (group->complete)
        group->FreeEntries();
    group->complete = true;
    group->completedMs = TimeGetMs();
    PostReady(msg->group, msg->subGroup);
    return 1;
}

// The pointer reaches into the group's block and holds only until that index is sent again or the
// group is emptied. Null means an unknown group, an index past the end or a gap.
const MissionCliFeatEntry* MissionCliFeatGetEntry(uint32_t groupId, uint32_t subGroup, uint32_t index) {
    const MissionFeatGroup* group = FindGroup(groupId, subGroup);
    if (!group || index >= group->entries.Count() || !group->entries[index])
        return nullptr;
    return &group->entries[index]->entry;
}

void MissionCliFeatRequest(uint32_t groupId, uint32_t subGroup) {
    const MissionFeatGroup* group = FindGroup(groupId, subGroup);
    // Completed at 10000, a group still answers at 69999; at 70000 the difference is 60000 and the
    // server is asked.
    if (group && group->complete && TimeGetMs() - group->completedMs < FRESH_MS) {
        PostReady(groupId, subGroup);
        return;
    }
    MissionMsgSendFeatGroupRequest(groupId, subGroup);
}
