// Implements the dynamics and signal units of aud_dsp_effect_units.h: compressor, normalize,
// distortion (with its SIMD kernel) and the oscillator.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "External/Src/Aud/src/aud_dsp_effect_units.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// --- Compressor: a peak follower that limits the gain ---

class CCompressor : public CAudEffect {
public:
    AudResult Created() override {
        // The peaks and the gain are what Process carries from frame to frame; the parameters keep
        // their values.
        std::fill(std::begin(m_peaks), std::end(m_peaks), 0.0f);
        m_gain = 1.0f;
        return AudResOk;
    }

    AudResult SetParameter(int32_t index, float value) override {
        float rate = float(MixerRate());
        // A held peak falls by a fixed amount per frame, 10 per second in all, so a full-scale
        // peak is gone after 0.1 s, or 4800 frames at 48000 Hz.
        m_peakDecay = 10.0f / rate;
        switch (index) {
            case 0:
                m_threshold = value;
                // Decibels to amplitude: 0 gives 1.0 and -20 gives 0.1.
                m_thresholdLinear = powf(10.0f, value * 0.05f);
                break;
            case 1:
                m_attack = value;
                // The share of the old gain kept per frame for a time constant in milliseconds. At
                // 48000 Hz, 50 ms is 2400 frames and gives about 0.99958; after that time some 37
                // percent of a difference is left.
                m_attackCoefficient = expf(-1000.0f / (value * rate));
                break;
            case 2:
                m_release = value;
                m_releaseCoefficient = expf(-1000.0f / (value * rate));
                break;
            default:
                m_makeUp = value;
                m_makeUpLinear = powf(10.0f, value * 0.05f);
                break;
        }
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        const float values[] = {m_threshold, m_attack, m_release, m_makeUp};
        *value = values[index];
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        if (!AudEffectAnyActive(mask, channels)) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        for (uint32_t f = 0; f < length; f++) {
            const float* frame = in + size_t(f) * channels;
            float loudest = 0.0f;
            for (int32_t c = 0; c < channels; c++) {
                if (!AudEffectIsActive(mask, c))
                    continue;
                // The peak jumps up at once and falls slowly, so the dips within a waveform do not
                // reach the gain. Inactive channels neither update their peak nor count.
                m_peaks[c] = std::max(fabsf(frame[c]), m_peaks[c] - m_peakDecay);
                loudest = std::max(loudest, m_peaks[c]);
            }
            // One level is shared by the active channels, so they are turned down together and
            // their balance stays as it was.
            float level = loudest / m_thresholdLinear;
            // The choice depends on whether the level is over the threshold, not on whether it is
            // rising.
            float c = level > 1.0f ? m_attackCoefficient : m_releaseCoefficient;
            // m_gain is a divisor: the smoothed ratio of peak to threshold. A threshold of 0.5 and
            // a steady peak of 1.0 bring it towards 2.0, which halves the samples. At 1.0 or
            // below, only the make-up gain applies.
            m_gain = level + c * (m_gain - level);
            for (int32_t ch = 0; ch < channels; ch++) {
                float x = frame[ch];
                float& y = out[size_t(f) * channels + ch];
                if (!AudEffectIsActive(mask, ch))
                    y = x;
                else
                    y = m_gain <= 1.0f ? m_makeUpLinear * x : m_makeUpLinear * x / m_gain;
            }
        }
        return AudResOk;
    }

private:
    float m_threshold = 0.0f;
    float m_thresholdLinear = 1.0f;
    float m_attack = 50.0f;
    float m_attackCoefficient = 0.0f;
    float m_release = 50.0f;
    float m_releaseCoefficient = 0.0f;
    float m_makeUp = 0.0f;
    float m_makeUpLinear = 1.0f;
    float m_peakDecay = 0.0f;
    float m_gain = 1.0f;
    float m_peaks[AUD_EFFECT_MAX_CHANNELS] = {};
};

// --- Normalize: a slowly falling peak that quiet material is raised to ---

class CNormalize : public CAudEffect {
public:
    AudResult Create() override {
        m_rate = float(MixerRate());
        // A peak of 1.0 means a gain of at most 1, so quiet material starts at its own level and
        // is raised gradually.
        m_peak = 1.0f;
        return AudResOk;
    }

