// Attribute states and attribute points (chcliapi.h): the server's levels per agent, the points
// left, and the raises and lowerings the player asked for that the server has not answered yet,
// shown at once and taken back when the answer comes; with the receive entries of messages 54 to
// 59 (chcliint.h).
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

const uint32_t ATTRIB_LEVEL_MAX = CHAR_ATTRIB_LEVELS - 1;

struct AgentWordMessage {
    uint32_t agent;
    uint32_t value;
};

CharCliAttribState* FindState(uint32_t agent) {
    return ICharCliGetContext()->attribTable.Find(agent);
}

CharCliAttribState* GetState(uint32_t agent) {
    CharCliAttribState* state = FindState(agent);
    ASSERT_MSG(state, "attribState");
    return state;
}

void PostPoints(const CharCliAttribState* state, int32_t points) {
    AgentWordMessage message = {state->agent, uint32_t(points)};
    FrameBroadcast(UI_MSG_CHAR_ATTRIB_POINTS_CHANGED, &message, 0);
}

void PostEntry(CharCliAttribState* state, uint32_t attribute) {
    CharCliAttribChange message = {state->agent, &state->attrib[attribute]};
    FrameBroadcast(UI_MSG_CHAR_ATTRIB_CHANGED, &message, 0);
}

void CheckInvariant(const CharCliAttribState* state, const CharCliAttribEntry& entry) {
    ASSERT_MSG(entry.baseValue <= ATTRIB_LEVEL_MAX, "level < arrsize(s_attribPoints)");
    ASSERT_MSG(state->pointsAvail >= 0, "(int)attribState->attribPointsAvail >= 0");
}

// Whether the agent's professions let it spend points on `attribute`.
bool IsAttribOfAgent(uint32_t agent, uint32_t attribute) {
    uint32_t profession = ConstAttribGetProfession(attribute);
    if (profession == CHAR_PROFESSION_NONE || !CharCliAgentHasProfession(agent, profession))
        return false;
    return !ConstAttribIsPrimary(attribute) || CharCliAgentGetPrimaryProfession(agent) == profession;
}

void UpdateCosts(const CharCliAttribState* state, CharCliAttribEntry* entry) {
    entry->refund = CharDataAttribGetPointsPrev(entry->baseValue);
    entry->nextCost = CharDataAttribGetPointsNext(entry->baseValue);
    if (!IsAttribOfAgent(state->agent, entry->id))
        entry->nextCost = CHAR_ATTRIB_COST_NONE;
}

// The level delta `*delta` on `entry`, cut so that the level stays within the cost table: down to
// 0 as the server's clamp does, and up to the top level, whose cost the table still knows.
void ApplyLevel(CharCliAttribEntry* entry, int32_t* delta) {
    int32_t base = int32_t(entry->baseValue);
    *delta = std::clamp(*delta, -base, int32_t(ATTRIB_LEVEL_MAX) - base);
    entry->baseValue = uint32_t(base + *delta);
    entry->value = uint32_t(std::max(int32_t(entry->value) + *delta, 0));
}

// Points never go below 0: a spending the points cannot pay is cut to what is left.
void ApplyPoints(CharCliAttribState* state, int32_t* delta) {
    if (*delta < 0 && state->pointsAvail + *delta < 0)
        *delta = -state->pointsAvail;
    state->pointsAvail += *delta;
}

void ApplyMod(CharCliAttribState* state, CharCliAttribMod* mod) {
    CharCliAttribEntry* entry = &state->attrib[mod->attribute];
    ApplyLevel(entry, &mod->levelDelta);
    ApplyPoints(state, &mod->pointDelta);
    CheckInvariant(state, *entry);
    PostPoints(state, state->pointsAvail);
}

uint32_t TakeBack(uint32_t value, int32_t delta, uint32_t max) {
    return uint32_t(std::clamp(int64_t(value) - delta, int64_t(0), int64_t(max)));
}

