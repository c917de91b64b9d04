// The engine's sixteen effect units: their descriptions, registered with every system, and the
// frame every effect class builds on. A unit's state is a CAudEffect subclass made at create and
// reached through the unit's plug-in data; the description's callbacks forward to it. The units
// process interleaved float blocks inside the DSP graph on the mixer thread; parameters are set
// from the caller's thread (the unit base has already clamped them to their range).
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_pluginfactory.h"

// The effect units' DSP types.
const int32_t AUD_EFFECT_OSCILLATOR = 2;
const int32_t AUD_EFFECT_LOWPASS = 3;
const int32_t AUD_EFFECT_IT_LOWPASS = 4;
const int32_t AUD_EFFECT_HIGHPASS = 5;
const int32_t AUD_EFFECT_ECHO = 6;
const int32_t AUD_EFFECT_FLANGE = 7;
const int32_t AUD_EFFECT_DISTORTION = 8;
const int32_t AUD_EFFECT_NORMALIZE = 9;
const int32_t AUD_EFFECT_PARAMEQ = 10;
const int32_t AUD_EFFECT_PITCH_SHIFTER = 11;
const int32_t AUD_EFFECT_CHORUS = 12;
const int32_t AUD_EFFECT_REVERB = 13;
const int32_t AUD_EFFECT_IT_ECHO = 16;
const int32_t AUD_EFFECT_COMPRESSOR = 17;
const int32_t AUD_EFFECT_SFX_REVERB = 18;
const int32_t AUD_EFFECT_LOWPASS_SIMPLE = 19;

const uint32_t AUD_EFFECT_VERSION = 0x10100;
const double AUD_PI = 3.14159265358979323846;
// Units keep per-channel state for this many channels (the width of the active-channel mask).
const int32_t AUD_EFFECT_MAX_CHANNELS = 16;

// Registers the sixteen descriptions in their fixed order (oscillator first, SFX reverb last).
AudResult AudEffectRegisterAll(AudPluginFactory* factory);
// The description of effect `type`, or null for a type that is no effect unit.
const AudDspDescriptionInternal* AudEffectDescribe(int32_t type);

// The state every effect class extends. The callbacks of the descriptions reach it through the
// unit's plug-in data.
class CAudEffect {
public:
    virtual ~CAudEffect() = default;
    // Makes working memory; the parameter defaults are set afterwards by the frame.
    virtual AudResult Create() { return AudResOk; }
    // Runs once the parameter defaults are set.
    virtual AudResult Created() { return AudResOk; }
    virtual AudResult Reset() { return AudResOk; }
    virtual AudResult Process(const float* in, float* out, uint32_t length, int32_t inChannels,
                              int32_t outChannels) = 0;
    virtual AudResult SetParameter(int32_t index, float value) = 0;
    // Fills `value` and a text of at most 31 characters.
    virtual AudResult GetParameter(int32_t index, float* value, char* text) = 0;

    AudDsp* m_dsp = nullptr;

protected:
    AudSystem* System() const { return m_dsp->system; }
    uint16_t ActiveMask() const { return m_dsp->activeChannels; }
    // The software mixer's rate and output channel count.
    int32_t MixerRate() const;
    int32_t MixerChannels() const;
    int32_t MixerMaxInputChannels() const;
    // The system's DSP API lock, which the mixer holds while it processes a block.
    AudCritSect* DspApiLock() const;
};

// Whether any of the first `channels` channels is active in `mask`.
bool AudEffectAnyActive(uint16_t mask, int32_t channels);
inline bool AudEffectIsActive(uint16_t mask, int32_t channel) {
    return channel < AUD_EFFECT_MAX_CHANNELS && (mask >> channel) & 1;
}
// Copies `length` frames of `channels` from `in` to `out` (they may be the same buffer).
void AudEffectCopy(const float* in, float* out, uint32_t length, int32_t channels);
// Copies the block unchanged when none of its channels is active in `mask`; true when it did.
bool AudEffectPassWhenInactive(const float* in, float* out, uint32_t length, int32_t channels, uint16_t mask);
// Copies the channels whose mask bit is clear.
void AudEffectCopyInactive(const float* in, float* out, uint32_t length, int32_t channels, uint16_t mask);

// The ±1e-20 that filters add to every input sample so that their decaying states never become
// denormal; each filter family keeps its own sign, flipped every sample.
class CAudDenormalGuard {
public:
    float Next() {
        m_value = -m_value;
        return m_value;
    }
    // The value that the `k`-th call of Next from now (counting from 0) would give.
    float At(uint64_t k) const { return (k & 1) ? m_value : -m_value; }
    // Moves on as `count` calls of Next would.
    void Skip(uint64_t count) {
        if (count & 1)
            m_value = -m_value;
    }

private:
    float m_value = 1e-20f;
};

// The filters and the echo run blocks of 1, 2, 6 and 8 channels through paths unrolled for that
// count, with the same arithmetic as their general path; tests turn them off to compare the two.
bool AudEffectUnrolledPaths();
void AudEffectTestUseUnrolledPaths(bool use);

// The quarter-wave cosine table of the chorus, flange and pitch shifter: 8192 entries,
// entry i = cos(2 pi i / 32768).
class CAudCosineTable {
public:
    CAudCosineTable();
    // cos(2 pi phase), phase in cycles.
    float Cos(float phase) const;
    float Sin(float phase) const { return Cos(phase - 0.25f); }
    // Cos of each of four phases, lane for lane what the one-phase Cos gives.
    __m128 Cos(__m128 phase) const;

private:
    float m_table[8192];
};

inline __m128 CAudCosineTable::Cos(__m128 phase) const {
    __m128i n = _mm_cvttps_epi32(_mm_mul_ps(phase, _mm_set1_ps(32768.0f)));
    __m128i negative = _mm_srai_epi32(n, 31);
    __m128i b = _mm_and_si128(_mm_sub_epi32(_mm_xor_si128(n, negative), negative), _mm_set1_epi32(32767));
    // b / 8192 is the quarter turn: quarters 1 and 3 read the table backwards, 1 and 2 negate.
    const __m128i last = _mm_set1_epi32(8191);
    __m128i backwards = _mm_srai_epi32(_mm_slli_epi32(b, 18), 31);
    __m128i index = _mm_xor_si128(_mm_and_si128(b, last), _mm_and_si128(backwards, last));
    __m128i negate =
        _mm_and_si128(_mm_slli_epi32(_mm_xor_si128(b, _mm_srli_epi32(b, 1)), 18), _mm_set1_epi32(int32_t(0x80000000u)));
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    __m128 value = _mm_setr_ps(m_table[i[0]], m_table[i[1]], m_table[i[2]], m_table[i[3]]);
    return _mm_xor_ps(value, _mm_castsi128_ps(negate));
}

// SIMD soft clipper: (1 + k) x / (1 + k |x|) for every sample of `frames` x `channels`.
void AudVectorDistortion(const float* in, float* out, uint32_t frames, int32_t channels, int32_t outChannels,
                         float k);

// printf into a parameter text of the unit base's 32 characters.
void AudEffectText(char* text, const char* format, ...);
