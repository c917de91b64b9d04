// Implements the delay units of aud_dsp_effect_units.h: echo, tracker-style echo, chorus and
// flange. The echo, chorus and flange keep 16-bit delay memories (half the size of floats);
// memories are replaced only under the system's DSP API lock, which the mixer holds for a block.
#include <algorithm>
#include <cstring>

#include "External/Src/Aud/src/aud_dsp_effect_units.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_thread.h"

namespace {

// Cuts the fraction off towards zero. The range tests come first because converting a float that
// does not fit an int16_t is undefined behaviour: 40000.0 gives 32767 and -40000.0 gives -32768.
int16_t ClampSample(float value) {
    if (value > 32767.0f)
        return 32767;
    if (value < -32768.0f)
        return -32768;
    return int16_t(value);
}

// A zeroed block of 16-bit samples in engine memory.
class CDelayMemory {
public:
    ~CDelayMemory() { Free(); }

    // The old block is freed before the new one is requested, so a failure leaves the object
    // empty, with Samples() null and the earlier contents gone. A pointer fetched before this call
    // must not be used after it.
    bool Allocate(size_t bytes) {
        Free();
        m_samples = static_cast<int16_t*>(AudMemCalloc(bytes, __FILE__, __LINE__, 0));
        m_bytes = m_samples ? bytes : 0;
        return m_samples != nullptr;
    }
    void Free() {
        AudMemFree(m_samples, __FILE__, __LINE__, 0);
        m_samples = nullptr;
        m_bytes = 0;
    }
    void Clear() {
        if (m_samples)
            memset(m_samples, 0, m_bytes);
    }
    // Zeroes `channel`'s column over `frames` frames of `channels`.
    void ClearColumn(int32_t channel, int32_t channels, uint32_t frames) {
        // Samples are interleaved: channel c of frame f sits at f * channels + c. Nothing here
        // checks for a null block or its end, so the caller must pass the channel count the block
        // was laid out with and no more frames than it holds.
        for (uint32_t f = 0; f < frames; f++)
            m_samples[size_t(f) * channels + channel] = 0;
    }
    int16_t* Samples() const { return m_samples; }

private:
    int16_t* m_samples = nullptr;
    size_t m_bytes = 0;
};

// Clears the columns of the channels whose mask bit changed since the last block.
void ClearChangedColumns(CDelayMemory& memory, uint16_t& lastMask, uint16_t mask, int32_t channels,
                         uint32_t frames) {
    if (mask == lastMask)
        return;
    // The XOR leaves a one for each channel that was switched either way. Going from 0b0011 to
    // 0b0110 gives 0b0101, so columns 0 and 2 are cleared and column 1 keeps its sound. Without
    // this, a channel switched back on would play what it held when it was switched off.
    uint16_t changed = mask ^ lastMask;
    // Recorded even when there is no block yet, because Allocate hands out zeroed memory and
    // leaves nothing to catch up on.
    lastMask = mask;
    if (!memory.Samples())
        return;
    for (int32_t c = 0; c < channels && c < AUD_EFFECT_MAX_CHANNELS; c++) {
        if ((changed >> c) & 1)
            memory.ClearColumn(c, channels, frames);
    }
}

// --- Echo ---

class CEcho : public CAudEffect {
public:
    AudResult Reset() override {
        // The ring is silenced but keeps its size, so no allocation is needed to go on.
        m_memory.Clear();
        m_write = 0;
        return AudResOk;
    }

