// Skill bars (chcliapi.h): per agent, eight hot keys with their skill, recharge, adrenaline,
// pending and disabled state and the hot key being activated, as the server drives them and the
// interface changes them; with the receive entries of the skill-bar messages (chcliint.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/model/mdlpreload.h"
#include "engine/net/msg/msg.h"

namespace {

// Using a skill takes this much adrenaline from every other hot key.
const uint32_t ADRENALINE_USE_COST = 25;
// Recharge end times that mean ready and disabled; no end time takes them by chance.
const uint32_t RECHARGE_READY = 0;
const uint32_t RECHARGE_DISABLED = 0xFFFFFFFF;
// What the recharge query answers for a hot key disabled until further notice.
const uint32_t RECHARGE_LEFT_DISABLED = 0x7FFFFFFF;

// Returns null for an agent without a bar, which the callers treat as nothing to do.
// CharCliSkillbarServerSet is the place that creates a missing bar.
CharCliHotKeyState* FindBar(uint32_t agent) {
    return ICharCliGetContext()->skillBarArray.Find(agent);
}

// Searches in bar order and stops at the first match. A bar may hold one skill several times, so
// the copy number is part of the key. `index` is written only on a match, so a caller that reads
// it afterwards must set it beforehand. The pair (0, 0) matches the first empty hot key.
CharCliHotKey* FindHotKey(CharCliHotKeyState* bar, uint32_t skill, uint32_t copy, uint32_t* index = nullptr) {
    for (uint32_t i = 0; i < CHAR_SKILL_HOTKEYS; ++i) {
        if (bar->hotKey[i].skill == skill && bar->hotKey[i].copy == copy) {
            if (index)
                *index = i;
            return &bar->hotKey[i];
        }
    }
    return nullptr;
}

void PostAgent(uint32_t messageId, uint32_t agent) {
    FrameBroadcast(messageId, &agent, 0);
}

void PostSkillState(uint32_t messageId, uint32_t agent, uint32_t skill, uint32_t copy, uint32_t state) {
    uint32_t message[4] = {agent, skill, copy, state};
    FrameBroadcast(messageId, message, 0);
}

// The start of a recharge passes its seconds as both floats, a set recharge passes the seconds its
// end is computed from and then the server's other value, and disabling passes infinity twice.
void PostRecharge(uint32_t agent, uint32_t skill, uint32_t copy, float a, float b) {
    struct {
        uint32_t agent;
        uint32_t skill;
        uint32_t copy;
        float a;
        float b;
    } message = {agent, skill, copy, a, b};
    FrameBroadcast(UI_MSG_SKILL_RECHARGE_CHANGED, &message, 0);
}

// The clock time `ms` from now, moved past the two values that mean ready and disabled.
uint32_t RechargeEnd(uint64_t ms) {
    // The sum is cut to 32 bits and may wrap. A sum that lands on 0xFFFFFFFF steps to 0, which is
    // also reserved, and ends at 1, so a real recharge is at most two milliseconds late but is not
    // mistaken for a state.
    uint32_t end = uint32_t(TimeGetMs() + ms);
    while (end == RECHARGE_READY || end == RECHARGE_DISABLED)
        ++end;
    return end;
}

// Clears the adrenaline of `hotKey`; true when the interface showed some.
bool ClearAdrenaline(CharCliHotKey* hotKey) {
    // Noted before the zeroing, so a caller can leave out its message when nothing visible
    // changes. Adrenaline gained but not yet flushed does not count as shown and is dropped
    // without notice.
    bool shown = hotKey->adrenalineShown != 0;
    hotKey->adrenaline = 0;
    hotKey->adrenalineShown = 0;
    return shown;
}

// Reads the model files of the skill's effects ahead of their first use in a game map.
void PreloadEffects(uint32_t skill) {
    // Skill 0 is an empty hot key, and the upper bound keeps the table lookup in range. Callers
    // can therefore pass whatever a hot key holds.
    if (MissionCliGetMap() != MISSION_MAP_GAME || !skill || skill >= CONST_SKILLS)
        return;
    for (uint32_t effect : ConstSkillGet(skill)->effect) {
        if (effect >= CONST_EFFECTS)
            continue;
        uint32_t fileId = ConstEffectGet(effect)->fileId;
        if (!fileId)
            continue;
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(fileId, name);
        ModelPreload(name);
    }
}

// Asserts the index before the lookup, so callers may index the hot keys directly once they have
// ruled out a null bar.
CharCliHotKeyState* BarForRequest(uint32_t agent, uint32_t hotKey) {
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotKey < arrsize(hotKeyState->hotKey)");
    return FindBar(agent);
}

// The interface reads the bar of agent 0 only as a synthetic client.
CharCliHotKeyState* BarForReader(uint32_t agent, uint32_t hotKey) {
    ASSERT_MSG(agent || (ICharCliGetContext()->clientFlags & CHAR_CLIENT_FLAG_SYNTH),
               "agent || (context->clientFlags & CHAR_CLIENT_FLAG_SYNTH)");
    return BarForRequest(agent, hotKey);
}

// A synthetic client may change its bar on whatever map it is; other clients need an outpost.
bool MayChangeBar() {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST || (ICharCliGetContext()->clientFlags & CHAR_CLIENT_FLAG_SYNTH);
}

// Compares skill, then copy, and ignores recharge and adrenaline. A probe with empty state
// therefore finds the stored hot key of the same skill and copy. Sorting and searching in
// CharCliSkillbarServerSet must both use this order.
bool HotKeyLess(const CharCliHotKey& a, const CharCliHotKey& b) {
    return a.skill != b.skill ? a.skill < b.skill : a.copy < b.copy;
}

void SetDisabledBit(CharCliHotKeyState* bar, uint32_t hotKey, bool disabled) {
    if (disabled)
        bar->disabledMask |= 1u << hotKey;
    else
        bar->disabledMask &= ~(1u << hotKey);
}

}  // namespace