// Takes the oldest pending modification back and frees its sequence.
void TakeBackOldest(CharCliAttribState* state) {
    CharCliAttribMod mod = state->mods[0];
    CharCliAttribEntry* entry = &state->attrib[mod.attribute];
    entry->baseValue = TakeBack(entry->baseValue, mod.levelDelta, ATTRIB_LEVEL_MAX);
    entry->value = TakeBack(entry->value, mod.levelDelta, UINT32_MAX);
    state->pointsAvail = int32_t(TakeBack(uint32_t(state->pointsAvail), mod.pointDelta, INT32_MAX));
    UpdateCosts(state, entry);
    PostPoints(state, state->pointsAvail);
    state->mods.DeleteOrdered(0);
    state->freeSequences.Add(mod.sequence);
}

uint32_t TakeSequence(CharCliAttribState* state) {
    if (state->freeSequences.Count())
        return state->freeSequences.Pop();
    return state->nextSequence++;
}

bool IsKnown(CharCliAttribState* state, uint32_t attribute, uint32_t* index) {
    return ArraySortedFind4(state->known, attribute, index) != nullptr;
}

void AddKnown(CharCliAttribState* state, uint32_t attribute) {
    uint32_t index = 0;
    if (!IsKnown(state, attribute, &index))
        ICharCliArrayInsert(state->known, index, attribute);
}

// The entry takes the server's levels with the pending modifications of its attribute on top.
void SetEntry(CharCliAttribState* state, uint32_t attribute, uint32_t base, uint32_t value) {
    CharCliAttribEntry* entry = &state->attrib[attribute];
    *entry = {attribute, base, value, 0, 0};
    for (CharCliAttribMod& mod : state->mods) {
        if (mod.attribute == attribute)
            ApplyLevel(entry, &mod.levelDelta);
    }
    UpdateCosts(state, entry);
}

void AddProfessionAttribs(CharCliAttribState* state, uint32_t profession, bool primaryToo) {
    uint32_t cursor = 0;
    for (uint32_t id; (id = ConstAttribGetNextOfProfession(profession, &cursor)) != CONST_ATTRIBUTES;) {
        uint32_t index = 0;
        if (IsKnown(state, id, &index) || (!primaryToo && ConstAttribIsPrimary(id)))
            continue;
        ICharCliArrayInsert(state->known, index, id);
        SetEntry(state, id, 0, 0);
        PostEntry(state, id);
    }
}

bool IsRealProfession(uint32_t profession) {
    return profession != CHAR_PROFESSION_NONE && profession < CHAR_PROFESSIONS;
}

// The attributes shown: those the agent's professions cover, and any other with a level.
void RefreshKnown(CharCliAttribState* state) {
    for (uint32_t i = state->known.Count(); i-- > 0;) {
        uint32_t id = state->known[i];
        const CharCliAttribEntry& entry = state->attrib[id];
        if (IsAttribOfAgent(state->agent, id) || entry.baseValue || entry.value)
            continue;
        state->known.DeleteOrdered(i);
        CharCliAttribRemoved message = {state->agent, id};
        FrameBroadcast(UI_MSG_CHAR_ATTRIB_REMOVED, &message, 0);
    }
    // Profession 11 is the one of agents the server has not described: it brings no attributes.
    uint32_t primary = CharCliAgentGetPrimaryProfession(state->agent);
    if (IsRealProfession(primary))
        AddProfessionAttribs(state, primary, true);
    uint32_t secondary = CharCliAgentGetSecondaryProfession(state->agent);
    if (IsRealProfession(secondary))
        AddProfessionAttribs(state, secondary, false);
    // What the agent may raise follows its professions too, not only the entries' changes.
    for (uint32_t id : state->known)
        UpdateCosts(state, &state->attrib[id]);
}

// Records, applies and sends a raise or lowering.
void Request(CharCliAttribState* state, uint32_t attribute, int32_t levelDelta, int32_t pointDelta) {
    uint32_t sequence = TakeSequence(state);
    uint32_t index = state->mods.Add({sequence, attribute, levelDelta, pointDelta});
    ApplyMod(state, &state->mods[index]);
    UpdateCosts(state, &state->attrib[attribute]);
    PostEntry(state, attribute);
    if (levelDelta < 0)
        CharMsgSendAttribLower(state->agent, sequence, attribute);
    else
        CharMsgSendAttribRaise(state->agent, sequence, attribute);
}

}  // namespace

// --- Requests ---