    AudResult SetParameter(int32_t index, float value) override {
        CAudScopedLock apiLock(DspApiLock());
        switch (index) {
            case 0:
                m_delay = value;
                break;
            case 1:
                m_decay = value;
                break;
            case 2:
                m_maxChannels = int32_t(value);
                break;
            case 3:
                m_dry = value;
                break;
            default:
                m_wet = value;
                break;
        }
        // A maximum of 0 stands for the mixer's own channel count.
        int32_t channels = m_maxChannels ? m_maxChannels : MixerChannels();
        // Changes of decay, dry or wet stop here while the ring still fits, so they do not cut off
        // the echo. A null block goes on to the allocation, which lets a call after a failed one
        // try again.
        if (m_memory.Samples() && m_delay == m_memoryDelay && channels == m_channels)
            return AudResOk;
        // Taken while the API lock is already held. Code that needs both locks has to take them in
        // this order, or two threads can deadlock.
        CAudScopedLock requestLock(System()->requestLock);
        m_rate = MixerRate();
        // Milliseconds become frames: 500 ms at 48000 Hz is 24000. The minimum of 1 keeps a delay
        // of 0 from making an empty ring, since Process uses a row before it tests for the wrap.
        m_length = std::max<uint32_t>(uint32_t(int64_t(m_delay * float(m_rate)) / 1000), 1);
        m_channels = channels;
        m_memoryDelay = m_delay;
        // The new ring may be shorter than the old one, so the old position could lie past its
        // end.
        m_write = 0;
        // Two bytes for each sample: 24000 stereo frames take 96000 bytes.
        if (!m_memory.Allocate(size_t(m_channels) * m_length * 2))
            return AudResNoMemory;
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        switch (index) {
            case 0:
                *value = m_delay;
                AudEffectText(text, "%.02f", m_delay);
                break;
            case 2:
                *value = float(m_maxChannels);
                AudEffectText(text, "%d", m_maxChannels);
                break;
            default: {
                *value = index == 1 ? m_decay : index == 3 ? m_dry : m_wet;
                // Only the text is a percentage: a decay of 0.5 is returned as 0.5 and shown as
                // 50.0.
                AudEffectText(text, "%.1f", *value * 100.0f);
                break;
            }
        }
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        // Comes before the bypass test so that mask changes are tracked even in blocks that are
        // merely copied. It takes the ring's own m_channels, which may be larger than the block's
        // count.
        ClearChangedColumns(m_memory, m_lastMask, mask, m_channels, m_length);
        // A block wider than the ring has no column for its last channels, and the ring does not
        // exist until SetParameter has made it; in both cases the sound passes unchanged.
        if (m_channels < channels || !m_memory.Samples() || !AudEffectAnyActive(mask, channels)) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        // The limit of 8 keeps the shift in range and matches the widest unrolled path. For 6
        // channels the pattern is 63, and mask bits above it are ignored.
        bool all = channels <= 8 && (mask & ((1u << channels) - 1)) == ((1u << channels) - 1);
        if (all && AudEffectUnrolledPaths()) {
            switch (channels) {
                case 1: return EchoFrames<1>(in, out, length);
                case 2: return EchoFrames<2>(in, out, length);
                case 6: return EchoFrames<6>(in, out, length);
                case 8: return EchoFrames<8>(in, out, length);
                default: break;
            }
        }
        int16_t* memory = m_memory.Samples();
        for (uint32_t f = 0; f < length; f++) {
            int16_t* slot = memory + size_t(m_write) * m_channels;
            for (int32_t c = 0; c < channels; c++) {
                float x = in[size_t(f) * channels + c];
                if (!AudEffectIsActive(mask, c)) {
                    out[size_t(f) * channels + c] = x;
                    continue;
                }
                out[size_t(f) * channels + c] = EchoStep(x, slot[c]);
            }
            // The position moves once per frame, after the channels have used the row.
            if (++m_write >= m_length)
                m_write = 0;
        }
        return AudResOk;
    }

private:
    // The slot holds what was stored m_length frames ago, so it is read before it is replaced.
    // With decay 0.5 and dry and wet at 1, an x of 0.5 and a stored 16384 give v of about 0.75,
    // store 24575 and return about 1.0. Only the stored value is limited; the returned sum may
    // exceed 1.0.
    float EchoStep(float x, int16_t& stored) const {
        float d = float(stored) / 32767.0f;
        float v = x + d * m_decay;
        stored = v > 1.0f ? 32767 : v >= -1.0f ? int16_t(v * 32767.0f) : -32768;
        return x * m_dry + d * m_wet;
    }

