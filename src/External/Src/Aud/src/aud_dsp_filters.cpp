// Implements the filter units of aud_dsp_effect_units.h: the resonant lowpass, the tracker-style
// lowpass, the simple lowpass, the highpass and the parametric equaliser. Each keeps its history
// for the sixteen channels of the mask and remakes its coefficients at the start of the next
// block after a parameter changed, so that a change from the caller's thread never meets a
// half-made set on the mixer thread.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_dsp_effect_units.h"
#include "External/Src/Aud/src/aud_memory.h"

namespace {

// The general path: channel after channel, each active one through `step(channel, sample, offset)`
// with the guard's next offset (0 without a guard), the others copied.
template <typename Step>
void FilterChannels(const float* in, float* out, uint32_t length, int32_t channels, uint16_t mask,
                    CAudDenormalGuard* guard, Step step) {
    // The guard's values are used up one whole channel after another, and inactive channels take
    // none. FilterFrames reproduces exactly this order, so changing it here would make the two
    // paths differ.
    for (int32_t c = 0; c < channels; c++) {
        const float* src = in + c;
        float* dst = out + c;
        if (!AudEffectIsActive(mask, c)) {
            // An inactive channel keeps its filter history untouched and goes on from it when it
            // becomes active again.
            for (uint32_t f = 0; f < length; f++)
                dst[size_t(f) * channels] = src[size_t(f) * channels];
            continue;
        }
        // Each sample is read before its place is written, so in and out may be the same buffer.
        for (uint32_t f = 0; f < length; f++)
            dst[size_t(f) * channels] = step(c, src[size_t(f) * channels], guard ? guard->Next() : 0.0f);
    }
}

// The path unrolled for N channels: frame after frame. Each sample gets the offset the general
// path would give it, so that both make the same values.
template <int N, typename Step>
void FilterFrames(const float* in, float* out, uint32_t length, uint16_t mask, CAudDenormalGuard* guard, Step step) {
    // Looked up once per block, so the inner loop does not test the mask for each sample.
    bool active[N];
    uint64_t first[N];  // the channel's first offset, counted in the general path's order
    uint64_t used = 0;
    for (int32_t c = 0; c < N; c++) {
        active[c] = AudEffectIsActive(mask, c);
        first[c] = used;
        // With 2 active channels and 3 frames, first is {0, 3} and used is 6: channel 1 begins
        // with the guard's fourth value, as it does in the general path. If channel 0 is inactive,
        // first[1] is 0.
        used += active[c] ? length : 0;
    }
    // Going frame by frame still gives each channel its samples in time order, which is all that
    // its history needs.
    for (uint32_t f = 0; f < length; f++) {
        for (int32_t c = 0; c < N; c++) {
            float x = in[size_t(f) * N + size_t(c)];
            out[size_t(f) * N + size_t(c)] = active[c] ? step(c, x, guard ? guard->At(first[c] + f) : 0.0f) : x;
        }
    }
    // At reads ahead without moving the guard, so it is moved here past all the values used.
    // Otherwise the next block could start with another sign than after the general path.
    if (guard)
        guard->Skip(used);
}

// Runs the active channels of the block through `step` and copies the others: unrolled for 1 and
// 2 channels, and for 6 and 8 when all of them are active.
template <typename Step>
void FilterBlock(const float* in, float* out, uint32_t length, int32_t channels, uint16_t mask,
                 CAudDenormalGuard* guard, Step step) {
    // The test for 8 or fewer comes first so that the shift stays within 32 bits. Six channels
    // need the low bits 0x3F; a mask of 0x1F leaves all false.
    bool all = channels <= 8 && (mask & ((1u << channels) - 1)) == ((1u << channels) - 1);
    // Mono and stereo need not be fully active, because FilterFrames copies an inactive channel
    // itself.
    if (AudEffectUnrolledPaths()) {
        if (channels == 1)
            return FilterFrames<1>(in, out, length, mask, guard, step);
        if (channels == 2)
            return FilterFrames<2>(in, out, length, mask, guard, step);
        if (channels == 6 && all)
            return FilterFrames<6>(in, out, length, mask, guard, step);
        if (channels == 8 && all)
            return FilterFrames<8>(in, out, length, mask, guard, step);
    }
    // Takes every other channel count, partly active blocks of 6 or 8, and all blocks when the
    // unrolled paths are off.
    FilterChannels(in, out, length, channels, mask, guard, step);
}

// The value a one-channel result takes on every processed channel: silence, histories cleared.
template <typename History>
void Silence(float* out, const float* in, uint32_t length, int32_t channels, uint16_t mask, History* histories) {
    // Passes no guard, so the output is exactly 0 and the family's offset does not move. Inactive
    // channels are copied and keep their histories; cleared ones start from rest when the filter
    // opens again.
    FilterBlock(in, out, length, channels, mask, nullptr, [&](int32_t c, float, float) {
        histories[c] = History();
        return 0.0f;
    });
}

// Each family keeps its own alternating offset; per mixer thread, so two systems mixing on two
// threads never share one.
thread_local CAudDenormalGuard s_lowpassGuard;
// Shared by all units of the family on the thread, so a block with an odd number of processed
// samples flips the sign that the family's next block begins with.
thread_local CAudDenormalGuard s_itLowpassGuard;
thread_local CAudDenormalGuard s_simpleGuard;
thread_local CAudDenormalGuard s_highpassGuard;
thread_local CAudDenormalGuard s_paramEqGuard;

// A filter of a cutoff (parameter 0) and a resonance (parameter 1), stored as set.
class CResonantFilter : public CAudEffect {
public:
    // Only stores the value; the next Process sees the difference and remakes the coefficients.
    // Any index but 0 means the resonance.
    AudResult SetParameter(int32_t index, float value) override {
        (index == 0 ? m_cutoff : m_resonance) = value;
        return AudResOk;
    }

