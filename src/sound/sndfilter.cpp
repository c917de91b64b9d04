// Implements the level filters of sndfilter.h.
#include "sound/sndfilter.h"

#include <atomic>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

// How fast the level may move: the velocity grows by at most RISE and falls by at most FALL a
// period, so a mouth opens quickly and closes slowly; the level never passes CEILING.
const float RISE = 0.00009f;
// Both limits apply to the change of the velocity in one period, not to the velocity itself, so a
// long rise or fall gathers speed.
const float FALL = -0.00004f;
// Full scale times GAIN is about 0.9, so any peak above roughly 14564 aims past the ceiling and is
// held there. From rest, a full-scale signal gets there in 94 periods.
const float CEILING = 0.4f;
const float GAIN = 0.9f / 32768.0f;

// The links of a chain. Walks start at the first filter and end at a null m_next; the advance is
// atomic because the reading thread sets it while the other one feeds.
class CSndFilter {
public:
    virtual ~CSndFilter() = default;
    virtual void Init(uint32_t samplesPerSec, uint32_t ringSize, uint32_t advanceMs) = 0;
    virtual float Read() = 0;
    virtual void Feed(const uint8_t* data, uint32_t bytes) = 0;
    virtual void Reset() = 0;

    std::atomic<int32_t> m_refCount{1};
    std::atomic<uint32_t> m_advance{0};
    CSndFilter* m_next = nullptr;
};

// Feed alone moves m_write and the running peak, level and velocity; Read and Reset move m_read.
// The indexes are atomic because the two sides run on different threads.
class CLevelFilter : public CSndFilter {
public:
    void Init(uint32_t samplesPerSec, uint32_t ringSize, uint32_t advanceMs) override;
    float Read() override;
    void Feed(const uint8_t* data, uint32_t bytes) override;
    void Reset() override;

    TFArray<float> m_ring;
    std::atomic<uint32_t> m_read{SND_FILTER_READ_START};
    std::atomic<uint32_t> m_write{0};
    uint32_t m_samplesPerPeriod = 0;
    uint32_t m_counted = 0;
    float m_peak = 0.0f;
    float m_level = 0.0f;
    float m_velocity = 0.0f;
    std::atomic<bool> m_hasData{false};
};

void CLevelFilter::Init(uint32_t samplesPerSec, uint32_t ringSize, uint32_t advanceMs) {
    m_advance = advanceMs;
    // At least one entry keeps the modulo in Feed defined. The ring must have its size before
    // Reset, which wraps the start offset by it.
    m_ring.SetCount(ringSize ? ringSize : 1);
    m_ring.ZeroRange(0, m_ring.Count());
    // The division drops the remainder: 44100 gives 44 samples, slightly less than a millisecond
    // per entry.
    m_samplesPerPeriod = samplesPerSec / 1000;
    m_write = 0;
    Reset();
}

// Moves only the read index. The write index and the running level stay, so feeding goes on where
// it was.
void CLevelFilter::Reset() {
    // A ring shorter than the start offset (a short memory decode) wraps it.
    uint32_t size = m_ring.Count();
    m_read = size ? SND_FILTER_READ_START % size : 0;
}

void CLevelFilter::Feed(const uint8_t* data, uint32_t bytes) {
    uint32_t size = m_ring.Count();
    if (!size)
        return;
    uint32_t samples = bytes / 2;
    for (uint32_t i = 0; i < samples; ++i) {
        // A period is closed by the first sample after it, so 150 full periods write 149 entries.
        // The count and the peak carry over between calls, so a period may span two buffers.
        if (m_counted >= m_samplesPerPeriod) {
            float target = m_peak * GAIN;
            // The change that would land the level on the target in this very period, before it is
            // limited. It turns against the velocity close to the target and so brakes the
            // movement.
            float change = target - m_level - m_velocity;
            if (change < FALL)
                change = FALL;
            m_velocity += change < RISE ? change : RISE;
            m_level += m_velocity;
            // Stopping at either bound also drops the velocity; otherwise the level would have to
            // work off the stored speed before it could turn back.
            if (m_level < 0.0f) {
                m_level = 0.0f;
                m_velocity = 0.0f;
            } else if (m_level > CEILING) {
                m_level = CEILING;
                m_velocity = 0.0f;
            }
            // The entry is stored before the index moves on, so a reader that sees the new index
            // finds the level behind it.
            uint32_t write = m_write;
            m_ring[write] = m_level;
            m_write = (write + 1) % size;
            m_counted = 0;
            m_peak = 0.0f;
        }
        int16_t sample = int16_t(uint16_t(data[2 * i] | data[2 * i + 1] << 8));
        // Negating as a float lets -32768 become 32768, which a 16-bit integer cannot hold.
        float magnitude = sample < 0 ? -float(sample) : float(sample);
        ++m_counted;
        if (magnitude > m_peak)
            m_peak = magnitude;
    }
    m_hasData = true;
}

