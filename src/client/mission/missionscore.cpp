// The mission's score entries and team parties (missionscore.h), kept in the mission client's
// record until the context reset; ids the server chooses are checked where they enter.
#include "client/mission/missionscore.h"

#include <cstring>

#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missioncliui.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// Stores what the game server says about scores and team parties, and answers the interface's
// questions about them. Receive handlers lay a record struct over the message, copy it into tables
// hung on the mission context, and for a score set or removed post a message to the interface. A
// party has to be added before its account or guild block can be attached, and a score set before
// it can be started or stopped. Messages are stored whatever the map kind, while the party
// accessors answer only on a game map.
const uint32_t SCORE_TEXT_CHARS = 122;
const uint32_t ACCOUNT_NAME_CHARS = 20;
const uint32_t SCORE_GUILD_NAME_CHARS = 32;
const uint32_t SCORE_GUILD_TAG_CHARS = 5;
const uint32_t PARTY_VALUE_NONE = 7;
const TextId TEXT_NO_PARTY = 3;
const TextId TEXT_ACCOUNT_PARTY = 8;
const TextId TEXT_GUILD_PARTY = 2654;
const TextId TEXT_PARTY = 2656;

}  // namespace

// Not in the file's anonymous namespace: the score tables, which link by name, hold them.
struct MissionScoreEntry {
    uint32_t flags, limit;
    wchar_t* text1;
    uint32_t value1;
    wchar_t* text2;
    // `time` has two meanings: while the score runs it is the clock reading at which elapsed time
    // was zero, and while stopped it is the elapsed milliseconds themselves.
    uint32_t value2, byte1, byte2, time;
};

struct MissionScoreAccount {
    // These two stay adjacent and in this order, here and in MissionScoreGuild: ValuesOf hands out
    // the address of the first and its callers index the second from it.
    uint32_t value1, value2;
    wchar_t name[ACCOUNT_NAME_CHARS];
};

struct MissionScoreGuild {
    uint32_t value1, value2;
    uint32_t emblem[7];
    wchar_t name[SCORE_GUILD_NAME_CHARS];
    wchar_t tag[SCORE_GUILD_TAG_CHARS];
};

// Owned by the `parties` array; the team hash only links it through `hashLink`. The account and
// guild blocks belong to the party and stay null until their own messages arrive.
struct MissionTeamParty {
    THashKeyVal<uint32_t> teamId;
    THashLink<MissionTeamParty> hashLink;
    uint32_t partyId, flags, colour, value;
    wchar_t name[ACCOUNT_NAME_CHARS];
    MissionScoreAccount* account = nullptr;
    MissionScoreGuild* guild = nullptr;
    ~MissionTeamParty() {
        MemDeleteObject(account);
        MemDeleteObject(guild);
    }
};

struct MissionScoreTables {
    MissionScoreTables() : byTeam(PriqLinkOffset(&MissionTeamParty::hashLink)) {}
    // Members are destroyed after this body, so `byTeam` still stands while the parties linked
    // into it are deleted.
    ~MissionScoreTables() {
        for (MissionScoreEntry* score : scores)
            FreeScore(score);
        for (MissionTeamParty* party : parties)
            MemDeleteObject(party);
    }
    // Accepts null because the score array has gaps. Frees the entry's own copies of the texts
    // before the entry itself.
    static void FreeScore(MissionScoreEntry* score) {
        if (!score)
            return;
        MemFree(score->text1);
        MemFree(score->text2);
        MemDeleteObject(score);
    }

    TArray<MissionScoreEntry*> scores{64};
    // Counts parties, not array slots: with ids 1 and 4 it is 2, although the array reaches slot
    // 4.
    uint32_t partyCount = 0;
    TArray<MissionTeamParty*> parties{64};
    // Several parties may share a team id, so one key can have more than one entry.
    THashTable<MissionTeamParty, THashKeyVal<uint32_t>> byTeam;
};