    // The path unrolled for N channels, all of them active.
    template <int N>
    AudResult EchoFrames(const float* in, float* out, uint32_t length) {
        int16_t* memory = m_memory.Samples();
        for (uint32_t f = 0; f < length; f++) {
            // N is the block's channel count. The ring's rows can be wider, so they are stepped by
            // m_channels.
            int16_t* slot = memory + size_t(m_write) * m_channels;
            for (int32_t c = 0; c < N; c++)
                out[size_t(f) * N + size_t(c)] = EchoStep(in[size_t(f) * N + size_t(c)], slot[c]);
            if (++m_write >= m_length)
                m_write = 0;
        }
        return AudResOk;
    }

    float m_delay = 500.0f;
    // The delay the present ring was made for; SetParameter compares it with m_delay to see
    // whether the ring still fits.
    float m_memoryDelay = -1.0f;
    float m_decay = 0.5f;
    float m_dry = 1.0f;
    float m_wet = 1.0f;
    int32_t m_maxChannels = 0;
    CDelayMemory m_memory;
    uint32_t m_write = 0;
    uint32_t m_length = 0;
    int32_t m_rate = 0;
    int32_t m_channels = 0;
    uint16_t m_lastMask = 0xFFFF;
};

// --- Tracker-style stereo echo: a float line per side ---

class CItEcho : public CAudEffect {
public:
    ~CItEcho() override {
        // Line has no destructor of its own, so its memory is released here.
        for (Line& line : m_lines)
            AudMemFree(line.samples, __FILE__, __LINE__, 0);
    }

    AudResult Reset() override {
        ClearLines();
        return AudResOk;
    }

    AudResult SetParameter(int32_t index, float value) override {
        CAudScopedLock apiLock(DspApiLock());
        switch (index) {
            case 0:
                // Arrives as a percentage and is kept as a factor: 50 becomes 0.5.
                m_wetDry = value * 0.01f;
                return AudResOk;
            case 1:
                m_feedback = value * 0.01f;
                return AudResOk;
            case 4:
                m_panDelay = value >= 0.5f;
                return AudResOk;
            default:
                // Indices 2 and 3 select the lines of channels 0 and 1.
                m_lines[index - 2].delay = value;
                break;
        }
        int32_t rate = MixerRate();
        bool replaced = false;
        // Both lines are visited whichever delay was set, so the first delay to arrive also
        // creates the other side's line.
        for (Line& line : m_lines) {
            if (line.samples && line.delay == line.madeFor)
                continue;
            uint32_t length = std::max<uint32_t>(uint32_t(int64_t(line.delay * float(rate)) / 1000), 1);
            float* samples = static_cast<float*>(AudMemCalloc(sizeof(float) * length, __FILE__, __LINE__, 0));
            if (!samples)
                return AudResNoMemory;
            // The old line is given up only once its replacement exists. If the allocation fails,
            // the line keeps its old samples, and as madeFor still differs from delay, the next
            // delay change tries again.
            AudMemFree(line.samples, __FILE__, __LINE__, 0);
            line.samples = samples;
            line.length = length;
            line.madeFor = line.delay;
            replaced = true;
        }
        // Both lines are emptied even if one was replaced, so the two sides restart together. This
        // also brings the position back inside a line that may have become shorter.
        if (replaced)
            ClearLines();
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        switch (index) {
            case 0:
            case 1:
                *value = (index == 0 ? m_wetDry : m_feedback) * 100.0f;
                AudEffectText(text, "%.1f", *value);
                break;
            case 4:
                *value = m_panDelay ? 1.0f : 0.0f;
                AudEffectText(text, "%s", m_panDelay ? "on" : "off");
                break;
            default:
                *value = m_lines[index - 2].delay;
                AudEffectText(text, "%.02f", *value);
                break;
        }
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        // Only channels 0 and 1 have a line. The whole block is copied first to pass the others
        // through, and the loop below then writes the first two again.
        if (channels > 2)
            AudEffectCopy(in, out, length, channels);
        uint16_t changed = (mask ^ m_lastMask) & 3;
        m_lastMask = mask;
        for (int32_t side = 0; side < 2; side++) {
            if ((changed >> side) & 1)
                ClearLine(m_lines[side]);
        }
        // A mask in which only channels from 2 upwards are active counts as idle here.
        if (!AudEffectAnyActive(mask, std::min(channels, 2))) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        for (int32_t side = 0; side < 2 && side < channels; side++) {
            Line& line = m_lines[side];
            bool active = AudEffectIsActive(mask, side) && line.samples;
            for (uint32_t f = 0; f < length; f++) {
                float x = in[size_t(f) * channels + side];
                if (!active) {
                    out[size_t(f) * channels + side] = x;
                    continue;
                }
                float& slot = line.samples[line.position];
                // The output uses the old slot value, so it must be computed before the slot is
                // replaced. With both factors at 0.5, an x of 0.4 and a slot of 0.2 give an output
                // of 0.3 and a new slot of 0.5.
                out[size_t(f) * channels + side] = x * (1.0f - m_wetDry) + m_wetDry * slot;
                slot = x + slot * m_feedback;
                if (++line.position >= line.length)
                    line.position = 0;
            }
        }
        return AudResOk;
    }

private:
    struct Line {
        float* samples = nullptr;
        uint32_t length = 0;
        uint32_t position = 0;
        float delay = 500.0f;
        float madeFor = -1.0f;
    };

