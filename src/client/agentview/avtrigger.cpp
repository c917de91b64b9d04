// Implements avtrigger.h.
#include "client/agentview/avtrigger.h"

#include <cmath>
#include <new>

#include "base/rtl/pool.h"
#include "client/agentview/avmanager.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;
using IAgentView::TriggerCallback;

namespace {

// Keeps one clock, a queue of triggers ordered by due time and three block pools in a single
// shared state object. A create call stamps a trigger with an absolute due time and queues it; an
// update advances the clock, then hands out and destroys triggers from the front until one is not
// yet due. A trigger stays allocated while its handler runs, and its fired mark lets the handler
// cancel it without a second free.
struct TriggerState {
    double clock = 0;
    TPriQueue<CTrigger> queue{&CTrigger::queueLink};
    MemPool triggers = {};
    MemPool actions = {};
    MemPool effects = {};
};

TriggerState& Triggers() {
    static TriggerState s_state;
    return s_state;
}

template <class T>
T* PoolNew(MemPool* pool, const char* tag) {
    // Value-initialises the record, so the plain words of an EffectChar, which declares no
    // constructor, start at zero.
    return new (MemPoolAlloc(pool, sizeof(T), tag)) T();
}

template <class T>
void PoolDelete(MemPool* pool, T* record) {
    record->~T();
    MemPoolFree(pool, record);
}

CTrigger* CreateTrigger(uint32_t type, float delay, uintptr_t value, void* owner) {
    TriggerState& state = Triggers();
    CTrigger* trigger = PoolNew<CTrigger>(&state.triggers, "IAgentView::CTrigger");
    // A NaN due time would fail every comparison, so it could neither be ordered nor come due.
    // With the clock at 10 and a delay of 0.5 the trigger is due at 10.5.
    trigger->queueLink.m_priority = float(state.clock) + (std::isnan(delay) ? 0.0f : delay);
    trigger->type = type;
    trigger->value = value;
    trigger->owner = owner;
    state.queue.Add(trigger);
    return trigger;
}

// Hands the trigger to its view or its callback, marked fired.
void HandOut(CTrigger* trigger) {
    // Set before the call, so that TriggerCancel from inside the handler only detaches.
    trigger->fired = 1;
    if (trigger->agentId) {
        // An agent without a view gets no call; the caller still destroys the trigger.
        if (CAgentView* view = ManagerFindAgent(trigger->agentId))
            view->OnTrigger(trigger);
    } else if (trigger->callback) {
        trigger->callback(trigger);
    }
}

void DestroyTrigger(CTrigger* trigger) {
    TriggerDetach(trigger);
    // Lets go of the held actions without returning them to their pool.
    trigger->actions.UnlinkAll();
    PoolDelete(&Triggers().triggers, trigger);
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
    CTrigger* trigger = CreateTrigger(type, delay, value, owner);
    trigger->agentId = agent;
    return trigger;
}

CTrigger* TriggerCreateCallback(uint32_t type, float delay, uintptr_t value, void* owner, TriggerCallback callback) {
    CTrigger* trigger = CreateTrigger(type, delay, value, owner);
    trigger->callback = callback;
    return trigger;
}

void TriggerUpdate(float elapsed) {
    TriggerState& state = Triggers();
    state.clock += elapsed;
    while (CTrigger* trigger = state.queue.Top()) {
        if (!(trigger->queueLink.m_priority <= state.clock))
            break;
        HandOut(trigger);
        DestroyTrigger(trigger);
    }
}

void TriggerFire(CTrigger* trigger) {
    HandOut(trigger);
    DestroyTrigger(trigger);
}

void TriggerCancel(CTrigger* trigger) {
    TriggerDetach(trigger);
    if (!trigger->fired)
        DestroyTrigger(trigger);
}

void TriggerDetach(CTrigger* trigger) {
    if (trigger->queueLink.IsLinked())
        Triggers().queue.Remove(trigger);
    trigger->ownerLink.Unlink();
}

double TriggerGetClock() {
    return Triggers().clock;
}

void TriggerResetClock() {
    // Queued triggers keep their absolute due times: one due at 100 then waits 100 seconds from
    // the reset.
    Triggers().clock = 0;
}

void TriggerShutdown() {
    TriggerState& state = Triggers();
    // Destroys without handing out, so no handler runs; this must finish before the pool's blocks
    // go.
    while (CTrigger* trigger = state.queue.Top())
        DestroyTrigger(trigger);
    state.queue.Clear();
    MemPoolFreeAll(&state.triggers);
}

ActionChar* ActionCharCreate() {
    return PoolNew<ActionChar>(&Triggers().actions, "IAgentView::ActionChar");
}

void ActionCharFree(ActionChar* action) {
    action->effects.UnlinkAll();
    PoolDelete(&Triggers().actions, action);
}

EffectChar* EffectCharCreate() {
    return PoolNew<EffectChar>(&Triggers().effects, "IAgentView::EffectChar");
}

void EffectCharFree(EffectChar* effect) {
    PoolDelete(&Triggers().effects, effect);
}

void ActionPoolsFree() {
    MemPoolFreeAll(&Triggers().actions);
    MemPoolFreeAll(&Triggers().effects);
}
