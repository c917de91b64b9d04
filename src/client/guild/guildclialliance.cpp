// The own guild's alliance with its leader and faction, and the territory list
// (guildcliint.h, guildcli.h).
#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/guild/guildcliint.h"
#include "client/guild/guildcliui.h"

using GuildClient::Guild;

namespace {

// Keeps the alliance entries in a list with a hash table by guid beside it, and holds a separate
// own entry that answers as the leader when the head of the list is not a leading one.
// IGuildAllianceSet and IGuildAllianceRemove change the entries and post messages for the
// interface, while the readers walk the list and look up guild records by index. Entries hold
// their own copy of the guid, so they can lose their indexes and be matched to new records later.
// Territories arrive one by one and are sorted for searching when the batch ends.
GuildCliAllianceEntry* NewEntry(uint32_t guild, const uint8_t* guid, uint32_t rank, uint32_t value) {
    GuildCliAllianceEntry* entry = MemNewObject<GuildCliAllianceEntry>(__FILE__, __LINE__);
    std::memcpy(entry->guildGuid.m_bytes, guid, GUILD_GUID_BYTES);
    entry->guildIndex = guild;
    entry->value = value;
    entry->allianceRank = rank;
    return entry;
}

void PostShown(const GuildCliAllianceEntry* entry) {
    IGuildBroadcast(UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED, entry);
}

// Takes a list entry out and frees it; the own entry shows again when the leader went.
void RemoveListEntry(GuildCliContext* context, GuildCliAllianceEntry* entry) {
    IGuildPost(UI_MSG_GUILD_ALLIANCE_ENTRY_REMOVED, {entry->guildIndex});
    if (entry->allianceRank == GUILD_ALLIANCE_LEADING && context->ownEntry)
        PostShown(context->ownEntry);
    MemDeleteObject(entry);
}

void FreeList(GuildCliContext* context) {
    // Deleting an entry must also unlink it, since the loop ends only when the list has no head
    // left.
    while (GuildCliAllianceEntry* entry = context->alliance.Head())
        MemDeleteObject(entry);
}

const GuildCliAllianceEntry* EntryOf(uint32_t guild) {
    GuildCliContext* context = IGuildCliGetContext();
    // Index 0 asks for the own guild. The list is searched first, so an own guild listed there
    // reports its listed rank and not the leading rank of its own entry.
    if (!guild)
        guild = context->ownGuild;
    for (GuildCliAllianceEntry* entry = context->alliance.Head(); entry; entry = context->alliance.Next(entry)) {
        if (entry->guildIndex == guild)
            return entry;
    }
    return context->ownEntry && context->ownEntry->guildIndex == guild ? context->ownEntry : nullptr;
}

}  // namespace

void IGuildSetOwnEntry(uint32_t guild) {
    GuildCliContext* context = IGuildCliGetContext();
    MemDeleteObject(context->ownEntry);
    context->ownEntry = nullptr;
    if (!guild)
        return;
    const Guild* record = IGuildFind(guild);
    ASSERT_MSG(record, "guild");
    context->ownEntry = NewEntry(guild, record->guildGuid.m_bytes, GUILD_ALLIANCE_LEADING, 0);
}

void IGuildAllianceSet(uint32_t guild, const uint8_t* guid, uint32_t rank, uint32_t value) {
    GuildCliContext* context = IGuildCliGetContext();
    // IGuildFind would turn index 0 into the own guild, so 0 is sorted out first and counts as
    // unknown.
    Guild* record = guild ? IGuildFind(guild) : nullptr;
    if (!record) {
        LogMsg(2, "Guild: %u Rank: %u", guild, rank);
        return;
    }
    if (rank == GUILD_ALLIANCE_COUNTED)
        IGuildInvitesDrop(GUILD_INVITE_ALLIANCE, true);
    // An ally set twice is replaced, not updated in place. The old entry is freed here while guid
    // is still read below, so guid must not point into that entry.
    if (GuildCliAllianceEntry* old = context->allianceHash.Find(guid))
        RemoveListEntry(context, old);
    GuildCliAllianceEntry* entry = NewEntry(guild, guid, rank, value);
    if (rank == GUILD_ALLIANCE_LEADING) {
        if (context->ownEntry)
            IGuildPost(UI_MSG_GUILD_ALLIANCE_ENTRY_REMOVED, {context->ownEntry->guildIndex});
        // The leading entry goes to the front, because GuildCliGetAllianceLeader looks only at the
        // head of the list.
        context->alliance.Link(entry, LIST_LINK_AFTER);
    } else {
        context->alliance.Link(entry);
    }
    context->allianceHash.Add(entry, GuildGuidKey::Hash(guid));
    PostShown(entry);
    record->flags |= GUILD_FLAG_ALLIANCE;
}

void IGuildAllianceRemove(const uint8_t* guid) {
    GuildCliContext* context = IGuildCliGetContext();
    if (Guild* record = context->guildHash.Find(guid))
        record->flags &= ~GUILD_FLAG_ALLIANCE;
    GuildCliAllianceEntry* entry = context->allianceHash.Find(guid);
    // The own entry is not in the hash table, so it can be found only by comparing its guid.
    if (!entry && context->ownEntry && context->ownEntry->guildGuid.Equals(guid))
        entry = context->ownEntry;
    if (!entry)
        return;
    if (entry->guildIndex == context->ownGuild) {
        // The own guild left its alliance.
        FreeList(context);
        // One message covers all the freed entries, and the own entry is shown after it, so the
        // interface ends up with the own guild alone.
        IGuildPost(UI_MSG_GUILD_ALLIANCE_CLEARED, {});
        if (context->ownEntry)
            PostShown(context->ownEntry);
        return;
    }
    RemoveListEntry(context, entry);
}

