// Timed events of the agent views on their own clock (seconds since the views started on this
// map): a trigger due at a time is handed to the view of its agent, or to its callback when it
// names none. Also the block pools of the character views' queued action and effect records,
// which travel attached to triggers. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/rtl/list.h"
#include "base/rtl/priqueue.h"
#include "client/agent/agent.h"

namespace IAgentView {

struct ActionChar;

// A change to a character's shown data, waiting in its view's effect queue, and while it
// belongs to an action, in that action's list.
struct EffectChar {
    int32_t code;
    uint32_t agentId;
    ActionChar* action;  // the action it waits for; null when free
    TLink<EffectChar> queueLink;
    TLink<EffectChar> effectLink;
    uint32_t arg[6];
};

// A float among the argument words of an action or an effect, stored and read back as its bits.
inline uint32_t ArgWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}
inline float ArgFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Something a character acts out, in its view's queue, the list of every queued action and,
// while held, the list of the trigger that holds it.
struct ActionChar {
    ActionChar();

    int32_t code;
    uint32_t agentId;
    float time;  // the trigger clock when queued
    TLink<ActionChar> queueLink;
    TLink<ActionChar> sequenceLink;
    TLink<ActionChar> triggerLink;
    TList<EffectChar> effects;  // through effectLink
    uint32_t arg[6];
};

struct CTrigger;
typedef void (*TriggerCallback)(CTrigger* trigger);

// A due time on the trigger clock, earlier first, compared as a number.
class TriggerDueLink : public TPriLink {
public:
    float m_priority = 0;
    bool Precedes(const TPriLink& other) const override {
        return m_priority < static_cast<const TriggerDueLink&>(other).m_priority;
    }
};

struct CTrigger {
    CTrigger();

    TriggerDueLink queueLink;     // the due time; unlinked while not queued
    TLink<CTrigger> ownerLink;    // in its owner's trigger list, which the owner links
    AgentId agentId;              // whose view handles it; 0 for a callback trigger
    uint32_t fired;               // 1 once handed out
    uint32_t type;
    TriggerCallback callback;
    uintptr_t value;
    void* owner;
    TList<ActionChar> actions;    // held here, through their triggerLink
};

}  // namespace IAgentView

// Trigger types the effects use; the kinds' own types are theirs.
const uint32_t TRIGGER_TYPE_GHOST_DESTROY_FINAL = 11;
const uint32_t TRIGGER_TYPE_GHOST_DESTROY_START = 12;
const uint32_t TRIGGER_TYPE_SEQUENCE_CHANGE = 17;

// A trigger due `delay` seconds from now (a NaN delay counts as 0), for the view of `agent`,
// respectively for `callback`; queued.
IAgentView::CTrigger* TriggerCreateForAgent(uint32_t type, float delay, uintptr_t value, void* owner, AgentId agent);
IAgentView::CTrigger* TriggerCreateCallback(uint32_t type, float delay, uintptr_t value, void* owner,
                                            IAgentView::TriggerCallback callback);
// Advances the clock by `elapsed` seconds and fires, in order of due time, every trigger due by
// then, including those the handlers create due at once.
void TriggerUpdate(float elapsed);
// Fires `trigger` now, whatever its due time, and frees it.
void TriggerFire(IAgentView::CTrigger* trigger);
// Takes `trigger` out and frees it, unless it is being handed out (its dispatcher frees it).
void TriggerCancel(IAgentView::CTrigger* trigger);
// Takes `trigger` out of the queue and out of its owner's list.
void TriggerDetach(IAgentView::CTrigger* trigger);
// The trigger clock in seconds.
double TriggerGetClock();
// Starts the clock at 0 for a map.
void TriggerResetClock();
// Frees every queued trigger and the trigger pool.
void TriggerShutdown();

IAgentView::ActionChar* ActionCharCreate();
void ActionCharFree(IAgentView::ActionChar* action);
IAgentView::EffectChar* EffectCharCreate();
void EffectCharFree(IAgentView::EffectChar* effect);
// Frees both record pools; every record must have been freed.
void ActionPoolsFree();
