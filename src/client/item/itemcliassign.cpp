// Items assigned to an agent for a while: one assignment timer per assigned item, kept in the
// context's timer table, whose expiry ends the assignment (itemcliint.h).
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "client/item/itemcliint.h"
#include "client/item/itemtimer.h"

using ItemClient::CItem;

namespace {

// The longest assignment whose milliseconds the rounding takes (about 70 minutes); longer ones
// are held there.
const float ASSIGN_SECONDS_MAX = 4194.0f;

class CAssignTimer : public CItemTimer {
public:
    explicit CAssignTimer(uint32_t itemId) : CItemTimer(itemId) {}

    void Expire(uint32_t first, uint32_t second) override;

    uint32_t assignee = 0;
};

CAssignTimer* FindTimer(uint32_t itemId) {
    for (CItemTimer* timer : IItemCliGetContext()->timers) {
        if (timer->GetKey() == itemId)
            return static_cast<CAssignTimer*>(timer);
    }
    return nullptr;
}

void ReleaseTimer(CAssignTimer* timer) {
    TArray<CItemTimer*>& timers = IItemCliGetContext()->timers;
    for (uint32_t i = 0; i < timers.Count(); ++i) {
        if (timers[i] == timer) {
            timers.DeleteUnordered(i);
            break;
        }
    }
    ItemTimerDestroy(timer);
}

void CAssignTimer::Expire(uint32_t first, uint32_t) {
    CItem* item = IItemFind(GetKey());
    ASSERT_MSG(item, "item");
    ASSERT_MSG(item->internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED, "item->IsAssigned()");
    if (item->groundAgent)
        IItemViewSetAssignee(item->groundAgent, 0);
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_ASSIGNED;
    ItemTimerCancel(this, first);
    ReleaseTimer(this);
}

}  // namespace

void IItemAssign(CItem* item, uint32_t agent, float seconds) {
    ASSERT_MSG(item->IsDetailHigh(), "item->IsDetailHigh()");
    if (item->internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED)
        IItemUnassign(item);
    item->internalFlags |= ITEM_FLAG_INTERNAL_ASSIGNED;
    CAssignTimer* timer = FindTimer(item->itemId);
    if (!timer) {
        timer = MemNewObject<CAssignTimer>(__FILE__, __LINE__, item->itemId);
        IItemCliGetContext()->timers.Add(timer);
    }
    // The agent goes in first: an assignment of no time ends inside the add, timer and all.
    timer->assignee = agent;
    const float held = std::isnan(seconds) || seconds < 0 ? 0 : std::fmin(seconds, ASSIGN_SECONDS_MAX);
    ItemTimerAdd(timer, 0, MathRoundToUnsigned(held * 1000.0f), 0);
}

void IItemUnassign(CItem* item) {
    if (!(item->internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED))
        return;
    if (CAssignTimer* timer = FindTimer(item->itemId))
        ReleaseTimer(timer);
    if (item->groundAgent)
        IItemViewSetAssignee(item->groundAgent, 0);
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_ASSIGNED;
}

AgentId IItemAssignee(const CItem* item) {
    if (!(item->internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED))
        return 0;
    const CAssignTimer* timer = FindTimer(item->itemId);
    return timer ? timer->assignee : 0;
}

void IItemReleaseTimers(ItemCliContext* context) {
    while (context->timers.Count()) {
        CItemTimer* timer = context->timers.Pop();
        ItemTimerDestroy(timer);
    }
}
