// The guild client's internal layer: its record in property slot 15, the guild registry, the
// alliance, territories, members, invitations and history, and the operations that the receive
// entries, the requests and the accessors share.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/idmgr.h"
#include "base/rtl/list.h"
#include "base/rtl/pool.h"
#include "client/guild/guildcli.h"

// Guild indexes are the registry table's indexes; the wire carries them in 16 bits.
const uint32_t GUILD_INDEX_LIMIT = 0x10000;

// The levels from which a guild shows its emblem and has a guild hall.
const uint32_t GUILD_LEVEL_EMBLEM = 20;
const uint32_t GUILD_LEVEL_HALL = 40;

const uint32_t GUILD_ALLIANCE_LEADING = 3;
const uint32_t GUILD_ALLIANCE_COUNTED = 2;  // entries of this rank and above count for the points

// Member update flags.
const uint32_t GUILD_UPDATE_CHARACTER_NAME = 1;
const uint32_t GUILD_UPDATE_TEXT = 2;
const uint32_t GUILD_UPDATE_STATUS = 4;
const uint32_t GUILD_UPDATE_RANK = 8;

const uint32_t GUILD_INVITE_ALLIANCE = 0;
const uint32_t GUILD_INVITE_MEMBER = 2;

// The record of an index of `table`, null when the index is not in use.
template <class T>
T* IGuildSlotGet(const TIdMgr<T>& table, uint32_t index) {
    return table.Exists(index) ? table.Peek(index) : nullptr;
}

struct GuildMemberKey {
    using Arg = const wchar_t*;
    const wchar_t* m_name;
    static uint32_t Hash(const wchar_t* name) { return StrHash(name); }
    bool Equals(const wchar_t* name) const { return !StrCmp(m_name, name); }
};

struct GuildCliMember {
    GuildMemberKey key;  // points at view.name
    GuildCliMemberView view;
    THashLink<GuildCliMember> hashLink;
};

struct GuildCliMemberUpdate {
    uint32_t flags;
    wchar_t characterName[GUILD_MEMBER_NAME_CHARS];
    wchar_t text[GUILD_TEXT_CHARS];
    uint32_t offlineMinutes;
    uint32_t rank;
    uint32_t onlineStatus;
};

struct GuildCliContext {
    GuildCliContext();
    ~GuildCliContext();

    // Alliance.
    GuildCliAllianceEntry* ownEntry = nullptr;
    TList<GuildCliAllianceEntry> alliance;
    THashTable<GuildCliAllianceEntry, GuildGuidKey> allianceHash;

    wchar_t localName[GUILD_MEMBER_NAME_CHARS] = {};
    uint32_t ready = 0;
    uint32_t ownGuild = 0;
    uint8_t playerGuildData[GUILD_GUID_BYTES] = {};
    uint32_t hallMap = 0;
    wchar_t motd[GUILD_MOTD_CHARS] = {};
    wchar_t motdAuthor[GUILD_MEMBER_NAME_CHARS] = {};
    uint32_t rank = 0;
    uint32_t travelValue = 0;

    // Territories.
    TArray<GuildCliTerritory> territories{2};
    uint32_t sideCounts[2] = {};
    uint32_t territoryByte = 0;
    uint32_t territoryValue = 0;
    uint32_t territoriesComplete = 1;

    // History.
    TArray<GuildCliEvent*> events{64};
    TList<GuildCliEvent> eventList;

    // Registry.
    uint32_t hallGuild = 0;
    MemPool pool = {};
    TArray<GuildClient::Guild*> guilds{64};
    THashTable<GuildClient::Guild, GuildGuidKey> guildHash;

    // Invitations and members.
    TIdMgr<GuildCliInvite> invites;
    uint32_t inviteCounts[GUILD_INVITE_KINDS] = {};
    TIdMgr<GuildCliMember> members;
    uint32_t memberCount = 0;
    uint32_t rankCounts[GUILD_RANKS] = {};
    THashTable<GuildCliMember, GuildMemberKey> memberHash;
    GuildCliMemberUpdate* memberUpdate = nullptr;
};

GuildCliContext* IGuildCliGetContext();
void IGuildBroadcast(uint32_t msgId, const void* payload);
void IGuildPost(uint32_t msgId, std::initializer_list<uint32_t> words);

// --- Registry ---

// The record of `guild` (0 = the own guild), null when there is none.
GuildClient::Guild* IGuildFind(uint32_t guild);
// The fields of messages 287 and 288 that make a guild record.
struct GuildRecordFields {
    uint32_t guildIndex;
    const uint8_t* guid;
    const wchar_t* name;
    const wchar_t* tag;
    uint32_t level;
    GuildCliEmblem emblem;
    uint32_t faction;
    uint32_t points;
    uint32_t flagsByte;
    bool full;  // 288: the territory and the status words too
    uint32_t territory;
    uint32_t statusA, statusB, statusC;
};
GuildClient::Guild* IGuildStore(const GuildRecordFields& fields);
void IGuildEmptyRegistry();
// Every clear but the registry's: the own guild, its alliance, history, members and update.
void IGuildClearOwn(GuildCliContext* context);

// --- Alliance and territories ---

// Makes the own entry from the own guild's record (none for guild index 0).
void IGuildSetOwnEntry(uint32_t guild);
void IGuildAllianceSet(uint32_t guild, const uint8_t* guid, uint32_t rank, uint32_t value);
void IGuildAllianceRemove(const uint8_t* guid);
// Gives the alliance entries of the record's guid the record's index.
void IGuildAllianceAttach(GuildClient::Guild* guild);
void IGuildAllianceDetachAll();
// Frees every alliance entry, the own one included; posts UiMsgGuildAllianceCleared.
void IGuildAllianceEmpty();
void IGuildTerritoryAdd(const GuildCliTerritory& territory);
void IGuildTerritoryEnd(uint32_t value, uint32_t byteValue);

// --- Members, invitations and history ---

void IGuildMemberAdd(const GuildCliMemberView& fields);
void IGuildMemberRemove(const wchar_t* name);
GuildCliMemberUpdate* IGuildMemberUpdate();
// Applies the pending update to the member of `name`; false when there is no such member.
bool IGuildMemberApply(const wchar_t* name);
void IGuildMembersEmpty();
void IGuildInviteAdd(const GuildCliInvite& fields);
void IGuildInviteRemove(const uint8_t* guid, uint32_t kind);
// Drops every invitation of `kind`, posting their removals when `post` is set.
void IGuildInvitesDrop(uint32_t kind, bool post);
void IGuildInvitesEmpty();
void IGuildEventAdd(uint32_t date, const wchar_t* text);
void IGuildEventsEmpty();
