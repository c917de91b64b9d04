// Implements avtrigger.h.
#include "agentview/avtrigger.h"

#include <cmath>
#include <new>

#include "agentview/avmanager.h"
#include "base/rtl/pool.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;
using IAgentView::TriggerCallback;

namespace {

// The queue orders waiting triggers by due time on this clock, which moves only through
// TriggerUpdate and TriggerResetClock. The records live in the pools.
struct TriggerState {
    double clock = 0;
    TPriQueue<CTrigger> queue{&CTrigger::queueLink};
    MemPool triggers = {};
    MemPool actions = {};
    MemPool effects = {};
};

TriggerState& State() {
    static TriggerState s_state;
    return s_state;
}

template <class T>
T* PoolNew(MemPool* pool, const char* tag) {
    return new (MemPoolAlloc(pool, sizeof(T), tag)) T();
}

// The record was built by placement new in pool memory, so its destructor is called by hand before
// the memory goes back.
template <class T>
void PoolDelete(MemPool* pool, T* record) {
    record->~T();
    MemPoolFree(pool, record);
}

CTrigger* Create(uint32_t type, float delay, uintptr_t value, void* owner) {
    TriggerState& state = State();
    CTrigger* trigger = PoolNew<CTrigger>(&state.triggers, "IAgentView::CTrigger");
    // The due time is absolute: delay 2.5 at clock 10 gives 12.5. A NaN delay counts as 0, because
    // NaN compares false with everything and would upset the queue's order.
    trigger->queueLink.m_priority = float(state.clock) + (std::isnan(delay) ? 0.0f : delay);
    trigger->type = type;
    trigger->value = value;
    trigger->owner = owner;
    state.queue.Add(trigger);
    return trigger;
}

// Hands the trigger to its view or its callback, marked fired.
void HandOut(CTrigger* trigger) {
    // Set before the call, so that a handler cancelling its own trigger only detaches it; the
    // record is destroyed once, after the handler returns.
    trigger->fired = 1;
    // An agent id takes precedence over a callback. If the agent's view is gone, the trigger
    // lapses without effect.
    if (trigger->agentId) {
        if (CAgentView* view = ManagerFindAgent(trigger->agentId))
            view->OnTrigger(trigger);
    } else if (trigger->callback) {
        trigger->callback(trigger);
    }
}

void Destroy(CTrigger* trigger) {
    TriggerDetach(trigger);
    // The actions are only unlinked here; freeing them is left to ActionCharFree or
    // ActionPoolsFree.
    trigger->actions.UnlinkAll();
    PoolDelete(&State().triggers, trigger);
}

}  // namespace

namespace IAgentView {

ActionChar::ActionChar()
    : code(0), agentId(0), time(0), effects(PriqLinkOffset(&EffectChar::effectLink)), arg{} {}

CTrigger::CTrigger()
    : agentId(0), fired(0), type(0), callback(nullptr), value(0), owner(nullptr),
      actions(PriqLinkOffset(&ActionChar::triggerLink)) {}

}  // namespace IAgentView

CTrigger* TriggerCreateForAgent(uint32_t type, float delay, uintptr_t value, void* owner, AgentId agent) {
    CTrigger* trigger = Create(type, delay, value, owner);
    trigger->agentId = agent;
    return trigger;
}

CTrigger* TriggerCreateCallback(uint32_t type, float delay, uintptr_t value, void* owner, TriggerCallback callback) {
    CTrigger* trigger = Create(type, delay, value, owner);
    trigger->callback = callback;
    return trigger;
}

void TriggerUpdate(float elapsed) {
    TriggerState& state = State();
    state.clock += elapsed;
    // The top is read afresh each turn because a handler may add or cancel triggers; one it adds
    // that is already due goes out in this same call.
    while (CTrigger* trigger = state.queue.Top()) {
        if (!(trigger->queueLink.m_priority <= state.clock))
            break;
        HandOut(trigger);
        Destroy(trigger);
    }
}

// Hands the trigger out at once, whatever its due time. The pointer is dead afterwards.
void TriggerFire(CTrigger* trigger) {
    HandOut(trigger);
    Destroy(trigger);
}

void TriggerCancel(CTrigger* trigger) {
    TriggerDetach(trigger);
    if (!trigger->fired)
        Destroy(trigger);
}

// Can run twice for one trigger, when its handler cancels it and Destroy follows, hence the check
// before the queue removal.
void TriggerDetach(CTrigger* trigger) {
    if (trigger->queueLink.IsLinked())
        State().queue.Remove(trigger);
    trigger->ownerLink.Unlink();
}

double TriggerGetClock() {
    return State().clock;
}

// Waiting triggers keep their absolute due times: one due at 12.5 then waits until the restarted
// clock reaches 12.5.
void TriggerResetClock() {
    State().clock = 0;
}

void TriggerShutdown() {
    TriggerState& state = State();
    // Waiting triggers are dropped without being handed out. Each is unlinked from its owner and
    // actions before the pool's memory goes.
    while (CTrigger* trigger = state.queue.Top())
        Destroy(trigger);
    state.queue.Clear();
    MemPoolFreeAll(&state.triggers);
}

ActionChar* ActionCharCreate() {
    return PoolNew<ActionChar>(&State().actions, "IAgentView::ActionChar");
}

void ActionCharFree(ActionChar* action) {
    action->effects.UnlinkAll();
    PoolDelete(&State().actions, action);
}

EffectChar* EffectCharCreate() {
    return PoolNew<EffectChar>(&State().effects, "IAgentView::EffectChar");
}

void EffectCharFree(EffectChar* effect) {
    PoolDelete(&State().effects, effect);
}

// Releases the memory without running destructors, so no action or effect may still be linked or
// in use.
void ActionPoolsFree() {
    MemPoolFreeAll(&State().actions);
    MemPoolFreeAll(&State().effects);
}
