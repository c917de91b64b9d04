// The guild requests (guildcli.h): transactions gated by the local player's rank; a refused one is
// answered at once with its result code and sends nothing.
#include <cstring>

#include "base/rtl/str.h"
#include "client/guild/guildcliint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

namespace {

// Result codes the client gives itself.
const uint32_t RESULT_RANK_TOO_LOW = 25;
const uint32_t RESULT_NO_INVITATION = 17;

// Ranks compare as plain numbers: rank 4 passes the officer gates and is refused at the leader
// ones, rank 5 passes both.
const uint32_t RANK_OFFICER = 4;
const uint32_t RANK_LEADER = 5;

// The values are the first words of the s_send definitions in guildmsg.cpp, so a number changed
// here must change there too. The uint32_t base makes a code fill one whole word of a record.
enum GuildRequest : uint32_t {
    REQ_177 = 177,
    REQ_178 = 178,
    REQ_INVITE = 179,
    REQ_ACCEPT_INVITE = 180,
    REQ_DECLINE_INVITE = 181,
    REQ_182 = 182,
    REQ_183 = 183,
    REQ_184 = 184,
    REQ_LEAVE_GUILD = 185,
    REQ_LEAVE_ALLIANCE = 186,
    REQ_187 = 187,
    REQ_MOTD = 188,
    REQ_CANCEL_INVITE = 189,
};

// Without a game connection the record is dropped silently; no result is posted from here for its
// transaction.
void SendRecord(const void* record, uint32_t bytes) {
    if (MsgConn* conn = GcGameGetConn())
        MsgSend(conn, bytes, record);
}

// Whether the local player's rank passes `allowed`; a refusal answers the transaction.
bool RankAllows(bool allowed, uint32_t transaction) {
    // The refusal is already posted when this returns false, so the caller must send nothing and
    // post no second result.
    if (!allowed)
        IGuildPost(UI_MSG_GUILD_TRANSACTION_RESULT, {transaction, RESULT_RANK_TOO_LOW});
    return allowed;
}

// Read anew for each request, so a rank change from the server counts from the next request on.
uint32_t Rank() {
    return IGuildCliGetContext()->rank;
}

// CHARS must agree with the MSG_S length in the request's definition. The numbers are whole 32-bit
// words and the text lies inline at its full length, whatever its content.
template <uint32_t CHARS>
struct NameRequest {
    uint32_t code;
    uint32_t transaction;
    wchar_t name[CHARS];
};

template <uint32_t CHARS>
void SendName(uint32_t code, uint32_t transaction, const wchar_t* name) {
    NameRequest<CHARS> record = {code, transaction, {}};
    // A longer text is cut to leave room for the terminator: with 20 characters,
    // "abcdefghijklmnopqrstuvwxy" goes out as "abcdefghijklmnopqrs", 19 letters.
    StrCopy(record.name, name, CHARS);
    SendRecord(&record, sizeof(record));
}

// Guild and player names share this one record, so player names get the guild name's length too: a
// 26-character name passes whole here, where SendName would cut it to 19. `kind` follows the name,
// as in s_send179.
void SendInvite(uint32_t kind, const wchar_t* name, uint32_t transaction) {
    struct {
        uint32_t code;
        uint32_t transaction;
        wchar_t name[GUILD_NAME_CHARS];
        uint32_t kind;
    } record = {REQ_INVITE, transaction, {}, kind};
    StrCopy(record.name, name, GUILD_NAME_CHARS);
    SendRecord(&record, sizeof(record));
}

// Here `kind` comes before the name, the reverse of SendInvite, because s_send189 lists its fields
// in that order.
void SendCancelInvite(uint32_t kind, const wchar_t* name, uint32_t transaction) {
    struct {
        uint32_t code;
        uint32_t transaction;
        uint32_t kind;
        wchar_t name[GUILD_NAME_CHARS];
    } record = {REQ_CANCEL_INVITE, transaction, kind, {}};
    StrCopy(record.name, name, GUILD_NAME_CHARS);
    SendRecord(&record, sizeof(record));
}

// Accepting and declining differ only in `code`. Neither is gated by rank, since the answer
// concerns an invitation the player holds.
void SendInviteAnswer(uint32_t code, uint32_t slot, uint32_t transaction) {
    const GuildCliInvite* invite = GuildCliGetInvite(slot);
    if (!invite) {
        IGuildPost(UI_MSG_GUILD_TRANSACTION_RESULT, {transaction, RESULT_NO_INVITATION});
        return;
    }
    // The slot number is local and is not sent; the server gets the inviting guild's guid and the
    // kind, both taken from the stored invitation.
    struct {
        uint32_t code;
        uint32_t transaction;
        uint8_t guid[GUILD_GUID_BYTES];
        uint32_t kind;
    } record = {code, transaction, {}, invite->kind};
    std::memcpy(record.guid, invite->guildGuid, GUILD_GUID_BYTES);
    SendRecord(&record, sizeof(record));
}

}  // namespace