    // Reports the value as it was set, even where CLowpass limits the cutoff for its own
    // calculation.
    AudResult GetParameter(int32_t index, float* value, char* text) override {
        *value = index == 0 ? m_cutoff : m_resonance;
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

protected:
    // Exact comparison is right here, as the applied values are plain copies of the set ones.
    bool Changed() const { return m_cutoff != m_appliedCutoff || m_resonance != m_appliedResonance; }
    // Called before the coefficients are worked out, so a parameter that changes during the
    // calculation still differs from its applied copy and triggers another round at the next
    // block.
    void MarkApplied() {
        m_appliedCutoff = m_cutoff;
        m_appliedResonance = m_resonance;
    }

    float m_cutoff = 5000.0f;
    float m_resonance = 1.0f;
    // -1 lies outside both parameter ranges, so Changed holds until coefficients have been made
    // once.
    float m_appliedCutoff = -1.0f;
    float m_appliedResonance = -1.0f;
};

// --- Resonant lowpass: two second-order sections made from an analog prototype ---

class CLowpass : public CResonantFilter {
public:
    // Needs no Reset, because m_history starts zeroed.
    AudResult Created() override {
        MakeCoefficients();
        return AudResOk;
    }

    // Clears only the signal history; coefficients and gains still match the parameters and stay.
    AudResult Reset() override {
        memset(m_history, 0, sizeof(m_history));
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        if (Changed())
            MakeCoefficients();
        // Runs the sample through both sections in turn. Each owns two history values, newest
        // first, and h moves on by 2 to reach those of the second.
        FilterBlock(in, out, length, channels, ActiveMask(), &s_lowpassGuard, [this](int32_t c, float x, float e) {
            float* h = m_history[c];
            // The gain of both sections is applied once at the input, because their feed-forward
            // coefficients are scaled to a leading 1.
            float v = (x + e) * m_totalGain;
            for (int32_t s = 0; s < 2; s++) {
                const float* k = m_coefficients[s];
                // Feedback first, then feed-forward, both from the same two stored values; the
                // history may be shifted only after both lines have read it.
                float n = v - h[0] * k[0] - h[1] * k[1];
                v = n + h[0] * k[2] + h[1] * k[3];
                h[1] = h[0];
                h[0] = n;
                h += 2;
            }
            return v;
        });
        return AudResOk;
    }

private:
    void MakeCoefficients() {
        // Leaves before MarkApplied, so the old coefficients stay in use and Changed stays true
        // until a resonance of at least 1 arrives.
        if (m_resonance < 1.0f)
            return;
        MarkApplied();
        double fs = MixerRate();
        // Kept below half the rate as the highpass keeps its own: at or past it the prewarp's
        // tangent turns the sections unstable (32 kHz with a 22 kHz cutoff puts a pole at 3.56).
        double cutoff = std::min(double(m_cutoff), fs * 0.5 - 10.0);
        // Each row holds a0, a1, a2 of the numerator, then b0, b1, b2 of the denominator. The
        // middle terms are 2 cos 67.5° and 2 cos 22.5°, the fourth-order Butterworth pair, so a
        // resonance of 1 gives that flat response.
        static const double s_prototype[2][6] = {{1, 0, 0, 1, 0.765367, 1}, {1, 0, 0, 1, 1.847759, 1}};
        double total = 1.0;
        for (int32_t s = 0; s < 2; s++) {
            double a0 = s_prototype[s][0], a1 = s_prototype[s][1], a2 = s_prototype[s][2];
            // The resonance divides only the damping term: 10 turns 0.765367 into 0.0765, which
            // makes a sharp peak at the cutoff.
            double b0 = s_prototype[s][3], b1 = s_prototype[s][4] / m_resonance, b2 = s_prototype[s][5];
            // Bends the cutoff so that it lands on the wanted frequency after the bilinear
            // transform: 5000 hz at a rate of 48000 gives about 32590 radians per second instead
            // of 31416.
            double wp = 2.0 * fs * tan(AUD_PI * cutoff / fs);
            a1 /= wp;
            a2 /= wp * wp;
            b1 /= wp;
            b2 /= wp * wp;
            double fs2 = fs * fs;
            // The leading terms of numerator and denominator, by which the other terms are
            // divided. With this prototype's numerator of 1, 0, 0, ad is 1 and the feed-forward
            // pair becomes 2 and 1, a double zero at half the rate.
            double ad = 4.0 * a2 * fs2 + 2.0 * a1 * fs + a0;
            double bd = 4.0 * b2 * fs2 + 2.0 * b1 * fs + b0;
            double gain = ad / bd;
            // Slots 0 and 1 are the feedback pair, 2 and 3 the feed-forward pair, in the order
            // Process reads them.
            m_coefficients[s][0] = float((2.0 * b0 - 8.0 * b2 * fs2) / bd);
            m_coefficients[s][1] = float((4.0 * b2 * fs2 - 2.0 * b1 * fs + b0) / bd);
            m_coefficients[s][2] = float((2.0 * a0 - 8.0 * a2 * fs2) / ad);
            m_coefficients[s][3] = float((4.0 * a2 * fs2 - 2.0 * a1 * fs + a0) / ad);
            if (m_gains[s] != 0.0f) {
                float ratio = float(gain / m_gains[s]);
                for (float* history : m_history)
                    history[s] *= ratio;
            }
            m_gains[s] = float(gain);
            total *= gain;
        }
        m_totalGain = float(total);
    }

