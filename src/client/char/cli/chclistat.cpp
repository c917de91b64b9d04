// The local character's statistics and progress values (chcliapi.h): fifteen counters published
// together after their changes, the faction maxima, the equipment visibility flags, the mission
// completion sets, the map location bits and the effects panel's value pair; with the receive
// entries of messages 147, 148, 152 and 232 to 238 and 249 to 251 (chcliint.h).
#include <iterator>

#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// The stat whose change is told in the chat, the text and its channel.
const uint32_t STAT_TOLD = 9;
const uint32_t TEXT_STAT_TOLD = 84410;
const uint32_t COMM_TYPE_STAT = 10;

// Completion flags of message 148.
const uint32_t COMPLETION_FIRST = 0x1;
const uint32_t COMPLETION_SECOND = 0x2;
const uint32_t COMPLETION_PAIR_B = 0x4;
const uint32_t COMPLETION_SET_ALL = 4;

// The stat whose gains float as experience over the controlled character, and the stats whose
// gains float as faction points of types 0 to 3.
const uint32_t STAT_EXPERIENCE = 0;
// The position is the faction type, so a gain in stat 11 floats as type 2.
const uint32_t s_factionStats[] = {1, 3, 11, 5};

void ShowGain(AgentId agent, uint32_t stat, uint32_t delta) {
    if (stat == STAT_EXPERIENCE) {
        AvCharFloatValue(agent, delta);
        return;
    }
    for (uint32_t type = 0; type < std::size(s_factionStats); ++type) {
        if (s_factionStats[type] == stat)
            AvCharFloatKindValue(agent, type, delta);
    }
}

void PostStat(uint32_t stat) {
    // The stat index travels in the last argument; there is no payload.
    FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, stat);
}

// The chat line of the told stat: its value and the step it reached.
void TellStat(uint32_t value) {
    // Values up to 10 give step 5, 11 to 15 give 10, and 16 or more give 15.
    uint32_t step = value < 11 ? 5 : value < 16 ? 10 : 15;
    CommCliPrint(COMM_TYPE_STAT,
                 TextEncodeArgs(TEXT_STAT_TOLD, TEXT_PARAM_NUM1, value, TEXT_PARAM_NUM2, step, TEXT_PARAM_END));
}

// Clearing a bit past the end returns early, since the readers take missing words as 0. Setting
// bit 40 in an empty array grows it to two zeroed words and sets bit 8 of word 1.
void SetBit(TArray<uint32_t>* bits, uint32_t bit, bool on) {
    uint32_t word = bit / 32;
    if (word >= bits->Count()) {
        if (!on)
            return;
        uint32_t count = bits->Count();
        bits->SetCount(word + 1);
        bits->ZeroRange(count, word + 1 - count);
    }
    if (on)
        (*bits)[word] |= 1u << (bit % 32);
    else
        (*bits)[word] &= ~(1u << (bit % 32));
}

// The length is in bytes and only whole words are taken: 10 bytes give 2 words.
void SetFromBytes(TArray<uint32_t>* bits, uint32_t bytes, const uint32_t* words) {
    bits->Set(words, bytes / 4);
}

}  // namespace

// --- Statistics ---

void CharCliStatSetAll(const uint32_t* values) {
    CharCliContext* context = ICharCliGetContext();
    for (uint32_t i = 0; i < CHAR_STATS; ++i) {
        CharCliStat& stat = context->stat[i];
        uint32_t old = stat.published;
        // Writing both values drops any gain not yet published, so a publish still pending finds
        // no difference for this stat.
        stat.live = stat.published = values[i];
        // A stat that was 0 changes silently, so the first fill posts nothing.
        if (old && old != values[i])
            PostStat(i);
    }
}

// Changes only the live value; readers see it after CharCliStatPublish. A loss comes as a wrapped
// delta: 0xFFFFFFFF lowers the stat by 1, and the signed test below keeps it from floating as a
// gain.
void CharCliStatAdd(uint32_t stat, uint32_t delta) {
    ASSERT_MSG(stat < CHAR_STATS, "stat < CHAR_STATS");
    CharCliContext* context = ICharCliGetContext();
    context->stat[stat].live += delta;
    if (context->playerControlledChar && int32_t(delta) >= 0)
        ShowGain(context->playerControlledChar->m_agent, stat, delta);
    // One deferred publish serves all the changes made before it runs.
    if (context->pendingStat)
        return;
    context->pendingStat = 1;
    AvCharDefer(CharCliStatPublish);
}

