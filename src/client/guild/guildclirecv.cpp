// The receive entries of the guild messages (guildclirecv.h).
#include "client/guild/guildclirecv.h"

#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/comm/commcli.h"
#include "client/guild/guildcliint.h"
#include "client/guild/guildcliui.h"
#include "client/guild/guildmsg.h"
#include "client/mission/missioncli.h"
#include "engine/text/text.h"

using GuildClient::Guild;

namespace {

// The message of the day goes to the chat as this text, with the author and the message.
const TextId MOTD_TEXT = 532;
// The channel in which GuildCliOnMotd prints the message of the day.
const uint32_t GUILD_CHAT_CHANNEL = 10;

// The records below are laid over the received data by As, so their field order and sizes must
// match what the message tables deliver. Each begins with the message id, which lets an entry
// serving several messages read it through this type before it picks the full layout.
struct IdRecord {
    uint32_t id;
};
struct ValueRecord {
    uint32_t id, value;
};
// Two plain values whose meaning depends on the entry: the end of the territories, a member's
// status or a transaction result.
struct PairRecord {
    uint32_t id, first, second;
};
// Shared by the messages of GuildCliOnGuildValue; `points` is read for the faction message alone.
struct GuildValueRecord {
    uint32_t id, guild, value, points;
};
struct AllianceRecord {
    uint32_t id, guild;
    uint8_t guid[GUILD_GUID_BYTES];
    uint32_t rank, value;
};
// Names an alliance entry or an invitation by guild guid. `kind` is read for invitations only.
struct GuidRecord {
    uint32_t id;
    uint8_t guid[GUILD_GUID_BYTES];
    uint32_t kind;
};
struct OwnGuildRecord {
    uint32_t id, guild;
    uint8_t data[GUILD_GUID_BYTES];
    uint32_t rank;
};
struct EmblemFields {
    uint32_t words[7];
};
struct TerritoryRecord {
    uint32_t id, key, byteValue, side, value;
    wchar_t name[GUILD_NAME_CHARS];
    wchar_t tag[GUILD_TAG_CHARS];
    EmblemFields emblem;
};
struct EventRecord {
    uint32_t id, date;
    wchar_t text[GUILD_TEXT_CHARS];
};
// The common start of the two guild records, so that FieldsOf can serve both.
struct RecordHead {
    uint32_t id, guild;
    uint8_t guid[GUILD_GUID_BYTES];
    wchar_t name[GUILD_NAME_CHARS];
    wchar_t tag[GUILD_TAG_CHARS];
    uint32_t level;
};
struct GuildRecordMsg {
    RecordHead head;
    EmblemFields emblem;
    uint32_t faction, points, flags;
};
// Not an extension of GuildRecordMsg: the territory stands before the emblem, and the status words
// come in the order C, B, A ahead of the flags. The two tails must be read separately.
struct FullRecordMsg {
    RecordHead head;
    uint32_t territory;
    EmblemFields emblem;
    uint32_t faction, points, statusC, statusB, statusA, flags;
};
struct InviteRecord {
    uint32_t id;
    uint8_t guid[GUILD_GUID_BYTES];
    wchar_t guildName[GUILD_NAME_CHARS];
    wchar_t tag[GUILD_TAG_CHARS];
    wchar_t inviter[GUILD_MEMBER_NAME_CHARS];
    uint32_t date, elapsedMinutes, kind;
};
// The fields named `unused` here and in MemberTextRecord are never read, but they keep the
// following fields at their offsets.
struct MemberRecord {
    uint32_t id;
    wchar_t name[GUILD_MEMBER_NAME_CHARS];
    wchar_t characterName[GUILD_MEMBER_NAME_CHARS];
    wchar_t thirdName[GUILD_MEMBER_NAME_CHARS];
    wchar_t text[GUILD_TEXT_CHARS];
    uint32_t unused, offlineMinutes, date, onlineStatus, rank;
};
struct NameRecord {
    uint32_t id;
    wchar_t name[GUILD_MEMBER_NAME_CHARS];
};
struct MemberTextRecord {
    uint32_t id, unused;
    wchar_t text[GUILD_TEXT_CHARS];
};
struct MotdRecord {
    uint32_t id;
    wchar_t motd[GUILD_MOTD_CHARS];
    wchar_t author[GUILD_MEMBER_NAME_CHARS];
};

// Views the received record in place without copying. Pointers taken from it are good only as long
// as the record, so whatever is kept must be copied out.
template <class T>
const T* As(const void* record) {
    return static_cast<const T*>(record);
}

// Answers 1 so that an entry can end with `return Dropped(...)`: the message is logged and
// skipped, and the entry still reports it as handled.
int Dropped(uint32_t id, const char* what, uint32_t value) {
    LogMsg(2, "Game message %u: %s %u; ignored", id, what, value);
    return 1;
}

// A guild record's faction: one beyond the four factions and none is logged and taken as none, so
// that the faction tables' readers never meet it; the rest of the record still stands.
uint32_t RecordFaction(uint32_t id, uint32_t faction) {
    if (faction <= GUILD_FACTION_NONE)
        return faction;
    Dropped(id, "guild faction", faction);
    return GUILD_FACTION_NONE;
}

// The record of a guild a message names; logs and answers null when there is none.
Guild* FindGuild(uint32_t id, uint32_t guild) {
    // IGuildFind takes 0 as the own guild, so 0 is ruled out first. A message naming guild 0 is
    // then logged as unknown and doesn't change the own guild's record.
    Guild* found = guild ? IGuildFind(guild) : nullptr;
    if (!found)
        Dropped(id, "unknown guild", guild);
    return found;
}

GuildCliEmblem EmblemOf(const EmblemFields& fields) {
    GuildCliEmblem emblem;
    std::memcpy(emblem.words, fields.words, sizeof(emblem.words));
    return emblem;
}

// Fills what both guild records share; the rest stays zero, with `full` false, until the caller
// sets it. The guid, name and tag still point into the message, so the result must be stored
// before the entry returns.
GuildRecordFields FieldsOf(const RecordHead& head) {
    GuildRecordFields fields = {};
    fields.guildIndex = head.guild;
    fields.guid = head.guid;
    fields.name = head.name;
    fields.tag = head.tag;
    fields.level = head.level;
    return fields;
}

// The guild windows put names and texts into coded texts as literals: a message with one they
// cannot carry is dropped.
bool Unfit(uint32_t id, std::initializer_list<const wchar_t*> literals) {
    for (const wchar_t* text : literals) {
        // TextLiteralUnfit gives the character that can't be carried, or 0 when the text is fine.
        // The first such character is logged and the remaining texts aren't looked at.
        if (wchar_t c = TextLiteralUnfit(text)) {
            Dropped(id, "text character", uint32_t(c));
            return true;
        }
    }
    return false;
}

// Attaches the alliance entries first, so that they already have the record's index when the
// windows hear of the record. An alliance entry can thus arrive before the guild record it belongs
// to.
void PostRecord(uint32_t msgId, Guild* guild) {
    IGuildAllianceAttach(guild);
    const GuildCliUiRecord payload = {guild->guildIndex, guild};
    IGuildBroadcast(msgId, &payload);
}

void CopyLocalName(GuildCliContext* context) {
    // There may be no character name yet; the null is replaced before the copy.
    const wchar_t* name = MissionCliGetCharacterName();
    StrCopy(context->localName, name ? name : L"", GUILD_MEMBER_NAME_CHARS);
}

}  // namespace