    float m_gains[2] = {1.0f, 1.0f};
    float m_coefficients[2][4] = {};
    float m_totalGain = 1.0f;
    // Four values per channel: two for the first section, then two for the second.
    float m_history[AUD_EFFECT_MAX_CHANNELS][4] = {};
};

// --- Tracker-style resonant lowpass ---

struct TwoValues {
    // What the pair holds depends on the filter: CItLowpass keeps its last two outputs here,
    // CLowpassSimple the outputs of its two stages.
    float first = 0.0f;
    float second = 0.0f;
};

// A filter with a history per channel of type `History`, cleared at creation and reset, whose
// coefficients are made at creation and whenever a parameter changed.
template <typename History, typename Base = CAudEffect>
class CHistoryFilter : public Base {
public:
    // Runs after the defaults are set, so the first block finds its coefficients ready.
    AudResult Created() override {
        Reset();
        MakeCoefficients();
        return AudResOk;
    }

    // Assigns a fresh History to each channel and so relies on the type's member initialisers
    // being its rest state.
    AudResult Reset() override {
        for (History& h : m_history)
            h = History();
        return AudResOk;
    }

protected:
    // An implementation must also record the values it applied, or Process would remake the
    // coefficients in every block.
    virtual void MakeCoefficients() = 0;