void CharCliAttribLower(uint32_t agent, uint32_t attribute) {
    CharCliAttribState* state = GetState(agent);
    ASSERT_MSG(attribute < CHAR_ATTRIBS, "attrib < arrsize(attribState->attrib)");
    const CharCliAttribEntry& entry = state->attrib[attribute];
    if (entry.baseValue)
        Request(state, attribute, -1, int32_t(entry.refund));
}

void CharCliAttribRaise(uint32_t agent, uint32_t attribute) {
    CharCliAttribState* state = GetState(agent);
    ASSERT_MSG(attribute < CHAR_ATTRIBS, "attrib < arrsize(attribState->attrib)");
    uint32_t cost = state->attrib[attribute].nextCost;
    if (cost && cost != CHAR_ATTRIB_COST_NONE && cost <= uint32_t(state->pointsAvail))
        Request(state, attribute, 1, -int32_t(cost));
}

void CharCliAttribSetAll(uint32_t agent, uint32_t count, const uint32_t* ids, const uint32_t* levels) {
    GetState(agent);
    CharMsgSendAttribSetAll(agent, count, ids, levels);
}

// --- Accessors ---

const CharCliAttribEntry* CharCliAgentGetAttrib(uint32_t agent, uint32_t attribute) {
    ASSERT_MSG(attribute < CHAR_ATTRIBS, "attrib < CHAR_ATTRIBS");
    CharCliAttribState* state = FindState(agent);
    return state ? &state->attrib[attribute] : nullptr;
}

int32_t CharCliAgentGetAttribPoints(uint32_t agent) {
    const CharCliAttribState* state = FindState(agent);
    return state ? state->pointsAvail : 0;
}

uint32_t CharCliAgentGetAttribExtra(uint32_t agent) {
    const CharCliAttribState* state = FindState(agent);
    return state ? state->extra : 0;
}

uint32_t CharCliAgentGetKnownAttribs(uint32_t agent, const uint32_t** ids) {
    const CharCliAttribState* state = FindState(agent);
    *ids = state ? state->known.Ptr() : nullptr;
    return state ? state->known.Count() : 0;
}

// --- Operations of the server's messages ---

void CharCliAttribAnswer(uint32_t agent, uint32_t sequence) {
    CharCliAttribState* state = FindState(agent);
    if (!state)
        return;
    ASSERT_MSG(state->mods.Count() && state->mods[0].sequence == sequence, "mod->sequence == sequence");
    TakeBackOldest(state);
}

void CharCliAttribCreate(uint32_t agent, uint32_t points, uint32_t extra) {
    ASSERT_MSG(!FindState(agent), "!attribState");
    CharCliAttribState* state = ICharCliGetContext()->attribTable.Get(agent);
    state->agent = agent;
    state->pointsAvail = int32_t(points);
    state->extra = extra;
}

void CharCliAttribSetPoints(uint32_t agent, uint32_t points) {
    CharCliAttribState* state = GetState(agent);
    state->pointsAvail = int32_t(points);
    for (CharCliAttribMod& mod : state->mods)
        ApplyPoints(state, &mod.pointDelta);
    ASSERT_MSG(state->pointsAvail >= 0, "(int)attribState->attribPointsAvail >= 0");
    // The interface hears the server's value; the state keeps the one with the pending spending.
    PostPoints(state, int32_t(points));
}

void CharCliAttribSetExtra(uint32_t agent, uint32_t value) {
    CharCliAttribState* state = GetState(agent);
    state->extra = value;
    AgentWordMessage message = {agent, value};
    FrameBroadcast(UI_MSG_CHAR_ATTRIB_EXTRA_CHANGED, &message, 0);
}

void CharCliAttribSetEntries(uint32_t agent, uint32_t runLength, const uint32_t* attribs, const uint32_t* bases,
                             const uint32_t* values) {
    CharCliAttribState* state = GetState(agent);
    while (state->mods.Count())
        TakeBackOldest(state);
    for (uint32_t i = 0; i < CHAR_ATTRIBS; ++i)
        state->attrib[i] = {};
    state->known.SetCount(0);
    for (uint32_t i = 0; i < runLength; ++i) {
        ASSERT_MSG(attribs[i] < CHAR_ATTRIBS, "attrib < arrsize(attribState->attrib)");
        AddKnown(state, attribs[i]);
        SetEntry(state, attribs[i], bases[i], values[i]);
        PostEntry(state, attribs[i]);
    }
    RefreshKnown(state);
}