// --- Adrenaline ---

void CharCliSkillAdrenalineAdd(uint32_t agent, uint32_t amount) {
    // Raises the held value alone; the shown value follows when the deferred flush runs. Until
    // then CharCliSkillbarGetAdrenaline still answers the old figure.
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    bool changed = false;
    for (CharCliHotKey& hotKey : bar->hotKey) {
        // Anything but the ready value stops the gain, so both recharging and disabled hot keys
        // are passed over, even when a recharge is past its end but the server has not ended it.
        if (hotKey.rechargeEnd != RECHARGE_READY || !hotKey.skill)
            continue;
        uint32_t max = ConstSkillGet(hotKey.skill)->adrenaline;
        if (!max)
            continue;
        // Summed in 64 bits, so a huge amount cannot wrap to a small one before the cap applies.
        // With 0 held, a gain of 70 and a maximum of 50, the result is 50.
        uint32_t value = uint32_t(std::min<uint64_t>(max, uint64_t(hotKey.adrenaline) + amount));
        changed |= value != hotKey.adrenaline;
        hotKey.adrenaline = value;
    }
    // When the ready skills are full already or take no adrenaline, neither a message nor a flush
    // is due.
    if (!changed)
        return;
    struct {
        uint32_t agent;
        float amount;
    } message = {agent, 25.0f};
    FrameBroadcast(UI_MSG_SKILL_ADRENALINE_GAINED, &message, 0);
    // One queue entry goes with one deferred call, and the flush takes out one entry and asserts
    // that there is one. Adding to the queue or deferring the flush alone would break that
    // pairing.
    ICharCliGetContext()->skillAdrenalineUpdateArray.Add(agent);
    AvCharDefer(CharCliSkillAdrenalineFlush);
}

void CharCliSkillAdrenalineFlush() {
    TArray<uint32_t>& queue = ICharCliGetContext()->skillAdrenalineUpdateArray;
    ASSERT_MSG(queue.Count(), "context->skillAdrenalineUpdateArray.Count()");
    // Takes the oldest entry, so agents are flushed in the order of their gains. An agent queued
    // twice shows both gains at the first flush, and the second one repeats the message.
    uint32_t agent = queue[0];
    // Removed before the bar is looked up, so an agent whose bar has gone since leaves no entry
    // behind.
    queue.DeleteOrdered(0);
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    for (CharCliHotKey& hotKey : bar->hotKey)
        hotKey.adrenalineShown = hotKey.adrenaline;
    PostAgent(UI_MSG_SKILL_ADRENALINE_CHANGED, agent);
}

// Sends its message even when no adrenaline was shown, unlike the callers that test what
// ClearAdrenaline returns.
void CharCliSkillAdrenalineClear(uint32_t agent) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    for (CharCliHotKey& hotKey : bar->hotKey)
        ClearAdrenaline(&hotKey);
    PostAgent(UI_MSG_SKILL_ADRENALINE_CHANGED, agent);
}

void CharCliSkillAdrenalineSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t value) {
    CharCliHotKeyState* bar = FindBar(agent);
    CharCliHotKey* hotKey = bar ? FindHotKey(bar, skill, copy) : nullptr;
    if (!hotKey)
        return;
    // Writing both values lets the interface see the server's figure at once, without waiting for
    // a flush.
    hotKey->adrenaline = value;
    hotKey->adrenalineShown = value;
    PostAgent(UI_MSG_SKILL_ADRENALINE_CHANGED, agent);
}

void CharCliSkillAdrenalineUse(uint32_t agent, uint32_t skill, uint32_t copy) {
    ASSERT_MSG(skill, "skill");
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    // Held and shown values are lowered separately because a gain may still wait for its flush.
    // With 30 held and 10 shown, a use leaves 5 and 0, and the flush then raises the shown value
    // to 5.
    for (CharCliHotKey& hotKey : bar->hotKey) {
        if (!hotKey.skill)
            continue;
        if (hotKey.skill == skill && hotKey.copy == copy) {
            ClearAdrenaline(&hotKey);
            continue;
        }
        // The comparison stops the unsigned value from wrapping below zero: 26 becomes 1, while 25
        // and less become 0. Recharging hot keys pay as well.
        hotKey.adrenaline = hotKey.adrenaline > ADRENALINE_USE_COST ? hotKey.adrenaline - ADRENALINE_USE_COST : 0;
        hotKey.adrenalineShown =
            hotKey.adrenalineShown > ADRENALINE_USE_COST ? hotKey.adrenalineShown - ADRENALINE_USE_COST : 0;
    }
    PostAgent(UI_MSG_SKILL_ADRENALINE_CHANGED, agent);
}

// --- Recharge ---

void CharCliSkillRechargeStart(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t seconds) {
    CharCliHotKeyState* bar = FindBar(agent);
    CharCliHotKey* hotKey = bar ? FindHotKey(bar, skill, copy) : nullptr;
    if (!hotKey)
        return;
    if (ClearAdrenaline(hotKey))
        PostAgent(UI_MSG_SKILL_ADRENALINE_CHANGED, CharCliAgentGetControlled());
    // No time means ready at once rather than an end at the present moment, which would hold the
    // hot key until the server ended it. The multiplication is done in 64 bits because the seconds
    // are not bounded here.
    hotKey->rechargeEnd = seconds ? RechargeEnd(uint64_t(seconds) * 1000) : RECHARGE_READY;
    PostRecharge(agent, skill, copy, float(seconds), float(seconds));
}

// Sets the state without a message, and lifts a disabled state just as it ends a timed one. Until
// this call, or another that resets the hot key, CharCliSkillbarGetRecharge goes on answering at
// least 1.
void CharCliSkillRechargeEnd(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (CharCliHotKey* hotKey = bar ? FindHotKey(bar, skill, copy) : nullptr)
        hotKey->rechargeEnd = RECHARGE_READY;
}

void CharCliSkillDisable(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = FindBar(agent);
    CharCliHotKey* hotKey = bar ? FindHotKey(bar, skill, copy) : nullptr;
    if (!hotKey)
        return;
    if (ClearAdrenaline(hotKey))
        PostAgent(UI_MSG_SKILL_ADRENALINE_CHANGED, agent);
    hotKey->rechargeEnd = RECHARGE_DISABLED;
    // Listeners get an endless time in the usual recharge message, since a disabled hot key has no
    // end to count down to.
    const float infinity = std::numeric_limits<float>::infinity();
    PostRecharge(agent, skill, copy, infinity, infinity);
}

void CharCliSkillRechargeSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t value, float seconds) {
    CharCliHotKeyState* bar = FindBar(agent);
    CharCliHotKey* hotKey = bar ? FindHotKey(bar, skill, copy) : nullptr;
    if (!hotKey)
        return;
    // Fractions are rounded to whole milliseconds, so 1.5 gives 1500. A time too short to round up
    // to one millisecond still counts as recharging and waits for the server's end. The caller
    // must pass a finite time that is not negative, as the receive entry of message 231 checks.
    hotKey->rechargeEnd = seconds != 0.0f ? RechargeEnd(uint64_t(std::lround(double(seconds) * 1000))) : RECHARGE_READY;
    PostRecharge(agent, skill, copy, seconds, float(value));
}

