// Implements aud_comb_reverb.h.
#include "External/Src/Aud/src/aud_comb_reverb.h"

#include <cstring>

namespace {

const int32_t COMB_LENGTHS[AUD_COMB_FILTERS] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int32_t ALLPASS_LENGTHS[AUD_ALLPASS_FILTERS] = {556, 441, 341, 225};
const int32_t STEREO_SPREAD = 23;
// Keeps the summed combs in range. At feedback 0.84 a comb raises a steady input by 1 / (1 - 0.84)
// = 6.25, eight of them by 50, and 50 x 0.015 brings that to 0.75.
const float FIXED_GAIN = 0.015f;
const float SCALE_WET = 3.0f;
const float SCALE_DRY = 2.0f;
const float SCALE_DAMPING = 0.4f;
const float SCALE_ROOM = 0.28f;
// Room sizes 0..1 become comb feedbacks of 0.7..0.98, staying below 1 so that the tail dies away;
// 0.5 gives 0.84.
const float OFFSET_ROOM = 0.7f;
const float INITIAL_WET = float(1.0 / 3.0);

// A value whose exponent bits are all zero (a denormal, or zero) reads as 0: the feedback paths
// would otherwise decay into denormals, which the processor handles very slowly.
float Flush(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0 ? 0.0f : value;
}

float CombStep(AudCombFilter& comb, float x) {
    float out = Flush(comb.buffer[comb.index]);
    // A one-pole low-pass in the feedback path. The two damping factors sum to 1, so high
    // frequencies fade faster while a steady level is left to the feedback alone.
    comb.store = Flush(out * comb.damping2 + comb.store * comb.damping1);
    // The slot just read is overwritten, so the new value comes out again after exactly `length`
    // steps.
    comb.buffer[comb.index] = x + comb.store * comb.feedback;
    if (++comb.index >= comb.length)
        comb.index = 0;
    return out;
}

// The delayed value minus the input goes out, while the input plus half the delayed value goes
// back in: this smears echoes in time with little colouring.
float AllpassStep(AudAllpassFilter& allpass, float x) {
    float b = Flush(allpass.buffer[allpass.index]);
    allpass.buffer[allpass.index] = x + b * allpass.feedback;
    if (++allpass.index >= allpass.length)
        allpass.index = 0;
    return b - x;
}

}  // namespace

AudCombReverb::AudCombReverb() {
    // Must come before the pointers are set. It also zeroes the mode, so the Update calls of the
    // first setters and the final Mute see an unfrozen reverb.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    float* next = m_buffers;
    for (int32_t i = 0; i < AUD_COMB_FILTERS; i++) {
        for (int32_t side = 0; side < 2; side++) {
            AudCombFilter& comb = m_combs[side][i];
            // The delay lines are cut one after another from m_buffers. They point into the object
            // itself, so it must stay where it was constructed.
            comb.buffer = next;
            comb.length = COMB_LENGTHS[i] + side * STEREO_SPREAD;
            next += comb.length;
        }
    }
    for (int32_t i = 0; i < AUD_ALLPASS_FILTERS; i++) {
        for (int32_t side = 0; side < 2; side++) {
            AudAllpassFilter& allpass = m_allpasses[side][i];
            allpass.buffer = next;
            allpass.length = ALLPASS_LENGTHS[i] + side * STEREO_SPREAD;
            allpass.feedback = 0.5f;
            next += allpass.length;
        }
    }
    SetWet(INITIAL_WET);
    SetRoomSize(0.5f);
    SetDry(0.0f);
    SetDamping(0.5f);
    SetWidth(1.0f);
    SetMode(0.0f);
    Mute();
}

void AudCombReverb::SetRoomSize(float value) {
    m_roomSize = value * SCALE_ROOM + OFFSET_ROOM;
    Update();
}

float AudCombReverb::GetRoomSize() const {
    return (m_roomSize - OFFSET_ROOM) / SCALE_ROOM;
}

void AudCombReverb::SetDamping(float value) {
    m_damping = value * SCALE_DAMPING;
    Update();
}

