// The tournaments (missiontourn.h): two tables of tournament records, the current one read by the
// interface and the batch one written by the messages, the entries, the stage matches and the
// reminder. Ids and stages the server chooses are bounded where they enter.
#include "client/mission/missiontourn.h"

#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// Tournament ids and stages index arrays: both are bounded.
const uint32_t TOURN_ID_LIMIT = 0x10000;
// Highest accepted stage number is 63. A stage number indexes the stages array, which grows to
// that number plus one.
const uint32_t TOURN_STAGE_LIMIT = 64;
// A stage asked for or stored less than this long ago is not asked for again.
const uint32_t MATCH_REQUEST_WAIT_MS = 2000;
// Beyond this age the value remembered with a stage is no longer sent back; the request carries 0
// instead.
const uint32_t MATCH_REQUEST_STALE_MS = 60000;
// Bit of reminderFlags: a reminder was posted and has not been withdrawn yet.
const uint32_t REMINDER_SHOWN = 0x2;
// Together with MAP_TYPE_B, the only map types on which the reminder is recomputed; a selector of
// 1 limits a tournament to this one, a selector of 0 to the other.
const uint32_t MAP_TYPE_A = 4;
const uint32_t MAP_TYPE_B = 15;
const uint32_t ENTRY_TEXT_CHARS = 64;
// Entry kinds (modulo 32) that a reminder considers.
const uint32_t REMINDED_KINDS =
    1u << 1 | 1u << 4 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12;

// The handlers cast the raw message record to these structs, so field order and sizes must match
// what the message layer delivers. Store spreads f over the named fields and the numbered values.
struct TournRecord {
    uint32_t msgId, f[23];
};
struct EntryRecord {
    uint32_t msgId, key, value, kind;
    wchar_t name[ENTRY_TEXT_CHARS];
};
// The words of m do not follow the numbering of MissionCliTournMatch::values;
// MissionCliOnTournMatch maps them.
struct MatchRecord {
    uint32_t msgId, value;
    wchar_t name[64];
    wchar_t tag[6];
    uint32_t m[17];
};
// Shared by several messages: a is the tournament id, b is an entry value for an entry removal and
// a stage number for stored matches, and c is used only with stored matches.
struct IdsRecord {
    uint32_t msgId, a, b, c;
};

}  // namespace

// Not in the file's anonymous namespace: the tournament state, which links by name, holds them.
struct MissionTournStage {
    // Also set when matches are stored, so a fresh answer holds back the next request just as a
    // sent request does.
    uint32_t requestMs = 0;  // 0 = never requested
    // Comes with the stored matches and goes back to the server in the next request for this
    // stage.
    uint32_t requestValue = 0;
    // Owned here once MissionCliOnTournMatchesStored has moved them over from the pending list.
    TArray<MissionCliTournMatch*> matches{64};
    ~MissionTournStage() {
        for (MissionCliTournMatch* match : matches)
            MemDeleteObject(match);
    }
};

// Owns its stages. The stages array is indexed by stage number and has null slots for stages that
// had no matches stored, so readers must test both the range and the slot.
struct MissionTournament {
    MissionCliTournament record = {};
    TArray<MissionTournStage*> stages{64};
    ~MissionTournament() { FreeStages(); }
    void FreeStages() {
        for (MissionTournStage* stage : stages)
            MemDeleteObject(stage);
        stages.Clear();
    }
};

// One registration of the player; key is a tournament id. Several entries may share a key, and
// lookups by key take the first.
struct MissionTournEntry {
    uint32_t key, value, kind;
    wchar_t name[MISSION_TOURN_NAME_CHARS];
};

// Indexed directly by tournament id, with null for ids not held; live counts the non-null slots.
// There is no destructor that frees the records, so the owner must call Empty before the table
// goes away.
struct MissionTournTable {
    TArray<MissionTournament*> byId{64};
    uint32_t live = 0;
    void Empty() {
        for (MissionTournament* tournament : byId)
            MemDeleteObject(tournament);
        byId.Clear();
        live = 0;
    }
};