// --- Activation, disabled hot keys, pending skills ---

void CharCliSkillbarActivate(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    // The count of hot keys stands for none. FindHotKey leaves it in place on a miss, and the
    // assertion below then fires, so callers must know that the skill is on the bar.
    uint32_t index = CHAR_SKILL_HOTKEYS;
    FindHotKey(bar, skill, copy, &index);
    ASSERT_MSG(index < CHAR_SKILL_HOTKEYS, "hotKeyIndex < arrsize(hotKeyState->hotKey)");
    uint32_t old = bar->activeHotKey;
    if (index == old)
        return;
    // Stored before the messages go out, so a listener that queries the bar sees the new hot key
    // as the active one. The old hot key is reported off before the new one is reported on.
    bar->activeHotKey = index;
    if (old != CHAR_SKILL_HOTKEYS)
        PostSkillState(UI_MSG_SKILLBAR_ACTIVE_CHANGED, agent, bar->hotKey[old].skill, bar->hotKey[old].copy, 0);
    PostSkillState(UI_MSG_SKILLBAR_ACTIVE_CHANGED, agent, skill, copy, 1);
}

void CharCliSkillbarDeactivate(uint32_t agent) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar || bar->activeHotKey == CHAR_SKILL_HOTKEYS)
        return;
    // Fetched while the index is still valid; after the reset it points one past the last hot key.
    const CharCliHotKey& hotKey = bar->hotKey[bar->activeHotKey];
    bar->activeHotKey = CHAR_SKILL_HOTKEYS;
    PostSkillState(UI_MSG_SKILLBAR_ACTIVE_CHANGED, agent, hotKey.skill, hotKey.copy, 0);
}

void CharCliSkillbarSetDisabled(uint32_t agent, uint32_t hotKey, uint32_t value) {
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotKey < arrsize(hotKeyState->hotKey)");
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    // The message follows even when the bit had this value already, while
    // CharCliSkillbarSetDisabledMask reports changes alone.
    SetDisabledBit(bar, hotKey, value != 0);
    uint32_t message[3] = {agent, hotKey, value};
    FrameBroadcast(UI_MSG_SKILLBAR_DISABLED_CHANGED, message, 0);
}

void CharCliSkillbarSetDisabledMask(uint32_t agent, uint32_t mask) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    // The exclusive or leaves the bits that differ: 0101 replaced by 0110 gives 0011, so hot key 0
    // is reported enabled and hot key 1 disabled. Bits above the eight hot keys are stored with
    // the mask but not reported.
    uint32_t changed = (bar->disabledMask ^ mask) & ((1u << CHAR_SKILL_HOTKEYS) - 1);
    bar->disabledMask = mask;
    for (uint32_t i = 0; i < CHAR_SKILL_HOTKEYS; ++i) {
        if (changed >> i & 1) {
            uint32_t message[3] = {agent, i, mask >> i & 1};
            FrameBroadcast(UI_MSG_SKILLBAR_DISABLED_CHANGED, message, 0);
        }
    }
}

void CharCliSkillPendingAdd(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    // Skill in the upper half and copy in the lower gives one sortable number: skill 5, copy 1 is
    // 0x50001. CharCliSkillPendingRemove and CharCliSkillbarIsPending build the same key and must
    // change along with it.
    uint32_t key = skill * 0x10000 + copy;
    uint32_t index = 0;
    // On a miss the search leaves the position that keeps the array sorted, and the insert below
    // uses it. A repeated add just counts up, so listeners hear of the first one alone.
    if (CharCliSkillPending* entry = ArraySortedFind(bar->pending, key, &index)) {
        ++entry->refCount;
        return;
    }
    ICharCliArrayInsert(bar->pending, index, CharCliSkillPending{key, 1});
    PostSkillState(UI_MSG_SKILL_PENDING_CHANGED, agent, skill, copy, 1);
}

void CharCliSkillPendingRemove(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    uint32_t index = 0;
    CharCliSkillPending* entry = ArraySortedFind(bar->pending, skill * 0x10000 + copy, &index);
    // A removal without a matching add is logged and dropped, as the server decides when removals
    // arrive.
    if (!entry) {
        LogMsg(2, "Pending skill %u copy %d not found", skill, copy);
        return;
    }
    ASSERT_MSG(entry->refCount, "pending->refCount");
    // Other adds still hold the skill pending, so nothing is reported yet.
    if (--entry->refCount)
        return;
    // An ordered delete is needed because the lookups rely on the array staying sorted.
    bar->pending.DeleteOrdered(index);
    PostSkillState(UI_MSG_SKILL_PENDING_CHANGED, agent, skill, copy, 0);
}

