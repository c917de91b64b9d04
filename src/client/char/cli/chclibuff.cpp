// Buff bookkeeping (chcliapi.h): per agent, the buffs it maintains and the buffs it carries, each
// list sorted by buff id; with the receive entries of messages 62 to 67 (chcliint.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// Handlers get this as a raw payload, so the order and size of its fields are a contract with
// them.
struct ExtendedMessage {
    uint32_t buffId;
    uint32_t value;
    float duration;
};

// The index of the first record of `list` whose buff id is not below `buffId`.
template <class T>
uint32_t LowerBound(const TArray<T>& list, uint32_t buffId) {
    // The binary search needs the list sorted by buff id. With ids 3, 5 and 9 held, 4 and 5 both
    // give index 1, and 10 gives 3, one past the last.
    const T* at = std::lower_bound(list.begin(), list.end(), buffId,
                                   [](const T& record, uint32_t key) { return record.buffId < key; });
    return uint32_t(at - list.begin());
}

// On a miss `*index` still holds the place where the id belongs, so an add can insert there
// without a second search.
template <class T>
T* FindBuff(TArray<T>& list, uint32_t buffId, uint32_t* index) {
    *index = LowerBound(list, buffId);
    // The count is tested first because LowerBound returns Count() when every id held is lower,
    // and that index has no record.
    return *index < list.Count() && list[*index].buffId == buffId ? &list[*index] : nullptr;
}

// Gives null for an agent without a state and makes none, so removals, extensions and enumerations
// leave the table as it is. The adds go through Get instead.
CharCliBuffState* FindBuffState(uint32_t agent) {
    return ICharCliGetContext()->buffTable.Find(agent);
}

// Removes buff `buffId` from `agent`'s list that `select` picks; false with a warning when it is
// not there. `name` is the operation the warnings name.
template <class T, class Select>
bool RemoveBuff(const char* name, uint32_t agent, uint32_t buffId, Select select) {
    CharCliBuffState* state = FindBuffState(agent);
    if (!state) {
        LogMsg(2, "%s (agent %d, buffId %d): No BuffState exists for agent", name, agent, buffId);
        return false;
    }
    // This has to be a reference: the deletion below must reach the agent's own list.
    TArray<T>& list = select(state);
    uint32_t index = 0;
    if (!FindBuff(list, buffId, &index)) {
        LogMsg(2, "%s (agent %d, buffId %d): BuffId is not on agent", name, agent, buffId);
        return false;
    }
    // An ordered deletion keeps the rest sorted, which LowerBound depends on. The state stays in
    // the table even when both its lists are empty, so a later removal warns about the buff and
    // not the state.
    list.DeleteOrdered(index);
    return true;
}

// This and Targets are the selectors that let RemoveBuff and Enumerate serve both lists with one
// body.
TArray<CharCliBuffSource>& Sources(CharCliBuffState* state) {
    return state->sources;
}

TArray<CharCliBuffTarget>& Targets(CharCliBuffState* state) {
    return state->targets;
}

// Inserts `record` into `agent`'s targets; false with a warning when its buff id is there.
bool AddTarget(uint32_t agent, const CharCliBuffTarget& record) {
    CharCliBuffState* state = ICharCliGetContext()->buffTable.Get(agent);
    // Written on every add: it fills in a state that was just made and changes nothing in one used
    // before.
    state->agent = agent;
    uint32_t index = 0;
    if (FindBuff(state->targets, record.buffId, &index)) {
        LogMsg(2, "BuffTargetAdd (agent %d, skill %d, buffId %d): BuffId exists on agent already", agent, record.skill,
               record.buffId);
        return false;
    }
    // The index left by the failed search keeps the order: with 3 and 9 held, buff 5 goes in at
    // index 1.
    CharCliBuffMessage<CharCliBuffTarget> message = {agent, ICharCliArrayInsert(state->targets, index, record)};
    FrameBroadcast(UI_MSG_BUFF_TARGET_ADDED, &message, 0);
    return true;
}

}  // namespace

