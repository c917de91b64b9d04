// The agents' notifications to their owner modules (agentint.h): posted during a change,
// delivered at the end of every agent message and at every step of a timer advance.
#include "base/rtl/assertion.h"
#include "client/agent/agentint.h"

void IAgentNotifyRegister(AgentId agent, AgentNotifyFunc func, void* data) {
    ASSERT(agent);
    ASSERT(func);
    TArray<AgentNotifyEntry>& registration = IAgentContextGet()->notifyQueue.registration;
    if (registration.Count() <= agent)
        registration.SetCount(agent + 1);
    registration[agent] = {func, data};
}

void IAgentNotifyUnregister(AgentId agent) {
    ASSERT(agent);
    TArray<AgentNotifyEntry>& registration = IAgentContextGet()->notifyQueue.registration;
    if (agent < registration.Count())
        registration[agent] = {nullptr, nullptr};
}

const AgentNotifyEntry* IAgentNotifyEntry(AgentId agent) {
    TArray<AgentNotifyEntry>& registration = IAgentContextGet()->notifyQueue.registration;
    return agent < registration.Count() && registration[agent].func ? &registration[agent] : nullptr;
}

void IAgentNotifyPost(uint32_t code, const CAgent* target, const CAgent* other, uint32_t value) {
    ASSERT(target);
    CAgent* syncTarget = IAgentFind(WORLD_SYNC, target->agent);
    CAgent* syncOther = other ? IAgentFind(WORLD_SYNC, other->agent) : nullptr;
    if ((syncTarget && syncTarget->IsDestroying()) || (syncOther && syncOther->IsDestroying()))
        return;
    const AgentNotifyEntry* entry = IAgentNotifyEntry(target->agent);
    ASSERT_MSG(entry, "entry.func");
    const AgentNotifyEntry* otherEntry = other ? IAgentNotifyEntry(other->agent) : nullptr;
    AgentNotifyQueued queued;
    queued.func = entry->func;
    queued.record.code = code;
    queued.record.targetAgent = target->agent;
    queued.record.targetDef = target->agentDef;
    queued.record.targetData = entry->data;
    queued.record.otherAgent = other ? other->agent : 0;
    queued.record.otherDef = other ? other->agentDef : 0;
    queued.record.otherData = otherEntry ? otherEntry->data : nullptr;
    queued.record.value = value;
    AgentNotifyQueue& notifyQueue = IAgentContextGet()->notifyQueue;
    notifyQueue.queue[notifyQueue.current].Add(queued);
}

namespace {

// Delivers the queue `index`, which is not the current one, then empties it. Callbacks post into
// the current queue, so this one does not grow meanwhile.
void DeliverQueue(uint32_t index) {
    AgentNotifyQueue& notifyQueue = IAgentContextGet()->notifyQueue;
    TArray<AgentNotifyQueued>& queue = notifyQueue.queue[index];
    for (uint32_t i = 0; i < queue.Count(); ++i) {
        AgentNotifyQueued entry = queue[i];
        entry.func(&entry.record);
        if (entry.record.code != NOTIFY_DESTROY)
            continue;
        for (uint32_t world = 0; world < AGENT_WORLDS; ++world) {
            CAgent* copy = IAgentFind(world, entry.record.targetAgent);
            ASSERT_MSG(copy, "agentPtr");
            IAgentDelete(copy);
        }
    }
    queue.SetCount(0);
}

}  // namespace

void IAgentNotifyFlush() {
    // What was posted so far is delivered in the first pass; what its callbacks post, in the second;
    // what the second pass's callbacks post waits for the next delivery.
    AgentNotifyQueue& notifyQueue = IAgentContextGet()->notifyQueue;
    for (uint32_t pass = 0; pass < 2; ++pass) {
        if (!notifyQueue.queue[notifyQueue.current].Count())
            return;
        notifyQueue.current ^= 1;
        DeliverQueue(notifyQueue.current ^ 1);
    }
}