// --- Bars set by the server ---

void CharCliSkillbarServerSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy) {
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotKey < arrsize(hotKeyState->hotKey)");
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    // The new skill starts ready and without adrenaline, even if the same skill was there before.
    // The disabled bit and the active hot key stay as they are.
    bar->hotKey[hotKey] = {0, 0, RECHARGE_READY, skill, copy};
    PreloadEffects(skill);
    PostAgent(UI_MSG_SKILLBAR_CHANGED, agent);
}

void CharCliSkillbarServerSet(uint32_t agent, uint32_t count, const uint32_t* skills, const uint32_t* copies,
                              uint32_t create) {
    // With `create` set, a missing bar is made and an existing one starts afresh. Without it, a
    // missing bar is ignored and an existing one is updated, keeping the state of skills that
    // stay.
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar && !create)
        return;
    CharCliHotKey old[CHAR_SKILL_HOTKEYS] = {};
    if (!bar) {
        bar = ICharCliGetContext()->skillBarArray.Get(agent);
        bar->agent = agent;
    } else if (!create) {
        // The bar is overwritten in place below, so the old state has to be copied first. It is
        // sorted because the new skills are looked up by binary search.
        std::copy(std::begin(bar->hotKey), std::end(bar->hotKey), old);
        std::sort(std::begin(old), std::end(old), HotKeyLess);
    }
    // No hot key is active or disabled after a whole bar arrives, even on an update. The pending
    // skills are not touched.
    bar->activeHotKey = CHAR_SKILL_HOTKEYS;
    bar->disabledMask = 0;
    for (CharCliHotKey& hotKey : bar->hotKey)
        hotKey = {};
    // Entries beyond the eight hot keys are ignored, and hot keys beyond `count` stay empty from
    // the clearing above.
    for (uint32_t i = 0; i < std::min(count, CHAR_SKILL_HOTKEYS); ++i) {
        CharCliHotKey wanted = {0, 0, RECHARGE_READY, skills[i], copies[i]};
        // A skill that stays on the bar keeps its recharge and adrenaline wherever it moves.
        const CharCliHotKey* kept = std::lower_bound(std::begin(old), std::end(old), wanted, HotKeyLess);
        // The search gives the first entry that is not less, so equality must still be tested.
        // With (5, 0), (5, 1), (11, 0) in the old bar, (5, 1) finds its own entry, while (7, 0)
        // lands on (11, 0) and starts fresh.
        bool keep = !create && kept != std::end(old) && kept->skill == wanted.skill && kept->copy == wanted.copy;
        bar->hotKey[i] = keep ? *kept : wanted;
        PreloadEffects(skills[i]);
    }
    PostAgent(UI_MSG_SKILLBAR_CHANGED, agent);
}

void ICharCliSkillbarReplace(uint32_t target, uint32_t source, uint32_t sourceCopy) {
    uint32_t agent = CharCliAgentGetControlled();
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return;
    // The remaining copies are renumbered to leave no gap. If copy 1 of copies 0, 1 and 2 is
    // replaced, copy 0 stays and copy 2 becomes copy 1.
    for (CharCliHotKey& hotKey : bar->hotKey) {
        if (hotKey.skill != source)
            continue;
        if (hotKey.copy == sourceCopy)
            hotKey = {0, 0, RECHARGE_READY, target, 0};
        else if (hotKey.copy > sourceCopy)
            --hotKey.copy;
    }
    PreloadEffects(target);
    PostAgent(UI_MSG_SKILLBAR_CHANGED, agent);
}

// The known set changes first, then the bar. A copy that the known set refuses is a caller's error
// here and asserts, while message 213 answers the same refusal with a warning.
void CharCliSkillReplace(uint32_t target, uint32_t source, uint32_t sourceCopy) {
    ASSERT_MSG(target != source, "targetSkill != sourceSkill");
    bool replaced = ICharCliSkillReplaceKnown(target, source, sourceCopy);
    ASSERT_MSG(replaced, "(unsigned)sourceSkillCopy < copies");
    ICharCliSkillbarReplace(target, source, sourceCopy);
}