// All tournament data of one client context. Messages write tables through batch and the interface
// reads through current; outside a batch both point to the same table, so edits show at once.
// Entries and pending matches exist only once and are not switched with the tables.
struct MissionTournState {
    MissionTournTable tables[2];
    MissionTournTable* current = &tables[0];
    MissionTournTable* batch = &tables[0];
    uint32_t reminderFlags = 0;
    TArray<MissionTournEntry*> entries{64};
    TArray<MissionCliTournMatch*> pending{64};

    bool IsBatching() const { return current != batch; }
    ~MissionTournState() {
        FreeEntries();
        FreePending();
    }
    void FreeEntries() {
        for (MissionTournEntry* entry : entries)
            MemDeleteObject(entry);
        entries.Clear();
    }
    void FreePending() {
        for (MissionCliTournMatch* match : pending)
            MemDeleteObject(match);
        pending.Clear();
    }
};

namespace {

// Creates the state on first use, so callers never test for it. After IMissionCliTournClear the
// next call starts again with empty tables.
MissionTournState* State() {
    MissionCliContext* context = IMissionCliGetContext();
    if (!context->tournaments)
        context->tournaments = MemNewObject<MissionTournState>(__FILE__, __LINE__);
    return context->tournaments;
}

// For messages without data: the receiver still gets a pointer to a word, which is 0.
void Post(uint32_t msgId) {
    static uint32_t s_none = 0;
    IMissionCliPost(msgId, &s_none);
}

// Null both for an id beyond the array and for an empty slot.
MissionTournament* Find(const MissionTournTable& table, uint32_t id) {
    return id < table.byId.Count() ? table.byId[id] : nullptr;
}

// Takes the record of `id` out of `table`; false when there is none.
bool Remove(MissionTournTable* table, uint32_t id) {
    // The slot is set to null and the array keeps its length, so the other ids stay at their
    // indexes.
    MissionTournament* tournament = Find(*table, id);
    if (!tournament)
        return false;
    MemDeleteObject(tournament);
    table->byId[id] = nullptr;
    --table->live;
    return true;
}

// Keeps the order of the remaining entries, because FirstEntry depends on it.
void RemoveFirstEntry(MissionTournState* state, uint32_t key) {
    for (uint32_t i = 0; i < state->entries.Count(); ++i) {
        if (state->entries[i]->key == key) {
            MemDeleteObject(state->entries[i]);
            state->entries.DeleteOrdered(i);
            return;
        }
    }
}

MissionTournEntry* FirstEntry(MissionTournState* state, uint32_t key) {
    for (MissionTournEntry* entry : state->entries) {
        if (entry->key == key)
            return entry;
    }
    return nullptr;
}

// Logs through MsgWarnIgnored and hands its result back, so a handler can return it directly.
int Dropped(uint32_t msgId, const char* what, uint32_t value) {
    return MsgWarnIgnored(msgId, what, value);
}

// Files a new record in the batch table, replacing one of the same id together with its stages.
// The id must already be below TOURN_ID_LIMIT, since it sets the array's length. Values 15 and 16
// arrive in swapped order, and values[0] stays 0.
void Store(MissionTournState* state, const TournRecord* msg) {
    const uint32_t* f = msg->f;
    MissionTournament* tournament = MemNewObject<MissionTournament>(__FILE__, __LINE__);
    MissionCliTournament& r = tournament->record;
    r.id = f[0];
    r.selector = f[1];
    r.name = f[2];
    r.values[1] = f[3];
    r.values[2] = f[5];
    r.values[3] = f[6];
    r.delay = f[7];
    for (uint32_t i = 0; i < 5; ++i) {
        r.values[4 + i] = f[8 + i];
        r.values[9 + i] = f[13 + i];
    }
    r.values[14] = f[18];
    r.values[16] = f[19];
    r.values[15] = f[20];
    r.values[17] = f[21];
    r.state = f[22];
    // f[4] is an age in seconds, turned into a fixed time here: received at 1000 with an age of
    // 40, the reference time is 960.
    r.referenceTime = TimeGetSeconds() - f[4];
    MissionTournTable* table = state->batch;
    // New slots must be zeroed because Find takes non-null as present. With 3 slots and id 10, the
    // array grows to 11 and the 8 slots from 3 on are cleared.
    if (r.id >= table->byId.Count()) {
        uint32_t old = table->byId.Count();
        table->byId.SetCount(r.id + 1);
        table->byId.ZeroRange(old, r.id + 1 - old);
    }
    // Only a slot that was empty raises live; an overwritten record is already counted.
    if (table->byId[r.id])
        MemDeleteObject(table->byId[r.id]);
    else
        ++table->live;
    table->byId[r.id] = tournament;
}

// The tournament's format, from its values 1 to 3.
const wchar_t* FormatText(const MissionCliTournament& r) {
    const ConstTournament format = {r.values[1], r.values[2], r.values[3]};
    return ConstTournamentGetFormatText(&format);
}

}  // namespace