void CharCliAttribSetEntry(uint32_t agent, uint32_t attribute, uint32_t base, uint32_t value) {
    CharCliAttribState* state = GetState(agent);
    ASSERT_MSG(attribute < CHAR_ATTRIBS, "attrib < arrsize(attribState->attrib)");
    AddKnown(state, attribute);
    SetEntry(state, attribute, base, value);
    PostEntry(state, attribute);
    RefreshKnown(state);
}

void ICharCliAttribRefreshKnown(uint32_t agent) {
    if (CharCliAttribState* state = FindState(agent))
        RefreshKnown(state);
}

// --- Receive entries ---

namespace {

// The fields after the agent; message 58's count and 48 words are the longest.
struct AttribRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t words[49];
};

// The common checks of messages 54 to 59: the agent, and (but for 55) its state.
CharCliAttribState* EntryState(const AttribRecord* msg) {
    if (ICharCliBadAgent(msg->id, msg->agent))
        return nullptr;
    CharCliAttribState* state = FindState(msg->agent);
    if (!state)
        MsgWarnIgnored(msg->id, "agent without attribute state", msg->agent);
    return state;
}

// An attribute id and base level the state can hold, else a warning.
bool BadEntry(uint32_t id, uint32_t attribute, uint32_t base) {
    if (attribute >= CHAR_ATTRIBS)
        return MsgWarnIgnored(id, "attribute", attribute);
    if (base > ATTRIB_LEVEL_MAX)
        return MsgWarnIgnored(id, "attribute level", base);
    return false;
}

}  // namespace

// Message 54: answers come in the order of the requests.
int ICharCliOnAttribAnswer(const void* record, void*) {
    const AttribRecord* msg = static_cast<const AttribRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    CharCliAttribState* state = FindState(msg->agent);
    if (!state)
        return 1;
    if (!state->mods.Count())
        return MsgWarnIgnored(msg->id, "sequence without a pending change", msg->words[0]);
    if (state->mods[0].sequence != msg->words[0])
        return MsgWarnIgnored(msg->id, "sequence not the oldest pending", msg->words[0]);
    CharCliAttribAnswer(msg->agent, msg->words[0]);
    return 1;
}

int ICharCliOnAttribCreate(const void* record, void*) {
    const AttribRecord* msg = static_cast<const AttribRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    if (FindState(msg->agent))
        return MsgWarnIgnored(msg->id, "attribute state twice for agent", msg->agent);
    CharCliAttribCreate(msg->agent, msg->words[0], msg->words[1]);
    return 1;
}

int ICharCliOnAttribPoints(const void* record, void*) {
    const AttribRecord* msg = static_cast<const AttribRecord*>(record);
    if (EntryState(msg))
        CharCliAttribSetPoints(msg->agent, msg->words[0]);
    return 1;
}

int ICharCliOnAttribExtra(const void* record, void*) {
    const AttribRecord* msg = static_cast<const AttribRecord*>(record);
    if (EntryState(msg))
        CharCliAttribSetExtra(msg->agent, msg->words[0]);
    return 1;
}

// Message 58: the array holds three equal runs (attributes, bases, values); one entry the state
// cannot hold refuses the whole message, so the state never holds half of it.
int ICharCliOnAttribEntries(const void* record, void*) {
    const AttribRecord* msg = static_cast<const AttribRecord*>(record);
    if (!EntryState(msg))
        return 1;
    uint32_t count = msg->words[0];
    const uint32_t* words = msg->words + 1;
    uint32_t run = count / 3;
    for (uint32_t i = 0; i < run; ++i) {
        if (BadEntry(msg->id, words[i], words[run + i]))
            return 1;
    }
    CharCliAttribSetEntries(msg->agent, run, words, words + run, words + 2 * run);
    return 1;
}

int ICharCliOnAttribEntry(const void* record, void*) {
    const AttribRecord* msg = static_cast<const AttribRecord*>(record);
    if (!EntryState(msg) || BadEntry(msg->id, msg->words[0], msg->words[1]))
        return 1;
    CharCliAttribSetEntry(msg->agent, msg->words[0], msg->words[1], msg->words[2]);
    return 1;
}
