// The traffic counters of msg.h: bytes received and sent, kept in eight slots of 512 ms so that a
// rate over the last seconds can be read from any thread.
#include <atomic>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "engine/net/msg/msgint.h"

namespace {

const uint32_t PERF_SLOTS = 8;
const uint32_t PERF_SLOT_MS = 512;
const uint32_t PERF_WINDOW_MS = 4096;
// What TCP and IP add to every segment the counters count.
const uint32_t PERF_SEGMENT_OVERHEAD = 52;

struct PerfSlot {
    std::atomic<uint32_t> time{0};   // a multiple of PERF_SLOT_MS
    std::atomic<uint32_t> total{0};  // cumulative bytes
    std::atomic<bool> used{false};
};

struct PerfTable {
    std::atomic<uint32_t> current{0};
    PerfSlot slots[PERF_SLOTS];
};

// Rollover and reading hold the lock; additions to the current slot are interlocked.
struct PerfCounters {
    PerfCounters() { OsCritSectInit(&lock); }
    OsCritSect lock;
    PerfTable tables[MSG_PERF_COUNTERS];
};

PerfCounters& Counters() {
    static PerfCounters s_counters;
    return s_counters;
}

uint32_t SlotTime(uint32_t now) {
    return now & ~(PERF_SLOT_MS - 1);
}

}  // namespace

void MsgPerfAdd(uint32_t counter, uint32_t bytes) {
    PerfCounters& counters = Counters();
    ASSERT_MSG(counter < std::size(counters.tables), "counter < arrsize(s_tables)");
    PerfTable& table = counters.tables[counter];
    uint32_t slotTime = SlotTime(TimeGetExeMs());
    PerfSlot* slot = &table.slots[table.current.load()];
    if (!slot->used.load() || slot->time.load() != slotTime) {
        CScopedLock lock(&counters.lock);
        uint32_t current = table.current.load();
        slot = &table.slots[current];
        if (!slot->used.load() || slot->time.load() != slotTime) {
            uint32_t next = (current + 1) % PERF_SLOTS;
            PerfSlot& nextSlot = table.slots[next];
            nextSlot.total.store(slot->total.load());
            nextSlot.time.store(slotTime);
            nextSlot.used.store(true);
            table.current.store(next);
            slot = &nextSlot;
        }
    }
    slot->total.fetch_add(bytes);
}

uint32_t MsgPerfGetRate(uint32_t counter) {
    PerfCounters& counters = Counters();
    ASSERT_MSG(counter < std::size(counters.tables), "counter < arrsize(s_tables)");
    PerfTable& table = counters.tables[counter];
    CScopedLock lock(&counters.lock);
    uint32_t nowSlot = SlotTime(TimeGetExeMs());
    uint32_t current = table.current.load();
    const PerfSlot& latest = table.slots[current];
    for (uint32_t i = 1; i < PERF_SLOTS; ++i) {
        const PerfSlot& slot = table.slots[(current + i) % PERF_SLOTS];
        if (!slot.used.load())
            continue;
        int32_t age = int32_t(nowSlot - slot.time.load());
        if (age < 0 || uint32_t(age) > PERF_WINDOW_MS)
            continue;
        if (!age)
            return 0;
        uint64_t bytes = latest.total.load() - slot.total.load();
        return uint32_t(bytes * 1000 / uint32_t(age));
    }
    return 0;
}

void IMsgPerfAddSegment(uint32_t counter, uint32_t bytes) {
    if (PropIsInteractive())
        MsgPerfAdd(counter, bytes + PERF_SEGMENT_OVERHEAD);
}