void CharCliStatPublish() {
    CharCliContext* context = ICharCliGetContext();
    // A reset in between forgot the changes this call was to publish.
    if (!context->pendingStat)
        return;
    // Cleared before the broadcasts, so a CharCliStatAdd made by a handler schedules a new publish
    // instead of being taken as covered by this one.
    --context->pendingStat;
    ASSERT_MSG(!context->pendingStat, "!context->pendingStat");
    // Once published equals live the difference is gone, so it is noted here. Posting waits for a
    // second pass so that a handler that reads another stat finds it already up to date.
    bool changed[CHAR_STATS] = {};
    for (uint32_t i = 0; i < CHAR_STATS; ++i) {
        CharCliStat& stat = context->stat[i];
        changed[i] = stat.live != stat.published;
        stat.published = stat.live;
    }
    for (uint32_t i = 0; i < CHAR_STATS; ++i) {
        if (!changed[i])
            continue;
        PostStat(i);
        if (i == STAT_TOLD)
            TellStat(context->stat[i].published);
    }
}

// Gives the published value, which lags behind CharCliStatAdd until the deferred publish has run.
uint32_t CharCliGetStat(uint32_t stat) {
    ASSERT_MSG(stat < CHAR_STATS, "stat < arrsize(context->stat)");
    return ICharCliGetContext()->stat[stat].published;
}

// --- Progress values ---

void CharCliFactionSetMax(uint32_t factionType, uint32_t value) {
    ASSERT(factionType < CHAR_FACTION_TYPES);
    ICharCliGetContext()->factionMax[factionType] = value;
    // The four message ids must stay consecutive and in faction type order.
    FrameBroadcast(UI_MSG_FACTION_MAX_CHANGED_A + factionType, nullptr, 0);
}

uint32_t CharCliFactionGetMax(uint32_t factionType) {
    ASSERT(factionType < CHAR_FACTION_TYPES);
    return ICharCliGetContext()->factionMax[factionType];
}

void CharCliStatSetVisibility(uint32_t bits, uint32_t mask) {
    uint32_t& flags = ICharCliGetContext()->statVisFlags;
    // Flags outside the mask keep their state. With flags 1100, mask 0110 and bits 0010 (binary)
    // the result is 1010. The message carries the merged flags, not the bits passed in.
    flags = bits | (flags & ~mask);
    uint32_t message[2] = {mask, flags};
    FrameBroadcast(UI_MSG_EQUIP_VISIBILITY_CHANGED, message, 0);
}

uint32_t CharCliGetEquipVisibility() {
    return ICharCliGetContext()->statVisFlags;
}

uint32_t CharCliEquipIsVisible(uint32_t vis) {
    ASSERT_MSG(vis < CHAR_STATS_VIS, "vis < CHAR_STATS_VIS");
    return ICharCliGetContext()->statVisFlags >> vis & 1;
}

void CharCliSetEffectValue(uint32_t value, uint32_t flag) {
    CharCliContext* context = ICharCliGetContext();
    context->effectValue = value;
    context->effectFlag = flag;
    uint32_t message[2] = {value, flag};
    FrameBroadcast(UI_MSG_EFFECT_VALUE_CHANGED, message, 0);
}

uint32_t CharCliGetEffectValue() {
    return ICharCliGetContext()->effectValue;
}

uint32_t CharCliGetEffectFlag() {
    return ICharCliGetContext()->effectFlag;
}

// --- Mission completion and locations ---

void CharCliMissionCompleteSetAll(const uint32_t* bytes, const uint32_t* const* words) {
    CharCliContext* context = ICharCliGetContext();
    for (uint32_t i = 0; i < CHAR_COMPLETION_SETS; ++i)
        SetFromBytes(&context->missionCompleteSet[i], bytes[i], words[i]);
    FrameBroadcast(UI_MSG_MISSION_COMPLETION_CHANGED, nullptr, 0);
}

// Both bits of the chosen pair are written, so a flag that is absent clears its bit. Flags 5 set
// the bit in set 2 and clear it in set 3.
void CharCliMissionCompleteSetPair(uint32_t bit, uint32_t flags) {
    TArray<uint32_t>* sets = ICharCliGetContext()->missionCompleteSet + (flags & COMPLETION_PAIR_B ? 2 : 0);
    SetBit(&sets[0], bit, flags & COMPLETION_FIRST);
    SetBit(&sets[1], bit, flags & COMPLETION_SECOND);
    FrameBroadcast(UI_MSG_MISSION_COMPLETION_CHANGED, nullptr, 0);
}

// Can only set the bit. The value is not stored; it goes out with the broadcast alone.
void CharCliMissionCompleteSetBit(uint32_t bit, uint32_t value) {
    SetBit(&ICharCliGetContext()->missionCompleteSet[COMPLETION_SET_ALL], bit, true);
    uint32_t message[2] = {bit, value};
    FrameBroadcast(UI_MSG_MISSION_COMPLETE_SET_BIT, message, 0);
}

uint32_t CharCliMissionCompleteIsSet(uint32_t set, uint32_t bit) {
    ASSERT(set < CHAR_COMPLETION_SETS);
    const TArray<uint32_t>& bits = ICharCliGetContext()->missionCompleteSet[set];
    // A bit past the stored words reads as not set, so an empty set answers 0 for any bit.
    return bit / 32 < bits.Count() ? bits[bit / 32] >> (bit % 32) & 1 : 0;
}