namespace {

// Handlers cast the raw record to this and the structs below, so field order and sizes must match
// the message. The text arrays have even lengths, which keeps the following fields on whole words
// with two-byte characters.
struct ScoreRecord {
    uint32_t msgId, id, flags, limit;
    wchar_t text1[SCORE_TEXT_CHARS];
    uint32_t value1;
    wchar_t text2[SCORE_TEXT_CHARS];
    uint32_t value2, byte1, byte2;
};
struct IdValueRecord {
    uint32_t msgId, id, value;
};
struct AccountRecord {
    uint32_t msgId, partyId, value1, value2;
    wchar_t name[ACCOUNT_NAME_CHARS];
};
struct PartyRecord {
    uint32_t msgId, partyId, teamId, flags, colour, value;
    wchar_t name[ACCOUNT_NAME_CHARS];
};
struct GuildRecord {
    uint32_t msgId, partyId, emblem[7], value1, value2;
    wchar_t name[SCORE_GUILD_NAME_CHARS];
    wchar_t tag[6];
};

// Made on first use, even by a reader, so callers never see null. A reference taken from it does
// not outlive IMissionCliScoresClear.
MissionScoreTables* Tables() {
    MissionCliContext* context = IMissionCliGetContext();
    if (!context->scoreTables)
        context->scoreTables = MemNewObject<MissionScoreTables>(__FILE__, __LINE__);
    return context->scoreTables;
}

// Null both for an id past the end and for a gap between used ids.
MissionScoreEntry* ScoreOf(uint32_t id) {
    const TArray<MissionScoreEntry*>& scores = Tables()->scores;
    return id < scores.Count() ? scores[id] : nullptr;
}

// Empty text is kept as null, so readers of a score must expect null texts.
wchar_t* CopyText(const wchar_t* text) {
    return text[0] ? StrDup(text) : nullptr;
}

// The team parties exist only on a game map; anywhere else the accessors answer none.
bool OnGameMap() {
    return IMissionCliGetContext()->mapKind == MISSION_MAP_GAME;
}

MissionTeamParty* PartyOf(uint32_t partyId) {
    if (!OnGameMap())
        return nullptr;
    const TArray<MissionTeamParty*>& parties = Tables()->parties;
    return partyId < parties.Count() ? parties[partyId] : nullptr;
}

// The party a message names; logs and answers null when there is none or it lacks `flag`.
MissionTeamParty* InfoTarget(uint32_t msgId, uint32_t partyId, uint32_t flag) {
    // Reads the table directly instead of through PartyOf, so a block is accepted even when the
    // map kind is not a game map.
    const TArray<MissionTeamParty*>& parties = Tables()->parties;
    MissionTeamParty* party = partyId < parties.Count() ? parties[partyId] : nullptr;
    if (!party || !(party->flags & flag)) {
        MsgWarnIgnored(msgId, "team party", partyId);
        return nullptr;
    }
    return party;
}

}  // namespace

void IMissionCliScoresClear(MissionCliContext* context) {
    MemDeleteObject(context->scoreTables);
    // Without this, Tables() would go on returning the deleted tables instead of making new ones.
    context->scoreTables = nullptr;
}

// --- Scores ---

int MissionCliOnScoreSet(const void* record, void*) {
    const ScoreRecord* msg = static_cast<const ScoreRecord*>(record);
    TArray<MissionScoreEntry*>& scores = Tables()->scores;
    if (msg->id >= scores.Count()) {
        uint32_t old = scores.Count();
        scores.SetCount(msg->id + 1);
        // Skipped ids must read as null. Growing from 2 slots for id 5 makes 6 slots and clears
        // the 4 from index 2 on.
        scores.ZeroRange(old, msg->id + 1 - old);
    }
    // Setting a known id replaces its entry, so text pointers taken from the old one end here.
    MissionScoreTables::FreeScore(scores[msg->id]);
    MissionScoreEntry* score = MemNewObject<MissionScoreEntry>(__FILE__, __LINE__);
    *score = {msg->flags, msg->limit, CopyText(msg->text1), msg->value1, CopyText(msg->text2), msg->value2, msg->byte1,
              msg->byte2, 0};
    // A timed score starts running at once from zero elapsed; the server need not send a start.
    if (score->flags & MISSION_SCORE_TIMED) {
        score->flags |= MISSION_SCORE_RUNNING;
        score->time = TimeGetMs();
    }
    scores[msg->id] = score;
    const MissionCliScore copy = {score->flags, score->limit,  score->text1, score->value1,
                                  score->text2, score->value2, score->byte1, score->byte2};
    MissionCliScoreUpdate payload = {msg->id, &copy};
    // Posted after the entry is stored, so a listener that asks MissionCliScoreGetTime gets the
    // new score's time. The copy lives on this stack frame, but its texts point into the entry.
    IMissionCliPost(UI_MSG_MISSION_SCORE_UPDATED, &payload);
    return 1;
}

int MissionCliOnScoreRemove(const void* record, void*) {
    uint32_t id = static_cast<const IdValueRecord*>(record)->id;
    if (MissionScoreEntry* score = ScoreOf(id)) {
        MissionScoreTables::FreeScore(score);
        Tables()->scores[id] = nullptr;
    }
    // The entry is gone before listeners hear of it, and the message is posted for an unknown id
    // too.
    IMissionCliPost(UI_MSG_MISSION_SCORE_REMOVED, &id);
    return 1;
}

