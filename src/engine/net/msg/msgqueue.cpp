// Flush groups of msg.h: the connections whose messages go out together once per interval.
#include <cstddef>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/time.h"
#include "engine/net/msg/msgint.h"

struct MsgQueue {
    MsgQueue() : conns(PriqLinkOffset(&MsgConn::queueLink)) {}
    TList<MsgConn> conns;  // with pending bytes, in the order they were written
    uint32_t lastFlush = 0;
    uint32_t interval = 0;
};

void MsgConnSetQueue(MsgConn* conn, MsgQueue* queue) {
    ASSERT(conn);
    conn->queue = queue;
}

void IMsgQueueJoin(MsgConn* conn) {
    if (conn->queue)
        conn->queue->conns.Link(conn);
}

MsgQueue* MsgQueueCreate(uint32_t intervalMs) {
    MsgQueue* queue = MemNewObject<MsgQueue>(__FILE__, __LINE__);
    queue->interval = intervalMs;
    // One millisecond more than the interval lies in the past, so a new group is due at once: with
    // interval 100 at time 5000, lastFlush is 4899 and the time left is -1 ms.
    queue->lastFlush = TimeGetMs() - intervalMs - 1;
    return queue;
}

void MsgQueueDestroy(MsgQueue* queue) {
    if (!queue)
        return;
    queue->conns.UnlinkAll();
    MemDeleteObject(queue);
}

void MsgQueueSetInterval(MsgQueue* queue, uint32_t intervalMs) {
    ASSERT(queue);
    queue->interval = intervalMs;
}

float MsgQueueGetTimeLeft(const MsgQueue* queue) {
    ASSERT(queue);
    if (queue->conns.IsEmpty())
        return std::numeric_limits<float>::infinity();
    // The unsigned sum may wrap with the clock; read as signed, the difference still comes out
    // right, and negative once the flush is overdue.
    int32_t left = int32_t(queue->interval + queue->lastFlush - TimeGetMs());
    return float(left) * 0.001f;
}

void MsgQueueFlush(MsgQueue* queue) {
    ASSERT_MSG(queue, "msgQ");
    if (queue->conns.IsEmpty())
        return;
    // Reached only with connections waiting, so flushing an empty group does not restart its
    // interval.
    queue->lastFlush = TimeGetMs();
    while (MsgConn* conn = queue->conns.Head()) {
        // Taken off the list before its flush, so that the next Head() finds another connection.
        queue->conns.Unlink(conn);
        MsgConnFlush(conn);
    }
}