float CLevelFilter::Read() {
    uint32_t advance = m_advance;
    uint32_t size = m_ring.Count();
    // Without an advance, or before the first feed, the newest level is given and the read index
    // stays.
    if (!advance || !m_hasData || !size)
        return m_level;
    uint32_t read = m_read;
    uint32_t write = m_write;
    if (read == write)
        return 0.0f;
    float level = m_ring[read];
    // Stops at the write index rather than passing it. With 256 entries, read 200, write 0 and an
    // advance of 100, it takes 56 steps; the next read finds the indexes equal and gives 0.
    for (uint32_t i = 0; i < advance && read != write; ++i)
        read = (read + 1) % size;
    m_read = read;
    return level;
}

CSndFilter* First(SndFilterChain* chain) {
    return reinterpret_cast<CSndFilter*>(chain);
}

CSndFilter* Last(SndFilterChain* chain) {
    CSndFilter* filter = First(chain);
    while (filter->m_next)
        filter = filter->m_next;
    return filter;
}

}  // namespace

SndFilterChain* SndFilterCreate(uint32_t kind) {
    ASSERT_MSG(kind == SND_FILTER_LEVEL, "0");
    if (kind != SND_FILTER_LEVEL)
        return nullptr;
    // The cast to the base comes first, so that First can turn the handle back into exactly that
    // pointer.
    return reinterpret_cast<SndFilterChain*>(static_cast<CSndFilter*>(MemNewObject<CLevelFilter>(__FILE__, __LINE__)));
}

void SndFilterAddRef(SndFilterChain* chain) {
    if (chain)
        Last(chain)->m_refCount.fetch_add(1);
}

void SndFilterRelease(SndFilterChain* chain) {
    // fetch_sub gives the count before the decrement, so 1 marks the last reference.
    if (!chain || Last(chain)->m_refCount.fetch_sub(1) != 1)
        return;
    for (CSndFilter* filter = First(chain); filter;) {
        // The link is read before the filter that holds it is deleted.
        CSndFilter* next = filter->m_next;
        MemDeleteObject(filter);
        filter = next;
    }
}

void SndFilterInit(SndFilterChain* chain, uint32_t samplesPerSec, uint32_t ringSize, uint32_t advanceMs) {
    for (CSndFilter* filter = First(chain); filter; filter = filter->m_next)
        filter->Init(samplesPerSec, ringSize, advanceMs);
}

void SndFilterFeed(SndFilterChain* chain, const void* data, uint32_t bytes) {
    for (CSndFilter* filter = First(chain); filter; filter = filter->m_next)
        filter->Feed(static_cast<const uint8_t*>(data), bytes);
}

// Only the first filter is read, so the read indexes of later filters do not move here.
float SndFilterAdvance(SndFilterChain* chain, uint32_t ms) {
    for (CSndFilter* filter = First(chain); filter; filter = filter->m_next)
        filter->m_advance = ms;
    return First(chain)->Read();
}

void SndFilterReset(SndFilterChain* chain) {
    for (CSndFilter* filter = First(chain); filter; filter = filter->m_next)
        filter->Reset();
}

void SndFilterTestGetIndexes(SndFilterChain* chain, uint32_t* readIndex, uint32_t* writeIndex) {
    CLevelFilter* filter = static_cast<CLevelFilter*>(First(chain));
    *readIndex = filter->m_read;
    *writeIndex = filter->m_write;
}
