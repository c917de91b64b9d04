// The room reverb behind the "Aud Reverb" unit: per side eight damped feedback combs in parallel
// and four all-passes in series, the right side's delays 23 samples longer than the left's, with
// wet, dry, width and a freeze mode. Delay lengths are fixed sample counts, whatever the rate;
// every buffer lives inside the object, so processing never allocates.
#pragma once

#include <cstdint>

const int32_t AUD_COMB_FILTERS = 8;
const int32_t AUD_ALLPASS_FILTERS = 4;

struct AudCombFilter {
    float feedback;
    float store;
    float damping1;
    float damping2;
    float* buffer;
    int32_t length;
    int32_t index;
};

struct AudAllpassFilter {
    float feedback;
    float* buffer;
    int32_t length;
    int32_t index;
};

class AudCombReverb {
public:
    // Cleared, buffers attached, room size 0.5, damping 0.5, wet 1/3, dry 0, width 1, not frozen.
    AudCombReverb();

    // Each setter takes the value in 0..1 terms; each getter returns it in the same terms.
    void SetRoomSize(float value);
    float GetRoomSize() const;
    void SetDamping(float value);
    float GetDamping() const;
    void SetWet(float value);
    float GetWet() const;
    void SetDry(float value);
    float GetDry() const;
    void SetWidth(float value);
    float GetWidth() const;
    // 0.5 or more freezes the tail: the combs keep ringing and take no new input.
    void SetMode(float value);
    float GetMode() const;
    // Clears every buffer and state, unless frozen.
    void Mute();

    // Processes `frames` frames whose samples lie `stride` floats apart. Bit 0 of `mask` is the
    // left side, bit 1 the right; a side whose bit is clear is neither stepped nor written.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, uint32_t frames,
                 int32_t stride, uint32_t mask);

private:
    void Update();

    float m_gain;
    float m_roomSize;
    float m_roomSizeInUse;
    float m_damping;
    float m_dampingInUse;
    float m_wet;
    float m_wet1;
    float m_wet2;
    float m_dry;
    float m_width;
    float m_mode;
    AudCombFilter m_combs[2][AUD_COMB_FILTERS];
    AudAllpassFilter m_allpasses[2][AUD_ALLPASS_FILTERS];
    // 11024 + 11208 samples of combs, 1563 + 1655 of all-passes.
    float m_buffers[25450];
};
