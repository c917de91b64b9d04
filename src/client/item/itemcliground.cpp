// Items lying on the ground: the agents of their definition, each showing one item through its
// agent view while it is in the world (itemcliint.h).
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/item/itemcliint.h"

using ItemClient::CItem;

namespace {

// One per ground-item agent, from its creation until it leaves the world.
struct GroundItem {
    AgentId agent;
    uint32_t itemId;
};

// The item of a ground agent; the server may have deleted it while the agent stayed.
CItem* FindShownItem(const GroundItem* ground, const char* event) {
    CItem* item = IItemFind(ground->itemId);
    if (!item)
        LogMsg(2, "Ground item agent %u %s: item %u unknown", ground->agent, event, ground->itemId);
    return item;
}

void Enter(GroundItem* ground, AgentId agent) {
    ground->agent = agent;
    CItem* item = FindShownItem(ground, "entered");
    if (!item)
        return;
    item->groundAgent = agent;
    IItemViewCreate(agent, ground->itemId);
    if (item->internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED)
        IItemViewSetAssignee(agent, IItemAssignee(item));
}

void Leave(GroundItem* ground, AgentId agent) {
    // An item the server re-created under the same id may be shown by another agent by now.
    CItem* item = FindShownItem(ground, "left");
    if (item && item->groundAgent == agent)
        item->groundAgent = 0;
    IItemViewRemove(agent);
    MemDeleteObject(ground);
}

void OnNotify(const AgentNotify* notify) {
    GroundItem* ground = static_cast<GroundItem*>(notify->targetData);
    if (notify->code == NOTIFY_CREATE)
        Enter(ground, notify->targetAgent);
    else if (notify->code == NOTIFY_DESTROY)
        Leave(ground, notify->targetAgent);
}

void Create(AgentId agent, uint32_t itemId, uintptr_t serverData, AgentNotifyFunc* func, void** data, float*,
            uint32_t*) {
    // The server attaches nothing to these agents.
    if (serverData)
        LogMsg(2, "Ground item agent %u: server data %u ignored", agent, uint32_t(serverData));
    *data = MemNewObject<GroundItem>(__FILE__, __LINE__, GroundItem{0, itemId});
    *func = OnNotify;
}

}  // namespace

void IItemGroundRegister() {
    AgentRegisterDef(KV_AGENTDEF_ITEM, Create);
}