    AudResult Reset() override {
        m_peak = 1.0f;
        return AudResOk;
    }

    AudResult SetParameter(int32_t index, float value) override {
        (index == 0 ? m_fade : index == 1 ? m_lowest : m_maximum) = value;
        // The fall per frame that takes the peak from 1.0 to 0 in m_fade milliseconds: 5000 ms at
        // 48000 Hz is 240000 frames. A fade of 0 would divide by zero and uses a full-scale step
        // instead.
        m_step = m_fade != 0.0f ? 1.0f / (m_fade * m_rate * 0.001f) : 1.0f;
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        *value = index == 0 ? m_fade : index == 1 ? m_lowest : m_maximum;
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        if (!AudEffectAnyActive(mask, channels)) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        for (uint32_t f = 0; f < length; f++) {
            const float* frame = in + size_t(f) * channels;
            // The peak falls first and is then raised to the loudest active sample before the gain
            // is taken, so an active sample times 1 / m_peak stays within 1.0. The floor m_lowest
            // stops silence from driving the gain up without end.
            m_peak = std::max(m_peak - m_step, m_lowest);
            for (int32_t c = 0; c < channels; c++) {
                if (AudEffectIsActive(mask, c))
                    m_peak = std::max(m_peak, fabsf(frame[c]));
            }
            // A peak of 0.25 gives a gain of 4, and one of 2.0 turns the sound down by half.
            float gain = std::min(m_maximum, 1.0f / m_peak);
            for (int32_t c = 0; c < channels; c++)
                out[size_t(f) * channels + c] = AudEffectIsActive(mask, c) ? frame[c] * gain : frame[c];
        }
        return AudResOk;
    }

private:
    float m_fade = 5000.0f;
    float m_lowest = 0.1f;
    float m_maximum = 20.0f;
    float m_step = 1.0f;
    float m_peak = 1.0f;
    float m_rate = 48000.0f;
};

// --- Distortion: a soft clipper ---

float Distort(float x, float k) {
    // The sign comes from the numerator alone. With k of 0 the sample is unchanged; for larger k,
    // 0 and full scale stay put while values between are raised: with k of 2, 0.5 becomes 0.75.
    return (1.0f + k) * x / (1.0f + k * fabsf(x));
}

class CDistortion : public CAudEffect {
public:
    AudResult Create() override {
        m_vector = AudCpuHasSse();
        return AudResOk;
    }

    AudResult SetParameter(int32_t, float value) override {
        m_level = value;
        return AudResOk;
    }

    AudResult GetParameter(int32_t, float* value, char* text) override {
        *value = m_level;
        AudEffectText(text, "%.02f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t outChannels) override {
        uint16_t mask = ActiveMask();
        if (!AudEffectAnyActive(mask, channels)) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        // A level of 0.5 gives 2 and 0.8 gives 8. The quotient would divide by zero at 1.0, so a
        // large fixed value takes over there.
        float k = m_level < 1.0f ? 2.0f * m_level / (1.0f - m_level) : 19994.681640625f;
        if (m_vector) {
            // The kernel knows no mask and shapes all the channels, so the inactive ones have to
            // be put back afterwards, not before.
            AudVectorDistortion(in, out, length, channels, outChannels, k);
            AudEffectCopyInactive(in, out, length, channels, mask);
            return AudResOk;
        }
        for (uint32_t f = 0; f < length; f++) {
            for (int32_t c = 0; c < channels; c++) {
                float x = in[size_t(f) * channels + c];
                out[size_t(f) * channels + c] = AudEffectIsActive(mask, c) ? Distort(x, k) : x;
            }
        }
        return AudResOk;
    }

private:
    float m_level = 0.5f;
    bool m_vector = false;
};

// --- Oscillator: a mono tone or noise ---

const float TWO_PI = float(2.0 * AUD_PI);

class COscillator : public CAudEffect {
public:
    AudResult SetParameter(int32_t index, float value) override {
        if (index == 0) {
            m_type = int32_t(value);
            // The float is kept as given because m_type loses its fraction, and GetParameter
            // returns the value that was set.
            m_typeValue = value;
        } else {
            m_frequency = value;
        }
        m_direction = 1.0f;
        // Cycles per frame: 220 Hz at 48000 Hz is about 0.00458.
        m_step = m_frequency / float(MixerRate());
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        static const char* const s_names[] = {"sine", "square", "saw up", "saw down", "triangle", "noise"};
        if (index == 0) {
            *value = m_typeValue;
            // Guards the table; for another type the text is left untouched.
            if (m_type >= 0 && m_type < 6)
                AudEffectText(text, "%s", s_names[m_type]);
        } else {
            *value = m_frequency;
            AudEffectText(text, "%.02f", *value);
        }
        return AudResOk;
    }

