// The devices' command queues of grqueue.h (interim).
#include "engine/gr/grqueue.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

struct QueueSet {
    uint32_t deviceId;
    DdiProcessProc process;
    uint32_t flushing = GR_QUEUES;  // the queue the back end is reading, GR_QUEUES when none
    TArray<uint8_t> queues[GR_QUEUES];
    TArray<uint8_t> taken;
};

TArray<QueueSet*> s_sets;

QueueSet* Find(uint32_t deviceId) {
    for (QueueSet* set : s_sets) {
        if (set->deviceId == deviceId)
            return set;
    }
    return nullptr;
}

}  // namespace

void* IGrDeviceAllocCommandById(uint32_t deviceId, uint32_t queue, uint32_t bytes) {
    ASSERT(queue < GR_QUEUES);
    ASSERT(bytes >= 8);
    QueueSet* set = Find(deviceId);
    ASSERT(set);
    if (queue == set->flushing)
        queue = (queue + 1) % GR_QUEUES;
    TArray<uint8_t>& bytesArray = set->queues[queue];
    uint32_t offset = bytesArray.Count();
    bytesArray.SetCount(offset + bytes);
    uint8_t* command = bytesArray.Ptr() + offset;
    MemCopy(command, &bytes, sizeof(bytes));
    return command;
}

uint32_t IGrDeviceGetCount() {
    return s_sets.Count();
}

void IGrDeviceOpenQueues(uint32_t deviceId, DdiProcessProc process) {
    if (Find(deviceId))
        return;
    QueueSet* set = MemNewObject<QueueSet>(__FILE__, __LINE__);
    set->deviceId = deviceId;
    set->process = process;
    s_sets.Add(set);
}

void IGrDeviceCloseQueues(uint32_t deviceId) {
    for (uint32_t i = 0; i < s_sets.Count(); ++i) {
        if (s_sets[i]->deviceId == deviceId) {
            MemDeleteObject(s_sets[i]);
            s_sets.DeleteUnordered(i);
            return;
        }
    }
}

bool IGrDeviceFlush(uint32_t deviceId) {
    QueueSet* set = Find(deviceId);
    ASSERT(set && set->process);
    ASSERT_MSG(set->flushing == GR_QUEUES, "m_queueFlushing == GR_QUEUES");
    bool accepted = true;
    for (uint32_t queue = 0; queue < GR_QUEUES; ++queue) {
        set->flushing = queue;
        TArray<uint8_t>& bytes = set->queues[queue];
        if (!bytes.Count())
            continue;
        accepted = set->process(deviceId, bytes.Count(), bytes.Ptr()) == DDI_RESULT_OK;
        bytes.SetCount(0);
    }
    set->flushing = GR_QUEUES;
    return accepted;
}

void GrQueueTestOpen(uint32_t deviceId) {
    IGrDeviceOpenQueues(deviceId, nullptr);
}

void GrQueueTestClose(uint32_t deviceId) {
    IGrDeviceCloseQueues(deviceId);
}

const uint8_t* GrQueueTestTake(uint32_t deviceId, uint32_t queue, uint32_t* bytes) {
    QueueSet* set = Find(deviceId);
    ASSERT(set && queue < GR_QUEUES);
    set->taken.Set(set->queues[queue].Ptr(), set->queues[queue].Count());
    set->queues[queue].Clear();
    *bytes = set->taken.Count();
    return set->taken.Ptr();
}