    // Indexed by channel without a bounds test: FilterBlock calls the step for active channels
    // only, and AudEffectIsActive is false from 16 on.
    History m_history[AUD_EFFECT_MAX_CHANNELS];
};

// Two poles fed back from the last two outputs. The three coefficients add up to 1, so a constant
// input passes at its own level: 5000 hz at resonance 1 and rate 48000 gives about 0.137 + 1.183 -
// 0.321.
class CItLowpass : public CHistoryFilter<TwoValues, CResonantFilter> {
public:
    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        if (Changed())
            MakeCoefficients();
        // In this state the recursion would continue its last two outputs as a straight line,
        // never decaying and deaf to the input, so silence is written instead. The exact
        // comparisons work because MakeCoefficients stores exactly these numbers.
        if (m_fg == 0.0f && m_fb0 == 2.0f && m_fb1 == -1.0f) {
            Silence(out, in, length, channels, ActiveMask(), m_history);
            return AudResOk;
        }
        FilterBlock(in, out, length, channels, ActiveMask(), &s_itLowpassGuard, [this](int32_t c, float x, float e) {
            TwoValues& h = m_history[c];
            float y = m_fg * (x + e) + m_fb1 * h.second + m_fb0 * h.first;
            h.second = h.first;
            h.first = y;
            return y;
        });
        return AudResOk;
    }

private:
    void MakeCoefficients() override {
        MarkApplied();
        // The cutoff as an angle per sample, about 0.654 for 5000 hz at a rate of 48000. It
        // divides below, so the cutoff must not be 0.
        float fc = float(2.0 * AUD_PI / MixerRate()) * m_cutoff;
        float damp = powf(10.0f, -m_resonance * 0.1875f * 0.05f);
        float d = std::min((1.0f - 2.0f * damp) * fc, 2.0f);
        d = (2.0f * damp - d) / fc;
        float e = (1.0f / fc) * (1.0f / fc);
        m_fg = 1.0f / (1.0f + d + e);
        if (m_fg < 0.00001f)
            m_fg = 0.0f;
        m_fb0 = (d + 2.0f * e) / (1.0f + d + e);
        m_fb1 = -e / (1.0f + d + e);
        // Snaps nearly closed coefficients to the values Process tests for. A cutoff of 1 hz at
        // rate 48000 and resonance 1 comes here with m_fb0 near 1.9997 and an input gain already
        // set to 0.
        if (m_fb0 > 1.999f && m_fb1 < -0.999f) {
            m_fb0 = 2.0f;
            m_fb1 = -1.0f;
        }
    }

    float m_fg = 0.0f;
    float m_fb0 = 0.0f;
    float m_fb1 = 0.0f;
};

// --- Two cascaded one-pole lowpasses: the software voice's occlusion filter ---

class CLowpassSimple : public CHistoryFilter<TwoValues> {
public:
    AudResult SetParameter(int32_t, float value) override {
        m_cutoff = value;
        return AudResOk;
    }