// The record is filed under `agent`, the one maintaining the buff; `other` is the agent it lies
// on. A duplicate id is logged and dropped, without a notice.
void BuffSourceAdd(uint32_t other, uint32_t agent, uint32_t skill, uint32_t value, uint32_t buffId) {
    CharCliBuffState* state = ICharCliGetContext()->buffTable.Get(agent);
    state->agent = agent;
    uint32_t index = 0;
    if (FindBuff(state->sources, buffId, &index)) {
        LogMsg(2, "BuffSourceAdd (agent %d, skill %d): BuffId exists on agent already", agent, skill);
        return;
    }
    // The initializer goes by field order, which is not the parameter order: the buff id comes
    // third and the other agent last.
    const CharCliBuffSource record = {skill, value, buffId, other};
    CharCliBuffMessage<CharCliBuffSource> message = {agent, ICharCliArrayInsert(state->sources, index, record)};
    FrameBroadcast(UI_MSG_BUFF_SOURCE_ADDED, &message, 0);
}

void BuffSourceRemove(uint32_t agent, uint32_t buffId) {
    // No notice goes out unless a record was really removed.
    if (!RemoveBuff<CharCliBuffSource>("BuffSourceRemove", agent, buffId, Sources))
        return;
    uint32_t message[2] = {agent, buffId};
    FrameBroadcast(UI_MSG_BUFF_SOURCE_REMOVED, message, 0);
}

// A maintained buff has a source agent and no time of its own, so its duration and start stay 0.
void BuffTargetAdd(uint32_t agent, uint32_t source, uint32_t skill, uint32_t value, uint32_t buffId) {
    AddTarget(agent, {skill, value, buffId, source, 0.0f, 0});
}

// Only the type of the last argument separates this overload from the one above. A duration passed
// as its raw word would be taken for the buff id, and the skill for the source agent. Source 0 is
// what marks the record as timed.
void BuffTargetAdd(uint32_t agent, uint32_t skill, uint32_t value, uint32_t buffId, float duration) {
    AddTarget(agent, {skill, value, buffId, 0, duration, TimeGetMs()});
}

void BuffTargetExtendTimed(uint32_t agent, uint32_t value, uint32_t buffId, float duration) {
    CharCliBuffState* state = FindBuffState(agent);
    if (!state) {
        LogMsg(2, "BuffTargetExtendTimed (agent %d, buffId %d): No BuffState exists for agent", agent, buffId);
        return;
    }
    uint32_t index = 0;
    CharCliBuffTarget* target = FindBuff(state->targets, buffId, &index);
    if (!target) {
        LogMsg(2, "BuffTargetExtendTimed (agent %d, buffId %d): BuffId not found for agent", agent, buffId);
        return;
    }
    // Only timed buffs have a duration to restart. The entry for message 66 turns maintained ones
    // away first, so a server message does not get this far with one.
    ASSERT_MSG(!target->sourceAgent, "!buffTarget->sourceAgent");
    target->duration = duration;
    // The extension replaces the old time and does not add to it: a 2 second buff extended by 12.5
    // runs 12.5 seconds from now. The start is in milliseconds, the duration in seconds.
    target->startTime = TimeGetMs();
    ExtendedMessage message = {buffId, value, duration};
    FrameBroadcast(UI_MSG_BUFF_TARGET_EXTENDED, &message, 0);
}

void BuffTargetRemove(uint32_t agent, uint32_t buffId) {
    // This notice has no payload; the buff id travels as the last argument of the broadcast.
    if (RemoveBuff<CharCliBuffTarget>("BuffTargetRemove", agent, buffId, Targets))
        FrameBroadcast(UI_MSG_BUFF_TARGET_REMOVED, nullptr, buffId);
}

namespace {

// The iterator is a plain index that callers start at 0; at the end it is left unchanged. Removing
// an entry already passed during a walk makes the walk skip one. The result points into the list,
// so it should not be held across an add or a removal.
template <class T>
const T* Enumerate(uint32_t agent, uint32_t* iterator, TArray<T>& (*select)(CharCliBuffState*)) {
    CharCliBuffState* state = FindBuffState(agent);
    if (!state)
        return nullptr;
    TArray<T>& list = select(state);
    if (*iterator >= list.Count())
        return nullptr;
    return &list[(*iterator)++];
}

}  // namespace