int MissionCliOnScoreStart(const void* record, void*) {
    MissionScoreEntry* score = ScoreOf(static_cast<const IdValueRecord*>(record)->id);
    if (score && (score->flags & MISSION_SCORE_TIMED) && !(score->flags & MISSION_SCORE_RUNNING)) {
        score->flags |= MISSION_SCORE_RUNNING;
        // Turns elapsed time back into a start reading. Stopped at 5000 and restarted at clock
        // 60000, it becomes 55000, so at 61000 the score shows 6000 elapsed. Unsigned wrap-around
        // cancels out in the later subtraction.
        score->time = TimeGetMs() - score->time;
    }
    return 1;
}

int MissionCliOnScoreStop(const void* record, void*) {
    const IdValueRecord* msg = static_cast<const IdValueRecord*>(record);
    MissionScoreEntry* score = ScoreOf(msg->id);
    if (score && (score->flags & MISSION_SCORE_TIMED) && (score->flags & MISSION_SCORE_RUNNING)) {
        // The server's elapsed time replaces the client's own count, so any drift between them
        // ends at each stop.
        score->time = msg->value;
        score->flags &= ~MISSION_SCORE_RUNNING;
    }
    return 1;
}

uint32_t MissionCliScoreGetTime(uint32_t scoreId) {
    const MissionScoreEntry* score = ScoreOf(scoreId);
    if (!score || !(score->flags & MISSION_SCORE_TIMED))
        return 0;
    uint32_t elapsed = score->flags & MISSION_SCORE_RUNNING ? TimeGetMs() - score->time : score->time;
    if (!score->limit)
        return elapsed;
    // With a limit of 10000, 6000 elapsed gives 4000 left; the comparison keeps a passed limit
    // from wrapping to a huge number.
    return elapsed < score->limit ? score->limit - elapsed : 0;
}

// --- Team parties ---

int MissionCliOnTeamPartyAdd(const void* record, void*) {
    const PartyRecord* msg = static_cast<const PartyRecord*>(record);
    MissionScoreTables* tables = Tables();
    // The first party keeps the id. Overwriting the slot would leave the old party linked in
    // `byTeam` with nothing left to free it.
    if (msg->partyId < tables->parties.Count() && tables->parties[msg->partyId])
        return MsgWarnIgnored(msg->msgId, "team party known already", msg->partyId);
    MissionTeamParty* party = MemNewObject<MissionTeamParty>(__FILE__, __LINE__);
    // The key has to be set before the party is added to `byTeam` below, where lookups compare it.
    party->teamId.m_value = msg->teamId;
    party->partyId = msg->partyId;
    party->flags = msg->flags;
    party->colour = msg->colour;
    party->value = msg->value;
    StrCopy(party->name, msg->name, ACCOUNT_NAME_CHARS);
    tables->byTeam.Add(party, THashKeyVal<uint32_t>::Hash(msg->teamId));
    ++tables->partyCount;
    if (msg->partyId >= tables->parties.Count()) {
        uint32_t old = tables->parties.Count();
        tables->parties.SetCount(msg->partyId + 1);
        tables->parties.ZeroRange(old, msg->partyId + 1 - old);
    }
    tables->parties[msg->partyId] = party;
    return 1;
}

int MissionCliOnTeamAccount(const void* record, void*) {
    const AccountRecord* msg = static_cast<const AccountRecord*>(record);
    MissionTeamParty* party = InfoTarget(msg->msgId, msg->partyId, TEAM_PARTY_FLAG_ACCOUNT);
    if (!party)
        return 1;
    if (!party->account)
        party->account = MemNewObject<MissionScoreAccount>(__FILE__, __LINE__);
    *party->account = {msg->value1, msg->value2, {}};
    StrCopy(party->account->name, msg->name, ACCOUNT_NAME_CHARS);
    return 1;
}

int MissionCliOnTeamGuild(const void* record, void*) {
    const GuildRecord* msg = static_cast<const GuildRecord*>(record);
    MissionTeamParty* party = InfoTarget(msg->msgId, msg->partyId, TEAM_PARTY_FLAG_GUILD);
    if (!party)
        return 1;
    if (!party->guild)
        party->guild = MemNewObject<MissionScoreGuild>(__FILE__, __LINE__);
    *party->guild = {msg->value1, msg->value2, {}, {}, {}};
    // The record carries the emblem before the values and the stored block after them, so the
    // fields are copied one by one.
    std::memcpy(party->guild->emblem, msg->emblem, sizeof(msg->emblem));
    StrCopy(party->guild->name, msg->name, SCORE_GUILD_NAME_CHARS);
    StrCopy(party->guild->tag, msg->tag, SCORE_GUILD_TAG_CHARS);
    return 1;
}