    AudResult GetParameter(int32_t, float* value, char* text) override {
        *value = m_cutoff;
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        if (m_cutoff != m_appliedCutoff)
            MakeCoefficients();
        // Wide open: all channels are copied whatever the mask says, and the histories stand still
        // meanwhile.
        if (m_a == 1.0f) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        // A cutoff of 0 leads here, as its time constant becomes infinite and m_a 0.
        if (m_a == 0.0f) {
            Silence(out, in, length, channels, ActiveMask(), m_history);
            return AudResOk;
        }
        // The second stage takes the first stage's new output, not the previous one, so the order
        // of the two lines matters.
        FilterBlock(in, out, length, channels, ActiveMask(), &s_simpleGuard, [this](int32_t c, float x, float e) {
            TwoValues& h = m_history[c];
            h.first = m_a * (x + e) + m_b * h.first;
            h.second = m_b * h.second + m_a * h.first;
            return h.second;
        });
        return AudResOk;
    }

private:
    void MakeCoefficients() override {
        m_appliedCutoff = m_cutoff;
        float fs = float(MixerRate());
        if (m_cutoff >= 22000.0f) {
            m_a = 1.0f;
            m_b = 0.0f;
            return;
        }
        float dt = 1.0f / fs;
        // The rate divided by pi, about 15279 at 48000. There the one-pole formula below gives
        // exactly 2/3.
        float c = fs * 0.31830987f;
        // Above that point m_a rises in a straight line from 2/3 to 1 at 22000, so the two
        // branches meet without a jump; 18639 hz gives about 0.833. The divisor stays positive,
        // since the cutoff lies between c and 22000.
        if (m_cutoff > c)
            m_a = (m_cutoff - c) / ((22000.0f - c) * 3.0f) + 0.6666667f;
        else
            m_a = dt / (dt + 1.0f / (m_cutoff * float(2.0 * AUD_PI)));
        // The weights add up to 1, so each stage keeps the level of a constant input.
        m_b = 1.0f - m_a;
    }

    float m_cutoff = 5000.0f;
    float m_appliedCutoff = -1.0f;
    float m_a = 1.0f;
    float m_b = 0.0f;
};

// --- Second-order sections in direct form: the highpass and the parametric equaliser ---

struct Biquad {
    // Here b is the feed-forward side and a the feedback side, the reverse of the prototype in
    // CLowpass. The initial values pass the signal unchanged.
    float b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
};

struct BiquadHistory {
    // x1 and y1 are the latest input and output, x2 and y2 those before. The inputs are kept with
    // their guard offset.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Divides by a0 on every sample, so the coefficients are stored unscaled and a0 must not be 0.
float BiquadStep(const Biquad& k, BiquadHistory& h, float x, float guard) {
    float u = x + guard;
    float y = (k.b0 * u + k.b1 * h.x1 + k.b2 * h.x2 - k.a1 * h.y1 - k.a2 * h.y2) / k.a0;
    // The older value must be moved before the newer one overwrites it.
    h.x2 = h.x1;
    h.x1 = u;
    h.y2 = h.y1;
    h.y1 = y;
    return y;
}

class CHighpass : public CHistoryFilter<BiquadHistory> {
public:
    AudResult SetParameter(int32_t index, float value) override {
        // Limited as it is set, so GetParameter reports the lowered cutoff, unlike the resonant
        // lowpass, which reports what was asked for.
        if (index == 0)
            m_cutoff = std::min(value, float(MixerRate()) * 0.5f - 10.0f);
        else
            m_resonance = value;
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        *value = index == 0 ? m_cutoff : m_resonance;
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        if (m_cutoff != m_appliedCutoff || m_resonance != m_appliedResonance)
            MakeCoefficients();
        // Below 2 hz the block is copied. The test uses the applied cutoff, which belongs to the
        // coefficients in use even if the caller's thread sets a new one meanwhile.
        if (m_appliedCutoff < 2.0f) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        // An exact match with the top of the range. The limit in SetParameter lets 22000 through
        // only when the mixer rate is at least 44020.
        if (m_appliedCutoff == 22000.0f) {
            Silence(out, in, length, channels, ActiveMask(), m_history);
            return AudResOk;
        }
        FilterBlock(in, out, length, channels, ActiveMask(), &s_highpassGuard,
                    [this](int32_t c, float x, float e) { return BiquadStep(m_k, m_history[c], x, e); });
        return AudResOk;
    }

private:
    void MakeCoefficients() override {
        // After a jump of 1000 hz or more the old history would ring through the new coefficients,
        // so all channels are cleared; smaller steps keep it and the sound runs on.
        if (fabsf(m_cutoff - m_appliedCutoff) >= 1000.0f)
            Reset();
        m_appliedCutoff = m_cutoff;
        m_appliedResonance = m_resonance;
        // For 5000 hz at rate 48000, w is about 0.654 and, with resonance 1, alpha about 0.304.
        // The three b terms add up to 0, which removes a constant input, while the gain at half
        // the rate is 1.
        double w = 2.0 * AUD_PI * m_cutoff / MixerRate();
        double alpha = sin(w) / (2.0 * m_resonance);
        double cw = cos(w);
        m_k.b0 = float((1.0 + cw) * 0.5);
        m_k.b1 = float(-(1.0 + cw));
        m_k.b2 = m_k.b0;
        m_k.a0 = float(1.0 + alpha);
        m_k.a1 = float(-2.0 * cw);
        m_k.a2 = float(1.0 - alpha);
    }