const CharCliBuffSource* CharCliBuffSourceEnum(uint32_t agent, uint32_t* iterator) {
    return Enumerate(agent, iterator, Sources);
}

const CharCliBuffTarget* CharCliBuffTargetEnum(uint32_t agent, uint32_t* iterator) {
    return Enumerate(agent, iterator, Targets);
}

// --- Receive entries ---

namespace {

// Fields after the id: at most five words.
struct BuffRecord {
    uint32_t id;
    // One layout serves all six messages; each entry reads only the words its own message has.
    uint32_t word[5];
};

// A warning and true when a duration is no finite number of seconds at or above 0.
bool BadDuration(uint32_t id, float duration) {
    // NaN and infinity fail isfinite and -1 fails the second test, while 0 passes. The warning is
    // logged only for a bad value.
    return !(std::isfinite(duration) && duration >= 0.0f) && MsgWarnIgnored(id, "duration", duration);
}

const BuffRecord* BuffFields(const void* record) {
    return static_cast<const BuffRecord*>(record);
}

}  // namespace

// Message 62: the maintaining agent comes second, the agent the buff lies on first.
int ICharCliOnBuffSourceAdd(const void* record, void*) {
    const BuffRecord* msg = BuffFields(record);
    if (ICharCliBadAgent(msg->id, msg->word[0]) || ICharCliBadAgent(msg->id, msg->word[1]))
        return 1;
    // The words go in as they arrive, since BuffSourceAdd also takes the carrying agent before the
    // maintaining one.
    BuffSourceAdd(msg->word[0], msg->word[1], msg->word[2], msg->word[3], msg->word[4]);
    return 1;
}

int ICharCliOnBuffSourceRemove(const void* record, void*) {
    const BuffRecord* msg = BuffFields(record);
    if (!ICharCliBadAgent(msg->id, msg->word[0]))
        BuffSourceRemove(msg->word[0], msg->word[1]);
    return 1;
}

int ICharCliOnBuffTargetAdd(const void* record, void*) {
    const BuffRecord* msg = BuffFields(record);
    if (ICharCliBadAgent(msg->id, msg->word[0]) || ICharCliBadAgent(msg->id, msg->word[1]))
        return 1;
    // Here the carrying agent comes first and its source second. Five integer words select the
    // overload for maintained buffs.
    BuffTargetAdd(msg->word[0], msg->word[1], msg->word[2], msg->word[3], msg->word[4]);
    return 1;
}

int ICharCliOnBuffTargetAddTimed(const void* record, void*) {
    const BuffRecord* msg = BuffFields(record);
    // The word holds the bits of a float, so it is reinterpreted and not converted as a number.
    float duration = ICharCliAsFloat(msg->word[4]);
    if (ICharCliBadAgent(msg->id, msg->word[0]) || BadDuration(msg->id, duration))
        return 1;
    BuffTargetAdd(msg->word[0], msg->word[1], msg->word[2], msg->word[3], duration);
    return 1;
}

// Message 66: only a timed buff can be extended; the server naming a maintained one is ignored.
int ICharCliOnBuffTargetExtend(const void* record, void*) {
    const BuffRecord* msg = BuffFields(record);
    float duration = ICharCliAsFloat(msg->word[3]);
    if (ICharCliBadAgent(msg->id, msg->word[0]) || BadDuration(msg->id, duration))
        return 1;
    // A maintained buff must be caught here, ahead of the assertion in BuffTargetExtendTimed. A
    // missing state or buff falls through on purpose, as that function logs its own warning for
    // each.
    if (CharCliBuffState* state = FindBuffState(msg->word[0])) {
        uint32_t index = 0;
        const CharCliBuffTarget* target = FindBuff(state->targets, msg->word[2], &index);
        if (target && target->sourceAgent)
            return MsgWarnIgnored(msg->id, "maintained buff", msg->word[2]);
    }
    BuffTargetExtendTimed(msg->word[0], msg->word[1], msg->word[2], duration);
    return 1;
}

int ICharCliOnBuffTargetRemove(const void* record, void*) {
    const BuffRecord* msg = BuffFields(record);
    if (!ICharCliBadAgent(msg->id, msg->word[0]))
        BuffTargetRemove(msg->word[0], msg->word[1]);
    return 1;
}