    static void ClearLine(Line& line) {
        if (line.samples)
            memset(line.samples, 0, sizeof(float) * line.length);
        line.position = 0;
    }
    void ClearLines() {
        for (Line& line : m_lines)
            ClearLine(line);
    }

    float m_wetDry = 0.5f;
    float m_feedback = 0.5f;
    bool m_panDelay = false;
    Line m_lines[2];
    uint16_t m_lastMask = 0xFFFF;
};

// The frame of the two swept delays: a 16-bit memory of `milliseconds` for every channel the
// mixer may send, with a guard after it, and the sweep's phase.
class CSweptDelay : public CAudEffect {
public:
    // The sweep's phase is left alone, so the modulation carries on from where it was.
    AudResult Reset() override {
        m_memory.Clear();
        m_write = 0;
        return AudResOk;
    }

protected:
    // Every input channel is written, so the memory holds the larger of the output and input
    // counts: sized by the output alone, a mono mixer fed six channels wrote past its end.
    AudResult MakeMemory(float milliseconds) {
        // The SetParameter methods of the derived units divide by m_rate, so Create has to run
        // before a parameter is set.
        m_rate = MixerRate();
        m_channels = std::max(MixerChannels(), MixerMaxInputChannels());
        uint32_t frames = uint32_t(int64_t(float(m_rate) * milliseconds) / 1000);
        // Interpolation also reads the frame after the last one, so row m_length must exist even
        // when the ring fills the whole memory; the extra 1024 bytes hold it. At 48000 Hz, 200 ms
        // for 6 channels is 9600 frames, or 116224 bytes in all.
        if (!m_memory.Allocate(2 * size_t(m_channels) * frames + 1024))
            return AudResNoMemory;
        return AudResOk;
    }

    CDelayMemory m_memory;
    uint32_t m_write = 0;
    uint32_t m_length = 0;
    // Counted in cycles and advanced by m_step per frame: a sweep of 0.8 Hz at 48000 Hz takes
    // 60000 frames to gain 1.
    float m_phase = 0.0f;
    float m_step = 0.0f;
    int32_t m_rate = 0;
    int32_t m_channels = 0;
    CAudCosineTable m_cosine;
};

// --- Chorus: three taps a quarter cycle apart ---

class CChorus : public CSweptDelay {
public:
    AudResult Create() override {
        return MakeMemory(200.0f);
    }