// An adrenaline flush still queued for the agent finds no bar and ends quietly.
void ICharCliSkillbarRemove(CharCliContext* context, uint32_t agent) {
    context->skillBarArray.Remove(agent);
}

// --- Requests of the interface ---

uint32_t CharCliSkillbarUse(uint32_t agent, uint32_t hotKey, uint32_t target) {
    CharCliHotKeyState* bar = BarForRequest(agent, hotKey);
    if (!bar || MissionCliGetMap() != MISSION_MAP_GAME)
        return 0;
    // The message names the skill and its copy, not the position on the bar. The bar itself is
    // left alone, and 0 also covers a send that reports failure.
    const CharCliHotKey& key = bar->hotKey[hotKey];
    return CharMsgSendSkillbarUse(agent, key.skill, key.copy, target) ? 1 : 0;
}

uint32_t CharCliSkillbarCancel(uint32_t agent, uint32_t hotKey) {
    CharCliHotKeyState* bar = BarForRequest(agent, hotKey);
    if (!bar || MissionCliGetMap() != MISSION_MAP_GAME)
        return 0;
    const CharCliHotKey& key = bar->hotKey[hotKey];
    return CharMsgSendSkillbarCancel(agent, key.skill, key.copy) ? 1 : 0;
}

uint32_t CharCliSkillbarSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = BarForRequest(agent, hotKey);
    if (!bar || !MayChangeBar())
        return 0;
    // The bar changes right after the request is sent, without waiting for an answer, so the
    // interface shows the new skill at once.
    CharMsgSendSkillbarSetHotKey(agent, hotKey, skill, copy);
    bar->hotKey[hotKey] = {0, 0, RECHARGE_READY, skill, copy};
    SetDisabledBit(bar, hotKey, false);
    PostAgent(UI_MSG_SKILLBAR_CHANGED, agent);
    return 1;
}

uint32_t CharCliSkillbarSetSkills(uint32_t agent, uint32_t count, const uint32_t* skills) {
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar || !MayChangeBar())
        return 0;
    CharMsgSendSkillbarSetSkills(agent, count, skills);
    // Runs over the whole bar, so hot keys beyond `count` are emptied. The copy number is how
    // often the skill occurs earlier in the list: 5, 5, 11 get copies 0, 1, 0.
    for (uint32_t i = 0; i < CHAR_SKILL_HOTKEYS; ++i) {
        bar->hotKey[i] = {};
        if (i < count)
            bar->hotKey[i].skill = skills[i];
        // Copies of one skill count up in bar order.
        bar->hotKey[i].copy = i < count ? uint32_t(std::count(skills, skills + i, skills[i])) : 0;
    }
    bar->disabledMask = 0;
    PostAgent(UI_MSG_SKILLBAR_CHANGED, agent);
    return 1;
}

uint32_t CharCliSkillbarSwap(uint32_t agent, uint32_t hotKey1, uint32_t hotKey2) {
    ASSERT_MSG(hotKey1 < CHAR_SKILL_HOTKEYS, "hotKey1 < arrsize(hotKeyState->hotKey)");
    ASSERT_MSG(hotKey2 < CHAR_SKILL_HOTKEYS, "hotKey2 < arrsize(hotKeyState->hotKey)");
    CharCliHotKeyState* bar = FindBar(agent);
    if (!bar)
        return 0;
    CharCliHotKey& first = bar->hotKey[hotKey1];
    CharCliHotKey& second = bar->hotKey[hotKey2];
    // A move to an empty hot key has its own message, which names the skill and its destination.
    // Two empty hot keys send nothing, yet the call still answers 1.
    if (first.skill && second.skill)
        CharMsgSendSkillbarSwap(agent, first.skill, first.copy, second.skill, second.copy);
    else if (first.skill)
        CharMsgSendSkillbarMoveToEmpty(agent, first.skill, first.copy, hotKey2);
    else if (second.skill)
        CharMsgSendSkillbarMoveToEmpty(agent, second.skill, second.copy, hotKey1);
    std::swap(first, second);
    // Kept aside because the next line overwrites this bit. With hot key 2 disabled and hot key 6
    // not, a swap turns the mask from 0x04 into 0x40.
    bool disabled1 = bar->disabledMask >> hotKey1 & 1;
    SetDisabledBit(bar, hotKey1, bar->disabledMask >> hotKey2 & 1);
    SetDisabledBit(bar, hotKey2, disabled1);
    PostAgent(UI_MSG_SKILLBAR_CHANGED, agent);
    return 1;
}

