// The guild client: the player's own guild and rank, every guild record the game server names,
// the own guild's alliance, the territories, the members, invitations and history, and the message
// of the day, kept in property slot 15 from the game server's guild messages (guildmsg.h). The
// guild windows read them and send the guild requests, each a transaction whose result comes back
// as UI message 0x100000DD; the mission client clears and releases the guilds around map changes.
//
// A guild is named by its guild index; 0 in an argument means the own guild.
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"
#include "client/guild/guildcliui.h"

const uint32_t GUILD_GUID_BYTES = 16;
const uint32_t GUILD_RANKS = 6;  // 0 to 5; 5 is the highest
const uint32_t GUILD_INVITE_KINDS = 3;
const uint32_t GUILD_NAME_CHARS = 32;
const uint32_t GUILD_TAG_CHARS = 6;
const uint32_t GUILD_MEMBER_NAME_CHARS = 20;
const uint32_t GUILD_TEXT_CHARS = 64;
const uint32_t GUILD_MOTD_CHARS = 256;
// The faction of a guild without a record, and the territory code of none.
const uint32_t GUILD_FACTION_NONE = 4;
const uint32_t GUILD_TERRITORY_NONE = 7;

// A guild's identity across maps, as a hash key: compared as four 32-bit words, hashed with the
// base library's byte hash over all sixteen bytes.
struct GuildGuidKey {
    using Arg = const uint8_t*;
    uint8_t m_bytes[GUILD_GUID_BYTES];
    static uint32_t Hash(const uint8_t* guid);
    bool Equals(const uint8_t* guid) const;
};

// The emblem's seven values as the server sent them; the tabard controls interpret them.
struct GuildCliEmblem {
    uint32_t words[7];
};

namespace GuildClient {

struct Guild {
    GuildGuidKey guildGuid;
    THashLink<Guild> hashLink;
    uint32_t guildIndex;
    uint32_t statusA;
    uint32_t level;
    wchar_t name[GUILD_NAME_CHARS];
    uint32_t statusB;
    uint32_t faction;
    uint32_t factionPoints;
    uint32_t statusC;
    wchar_t tag[GUILD_TAG_CHARS];
    uint32_t flags;  // GUILD_FLAG_...
    GuildCliEmblem emblem;
    uint32_t territory;
};

}  // namespace GuildClient

// Guild record flags.
const uint32_t GUILD_FLAG_ALLIANCE = 1;
const uint32_t GUILD_FLAG_FULL_RECORD = 2;
const uint32_t GUILD_FLAG_4 = 4;
const uint32_t GUILD_FLAG_HALL = 8;  // the guild of the current guild-hall map

// An entry of the own guild's alliance; alliance rank 3 leads the alliance.
struct GuildCliAllianceEntry {
    GuildGuidKey guildGuid;
    uint32_t guildIndex;  // 0 while the guild has no record on this map
    uint32_t value;
    uint32_t allianceRank;
    TLink<GuildCliAllianceEntry> listLink;
    THashLink<GuildCliAllianceEntry> hashLink;
};

struct GuildCliTerritory {
    uint32_t locationKey;
    uint32_t byteValue;
    uint32_t side;  // 0 or 1
    uint32_t value;
    wchar_t name[GUILD_NAME_CHARS];
    wchar_t tag[GUILD_TAG_CHARS];
    GuildCliEmblem emblem;
};

// A member as the interface sees it: the name, then the fields in order.
struct GuildCliMemberView {
    wchar_t name[GUILD_MEMBER_NAME_CHARS];
    wchar_t characterName[GUILD_MEMBER_NAME_CHARS];
    wchar_t thirdName[GUILD_MEMBER_NAME_CHARS];
    wchar_t text[GUILD_TEXT_CHARS];
    uint32_t offlineMinutes;
    uint32_t statusTime;  // TimeGetMs when the offline minutes and online status were set
    uint32_t date;        // days since 1 January 1900 in bits 0-15, the minute of the day above
    uint32_t rank;
    uint32_t onlineStatus;  // 0 offline, 1 to 3 online
    uint32_t index;
};

struct GuildCliInvite {
    wchar_t guildName[GUILD_NAME_CHARS];
    wchar_t tag[GUILD_TAG_CHARS];
    wchar_t inviter[GUILD_NAME_CHARS];
    uint32_t elapsedMinutes;
    uint32_t arrivalTime;
    uint32_t date;
    uint32_t slot;
    uint32_t kind;  // 0 alliance, 1 guest, 2 member
    uint8_t guildGuid[GUILD_GUID_BYTES];
};

struct GuildCliEvent {
    uint32_t date;
    wchar_t text[GUILD_TEXT_CHARS];
    uint32_t index;
    TLink<GuildCliEvent> link;
};

// --- The own guild ---

uint32_t GuildCliGetPlayerGuild();
uint32_t GuildCliGetPlayerRank();
// The local player's character name as the own guild last saw it; null when empty.
const wchar_t* GuildCliGetMemberName();
const uint8_t* GuildCliGetPlayerGuildData();  // 16 bytes
uint32_t GuildCliIsReady();
// The own guild hall's map while the own guild's level is at least 40, else MISSIONS.
uint32_t GuildCliGetHallMap();
// The guild of the current guild-hall map, 0 when none.
uint32_t GuildCliGetHallGuild();
uint32_t GuildCliGetTravelValue();
const wchar_t* GuildCliGetMotd();
// The message of the day's author, or the (empty) message when the message is empty.
const wchar_t* GuildCliGetMotdAuthor();

