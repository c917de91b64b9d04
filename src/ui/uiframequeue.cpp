// The frame queue of uiframequeue.h.
#include "ui/uiframequeue.h"

#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/frame/frinput.h"

namespace {

// The queue frame destroys itself when its last frame goes.
const uint32_t QUEUE_STYLE_GO_WITH_LAST = 0x1000;
const uint32_t QUEUE_MOUSE_ALL = 0x3F;
const uint32_t QUEUE_REGISTRY_CHUNK = 32;
// One below UI_FRAME_QUEUE_NOT_QUEUED, so that no ticket handed out can be taken for the mark of a
// frame out of the queue.
const uint32_t QUEUE_LAST_SEQUENCE = 0xFFFFFFFE;

// Ascending by key, the complement of the priority: the highest priority first.
struct QueueEntry {
    uint32_t frameId;
    // Priority 5 gives 0xFFFFFFFA and priority 1 gives 0xFFFFFFFE, so the entry of priority 5
    // sorts first.
    uint32_t key;
    bool dropLogged;  // the queue frame has said once that it drops frames
};

// Shared by all queue frames and kept sorted by key; QueueShowNext relies on equal keys standing
// next to each other.
std::vector<QueueEntry> s_queueRegistry;
// The frame that has the turn across all queues, 0 for none. It keeps the turn while it is only
// hidden by UI_FRAME_QUEUE_NOTIFY_HIDE.
uint32_t s_queueCurrent;
// The last ticket handed out. One counter serves all queues, so tickets from two queues of equal
// priority can be compared by age.
uint32_t s_queueSequence;

uint32_t QueueWord(uint32_t frame) {
    return uint32_t(FrameGetUserData(frame));
}

bool QueueIsQueued(uint32_t frame) {
    return QueueWord(frame) != UI_FRAME_QUEUE_NOT_QUEUED;
}

// Gives the frame a new ticket, larger than the ones before it: after a reset the first is 1, and
// after 0xFFFFFFFE the count goes on at 0.
void QueueTake(uint32_t frame) {
    s_queueSequence = s_queueSequence == QUEUE_LAST_SEQUENCE ? 0 : s_queueSequence + 1;
    FrameSetUserData(frame, s_queueSequence);
}

void QueuePublish(uint32_t shown) {
    FrameBroadcast(UI_MSG_FRAME_QUEUE_CHANGED, &shown, 0);
}

// Out of the queue, and first among its siblings so that it no longer stands before a waiting one.
void QueueDequeue(uint32_t frame) {
    FrameSetUserData(frame, UI_FRAME_QUEUE_NOT_QUEUED);
    FrameMoveRelative(frame, 0, 0);
}

// Leaves s_queueCurrent alone: a caller that wants the next frame shown must also call
// QueueFollow.
void QueueHide(uint32_t frame) {
    FrameShow(frame, false);
    QueuePublish(0);
}

void QueueShow(uint32_t frame) {
    // Set before the frame is shown and told so, because a frame that asks
    // UI_FRAME_QUEUE_NOTIFY_IS_SHOWN while handling the message must already get 1.
    s_queueCurrent = frame;
    FrameShow(frame, true);
    FrameSendMessage(frame, UI_FRAME_QUEUE_MSG_SHOWN, nullptr, nullptr);
    QueuePublish(1);
    FrameInvalidateLayout(FrameGetParent(frame));
}

// Goes by sibling order without comparing tickets, and returns 0 when no child is queued.
uint32_t QueueFirstQueued(uint32_t queue) {
    for (uint32_t child = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(queue, FRAME_REL_NEXT_SIBLING, child)) {
        if (QueueIsQueued(child))
            return child;
    }
    return 0;
}

// Lower priorities are looked at only while no higher one has a frame waiting. A queue frame on its
// way out shows nothing more.
void QueueShowNext() {
    // Among queues of the best priority the smallest ticket wins: if two queues of priority 1
    // offer tickets 7 and 4, the frame with 4 shows, and a queue of priority 0 after them is not
    // looked at.
    uint32_t best = 0;
    uint32_t bestKey = 0;
    for (const QueueEntry& entry : s_queueRegistry) {
        if (best && entry.key != bestKey)
            break;
        if (FrameIsDestroying(entry.frameId))
            continue;
        const uint32_t candidate = QueueFirstQueued(entry.frameId);
        if (candidate && (!best || QueueWord(candidate) < QueueWord(best))) {
            best = candidate;
            bestKey = entry.key;
        }
    }
    if (best)
        QueueShow(best);
}

// After the shown frame left the queue.
void QueueFollow(uint32_t frame) {
    // A waiting frame that leaves does not change whose turn it is.
    if (frame != s_queueCurrent)
        return;
    // Cleared first, so that with nothing waiting no frame has the turn and the next one added
    // shows at once.
    s_queueCurrent = 0;
    QueueShowNext();
}

// The pointer leads into the registry's storage and holds only until an entry is inserted or
// erased.
QueueEntry* QueueFind(uint32_t queue) {
    for (QueueEntry& entry : s_queueRegistry) {
        if (entry.frameId == queue)
            return &entry;
    }
    return nullptr;
}

void QueueRegister(const FrameMsgHdr* hdr, const void* createParam) {
    ASSERT_MSG(createParam, "msg.createParam");
    // With no queue frame registered the tickets can start over.
    if (s_queueRegistry.empty()) {
        s_queueSequence = 0;
        s_queueRegistry.reserve(QUEUE_REGISTRY_CHUNK);
    }
    const uint32_t key = ~*static_cast<const uint32_t*>(createParam);
    auto at = s_queueRegistry.begin();
    // A new entry goes before those of equal key; their order does not matter, as tickets decide
    // between them.
    while (at != s_queueRegistry.end() && at->key < key)
        ++at;
    s_queueRegistry.insert(at, QueueEntry{hdr->frameId, key, false});
    FrameSetMouseFlags(hdr->frameId, 0, QUEUE_MOUSE_ALL);
}

void QueueUnregister(uint32_t queue) {
    QueueEntry* entry = QueueFind(queue);
    ASSERT_MSG(entry, "ptr != term");
    s_queueRegistry.erase(s_queueRegistry.begin() + (entry - s_queueRegistry.data()));
}

// Leaves out `child`, which is on its way out, and counts the remaining children whether queued or
// not.
bool QueueHasOtherChild(uint32_t queue, uint32_t child) {
    for (uint32_t other = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); other;
         other = FrameGetRelative(queue, FRAME_REL_NEXT_SIBLING, other)) {
        if (other != child)
            return true;
    }
    return false;
}