    AudResult SetParameter(int32_t index, float value) override {
        CAudScopedLock apiLock(DspApiLock());
        switch (index) {
            case 0:
                m_dry = value;
                break;
            case 1:
            case 2:
            case 3:
                m_wet[index - 1] = value;
                break;
            case 4:
                if (value != m_delay || m_length == 0) {
                    m_delay = value;
                    // The ring is twice the delay because the taps start half a ring away: 40 ms
                    // at 48000 Hz gives 3840 frames. Truncating before doubling keeps the length
                    // even, so its half is exact.
                    m_length = std::max<uint32_t>(2 * uint32_t(value * float(m_rate) * 0.001f), 4);
                    // The stored rows belong to a ring of another length and would come back at
                    // the wrong time, and the write position might lie past the new end.
                    m_memory.Clear();
                    m_write = 0;
                }
                break;
            case 5:
                m_modulationRate = value;
                break;
            case 6:
                m_depth = value;
                break;
            default:
                m_feedback = value;
                break;
        }
        m_step = m_modulationRate / float(m_rate);
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        // The order has to match the indices of SetParameter.
        const float values[] = {m_dry, m_wet[0], m_wet[1], m_wet[2], m_delay, m_modulationRate, m_depth, m_feedback};
        *value = values[index];
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        ClearChangedColumns(m_memory, m_lastMask, mask, m_channels, m_length);
        // A memory made for fewer channels than the block carries would be overrun.
        if (!AudEffectAnyActive(mask, channels) || channels > m_channels) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        int16_t* memory = m_memory.Samples();
        const uint32_t half = m_length / 2;
        for (uint32_t f = 0; f < length; f++) {
            uint32_t index[3];
            float fraction[3];
            for (int32_t k = 0; k < 3; k++) {
                uint32_t whole = uint32_t(m_taps[k]);
                // Counting forward from the write position goes back in time, as the rows ahead
                // are the oldest. In a ring of 3840 frames, a tap of 1920 reads sound that is 3840
                // - 1920 = 1920 frames old. The modulo also covers taps longer than the ring.
                index[k] = (whole + m_write) % m_length;
                fraction[k] = m_taps[k] - float(whole);
            }
            int16_t* slot = memory + size_t(m_write) * m_channels;
            for (int32_t c = 0; c < channels; c++) {
                float x = in[size_t(f) * channels + c];
                if (!AudEffectIsActive(mask, c)) {
                    out[size_t(f) * channels + c] = x;
                    continue;
                }
                float t[3];
                for (int32_t k = 0; k < 3; k++) {
                    float a = memory[size_t(index[k]) * m_channels + c];
                    // index[k] + 1 can equal m_length. It is not wrapped, because the guard row
                    // there repeats row 0.
                    float b = memory[size_t(index[k] + 1) * m_channels + c];
                    // A tap of 1920.25 takes three quarters of a and one quarter of b, so the
                    // sweep glides instead of jumping by whole frames.
                    t[k] = a * (1.0f - fraction[k]) + fraction[k] * b;
                }
                // The taps are raw 16-bit values, so x is scaled up to match them and the sum is
                // scaled down again for the output.
                float mixed = m_wet[0] * t[0] + m_dry * x * 32768.0f + m_wet[1] * t[1] + m_wet[2] * t[2];
                // The whole mix is fed back, dry part included, and can pass the 16-bit range,
                // hence the clamp.
                slot[c] = ClampSample(m_feedback * mixed + x * 32767.0f);
                out[size_t(f) * channels + c] = mixed / 32767.0f;
            }
            // The guard is refreshed as soon as row 0 has new samples; otherwise a tap across the
            // ring's end would blend in a sample from the previous round.
            if (m_write == 0) {
                int16_t* guard = memory + size_t(m_length) * m_channels;
                for (int32_t c = 0; c < channels; c++) {
                    if (AudEffectIsActive(mask, c))
                        guard[c] = memory[c];
                }
            }
            if (++m_write >= m_length)
                m_write = 0;
            float h = m_depth * 0.5f;
            // For 3840 frames and a depth of 0.03 the span is 57.6, so the taps swing between 1920
            // and 2035.2, which is a delay between 40 and 37.6 ms at 48000 Hz. The new taps serve
            // the next frame.
            float span = float(m_length) * h;
            m_taps[0] = float(half) + span * (1.0f + m_cosine.Cos(m_phase - 0.25f));
            m_taps[1] = float(half) + span * (1.0f + m_cosine.Cos(m_phase));
            m_taps[2] = float(half) + span * (1.0f + m_cosine.Cos(m_phase + 0.25f));
            m_phase += m_step;
        }
        return AudResOk;
    }

private:
    float m_dry = 0.5f;
    float m_wet[3] = {0.5f, 0.5f, 0.5f};
    float m_delay = -1.0f;
    float m_modulationRate = 0.8f;
    float m_depth = 0.03f;
    float m_feedback = 0.0f;
    float m_taps[3] = {};
    uint16_t m_lastMask = 0xFFFF;
};

// --- Flange: one tap swept by a sine ---

class CFlange : public CSweptDelay {
public:
    AudResult Create() override {
        return MakeMemory(40.0f);
    }