// --- Guild records (defaults for a guild without a record) ---

const wchar_t* GuildCliGuildGetName(uint32_t guild);  // null
const wchar_t* GuildCliGuildGetTag(uint32_t guild);   // null
uint32_t GuildCliGuildGetLevel(uint32_t guild);       // 0
// The emblem from level 20 on, else null.
const GuildCliEmblem* GuildCliGuildGetEmblem(uint32_t guild);
uint32_t GuildCliGuildGetStatusA(uint32_t guild);
uint32_t GuildCliGuildGetStatusB(uint32_t guild);
uint32_t GuildCliGuildGetStatusC(uint32_t guild);
// The faction and its points; GUILD_FACTION_NONE and 0 without a record.
void GuildCliGuildGetFaction(uint32_t guild, uint32_t* faction, uint32_t* points);
uint32_t GuildCliGuildGetTerritory(uint32_t guild);  // GUILD_TERRITORY_NONE
uint32_t GuildCliGuildIsAllianceMember(uint32_t guild);
uint32_t GuildCliGuildTestFlag4(uint32_t guild);
const GuildClient::Guild* GuildCliFindGuildByGuid(const uint8_t* guid);

// --- Alliance and territories ---

// The leading guild's index: the first alliance entry when it leads, else the own entry; 0 when
// neither exists.
uint32_t GuildCliGetAllianceLeader();
// 1 when the local player, of rank 5, leads the leading guild.
uint32_t GuildCliIsAllianceLeader();
// The alliance's faction and points; GUILD_FACTION_NONE and 0 by default.
void GuildCliGetAllianceFaction(uint32_t* faction, uint32_t* points);
// Null: the first entry shown (the own entry when the list is empty); an entry: the next one.
const GuildCliAllianceEntry* GuildCliAllianceNext(const GuildCliAllianceEntry* entry);
const uint8_t* GuildCliAllianceGetGuid(uint32_t guild);
uint32_t GuildCliAllianceGetRank(uint32_t guild);
const GuildCliTerritory* GuildCliTerritoryFind(uint32_t locationKey);
uint32_t GuildCliTerritoryGetByte();

// --- Members, invitations and history ---

const GuildCliMemberView* GuildCliGetMember(uint32_t index);
// The next member from `*cursor` (start at 0) on, the cursor moved past it; null at the end.
const GuildCliMemberView* GuildCliNextMember(uint32_t* cursor);
uint32_t GuildCliCountRanks3To5();
const GuildCliInvite* GuildCliGetInvite(uint32_t slot);
const GuildCliInvite* GuildCliNextInvite(uint32_t* cursor);
uint32_t GuildCliGetInviteCount(uint32_t kind);
const uint8_t* GuildCliGetInviteGuid(uint32_t slot);
const GuildCliEvent* GuildCliGetEvent(uint32_t index);

// --- Requests: each answers through UiMsgGuildTransactionResult {id, code} when refused ---

void GuildCliRequest177(const wchar_t* name, uint32_t transaction);  // rank 5
void GuildCliRequest178(const wchar_t* name, uint32_t transaction);  // rank 5
void GuildCliInviteAlliance(const wchar_t* guildName, uint32_t transaction);
void GuildCliInviteGuest(const wchar_t* name, uint32_t transaction);
void GuildCliInviteMember(const wchar_t* name, uint32_t transaction);
// Accept or decline the invitation of `slot`: result 17 when there is none.
void GuildCliAcceptInvite(uint32_t slot, uint32_t transaction);
void GuildCliDeclineInvite(uint32_t slot, uint32_t transaction);
void GuildCliRequest182(const wchar_t* name, uint32_t transaction);
void GuildCliRequest183(uint32_t guild, uint32_t transaction);
void GuildCliRequest184(const wchar_t* name, uint32_t transaction);
void GuildCliLeaveGuild(uint32_t transaction);
// Leave the alliance, unless the own guild leads it (then nothing, silently).
void GuildCliLeaveAlliance(uint32_t transaction);
void GuildCliRequest187(const wchar_t* name, uint32_t transaction);
void GuildCliSetMotd(const wchar_t* text, uint32_t transaction);
void GuildCliCancelInviteAlliance(const wchar_t* guildName, uint32_t transaction);
void GuildCliCancelInviteMember(const wchar_t* name, uint32_t transaction);

// --- Clearing ---

// The game connection was made: the own guild is unknown until the server names it.
void GuildCliClearOwnGuild();
// The map changes: every guild record is released; alliance entries stay, without their records.
void GuildCliReleaseGuilds();
// Everything is cleared; posts UiMsgGuildChanged.
void GuildCliReset();

// Payloads of the guild UI messages that carry pointers; valid only while broadcast.
struct GuildCliUiPlayerGuild {
    const wchar_t* name;
    const wchar_t* tag;
    GuildCliEmblem emblem;
};
struct GuildCliUiRecord {
    uint32_t guild;
    const GuildClient::Guild* record;
};
// The member as it is now, and its status before the update.
struct GuildCliUiMemberUpdated {
    const GuildCliMemberView* member;
    uint32_t statusTime;
    uint32_t onlineStatus;
};
struct GuildCliUiMotd {
    const wchar_t* motd;
    const wchar_t* author;
};