// --- Queries ---

void CharCliSkillbarGetSlot(uint32_t agent, uint32_t hotKey, uint32_t* skill, uint32_t* copy) {
    // A missing bar reads the same as an empty hot key: skill 0, copy 0.
    const CharCliHotKeyState* bar = BarForReader(agent, hotKey);
    *skill = bar ? bar->hotKey[hotKey].skill : 0;
    *copy = bar ? bar->hotKey[hotKey].copy : 0;
}

uint32_t CharCliSkillbarGetRecharge(uint32_t agent, uint32_t hotKey) {
    const CharCliHotKeyState* bar = BarForReader(agent, hotKey);
    if (!bar)
        return 0;
    uint32_t end = bar->hotKey[hotKey].rechargeEnd;
    if (end == RECHARGE_READY)
        return 0;
    if (end == RECHARGE_DISABLED)
        return RECHARGE_LEFT_DISABLED;
    // Until the server ends the recharge the hot key is not ready, however late its end is.
    int32_t left = int32_t(end - TimeGetMs());
    // The signed difference stays right when the clock wraps: an end of 0x10 seen at 0xFFFFFFF0
    // leaves 32 milliseconds. An end already passed answers 1, as 0 would mean ready.
    return left > 0 ? uint32_t(left) : 1;
}

uint32_t CharCliSkillbarGetAdrenaline(uint32_t agent, uint32_t hotKey) {
    const CharCliHotKeyState* bar = BarForReader(agent, hotKey);
    return bar ? bar->hotKey[hotKey].adrenalineShown : 0;
}

uint32_t CharCliSkillbarIsDisabled(uint32_t agent, uint32_t bit) {
    // Index 0 merely satisfies the range assertion, since `bit` may lie beyond the hot keys. Bits
    // from 32 on answer 0, because shifting a 32-bit value that far is undefined.
    const CharCliHotKeyState* bar = BarForReader(agent, 0);
    return bar && bit < 32 && (bar->disabledMask >> bit & 1) ? 1 : 0;
}

uint32_t CharCliSkillbarIsPending(uint32_t agent, uint32_t hotKey) {
    CharCliHotKeyState* bar = BarForReader(agent, hotKey);
    if (!bar)
        return 0;
    uint32_t index = 0;
    const CharCliHotKey& key = bar->hotKey[hotKey];
    // Pending state belongs to the skill and copy, not to the position, so it follows a skill that
    // moves on the bar.
    return ArraySortedFind(bar->pending, key.skill * 0x10000 + key.copy, &index) ? 1 : 0;
}

uint32_t CharCliSkillbarIsActive(uint32_t agent, uint32_t hotKey) {
    const CharCliHotKeyState* bar = BarForReader(agent, hotKey);
    // With no active hot key the stored index is the count of hot keys, which no index that passed
    // the range assertion can equal.
    return bar && bar->activeHotKey == hotKey ? 1 : 0;
}

// --- Receive entries ---

namespace {

// The fields after the id of the skill-bar messages: at most five words.
struct SkillRecord {
    uint32_t id;
    // What a word means depends on the message: the first is the agent for most and the target
    // skill for 213. Message 231 uses all five, the last one holding the bits of a float.
    uint32_t word[5];
};

bool BadSkill(uint32_t id, uint32_t skill) {
    // The warning runs only when the range test fails, and its nonzero result then makes the
    // answer true. Skill 0 passes, since it stands for an empty hot key.
    return skill >= CONST_SKILLS && MsgWarnIgnored(id, "skill", skill);
}

bool BadHotKey(uint32_t id, uint32_t hotKey) {
    return hotKey >= CHAR_SKILL_HOTKEYS && MsgWarnIgnored(id, "hot key", hotKey);
}

}  // namespace