void GuildCliRequest177(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_LEADER, transaction))
        SendName<GUILD_MEMBER_NAME_CHARS>(REQ_177, transaction, name);
}

// Equality, not a minimum as in GuildCliRequest177: both pass at rank 5, but a rank above 5 would
// be refused here.
void GuildCliRequest178(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() == RANK_LEADER, transaction))
        SendName<GUILD_MEMBER_NAME_CHARS>(REQ_178, transaction, name);
}

void GuildCliInviteAlliance(const wchar_t* guildName, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_LEADER, transaction))
        SendInvite(GUILD_INVITE_ALLIANCE, guildName, transaction);
}

void GuildCliInviteGuest(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendInvite(1, name, transaction);
}

void GuildCliInviteMember(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendInvite(GUILD_INVITE_MEMBER, name, transaction);
}

void GuildCliAcceptInvite(uint32_t slot, uint32_t transaction) {
    SendInviteAnswer(REQ_ACCEPT_INVITE, slot, transaction);
}

void GuildCliDeclineInvite(uint32_t slot, uint32_t transaction) {
    SendInviteAnswer(REQ_DECLINE_INVITE, slot, transaction);
}

void GuildCliRequest182(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendName<GUILD_MEMBER_NAME_CHARS>(REQ_182, transaction, name);
}

void GuildCliRequest183(uint32_t guild, uint32_t transaction) {
    if (!RankAllows(Rank() >= RANK_LEADER, transaction))
        return;
    // An array serves as the record because all its fields are 32-bit words; the guild goes in as
    // a full word although s_send183 declares it MSG_U16.
    const uint32_t record[] = {REQ_183, transaction, guild};
    SendRecord(record, sizeof(record));
}

void GuildCliRequest184(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendName<GUILD_MEMBER_NAME_CHARS>(REQ_184, transaction, name);
}

void GuildCliLeaveGuild(uint32_t transaction) {
    const uint32_t record[] = {REQ_LEAVE_GUILD, transaction};
    SendRecord(record, sizeof(record));
}

void GuildCliLeaveAlliance(uint32_t transaction) {
    // The guild leading the alliance cannot leave it. Unlike a rank refusal, this return posts no
    // result, so a caller must not wait for one.
    if (IGuildCliGetContext()->ownGuild == GuildCliGetAllianceLeader())
        return;
    const uint32_t record[] = {REQ_LEAVE_ALLIANCE, transaction};
    SendRecord(record, sizeof(record));
}

void GuildCliRequest187(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendName<GUILD_MEMBER_NAME_CHARS>(REQ_187, transaction, name);
}

// The text travels in the same record shape as a name, only with the longer buffer.
void GuildCliSetMotd(const wchar_t* text, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendName<GUILD_MOTD_CHARS>(REQ_MOTD, transaction, text);
}

// Withdrawing an alliance invitation takes rank 4, while sending one takes rank 5.
void GuildCliCancelInviteAlliance(const wchar_t* guildName, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendCancelInvite(GUILD_INVITE_ALLIANCE, guildName, transaction);
}

void GuildCliCancelInviteMember(const wchar_t* name, uint32_t transaction) {
    if (RankAllows(Rank() >= RANK_OFFICER, transaction))
        SendCancelInvite(GUILD_INVITE_MEMBER, name, transaction);
}