// The tables are emptied first because the state's destructor frees only the entries and the
// pending matches.
void IMissionCliTournClear(MissionCliContext* context) {
    if (context->tournaments) {
        context->tournaments->tables[0].Empty();
        context->tournaments->tables[1].Empty();
    }
    MemDeleteObject(context->tournaments);
    context->tournaments = nullptr;
}

// --- Messages ---

int MissionCliOnTournBatchBegin(const void* record, void*) {
    MissionTournState* state = State();
    if (state->IsBatching())
        return Dropped(static_cast<const IdsRecord*>(record)->msgId, "tournament batch begun twice", 0);
    // Picks the table the interface is not reading. It is emptied before filling, and the entries
    // are dropped as well, so the batch has to send them again.
    state->batch = state->current == &state->tables[0] ? &state->tables[1] : &state->tables[0];
    state->batch->Empty();
    state->FreeEntries();
    return 1;
}

// Makes the filled table the current one. The old table is emptied, and the switch must come
// before the reminder check, which does nothing while a batch is open and reads the current table.
int MissionCliOnTournBatchEnd(const void* record, void*) {
    MissionTournState* state = State();
    if (!state->IsBatching())
        return Dropped(static_cast<const IdsRecord*>(record)->msgId, "tournament batch not begun", 0);
    state->current->Empty();
    state->current = state->batch;
    Post(UI_MSG_PARTY_BATTLES_CHANGED);
    Post(UI_MSG_TOURNAMENT_TABLE_CHANGED);
    MissionCliTournCheckReminder();
    return 1;
}

// Handles both adding and replacing. A replacement takes the old record out first, which lowers
// live, and Store raises it again.
int MissionCliOnTournAdd(const void* record, void*) {
    const TournRecord* msg = static_cast<const TournRecord*>(record);
    MissionTournState* state = State();
    uint32_t id = msg->f[0];
    if (id >= TOURN_ID_LIMIT)
        return Dropped(msg->msgId, "tournament", id);
    // A replacement (0x173) names a tournament the table holds.
    if (msg->msgId == MISSION_MSG_TOURN_REPLACE && !Remove(state->batch, id))
        return Dropped(msg->msgId, "tournament", id);
    Store(state, msg);
    // During a batch the interface's table has not changed, so the notice waits for the end of the
    // batch.
    if (!state->IsBatching())
        Post(UI_MSG_TOURNAMENT_TABLE_CHANGED);
    MissionCliTournCheckReminder();
    return 1;
}

int MissionCliOnTournRemove(const void* record, void*) {
    const IdsRecord* msg = static_cast<const IdsRecord*>(record);
    MissionTournState* state = State();
    if (!Find(*state->batch, msg->a))
        return Dropped(msg->msgId, "tournament", msg->a);
    // The player's first entry for the tournament goes with it; further entries with the same key
    // stay.
    RemoveFirstEntry(state, msg->a);
    Remove(state->batch, msg->a);
    if (!state->IsBatching())
        Post(UI_MSG_TOURNAMENT_TABLE_CHANGED);
    return 1;
}

// Drops the stages and the first entry but keeps the tournament's record.
int MissionCliOnTournStagesCleared(const void* record, void*) {
    const IdsRecord* msg = static_cast<const IdsRecord*>(record);
    MissionTournState* state = State();
    MissionTournament* tournament = Find(*state->batch, msg->a);
    if (!tournament)
        return Dropped(msg->msgId, "tournament", msg->a);
    tournament->FreeStages();
    RemoveFirstEntry(state, msg->a);
    if (!state->IsBatching())
        Post(UI_MSG_TOURNAMENT_TABLE_CHANGED);
    MissionCliTournCheckReminder();
    return 1;
}