int GuildCliOnAllianceSet(const void* record, void*) {
    const AllianceRecord* msg = As<AllianceRecord>(record);
    IGuildAllianceSet(msg->guild, msg->guid, msg->rank, msg->value);
    return 1;
}

int GuildCliOnAllianceRemove(const void* record, void*) {
    IGuildAllianceRemove(As<GuidRecord>(record)->guid);
    return 1;
}

// Makes a known guild the player's own. Rank and record are checked before anything is changed, so
// a dropped message leaves the previous own guild in place. The guild's record must have come
// first, by message 287 or 288.
int GuildCliOnOwnGuildSet(const void* record, void*) {
    const OwnGuildRecord* msg = As<OwnGuildRecord>(record);
    if (msg->rank >= GUILD_RANKS)
        return Dropped(msg->id, "guild rank", msg->rank);
    const Guild* guild = FindGuild(msg->id, msg->guild);
    if (!guild)
        return 1;
    GuildCliContext* context = IGuildCliGetContext();
    context->ownGuild = msg->guild;
    std::memcpy(context->playerGuildData, msg->data, GUILD_GUID_BYTES);
    context->rank = msg->rank;
    // Having joined a guild, the player has no more use for the invitations to become a member;
    // they go without removal messages, while invitations of other kinds stay.
    IGuildInvitesDrop(GUILD_INVITE_MEMBER, false);
    CopyLocalName(context);
    IGuildSetOwnEntry(msg->guild);
    const GuildCliUiPlayerGuild payload = {guild->name, guild->tag, guild->emblem};
    IGuildBroadcast(UI_MSG_GUILD_PLAYER_GUILD, &payload);
    return 1;
}