void CharCliLocationSetAll(uint32_t bytes, const uint32_t* words) {
    SetFromBytes(&ICharCliGetContext()->locationBits, bytes, words);
}

void CharCliLocationSetBit(uint32_t bit, uint32_t a, uint32_t b) {
    SetBit(&ICharCliGetContext()->locationBits, bit, true);
    // The quest-complete panel reads this as its completion record: no notes, then one reward of
    // eight words (kind 4, a location). The notes are a pointer: a 32-bit word there put the count
    // into the pointer's high half on a 64-bit build.
    struct {
        const wchar_t* notes;
        uint32_t count;
        const uint32_t* entry;
        uint32_t storage[8];
    } message = {nullptr, 1, nullptr, {4, a, 0, b}};
    // Points into the local struct itself, so it holds only until this function returns.
    message.entry = message.storage;
    FrameBroadcast(UI_MSG_LOCATION_BIT_SET, &message, 0);
}

uint32_t CharCliLocationIsSet(uint32_t bit) {
    const TArray<uint32_t>& bits = ICharCliGetContext()->locationBits;
    return bit / 32 < bits.Count() ? bits[bit / 32] >> (bit % 32) & 1 : 0;
}

// --- Receive entries ---

namespace {

// One layout read for several messages; how many of the words count depends on the id, as the
// switch below shows.
struct StatWordsRecord {
    uint32_t id;
    uint32_t word[CHAR_STATS];
};

struct LocationsRecord {
    uint32_t id;
    uint32_t count;
    uint32_t words[32];
};

}  // namespace

// The messages of words: 148, 152, 232 to 238, 250 and 251.
int ICharCliOnStatWords(const void* record, void*) {
    const StatWordsRecord* msg = static_cast<const StatWordsRecord*>(record);
    const uint32_t* w = msg->word;
    switch (msg->id) {
    case 148: CharCliMissionCompleteSetPair(w[0], w[1]); break;
    case 152: CharCliMissionCompleteSetBit(w[0], w[1]); break;
    case 232: CharCliStatSetAll(w); break;
    case 233:
    case 234:
    case 235:
    // Ids 233 to 236 map to faction types 0 to 3.
    case 236: CharCliFactionSetMax(msg->id - 233, w[0]); break;
    case 237:
        // CharCliStatAdd asserts on a bad index, so one from the wire is turned away here with a
        // warning.
        if (w[0] >= CHAR_STATS)
            return MsgWarnIgnored(msg->id, "stat index", w[0]);
        CharCliStatAdd(w[0], w[1]);
        break;
    case 238: CharCliStatSetVisibility(w[0], w[1]); break;
    case 250: CharCliLocationSetBit(w[0], w[1], w[2]); break;
    case 251: CharCliSetEffectValue(w[0], w[1]); break;
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

int ICharCliOnLocations(const void* record, void*) {
    const LocationsRecord* msg = static_cast<const LocationsRecord*>(record);
    // The record counts words while CharCliLocationSetAll takes bytes: 5 words go in as 20 and are
    // divided back to 5.
    CharCliLocationSetAll(msg->count * 4, msg->words);
    return 1;
}

// --- Map progress queries ---

uint32_t CharCliMissionGetCompletion(uint32_t map) {
    // Packs two sets into 0 to 3: set 0 adds 2 and set 1 adds 1, so a map with only its set 1 bit
    // gives 1.
    return 2 * CharCliMissionCompleteIsSet(0, map) + CharCliMissionCompleteIsSet(1, map);
}

// The same packing over sets 2 and 3, the pair that message 148 reaches with COMPLETION_PAIR_B.
uint32_t CharCliMissionGetAltCompletion(uint32_t map) {
    return 2 * CharCliMissionCompleteIsSet(2, map) + CharCliMissionCompleteIsSet(3, map);
}

// Hands out the context's own array, not a copy, so later messages change what the caller sees
// through it. The same goes for the getters below.
const TArray<uint32_t>* CharCliMissionGetCompleteSet() {
    return &ICharCliGetContext()->missionCompleteSet[0];
}

const TArray<uint32_t>* CharCliMissionGetCompleteSetSecond() {
    return &ICharCliGetContext()->missionCompleteSet[1];
}

const TArray<uint32_t>* CharCliMissionGetAltCompleteSet() {
    return &ICharCliGetContext()->missionCompleteSet[2];
}

const TArray<uint32_t>* CharCliMissionGetAltCompleteSetSecond() {
    return &ICharCliGetContext()->missionCompleteSet[3];
}

// This is COMPLETION_SET_ALL, the set CharCliMissionCompleteSetBit writes; the two completion
// queries above do not read it.
const TArray<uint32_t>* CharCliMissionGetReachableSet() {
    return &ICharCliGetContext()->missionCompleteSet[4];
}

const TArray<uint32_t>* CharCliMapGetLocationBits() {
    return &ICharCliGetContext()->locationBits;
}