    AudResult Process(const float*, float* out, uint32_t length, int32_t, int32_t outChannels) override {
        // Only the first channel of each output frame is written. The minimum of 1 keeps
        // successive frames from landing on the same sample.
        size_t stride = size_t(outChannels > 0 ? outChannels : 1);
        for (uint32_t f = 0; f < length; f++) {
            float* y = out + f * stride;
            switch (m_type) {
                case 0:
                    *y = sinf(m_phase);
                    // The sine keeps its phase in radians, hence the factor; the wrap keeps it
                    // small, where a float is still precise.
                    m_phase += m_step * TWO_PI;
                    if (m_phase >= TWO_PI)
                        m_phase -= TWO_PI;
                    break;
                case 1:
                    *y = m_direction;
                    m_phase += m_step;
                    if (m_phase >= 1.0f) {
                        m_direction = -m_direction;
                        m_phase -= 1.0f;
                    }
                    break;
                // The phase runs from 0 to 1: at 0.25 the rising saw gives -0.5 and the falling
                // one 0.5.
                case 2:
                case 3:
                    *y = m_type == 2 ? 2.0f * m_phase - 1.0f : 1.0f - 2.0f * m_phase;
                    m_phase += m_step;
                    if (m_phase >= 1.0f)
                        m_phase -= 1.0f;
                    break;
                case 4:
                    *y = m_phase;
                    m_phase += m_direction * m_step * 2.0f;
                    // On passing an end the direction flips and the same distance is taken back,
                    // so the phase returns to where it was: 0.995 goes to 1.005 and back to 0.995.
                    if (m_phase > 1.0f || m_phase < -1.0f) {
                        m_direction = -m_direction;
                        m_phase += m_direction * m_step * 2.0f;
                    }
                    break;
                // The remainder lies between 0 and 32767, so the result runs from -1.0 to just
                // under 1.0.
                case 5:
                    *y = float(rand() % 32768) / 16384.0f - 1.0f;
                    break;
                default:
                    break;
            }
        }
        return AudResOk;
    }

private:
    int32_t m_type = 0;
    float m_typeValue = 0.0f;
    float m_frequency = 220.0f;
    float m_step = 0.0f;
    float m_phase = 0.0f;
    float m_direction = 1.0f;
};

}  // namespace

void AudVectorDistortion(const float* in, float* out, uint32_t frames, int32_t channels, int32_t, float k) {
    size_t count = size_t(frames) * size_t(channels);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 gain = _mm_set1_ps(1.0f + k);
    const __m128 kk = _mm_set1_ps(k);
    // Negative zero has only the sign bit set, so the and-not below clears that bit and yields the
    // magnitude.
    const __m128 sign = _mm_set1_ps(-0.0f);
    size_t i = 0;
    // The formula is the same for each sample, so groups of four may cut across frames. The
    // unaligned load and store accept buffers at any float address.
    for (; i + 4 <= count; i += 4) {
        __m128 x = _mm_loadu_ps(in + i);
        __m128 magnitude = _mm_andnot_ps(sign, x);
        __m128 y = _mm_div_ps(_mm_mul_ps(gain, x), _mm_add_ps(one, _mm_mul_ps(kk, magnitude)));
        _mm_storeu_ps(out + i, y);
    }
    // Finishes the last 0 to 3 samples with the scalar formula: 3 stereo frames are 6 samples,
    // four above and two here.
    for (; i < count; i++)
        out[i] = Distort(in[i], k);
}

CAudEffect* AudEffectNewCompressor() {
    return AudMemNew<CCompressor>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewNormalize() {
    return AudMemNew<CNormalize>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewDistortion() {
    return AudMemNew<CDistortion>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewOscillator() {
    return AudMemNew<COscillator>(__FILE__, __LINE__);
}