uint32_t MissionCliTeamGetPartyCount() {
    return OnGameMap() ? Tables()->partyCount : 0;
}

void MissionCliTeamGetAll(TArray<uint32_t>* teams) {
    if (!OnGameMap())
        return;
    const auto& byTeam = Tables()->byTeam;
    // Adds one id per party, so a team with two parties appears twice; ids already in the list
    // stay.
    for (MissionTeamParty* party = byTeam.Head(); party; party = byTeam.Next(party))
        teams->Add(party->teamId.m_value);
}

uint32_t MissionCliValidateTeam(uint32_t teamId) {
    return OnGameMap() && Tables()->byTeam.Find(teamId) ? 1 : 0;
}

uint32_t MissionCliTeamGetPartyId(uint32_t teamId, uint32_t index) {
    if (!OnGameMap())
        return 0;
    const auto& byTeam = Tables()->byTeam;
    for (MissionTeamParty* party = byTeam.Head(); party; party = byTeam.Next(party)) {
        // `index` drops only on parties of this team. With index 1 the first match lowers it to 0
        // and the second is returned, in the hash's own order.
        if (party->teamId.m_value == teamId && !index--)
            return party->partyId;
    }
    return 0;
}

const wchar_t* MissionCliPartyGetName(uint32_t partyId) {
    const MissionTeamParty* party = PartyOf(partyId);
    if (!party)
        return TextEncode(TEXT_NO_PARTY);
    // Names from the server become literals only when a coded text can carry them.
    if (party->account && !TextLiteralUnfit(party->account->name))
        return TextEncodeArgs(TEXT_ACCOUNT_PARTY, TEXT_PARAM_STR1, party->account->name, TEXT_PARAM_END);
    // Chosen by which block has arrived, not by the party's flags. Name and tag must both fit, or
    // the party's own name is tried next.
    if (party->guild && !TextLiteralUnfit(party->guild->name) && !TextLiteralUnfit(party->guild->tag)) {
        return TextEncodeArgs(TEXT_GUILD_PARTY, TEXT_PARAM_STR1, party->guild->name, TEXT_PARAM_STR2, party->guild->tag,
                              TEXT_PARAM_END);
    }
    if (TextLiteralUnfit(party->name))
        return TextEncode(TEXT_NO_PARTY);
    return TextEncodeArgs(TEXT_PARTY, TEXT_PARAM_STR1, party->name, TEXT_PARAM_END);
}

uint32_t MissionCliPartyGetTeamColor(uint32_t partyId) {
    const MissionTeamParty* party = PartyOf(partyId);
    return party ? party->colour : 0;
}

namespace {

// The account's values, else the guild's; none while the flagged block has not arrived.
const uint32_t* ValuesOf(const MissionTeamParty* party) {
    if (!party)
        return nullptr;
    // The account flag decides alone: while its block is missing the answer is none, even if a
    // guild block is there.
    if (party->flags & TEAM_PARTY_FLAG_ACCOUNT)
        return party->account ? &party->account->value1 : nullptr;
    if (party->flags & TEAM_PARTY_FLAG_GUILD)
        return party->guild ? &party->guild->value1 : nullptr;
    return nullptr;
}

}  // namespace

uint32_t MissionCliPartyGetValue1(uint32_t partyId) {
    // 0 can mean a missing party, a block not yet received or a real zero.
    const uint32_t* values = ValuesOf(PartyOf(partyId));
    return values ? values[0] : 0;
}

uint32_t MissionCliPartyGetValue2(uint32_t partyId) {
    const uint32_t* values = ValuesOf(PartyOf(partyId));
    return values ? values[1] : 0;
}

const uint32_t* MissionCliPartyGetEmblem(uint32_t partyId) {
    const MissionTeamParty* party = PartyOf(partyId);
    // The pointer leads into the stored guild block: a later guild message changes the words
    // behind it, and clearing the tables ends it.
    return party && (party->flags & TEAM_PARTY_FLAG_EMBLEM) && party->guild ? party->guild->emblem : nullptr;
}

uint32_t MissionCliPartyGetValue3(uint32_t partyId) {
    const MissionTeamParty* party = PartyOf(partyId);
    return party ? party->value : PARTY_VALUE_NONE;
}
