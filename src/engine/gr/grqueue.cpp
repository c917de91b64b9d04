// The devices' command queues of grqueue.h (interim).
#include "engine/gr/grqueue.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

struct QueueSet {
    uint32_t deviceId;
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

uint32_t GrDeviceGetMetric(void*, uint32_t) {
    return 0;
}

void GrQueueTestOpen(uint32_t deviceId) {
    if (Find(deviceId))
        return;
    QueueSet* set = MemNewObject<QueueSet>(__FILE__, __LINE__);
    set->deviceId = deviceId;
    s_sets.Add(set);
}

void GrQueueTestClose(uint32_t deviceId) {
    for (uint32_t i = 0; i < s_sets.Count(); ++i) {
        if (s_sets[i]->deviceId == deviceId) {
            MemDeleteObject(s_sets[i]);
            s_sets.DeleteUnordered(i);
            return;
        }
    }
}

const uint8_t* GrQueueTestTake(uint32_t deviceId, uint32_t queue, uint32_t* bytes) {
    QueueSet* set = Find(deviceId);
    ASSERT(set && queue < GR_QUEUES);
    set->taken.Set(set->queues[queue].Ptr(), set->queues[queue].Count());
    set->queues[queue].Clear();
    *bytes = set->taken.Count();
    return set->taken.Ptr();
}