float AudCombReverb::GetDamping() const {
    return m_damping / SCALE_DAMPING;
}

void AudCombReverb::SetWet(float value) {
    m_wet = value * SCALE_WET;
    Update();
}

float AudCombReverb::GetWet() const {
    return m_wet / SCALE_WET;
}

void AudCombReverb::SetDry(float value) {
    // No Update is needed, since Process uses the dry level directly and nothing is derived from
    // it.
    m_dry = value * SCALE_DRY;
}

float AudCombReverb::GetDry() const {
    return m_dry / SCALE_DRY;
}

void AudCombReverb::SetWidth(float value) {
    m_width = value;
    Update();
}

float AudCombReverb::GetWidth() const {
    return m_width;
}

void AudCombReverb::SetMode(float value) {
    m_mode = value;
    Update();
}

float AudCombReverb::GetMode() const {
    return m_mode >= 0.5f ? 1.0f : 0.0f;
}

void AudCombReverb::Mute() {
    // When frozen, the buffers are the held sound itself, so they are left alone.
    if (GetMode() >= 0.5f)
        return;
    for (auto& side : m_combs) {
        for (AudCombFilter& comb : side) {
            memset(comb.buffer, 0, sizeof(float) * size_t(comb.length));
            comb.store = 0.0f;
        }
    }
    for (auto& side : m_allpasses) {
        for (AudAllpassFilter& allpass : side)
            memset(allpass.buffer, 0, sizeof(float) * size_t(allpass.length));
    }
}

void AudCombReverb::Update() {
    // Width sets how much of each side's reverb stays on its own side. Width 1 gives wet1 = wet
    // and wet2 = 0; width 0 gives both wet / 2, the same mono reverb on each side.
    m_wet1 = m_wet * (m_width / 2.0f + 0.5f);
    m_wet2 = m_wet * ((1.0f - m_width) / 2.0f);
    if (m_mode >= 0.5f) {
        // Feedback 1 without damping writes each comb sample back unchanged, and gain 0 shuts out
        // new input. The set room size and damping are kept apart, so leaving the mode brings them
        // back.
        m_roomSizeInUse = 1.0f;
        m_dampingInUse = 0.0f;
        m_gain = 0.0f;
    } else {
        m_roomSizeInUse = m_roomSize;
        m_dampingInUse = m_damping;
        m_gain = FIXED_GAIN;
    }
    for (auto& side : m_combs) {
        for (AudCombFilter& comb : side) {
            comb.feedback = m_roomSizeInUse;
            comb.damping1 = m_dampingInUse;
            comb.damping2 = 1.0f - m_dampingInUse;
        }
    }
}

void AudCombReverb::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            uint32_t frames, int32_t stride, uint32_t mask) {
    const bool left = mask & 1;
    const bool right = mask & 2;
    for (uint32_t f = 0; f < frames; f++) {
        size_t at = size_t(f) * size_t(stride);
        // Both sides are fed the same mono sum; the stereo image comes only from their different
        // delay lengths.
        float in = (inLeft[at] + inRight[at]) * m_gain;
        // A side that is not stepped stays 0, so it adds nothing to the other side through wet2.
        float sums[2] = {0.0f, 0.0f};
        for (int32_t side = 0; side < 2; side++) {
            if (!(side == 0 ? left : right))
                continue;
            for (AudCombFilter& comb : m_combs[side])
                sums[side] += CombStep(comb, in);
            for (AudAllpassFilter& allpass : m_allpasses[side])
                sums[side] = AllpassStep(allpass, sums[side]);
        }
        // Written only after both sides are stepped, as each output blends both sums. Each input
        // sample is read before its own side's output is written, so a side may be processed in
        // place.
        if (left)
            outLeft[at] = sums[0] * m_wet1 + sums[1] * m_wet2 + inLeft[at] * m_dry;
        if (right)
            outRight[at] = sums[1] * m_wet1 + sums[0] * m_wet2 + inRight[at] * m_dry;
    }
}