// Drops the own guild's state but, unlike GuildCliOnAllCleared, leaves invitations and the travel
// value alone. The local name is copied after the clear, so it is current when the message goes
// out.
int GuildCliOnOwnGuildCleared(const void*, void*) {
    GuildCliContext* context = IGuildCliGetContext();
    IGuildClearOwn(context);
    CopyLocalName(context);
    IGuildPost(UI_MSG_GUILD_CHANGED, {});
    return 1;
}

int GuildCliOnTerritoryAdd(const void* record, void*) {
    const TerritoryRecord* msg = As<TerritoryRecord>(record);
    // The side must be 0 or 1, as the context counts territories for two sides.
    if (msg->side > 1)
        return Dropped(msg->id, "territory side", msg->side);
    // The names start empty and are copied in below, because the message's arrays can't initialise
    // them directly.
    GuildCliTerritory territory = {msg->key, msg->byteValue, msg->side, msg->value, {}, {}, EmblemOf(msg->emblem)};
    StrCopy(territory.name, msg->name, GUILD_NAME_CHARS);
    StrCopy(territory.tag, msg->tag, GUILD_TAG_CHARS - 1);
    IGuildTerritoryAdd(territory);
    return 1;
}

int GuildCliOnTerritoryEnd(const void* record, void*) {
    const PairRecord* msg = As<PairRecord>(record);
    IGuildTerritoryEnd(msg->first, msg->second);
    return 1;
}

int GuildCliOnReady(const void*, void*) {
    // Set before the message is posted, so that a window asking in response already finds the
    // client ready.
    IGuildCliGetContext()->ready = 1;
    IGuildPost(UI_MSG_GUILD_READY, {});
    return 1;
}

// The player's own rank as kept in the context. The member list and its rank counts aren't
// touched; those change through the member messages.
int GuildCliOnRank(const void* record, void*) {
    const ValueRecord* msg = As<ValueRecord>(record);
    if (msg->value >= GUILD_RANKS)
        return Dropped(msg->id, "guild rank", msg->value);
    IGuildCliGetContext()->rank = msg->value;
    IGuildPost(UI_MSG_GUILD_RANK_CHANGED, {msg->value});
    return 1;
}