// Entries are not held per table, so the notice is posted even during a batch. The key is not
// checked against the tables, so an entry may arrive before its tournament.
int MissionCliOnTournEntryAdd(const void* record, void*) {
    const EntryRecord* msg = static_cast<const EntryRecord*>(record);
    MissionTournState* state = State();
    MissionTournEntry* entry = MemNewObject<MissionTournEntry>(__FILE__, __LINE__);
    *entry = {msg->key, msg->value, msg->kind, {}};
    StrCopy(entry->name, msg->name, MISSION_TOURN_NAME_CHARS);
    state->entries.Add(entry);
    Post(UI_MSG_PARTY_BATTLES_CHANGED);
    MissionCliTournCheckReminder();
    return 1;
}

int MissionCliOnTournEntryRemove(const void* record, void*) {
    const IdsRecord* msg = static_cast<const IdsRecord*>(record);
    MissionTournState* state = State();
    for (uint32_t i = 0; i < state->entries.Count(); ++i) {
        MissionTournEntry* entry = state->entries[i];
        // A b of 0 matches any value. At most one entry is removed per message, and finding none
        // is not reported.
        if (entry->key == msg->a && (!msg->b || entry->value == msg->b)) {
            MemDeleteObject(entry);
            state->entries.DeleteUnordered(i);
            Post(UI_MSG_PARTY_BATTLES_CHANGED);
            MissionCliTournCheckReminder();
            return 1;
        }
    }
    return 1;
}

// Changes the first entry of the key in place, so it keeps its position; an unknown key is
// accepted silently.
int MissionCliOnTournEntryChange(const void* record, void*) {
    const EntryRecord* msg = static_cast<const EntryRecord*>(record);
    MissionTournState* state = State();
    MissionTournEntry* entry = FirstEntry(state, msg->key);
    if (!entry)
        return 1;
    entry->value = msg->value;
    entry->kind = msg->kind;
    StrCopy(entry->name, msg->name, MISSION_TOURN_NAME_CHARS);
    Post(UI_MSG_PARTY_BATTLES_CHANGED);
    MissionCliTournCheckReminder();
    return 1;
}

// Matches arrive one by one and collect in pending, without naming a tournament;
// MissionCliOnTournMatchesStored later assigns the whole list to a stage.
int MissionCliOnTournMatch(const void* record, void*) {
    const MatchRecord* msg = static_cast<const MatchRecord*>(record);
    MissionCliTournMatch* match = MemNewObject<MissionCliTournMatch>(__FILE__, __LINE__);
    *match = {};
    match->value = msg->value;
    StrCopy(match->name, msg->name, MISSION_TOURN_NAME_CHARS);
    StrCopy(match->tag, msg->tag, 5);
    const uint32_t* m = msg->m;
    // 0xFFFF stands for no value and becomes -1; other words are taken as they are.
    match->values[1] = m[0] == 0xFFFF ? -1 : int32_t(m[0]);
    for (uint32_t i = 2; i <= 5; ++i)
        match->values[i] = int32_t(m[i - 1]);
    // Words 5 and 6 are crossed here, as are words 11 and 12 below: value 6 comes from m[6], value
    // 7 from m[5]. The remaining values come from the word one below their number.
    match->values[6] = int32_t(m[6]);
    match->values[7] = int32_t(m[5]);
    for (uint32_t i = 8; i <= 11; ++i)
        match->values[i] = int32_t(m[i - 1]);
    match->values[12] = int32_t(m[12]);
    match->values[13] = int32_t(m[11]);
    for (uint32_t i = 14; i <= 17; ++i)
        match->values[i] = int32_t(m[i - 1]);
    State()->pending.Add(match);
    return 1;
}

