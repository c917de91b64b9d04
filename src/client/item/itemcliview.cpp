// What the item client asks of the agent views of items lying on the ground, through the sink
// they hand over as they start (itemcli.h, itemcliint.h).
#include "client/item/itemcliint.h"

namespace {

const ItemCliAgentViewSink* s_viewSink = nullptr;

}  // namespace

void ItemCliSetAgentViewSink(const ItemCliAgentViewSink* sink) {
    s_viewSink = sink;
}

void IItemViewCreate(AgentId agent, uint32_t itemId) {
    if (s_viewSink)
        s_viewSink->createItem(agent, itemId);
}

void IItemViewSetAssignee(AgentId agent, AgentId assignee) {
    if (s_viewSink)
        s_viewSink->setAssignee(agent, assignee);
}

void IItemViewRemove(AgentId agent) {
    if (s_viewSink)
        s_viewSink->remove(agent);
}

void IItemViewRefresh(AgentId agent) {
    if (s_viewSink)
        s_viewSink->refresh(agent);
}

void IItemViewQueueAgent(AgentId agent, AgentId other) {
    if (s_viewSink)
        s_viewSink->queueAgent(agent, other);
}

void IItemViewQueuePair(AgentId agent, AgentId holder) {
    if (s_viewSink)
        s_viewSink->queuePair(agent, holder);
}