// Serves five messages of one layout, told apart by id. Each changes one part of a guild's stored
// record, so the record must already exist.
int GuildCliOnGuildValue(const void* record, void*) {
    const GuildValueRecord* msg = As<GuildValueRecord>(record);
    Guild* guild = FindGuild(msg->id, msg->guild);
    if (!guild)
        return 1;
    // Without an own guild IGuildFind(0) is null and can't equal `guild`, which was checked above,
    // so `own` is false. Status and faction changes of other guilds are stored but not posted.
    bool own = guild == IGuildFind(0);
    switch (msg->id) {
    case GUILD_MSG_STATUS_C:
        guild->statusC = msg->value;
        if (own)
            IGuildPost(UI_MSG_GUILD_STATUS_C_CHANGED, {msg->value});
        break;
    case GUILD_MSG_FACTION:
        // Checked before either field is written, so a dropped message changes neither the faction
        // nor its points. Here the whole message is refused, while RecordFaction keeps the record
        // and takes the faction as none.
        if (msg->value > GUILD_FACTION_NONE)
            return Dropped(msg->id, "guild faction", msg->value);
        guild->faction = msg->value;
        guild->factionPoints = msg->points;
        if (own)
            IGuildPost(UI_MSG_GUILD_FACTION_CHANGED, {msg->value, msg->points});
        break;
    case GUILD_MSG_STATUS_A:
        guild->statusA = msg->value;
        if (own)
            IGuildPost(UI_MSG_GUILD_STATUS_A_CHANGED, {msg->value});
        break;
    case GUILD_MSG_LEVEL:
        guild->level = msg->value;
        // Posted for any guild, not just the own one, which is why the message carries the guild
        // index along with the level.
        IGuildPost(UI_MSG_GUILD_LEVEL_CHANGED, {msg->guild, msg->value});
        break;
    case GUILD_MSG_STATUS_B:
        guild->statusB = msg->value;
        if (own)
            IGuildPost(UI_MSG_GUILD_STATUS_B_CHANGED, {msg->value});
        break;
    default:
        break;
    }
    return 1;
}

int GuildCliOnEvent(const void* record, void*) {
    const EventRecord* msg = As<EventRecord>(record);
    IGuildEventAdd(msg->date, msg->text);
    return 1;
}

int GuildCliOnRecord(const void* record, void*) {
    const GuildRecordMsg* msg = As<GuildRecordMsg>(record);
    // Checked before the store, so a refused record leaves an earlier one of the same guild as it
    // was.
    if (Unfit(msg->head.id, {msg->head.name, msg->head.tag}))
        return 1;
    // `full` stays false, which marks the territory and status words as not supplied by this
    // message.
    GuildRecordFields fields = FieldsOf(msg->head);
    fields.emblem = EmblemOf(msg->emblem);
    fields.faction = RecordFaction(msg->head.id, msg->faction);
    fields.points = msg->points;
    fields.flagsByte = msg->flags;
    PostRecord(UI_MSG_GUILD_RECORD, IGuildStore(fields));
    return 1;
}

// Like GuildCliOnRecord, but with the territory and status words, and announced by a message of
// its own.
int GuildCliOnFullRecord(const void* record, void*) {
    const FullRecordMsg* msg = As<FullRecordMsg>(record);
    if (Unfit(msg->head.id, {msg->head.name, msg->head.tag}))
        return 1;
    GuildRecordFields fields = FieldsOf(msg->head);
    // Tells IGuildStore that the territory and the three status words hold values from the message
    // and aren't just zero.
    fields.full = true;
    fields.territory = msg->territory;
    fields.emblem = EmblemOf(msg->emblem);
    fields.faction = RecordFaction(msg->head.id, msg->faction);
    fields.points = msg->points;
    fields.statusC = msg->statusC;
    fields.statusB = msg->statusB;
    fields.statusA = msg->statusA;
    fields.flagsByte = msg->flags;
    PostRecord(UI_MSG_GUILD_RECORD_FULL, IGuildStore(fields));
    return 1;
}