void IGuildAllianceAttach(Guild* guild) {
    GuildCliContext* context = IGuildCliGetContext();
    bool matched = false;
    // Matching by guid lets a guild come back under another index: an entry detached from index 6
    // gets 9 when the same guid is stored at 9. The own entry is tested as well, since the own
    // guild can stand in both places.
    if (GuildCliAllianceEntry* entry = context->allianceHash.Find(guild->guildGuid.m_bytes)) {
        entry->guildIndex = guild->guildIndex;
        matched = true;
    }
    if (context->ownEntry && context->ownEntry->guildGuid.Equals(guild->guildGuid.m_bytes)) {
        context->ownEntry->guildIndex = guild->guildIndex;
        matched = true;
    }
    if (matched)
        guild->flags |= GUILD_FLAG_ALLIANCE;
}

void IGuildAllianceDetachAll() {
    GuildCliContext* context = IGuildCliGetContext();
    for (GuildCliAllianceEntry* entry = context->alliance.Head(); entry; entry = context->alliance.Next(entry))
        entry->guildIndex = 0;
    if (context->ownEntry)
        context->ownEntry->guildIndex = 0;
}

void IGuildAllianceEmpty() {
    GuildCliContext* context = IGuildCliGetContext();
    FreeList(context);
    MemDeleteObject(context->ownEntry);
    context->ownEntry = nullptr;
    IGuildPost(UI_MSG_GUILD_ALLIANCE_CLEARED, {});
}

uint32_t GuildCliGetAllianceLeader() {
    const GuildCliContext* context = IGuildCliGetContext();
    const GuildCliAllianceEntry* first = context->alliance.Head();
    if (first && first->allianceRank == GUILD_ALLIANCE_LEADING)
        return first->guildIndex;
    return context->ownEntry ? context->ownEntry->guildIndex : 0;
}

uint32_t GuildCliIsAllianceLeader() {
    const GuildCliContext* context = IGuildCliGetContext();
    // The test of ownGuild is needed because the leader is 0 when there are no entries, which
    // would equal a missing own guild.
    return context->ownGuild && context->rank == GUILD_RANKS - 1 && context->ownGuild == GuildCliGetAllianceLeader();
}

void GuildCliGetAllianceFaction(uint32_t* faction, uint32_t* points) {
    GuildCliContext* context = IGuildCliGetContext();
    *faction = GUILD_FACTION_NONE;
    *points = 0;
    const GuildCliAllianceEntry* first = context->alliance.Head();
    if (!first) {
        if (const Guild* own = context->ownEntry ? IGuildFind(context->ownEntry->guildIndex) : nullptr) {
            *faction = own->faction;
            *points = own->factionPoints;
        }
        return;
    }
    // A detached leader has index 0, which IGuildFind would read as the own guild, so it is caught
    // here.
    const Guild* leader = first->guildIndex ? IGuildFind(first->guildIndex) : nullptr;
    if (!leader)
        return;
    *faction = leader->faction;
    for (const GuildCliAllianceEntry* entry = first; entry; entry = context->alliance.Next(entry)) {
        const Guild* record = entry->guildIndex ? IGuildFind(entry->guildIndex) : nullptr;
        // With a leader at 100 points, a counted ally of the same faction at 50 and one of another
        // faction at 30, the total is 150.
        if (entry->allianceRank >= GUILD_ALLIANCE_COUNTED && record && record->faction == *faction)
            *points += record->factionPoints;
    }
}

const GuildCliAllianceEntry* GuildCliAllianceNext(const GuildCliAllianceEntry* entry) {
    const GuildCliContext* context = IGuildCliGetContext();
    if (!entry)
        return context->alliance.Head() ? context->alliance.Head() : context->ownEntry;
    // The own entry comes up only when the list is empty. It is not linked there, so the walk ends
    // here.
    if (entry == context->ownEntry)
        return nullptr;
    return context->alliance.Next(entry);
}

const uint8_t* GuildCliAllianceGetGuid(uint32_t guild) {
    const GuildCliAllianceEntry* entry = EntryOf(guild);
    return entry ? entry->guildGuid.m_bytes : nullptr;
}

uint32_t GuildCliAllianceGetRank(uint32_t guild) {
    const GuildCliAllianceEntry* entry = EntryOf(guild);
    return entry ? entry->allianceRank : 0;
}

// --- Territories ---

void IGuildTerritoryAdd(const GuildCliTerritory& territory) {
    GuildCliContext* context = IGuildCliGetContext();
    // The first territory after a finished batch starts a new list: add, add, end, add leaves one
    // territory.
    if (context->territoriesComplete) {
        context->territories.SetCount(0);
        context->sideCounts[0] = context->sideCounts[1] = 0;
        context->territoriesComplete = 0;
    }
    context->territories.Add(territory);
    ++context->sideCounts[territory.side];
}

void IGuildTerritoryEnd(uint32_t value, uint32_t byteValue) {
    GuildCliContext* context = IGuildCliGetContext();
    context->territoryValue = value;
    context->territoryByte = byteValue;
    context->territoriesComplete = 1;
    // GuildCliTerritoryFind searches by sorted key, so the sort has to precede the message that
    // announces the list.
    std::sort(context->territories.begin(), context->territories.end(),
              [](const GuildCliTerritory& a, const GuildCliTerritory& b) { return a.locationKey < b.locationKey; });
    IGuildPost(UI_MSG_GUILD_TERRITORIES_READY, {});
}

const GuildCliTerritory* GuildCliTerritoryFind(uint32_t locationKey) {
    uint32_t index = 0;
    return ArraySortedFind(IGuildCliGetContext()->territories, locationKey, &index);
}

uint32_t GuildCliTerritoryGetByte() {
    return IGuildCliGetContext()->territoryByte;
}