    float m_cutoff = 5000.0f;
    float m_resonance = 1.0f;
    float m_appliedCutoff = -1.0f;
    float m_appliedResonance = -1.0f;
    Biquad m_k;
};

class CParamEq : public CHistoryFilter<BiquadHistory> {
public:
    AudResult SetParameter(int32_t index, float value) override {
        // Kept 100 hz below half the rate: at 32000 a center of 22000 is stored, and reported, as
        // 15900.
        if (index == 0)
            m_center = std::min(value, float(MixerRate()) * 0.5f - 100.0f);
        else if (index == 1)
            m_bandwidth = value;
        else
            m_gain = value;
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        *value = index == 0 ? m_center : index == 1 ? m_bandwidth : m_gain;
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        // m_applied follows the parameter indices: center, bandwidth, gain.
        if (m_center != m_applied[0] || m_bandwidth != m_applied[1] || m_gain != m_applied[2])
            MakeCoefficients();
        FilterBlock(in, out, length, channels, ActiveMask(), &s_paramEqGuard,
                    [this](int32_t c, float x, float e) { return BiquadStep(m_k, m_history[c], x, e); });
        return AudResOk;
    }

private:
    // With a gain of 1 the b and a terms are equal and the signal passes unchanged. At the center
    // the level is multiplied by the square of m_gain, so 2 gives 4, and far from it the factor
    // goes back to 1.
    void MakeCoefficients() override {
        m_applied[0] = m_center;
        m_applied[1] = m_bandwidth;
        m_applied[2] = m_gain;
        double w = 2.0 * AUD_PI * m_center / MixerRate();
        // A wider range gives a larger alpha, which spreads the boost or cut over more
        // frequencies.
        double alpha = sin(w) * m_bandwidth / 2.0;
        double cw = cos(w);
        m_k.b0 = float(1.0 + alpha * m_gain);
        m_k.b1 = float(-2.0 * cw);
        m_k.b2 = float(1.0 - alpha * m_gain);
        m_k.a0 = float(1.0 + alpha / m_gain);
        m_k.a1 = float(-2.0 * cw);
        m_k.a2 = float(1.0 - alpha / m_gain);
    }

    float m_center = 8000.0f;
    float m_bandwidth = 1.0f;
    float m_gain = 1.0f;
    // Negative values match no parameter in range, so coefficients are made before the first block
    // is filtered.
    float m_applied[3] = {-1.0f, -1.0f, -1.0f};
    Biquad m_k;
};

}  // namespace

// The classes are local to this file, so these makers are the only way to create them; the file
// and line go to the allocator with each request.
CAudEffect* AudEffectNewLowpass() {
    return AudMemNew<CLowpass>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewItLowpass() {
    return AudMemNew<CItLowpass>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewLowpassSimple() {
    return AudMemNew<CLowpassSimple>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewHighpass() {
    return AudMemNew<CHighpass>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewParamEq() {
    return AudMemNew<CParamEq>(__FILE__, __LINE__);
}