    AudResult SetParameter(int32_t index, float value) override {
        CAudScopedLock apiLock(DspApiLock());
        switch (index) {
            case 0:
                m_dry = value;
                break;
            case 1:
                m_wet = value;
                break;
            case 2:
                if (value != m_depth || m_length == 0) {
                    m_depth = value;
                    // Ten milliseconds for each unit of depth: a depth of 1.0 at 48000 Hz gives
                    // 480 frames.
                    m_length = std::max<uint32_t>(uint32_t(float(m_rate) * value * 10.0f * 0.001f), 4);
                    m_memory.Clear();
                }
                break;
            default:
                m_sweepRate = value;
                break;
        }
        m_step = m_sweepRate / float(m_rate);
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        if (index < 2) {
            *value = index == 0 ? m_dry : m_wet;
            AudEffectText(text, "%.1f", *value * 100.0f);
        } else {
            *value = index == 2 ? m_depth : m_sweepRate;
            AudEffectText(text, "%.02f", *value);
        }
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        if (!AudEffectAnyActive(mask, channels) || channels > m_channels) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        int16_t* memory = m_memory.Samples();
        for (uint32_t f = 0; f < length; f++) {
            uint32_t whole = uint32_t(m_tap);
            uint32_t e = (whole + m_write) % m_length;
            float fraction = m_tap - float(whole);
            int16_t* slot = memory + size_t(m_write) * m_channels;
            for (int32_t c = 0; c < channels; c++) {
                float x = in[size_t(f) * channels + c];
                if (!AudEffectIsActive(mask, c)) {
                    out[size_t(f) * channels + c] = x;
                    continue;
                }
                // Both reads come before the slot is written. At a tap of 0, e is the very row
                // about to be replaced, which still holds the oldest sound.
                float a = memory[size_t(e) * m_channels + c];
                float b = memory[size_t(e + 1) * m_channels + c];
                // Clamped: a full-scale 1.0 wrapped to -32768 and came back as a click.
                slot[c] = ClampSample(x * 32768.0f);
                out[size_t(f) * channels + c] =
                    m_wet * (a / 32768.0f * (1.0f - fraction) + fraction * b / 32768.0f) + m_dry * x;
            }
            if (m_write == 0) {
                int16_t* guard = memory + size_t(m_length) * m_channels;
                for (int32_t c = 0; c < channels; c++)
                    guard[c] = memory[c];
            }
            if (++m_write >= m_length)
                m_write = 0;
            // The quarter cycle turns the cosine into a sine, so phase 0 puts the tap in the
            // middle of its range. With 480 frames and a depth of 1.0 it swings between 0 and 479,
            // a delay between 480 frames and 1.
            m_tap = (1.0f + m_cosine.Cos(m_phase - 0.25f)) * float(m_length - 1) * m_depth * 0.5f;
            m_phase += m_step;
        }
        return AudResOk;
    }

private:
    float m_dry = 0.45f;
    float m_wet = 0.55f;
    float m_depth = -1.0f;
    float m_sweepRate = 0.1f;
    float m_tap = 0.0f;
};

}  // namespace

CAudEffect* AudEffectNewEcho() {
    return AudMemNew<CEcho>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewItEcho() {
    return AudMemNew<CItEcho>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewChorus() {
    return AudMemNew<CChorus>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewFlange() {
    return AudMemNew<CFlange>(__FILE__, __LINE__);
}