int GuildCliOnInviteAdd(const void* record, void*) {
    const InviteRecord* msg = As<InviteRecord>(record);
    // The kind later indexes inviteCounts, and IGuildInviteAdd merely asserts it, so a bad value
    // from the server has to be stopped here.
    if (msg->kind >= GUILD_INVITE_KINDS)
        return Dropped(msg->id, "invitation kind", msg->kind);
    if (Unfit(msg->id, {msg->guildName, msg->tag, msg->inviter}))
        return 1;
    // Slot and arrival time stay zero here; IGuildInviteAdd sets them on its stored copy.
    GuildCliInvite invite = {};
    StrCopy(invite.guildName, msg->guildName, GUILD_NAME_CHARS);
    StrCopy(invite.tag, msg->tag, GUILD_TAG_CHARS - 1);
    StrCopy(invite.inviter, msg->inviter, GUILD_NAME_CHARS);
    invite.elapsedMinutes = msg->elapsedMinutes;
    invite.date = msg->date;
    invite.kind = msg->kind;
    std::memcpy(invite.guildGuid, msg->guid, GUILD_GUID_BYTES);
    IGuildInviteAdd(invite);
    return 1;
}

int GuildCliOnInviteRemove(const void* record, void*) {
    const GuidRecord* msg = As<GuidRecord>(record);
    // Keeps the same range as the add, so a kind that could never have been stored is logged
    // instead of searched for.
    if (msg->kind >= GUILD_INVITE_KINDS)
        return Dropped(msg->id, "invitation kind", msg->kind);
    IGuildInviteRemove(msg->guid, msg->kind);
    return 1;
}

int GuildCliOnMemberAdd(const void* record, void*) {
    const MemberRecord* msg = As<MemberRecord>(record);
    // The rank is used as an index into rankCounts by IGuildMemberAdd, which only asserts it.
    if (msg->rank >= GUILD_RANKS)
        return Dropped(msg->id, "guild rank", msg->rank);
    if (Unfit(msg->id, {msg->name, msg->characterName, msg->thirdName}))
        return 1;
    // A local copy that IGuildMemberAdd copies again into its own record. The index and status
    // time are filled in there, as is an empty character name.
    GuildCliMemberView member = {};
    StrCopy(member.name, msg->name, GUILD_MEMBER_NAME_CHARS);
    StrCopy(member.characterName, msg->characterName, GUILD_MEMBER_NAME_CHARS);
    StrCopy(member.thirdName, msg->thirdName, GUILD_MEMBER_NAME_CHARS);
    StrCopy(member.text, msg->text, GUILD_TEXT_CHARS);
    member.offlineMinutes = msg->offlineMinutes;
    member.date = msg->date;
    member.rank = msg->rank;
    member.onlineStatus = msg->onlineStatus;
    IGuildMemberAdd(member);
    return 1;
}

int GuildCliOnMemberRemove(const void* record, void*) {
    // A name that isn't in the list is passed over without a log entry.
    IGuildMemberRemove(As<NameRecord>(record)->name);
    return 1;
}

// Gathers one part of a member update. These messages don't say whose update it is; the parts wait
// in the context until GuildCliOnMemberApply brings the name, so the server must send them before
// it.
int GuildCliOnMemberPart(const void* record, void*) {
    const uint32_t id = As<IdRecord>(record)->id;
    // Checked before IGuildMemberUpdate, so a bad rank doesn't create an update that has no parts.
    if (id == GUILD_MSG_MEMBER_RANK && As<ValueRecord>(record)->value >= GUILD_RANKS)
        return Dropped(id, "guild rank", As<ValueRecord>(record)->value);
    GuildCliMemberUpdate* update = IGuildMemberUpdate();
    switch (id) {
    case GUILD_MSG_MEMBER_CHARACTER_NAME:
        // A refused name leaves its flag unset, so applying the update keeps the member's present
        // character name.
        if (Unfit(id, {As<NameRecord>(record)->name}))
            return 1;
        StrCopy(update->characterName, As<NameRecord>(record)->name, GUILD_MEMBER_NAME_CHARS);
        // The flags are added up, so several parts can share one update: status (4) and rank (8)
        // give 12. A part that comes twice replaces its earlier value.
        update->flags |= GUILD_UPDATE_CHARACTER_NAME;
        break;
    case GUILD_MSG_MEMBER_TEXT:
        StrCopy(update->text, As<MemberTextRecord>(record)->text, GUILD_TEXT_CHARS);
        update->flags |= GUILD_UPDATE_TEXT;
        break;
    case GUILD_MSG_MEMBER_STATUS:
        update->offlineMinutes = As<PairRecord>(record)->first;
        update->onlineStatus = As<PairRecord>(record)->second;
        update->flags |= GUILD_UPDATE_STATUS;
        break;
    // The rank message, whose value was checked at the top.
    default:
        update->rank = As<ValueRecord>(record)->value;
        update->flags |= GUILD_UPDATE_RANK;
        break;
    }
    return 1;
}