// Closes a run of match messages by moving the pending list into stage b of tournament a,
// replacing the matches that stage had.
int MissionCliOnTournMatchesStored(const void* record, void*) {
    const IdsRecord* msg = static_cast<const IdsRecord*>(record);
    MissionTournState* state = State();
    MissionTournament* tournament = Find(*state->batch, msg->a);
    // The pending list is freed even on refusal, or its matches would end up in the next stage
    // stored. An unknown tournament passes without a warning; a stage out of range is reported.
    if (!tournament || msg->b >= TOURN_STAGE_LIMIT) {
        state->FreePending();
        return tournament ? Dropped(msg->msgId, "stage", msg->b) : 1;
    }
    TArray<MissionTournStage*>& stages = tournament->stages;
    if (msg->b >= stages.Count()) {
        uint32_t old = stages.Count();
        stages.SetCount(msg->b + 1);
        stages.ZeroRange(old, msg->b + 1 - old);
    }
    if (!stages[msg->b])
        stages[msg->b] = MemNewObject<MissionTournStage>(__FILE__, __LINE__);
    MissionTournStage* stage = stages[msg->b];
    stage->requestMs = TimeGetMs();
    stage->requestValue = msg->c;
    for (MissionCliTournMatch* match : stage->matches)
        MemDeleteObject(match);
    stage->matches.Clear();
    // Ownership moves with the pointers, so pending is only cleared afterwards, not freed. The
    // sequence starts at 1.
    for (uint32_t i = 0; i < state->pending.Count(); ++i) {
        state->pending[i]->sequence = i + 1;
        stage->matches.Add(state->pending[i]);
    }
    state->pending.Clear();
    uint32_t payload[2] = {msg->a, msg->b};
    IMissionCliPost(UI_MSG_TOURNAMENT_MATCHES_CHANGED, payload);
    return 1;
}

// --- Accessors ---

const MissionCliTournament* MissionCliTournGetEntry(uint32_t id) {
    const MissionTournament* tournament = Find(*State()->current, id);
    return tournament ? &tournament->record : nullptr;
}

// The cursor is the next id to look at, so records come in ascending id order. With ids 2 and 5
// held, the calls answer 2 (cursor 3), 5 (cursor 6), then null.
const MissionCliTournament* MissionCliTournNext(uint32_t* cursor) {
    const MissionTournTable& table = *State()->current;
    while (*cursor < table.byId.Count()) {
        if (const MissionTournament* tournament = table.byId[(*cursor)++])
            return &tournament->record;
    }
    return nullptr;
}

uint32_t MissionCliGetTournamentCount() {
    return State()->current->live;
}

uint32_t MissionCliTournGetEntryValue(uint32_t key) {
    const MissionTournEntry* entry = FirstEntry(State(), key);
    return entry ? entry->value : 0;
}

const MissionCliTournMatch* MissionCliTournGetMatch(uint32_t id, uint32_t stage, uint32_t index) {
    const MissionTournament* tournament = Find(*State()->current, id);
    // The stage may lie beyond the array or be an unfilled slot within it.
    if (!tournament || stage >= tournament->stages.Count() || !tournament->stages[stage])
        return nullptr;
    const TArray<MissionCliTournMatch*>& matches = tournament->stages[stage]->matches;
    return index < matches.Count() ? matches[index] : nullptr;
}

uint32_t MissionCliTournGetMatchCount(uint32_t id, uint32_t stage) {
    const MissionTournament* tournament = Find(*State()->current, id);
    if (!tournament || stage >= tournament->stages.Count() || !tournament->stages[stage])
        return 0;
    return tournament->stages[stage]->matches.Count();
}

// Example for a stage stored at 10000 ms: a call at 11500 answers 1500 and sends nothing, one at
// 12000 sends the remembered value, and a first one at 70001 sends 0. A stage without a slot is
// requested on every call with value 0, as there is nowhere to note the time.
uint32_t MissionCliTournRequestMatches(uint32_t id, uint32_t stageNumber) {
    MissionTournament* tournament = Find(*State()->current, id);
    if (!tournament)
        return 0;
    uint32_t value = 0;
    MissionTournStage* stage = stageNumber < tournament->stages.Count() ? tournament->stages[stageNumber] : nullptr;
    if (stage) {
        value = stage->requestValue;
        uint32_t now = TimeGetMs();
        if (stage->requestMs) {
            // Unsigned subtraction stays right when the millisecond clock wraps around.
            uint32_t elapsed = now - stage->requestMs;
            if (elapsed < MATCH_REQUEST_WAIT_MS)
                return elapsed;
            if (elapsed > MATCH_REQUEST_STALE_MS)
                value = 0;
        }
        stage->requestMs = now;
    }
    MissionMsgSendMatchRequest(id, stageNumber, value);
    return 0;
}