// The messages that name an agent's hot key by (skill, copy): 103, 208, 209 and 225 to 231.
int ICharCliOnSkillbarSkill(const void* record, void*) {
    const SkillRecord* msg = static_cast<const SkillRecord*>(record);
    uint32_t agent = msg->word[0];
    uint32_t skill = msg->word[1];
    uint32_t copy = msg->word[2];
    // Checked once ahead of the switch, so the cases can rely on a valid agent and a skill within
    // the table.
    if (ICharCliBadAgent(msg->id, agent) || BadSkill(msg->id, skill))
        return 1;
    switch (msg->id) {
    case 103: {
        CharCliHotKeyState* bar = FindBar(agent);
        // CharCliSkillbarActivate asserts that the skill is on the bar, so a message naming
        // another one must stop here. An agent without a bar may go on, as that call returns by
        // itself.
        if (bar && !FindHotKey(bar, skill, copy))
            return MsgWarnIgnored(msg->id, "skill not on the bar", skill);
        CharCliSkillbarActivate(agent, skill, copy);
        break;
    }
    case 208: CharCliSkillAdrenalineSet(agent, skill, copy, msg->word[3]); break;
    case 209:
        // Passes the range check above, but CharCliSkillAdrenalineUse asserts a nonzero skill.
        if (!skill)
            return MsgWarnIgnored(msg->id, "skill", 0);
        CharCliSkillAdrenalineUse(agent, skill, copy);
        break;
    case 225:
    case 226: CharCliSkillPendingRemove(agent, skill, copy); break;
    case 227:
        // The client marks its own character's skills pending when it sends their use.
        if (agent != CharCliAgentGetControlled())
            CharCliSkillPendingAdd(agent, skill, copy);
        break;
    case 228: CharCliSkillRechargeStart(agent, skill, copy, msg->word[3]); break;
    case 229: CharCliSkillRechargeEnd(agent, skill, copy); break;
    case 230: CharCliSkillDisable(agent, skill, copy); break;
    case 231: {
        float seconds = ICharCliAsFloat(msg->word[4]);
        // NaN needs the finite test, as it would pass both comparisons. The upper limit of 4294967
        // seconds is 4294967000 milliseconds, which still fits 32 bits.
        if (!std::isfinite(seconds) || seconds < 0.0f || seconds > float(UINT32_MAX / 1000))
            return MsgWarnIgnored(msg->id, "seconds", seconds);
        CharCliSkillRechargeSet(agent, skill, copy, msg->word[3], seconds);
        break;
    }
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

// Messages 99, 100, 104, 206, 207 and 216: an agent's bar as a whole or by hot key.
int ICharCliOnSkillbarAgent(const void* record, void*) {
    const SkillRecord* msg = static_cast<const SkillRecord*>(record);
    uint32_t agent = msg->word[0];
    if (ICharCliBadAgent(msg->id, agent))
        return 1;
    switch (msg->id) {
    case 99:
        // Tested here because CharCliSkillbarSetDisabled asserts the range instead of ignoring a
        // bad index.
        if (!BadHotKey(msg->id, msg->word[1]))
            CharCliSkillbarSetDisabled(agent, msg->word[1], msg->word[2]);
        break;
    case 100: CharCliSkillbarSetDisabledMask(agent, msg->word[1]); break;
    case 104: CharCliSkillbarDeactivate(agent); break;
    case 206: CharCliSkillAdrenalineAdd(agent, msg->word[1]); break;
    case 207: CharCliSkillAdrenalineClear(agent); break;
    case 216:
        // The hot key is tested first, and a bad one skips the skill test, so a message with both
        // wrong gives one warning.
        if (!BadHotKey(msg->id, msg->word[1]) && !BadSkill(msg->id, msg->word[2]))
            CharCliSkillbarServerSetHotKey(agent, msg->word[1], msg->word[2], msg->word[3]);
        break;
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

// Message 213: the server turns a copy of one known skill into another; what would break the
// known set's counts is refused.
int ICharCliOnSkillReplace(const void* record, void*) {
    const SkillRecord* msg = static_cast<const SkillRecord*>(record);
    uint32_t target = msg->word[0];
    uint32_t source = msg->word[1];
    uint32_t sourceCopy = msg->word[2];
    if (BadSkill(msg->id, target) || BadSkill(msg->id, source))
        return 1;
    if (target == source)
        return MsgWarnIgnored(msg->id, "target skill same as source", target);
    // Has to come before the bar is changed: a refusal leaves the bar as it was, and success means
    // the known set already holds the new counts.
    if (!ICharCliSkillReplaceKnown(target, source, sourceCopy))
        return MsgWarnIgnored(msg->id, "source skill copy or target count", sourceCopy);
    ICharCliSkillbarReplace(target, source, sourceCopy);
    FrameBroadcast(UI_MSG_SKILL_REPLACED, nullptr, target);
    return 1;
}