bool QueueIsSiblingQueued(uint32_t child) {
    const uint32_t queue = FrameGetParent(child);
    for (uint32_t later = FrameGetRelative(queue, FRAME_REL_NEXT_SIBLING, child); later;
         later = FrameGetRelative(queue, FRAME_REL_NEXT_SIBLING, later)) {
        if (QueueIsQueued(later))
            return true;
    }
    return false;
}

uint32_t* QueueAnswer(const FrameNotifyRecord& note, const char* what) {
    auto* answer = reinterpret_cast<uint32_t*>(note.value2);
    ASSERT_MSG(answer, what);
    return answer;
}

void QueueOnChildGone(const FrameMsgHdr* hdr, uint32_t child) {
    // Taken out of the queue before QueueFollow looks for the next frame, or the dying child could
    // be chosen again.
    QueueDequeue(child);
    QueueHide(child);
    QueueFollow(child);
    // Tested only after QueueFollow, so that a queue frame being destroyed still passes the turn
    // to another queue.
    if (FrameIsDestroying(hdr->frameId))
        return;
    if ((hdr->style & QUEUE_STYLE_GO_WITH_LAST) && !QueueHasOtherChild(hdr->frameId, child))
        FrameDestroy(hdr->frameId);
}

void QueueOnNotify(const FrameMsgHdr* hdr, const FrameNotifyRecord& note) {
    const uint32_t child = note.childId;
    switch (note.notifyId) {
    case FRAME_NOTIFY_DESTROYING: QueueOnChildGone(hdr, child); break;
    case UI_FRAME_QUEUE_NOTIFY_DONE:
        QueueDequeue(child);
        QueueHide(child);
        QueueFollow(child);
        break;
    case UI_FRAME_QUEUE_NOTIFY_LEAVE:
        QueueDequeue(child);
        QueueFollow(child);
        break;
    case UI_FRAME_QUEUE_NOTIFY_HIDE: QueueHide(child); break;
    case UI_FRAME_QUEUE_NOTIFY_ENQUEUE:
        // A frame that has the turn or already waits keeps its ticket; asking again does not send
        // it to the back.
        if (child == s_queueCurrent || QueueIsQueued(child))
            break;
        QueueTake(child);
        if (!s_queueCurrent)
            QueueShowNext();
        break;
    case UI_FRAME_QUEUE_NOTIFY_IS_SHOWN: *QueueAnswer(note, "isActive") = child == s_queueCurrent; break;
    case UI_FRAME_QUEUE_NOTIFY_IS_BEHIND:
        *QueueAnswer(note, "isSiblingEnqueued") = QueueIsSiblingQueued(child);
        break;
    default: break;
    }
}