// Picks, among the current tournaments the player has an entry for, the one whose next event is
// nearest, and posts its text. When none qualifies, a reminder shown earlier is withdrawn.
void MissionCliTournCheckReminder() {
    MissionTournState* state = State();
    MissionTournReminder reminder = {};
    uint32_t mapId = IMissionCliGetContext()->mapId;
    uint32_t mapType = mapId < MISSIONS ? MissionCliGetMapType() : 0;
    // Elsewhere a shown reminder stays until a check on such a map finds none.
    if (state->IsBatching() || !state->current->live || mapId >= MISSIONS ||
        (mapType != MAP_TYPE_A && mapType != MAP_TYPE_B))
        return;
    // Starts above every real remaining time. The comparison below is strict, so of two equally
    // near tournaments the one with the lower id wins.
    uint32_t best = UINT32_MAX;
    uint32_t now = TimeGetSeconds();
    for (uint32_t cursor = 0;;) {
        const MissionCliTournament* r = MissionCliTournNext(&cursor);
        if (!r)
            break;
        const MissionTournEntry* entry = FirstEntry(state, r->id);
        // Selectors other than 0 and 1 pass on both map types.
        if (!entry || (r->selector == 1 && mapType != MAP_TYPE_A) || (r->selector == 0 && mapType != MAP_TYPE_B))
            continue;
        uint32_t due = r->referenceTime + r->delay;
        // An event already due counts as 0 seconds left instead of wrapping to a huge number.
        uint32_t left = due > now ? due - now : 0;
        // Shift binds tighter than the mask: kind 6 tests bit 6, and kind 38 tests the same bit.
        if (left >= best || !(REMINDED_KINDS >> (entry->kind % 32) & 1))
            continue;
        const wchar_t* name = TextEncode(r->name);
        const wchar_t* text = nullptr;
        uint32_t kind = 4;
        switch (r->state) {
        case 1:
            text = TextEncodeArgs(59884, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
            break;
        case 3:
            text = TextEncodeArgs(59901, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, FormatText(*r), TEXT_PARAM_NUM1,
                                  r->values[6], TEXT_PARAM_NUM2, r->values[8], TEXT_PARAM_END);
            break;
        case 2: {
            // Defaults for state 2, kept when the entry's kind is not 1 and no party start is
            // pending.
            TextId id = 61782;
            kind = 5;
            if (entry->kind == 1) {
                id = 63053;
                kind = 4;
            } else if (PartyCliIsStartPending()) {
                id = 59885;
                // Kind 6 is reserved for an engaged party's leader while a start is pending;
                // others get 4.
                kind = PartyCliIsEngaged() && PartyCliIsLeader() ? 6 : 4;
            }
            // The entry's name goes in as a literal only when a coded text can carry it.
            const wchar_t* entryName = TextLiteralUnfit(entry->name) ? L"" : entry->name;
            text = TextEncodeArgs(id, TEXT_PARAM_NUM1, r->values[6], TEXT_PARAM_NUM2, r->values[8], TEXT_PARAM_SEG1,
                                  name, TEXT_PARAM_STR2, entryName, TEXT_PARAM_SEG3, FormatText(*r), TEXT_PARAM_END);
            break;
        }
        default:
            continue;
        }
        // Set only after a text was made, so a tournament in another state, which leaves the
        // switch by continue, cannot push out a later one.
        best = left;
        reminder = {text, kind, r->id, left};
    }
    if (reminder.text) {
        IMissionCliPost(UI_MSG_TOURNAMENT_REMINDER, &reminder);
        state->reminderFlags |= REMINDER_SHOWN;
    } else if (state->reminderFlags & REMINDER_SHOWN) {
        // Here the reminder is still all zero, and its null text tells the receiver to take the
        // old one down. The flag makes this happen once, not on every check.
        IMissionCliPost(UI_MSG_TOURNAMENT_REMINDER, &reminder);
        state->reminderFlags &= ~REMINDER_SHOWN;
    }
}