int GuildCliOnMemberApply(const void* record, void*) {
    const NameRecord* msg = As<NameRecord>(record);
    // IGuildMemberApply asserts that an update is pending, so an apply message without any parts
    // is stopped here. Dropped logs a number, hence the length of the name and not the name
    // itself.
    if (!IGuildCliGetContext()->memberUpdate)
        return Dropped(msg->id, "member update without its parts; length", uint32_t(StrLen(msg->name)));
    IGuildMemberApply(msg->name);
    return 1;
}

int GuildCliOnHallMap(const void* record, void*) {
    uint32_t map = As<ValueRecord>(record)->value;
    // Stored before the post; the message carries the same map value.
    IGuildCliGetContext()->hallMap = map;
    IGuildPost(UI_MSG_GUILD_HALL_CHANGED, {map});
    return 1;
}

int GuildCliOnMotd(const void* record, void*) {
    const MotdRecord* msg = As<MotdRecord>(record);
    // Message and author are put into a coded text below, so both must be fit to stand in it as
    // literals.
    if (Unfit(msg->id, {msg->motd, msg->author}))
        return 1;
    GuildCliContext* context = IGuildCliGetContext();
    StrCopy(context->motd, msg->motd, GUILD_MOTD_CHARS);
    StrCopy(context->motdAuthor, msg->author, GUILD_MEMBER_NAME_CHARS);
    // An empty message of the day is stored and broadcast, so that the windows can clear it, but
    // isn't printed to the chat.
    if (context->motd[0]) {
        CommCliPrint(GUILD_CHAT_CHANNEL, TextEncodeArgs(MOTD_TEXT, TEXT_PARAM_STR1, context->motdAuthor,
                                                        TEXT_PARAM_STR2, context->motd, TEXT_PARAM_END));
    }
    // Points at the context's copy of the message, not at the received record.
    const GuildCliUiMotd payload = {context->motd, GuildCliGetMotdAuthor()};
    IGuildBroadcast(UI_MSG_GUILD_MOTD_CHANGED, &payload);
    return 1;
}

// Goes further than GuildCliOnOwnGuildCleared: the travel value and all invitations go as well.
// The invitations are emptied without messages of their own, and the single change message comes
// last, when everything is gone.
int GuildCliOnAllCleared(const void*, void*) {
    GuildCliContext* context = IGuildCliGetContext();
    IGuildClearOwn(context);
    context->travelValue = 0;
    IGuildInvitesEmpty();
    IGuildPost(UI_MSG_GUILD_CHANGED, {});
    return 1;
}

// Keeps nothing; the two values go straight to the windows.
int GuildCliOnTransactionResult(const void* record, void*) {
    const PairRecord* msg = As<PairRecord>(record);
    IGuildPost(UI_MSG_GUILD_TRANSACTION_RESULT, {msg->first, msg->second});
    return 1;
}

int GuildCliOnTravelValue(const void* record, void*) {
    uint32_t value = As<ValueRecord>(record)->value;
    GuildCliContext* context = IGuildCliGetContext();
    // A nonzero value can only raise the stored one, while 0 resets it. With 30 stored, 20 leaves
    // 30, 45 makes it 45, and 0 makes it 0, after which any value is taken again.
    context->travelValue = value && value < context->travelValue ? context->travelValue : value;
    return 1;
}

// Changes no state; it only passes the request on to the windows.
int GuildCliOnRefresh(const void*, void*) {
    IGuildPost(UI_MSG_GUILD_REFRESH, {});
    return 1;
}
