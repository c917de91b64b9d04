/*
 * Keeps a list of handlers for each event id of a context, in falling priority, and runs them when
 * an event is dispatched. Registration places a node, and a dispatch walks the same list behind a
 * marker node of its own, so code that walks a list must tell markers from handlers. A handler
 * that sets the shared consumed word ends the walk.
 */
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/event/eventcontext.h"

namespace {

const uint32_t EVENT_NODE_HANDLER = 0;
const uint32_t EVENT_NODE_CURSOR = 1;

EventContext* ActiveForHandlers(uint32_t id, EventHandler handler) {
    EventContext* context = IEventContextCurrent();
    ASSERT(context);
    ASSERT(id < EVENTS);
    ASSERT(id != EVENT_TIMER);
    ASSERT(handler);
    return context;
}

}  // namespace

void EventRegisterHandler(uint32_t id, EventHandler handler, int32_t priority) {
    EventContext* context = ActiveForHandlers(id, handler);
    TList<EventHandlerNode>& list = context->handlers[id];
    EventHandlerNode* node = MemNewObject<EventHandlerNode>(__FILE__, __LINE__);
    node->marker = EVENT_NODE_HANDLER;
    node->handler = handler;
    node->priority = priority;
    EventHandlerNode* before = list.Head();
    // Passing equal and higher priorities puts the newcomer last among its equals: 1 added to 1,
    // 0, -1 lands between 1 and 0. Cursors are passed over, since their priority means nothing.
    while (before && (before->marker != EVENT_NODE_HANDLER || before->priority >= priority))
        before = list.Next(before);
    list.Link(node, LIST_LINK_BEFORE, before);
}

// Removes the first match only, so a handler registered twice needs two calls. No match is no
// error.
void EventUnregisterHandler(uint32_t id, EventHandler handler) {
    EventContext* context = ActiveForHandlers(id, handler);
    TList<EventHandlerNode>& list = context->handlers[id];
    for (EventHandlerNode* node = list.Head(); node; node = list.Next(node)) {
        if (node->marker == EVENT_NODE_HANDLER && node->handler == handler) {
            MemDeleteObject(node);
            return;
        }
    }
}

void IEventDispatch(EventContext* context, uint32_t mode, uint32_t id, uint32_t bytes, const void* data, void* out) {
    ASSERT_MSG(id < EVENTS, "id < arrsize(m_handler)");
    TList<EventHandlerNode>& list = context->handlers[id];
    uint32_t consumed = 0;
    EventHdr hdr = {mode, id, bytes, &consumed, out};
    // The cursor moves past each node before its handler runs, so handlers may register and
    // unregister handlers of this id, themselves included.
    EventHandlerNode cursor = {EVENT_NODE_CURSOR, nullptr, 0, {}};
    list.Link(&cursor, LIST_LINK_AFTER, nullptr);
    while (EventHandlerNode* node = list.Next(&cursor)) {
        // Another dispatch of this id, begun inside a handler, owns what follows its cursor.
        if (node->marker != EVENT_NODE_HANDLER)
            break;
        list.Link(&cursor, LIST_LINK_AFTER, node);
        node->handler(&hdr, data);
        if (consumed)
            break;
    }
    // The cursor lives in this stack frame, so every way out of the loop must come through here.
    list.Unlink(&cursor);
}

// Deleting a node must also take it out of its list, or this loop would not end.
void IEventHandlersFree(EventContext* context) {
    for (TList<EventHandlerNode>& list : context->handlers) {
        while (EventHandlerNode* node = list.Head()) {
            MemDeleteObject(node);
        }
    }
}