// A hidden frame simply goes; a shown one is asked whether it may be hidden, and leaves the queue.
void QueueCloseChild(uint32_t queue, uint32_t childCode) {
    const uint32_t child = FrameGetChild(queue, childCode);
    if (!child)
        return;
    // Destroying the child brings FRAME_NOTIFY_DESTROYING to the queue, and QueueOnChildGone does
    // the rest, passing the turn on if the child had it.
    if (!FrameIsShown(child)) {
        FrameDestroy(child);
        return;
    }
    if (!QueueIsQueued(child))
        return;
    uint32_t mayHide = 1;
    FrameSendMessage(child, UI_FRAME_QUEUE_MSG_MAY_HIDE, nullptr, &mayHide);
    // The turn passes on even when the frame refuses to hide, so the old frame and the next one
    // can then be on screen together.
    QueueDequeue(child);
    if (mayHide)
        QueueHide(child);
    QueueFollow(child);
}

// The server may announce faster than the player reads: beyond UI_FRAME_QUEUE_WAITING_MAX waiting
// frames the oldest waiting one goes, so that a flood holds neither memory nor the screen for long.
void QueueMakeRoom(uint32_t queue) {
    uint32_t waiting = 0;
    uint32_t oldest = 0;
    for (uint32_t child = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(queue, FRAME_REL_NEXT_SIBLING, child)) {
        // The frame that has the turn is not counted, so a flood cannot push it out.
        if (child == s_queueCurrent || !QueueIsQueued(child) || FrameIsDestroying(child))
            continue;
        ++waiting;
        if (!oldest || QueueWord(child) < QueueWord(oldest))
            oldest = child;
    }
    // Runs before the new frame is made: with 64 waiting one goes and the new one makes 64 again,
    // with 63 nothing goes.
    if (waiting < UI_FRAME_QUEUE_WAITING_MAX)
        return;
    QueueEntry* entry = QueueFind(queue);
    if (entry && !entry->dropLogged) {
        entry->dropLogged = true;
        LogMsg(2, "UiFrameQueue: more than %u frames wait; the oldest waiting ones are dropped",
               UI_FRAME_QUEUE_WAITING_MAX);
    }
    FrameDestroy(oldest);
}

uint32_t QueueAdd(uint32_t queue, const UiPlacementItem& item) {
    QueueMakeRoom(queue);
    const uint32_t child = UiPlacementContainerAddItem(queue, item);
    if (!child)
        return 0;
    FrameShow(child, false);
    // The frame may have left the queue while it was being made; giving it a ticket here would put
    // it back.
    if (QueueIsQueued(child))
        QueueTake(child);
    if (s_queueCurrent && FrameGetParent(s_queueCurrent) == queue)
        FrameSendMessage(s_queueCurrent, UI_FRAME_QUEUE_MSG_WAITING, nullptr, nullptr);
    else if (!s_queueCurrent && QueueIsQueued(child))
        QueueShow(child);
    return child;
}

}  // namespace

uint32_t UiFrameQueueProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiPlacementContainerProc; return 0;
    // The data points to the create parameter, itself a pointer to the priority, hence the double
    // indirection.
    case FRAME_MSG_CREATE: QueueRegister(hdr, *static_cast<void**>(data)); break;
    case FRAME_MSG_DESTROY: QueueUnregister(hdr->frameId); break;
    // Notifications still go on to FrameDefProc after the queue has acted on them.
    case FRAME_MSG_NOTIFY: QueueOnNotify(hdr, *static_cast<const FrameNotifyRecord*>(data)); break;
    case UI_FRAME_QUEUE_MSG_CLEAR: FrameDestroyChildren(hdr->frameId); return 0;
    case UI_FRAME_QUEUE_MSG_CLOSE_CHILD:
        QueueCloseChild(hdr->frameId, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    case UI_FRAME_QUEUE_MSG_ADD: {
        const uint32_t child = QueueAdd(hdr->frameId, *static_cast<const UiPlacementItem*>(data));
        if (result)
            *static_cast<uint32_t*>(result) = child;
        return 0;
    }
    case UI_FRAME_QUEUE_MSG_GET_CHILD:
        ASSERT_MSG(result, "childFrame");
        *static_cast<uint32_t*>(result) = FrameGetChild(hdr->frameId, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

bool UiFrameQueueIsShown(uint32_t frame) {
    // Stays 0 when no queue answers, which makes the result false for a frame outside any queue.
    uint32_t shown = 0;
    FrameNotify(frame, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN, 0, &shown);
    return shown != 0;
}
