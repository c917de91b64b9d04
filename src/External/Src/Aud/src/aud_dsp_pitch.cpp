// Implements the pitch shifter of aud_dsp_effect_units.h: a phase vocoder that cuts every channel
// into overlapping windowed frames, moves each bin to pitch x its index with its frequency scaled,
// and resynthesises with running phases. A frame's loops take four values at a time in SSE2, each
// lane with the operations, in the order, of the one-value arithmetic.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_atan2.h"
#include "External/Src/Aud/src/aud_dsp_effect_units.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_pitch_fft.h"
#include "External/Src/Aud/src/aud_thread.h"

namespace {

const int32_t MAX_SIZE = AUD_PITCH_FFT_MAX;
// Bins 0 to N/2, rounded up to whole groups of four: the 2049 bins of a 4096 frame take 2052
// entries.
const int32_t MAX_BINS = MAX_SIZE / 2 + 4;
const int32_t OVERLAP = 4;
const float TWO_PI = float(2.0 * AUD_PI);

// What one channel carries from frame to frame. The arrays are sized for the largest frame, so a
// new size needs a clear but no new memory.
struct ChannelState {
    float inFifo[MAX_SIZE];
    float outFifo[MAX_SIZE];
    float lastPhase[MAX_BINS];
    float sumPhase[MAX_BINS];
    // Frames are summed into the first N entries. The entries above stay zero, and the shift at
    // the end of Frame draws its zeros from them.
    float accumulator[2 * MAX_SIZE];
    // Next write index in inFifo, running from latency to N - 1. Zero means not started, and Shift
    // then sets it to latency.
    int32_t rover;
    bool clearPhases;

    void Clear() {
        memset(this, 0, sizeof(*this));
    }
};

// The work arrays of one frame. Each unit has its own: units of two systems can run on two
// mixer threads at once.
struct Scratch {
    // Complex values as pairs, real part first, transformed in place.
    float fft[2 * MAX_SIZE];
    float analysisPhase[MAX_SIZE];
    float analysisFrequency[MAX_SIZE];
    float analysisMagnitude[MAX_SIZE];
    float synthesisFrequency[MAX_SIZE];
    float synthesisMagnitude[MAX_SIZE];
};

// Rounds up to a power of two from 256 to 4096: 1000 gives 1024 and 3000 gives 4096. The result is
// a multiple of four, which the loops over a frame rely on.
int32_t RoundSize(float value) {
    if (value > 4096.0f)
        return 4096;
    int32_t size = 256;
    while (float(size) < value)
        size *= 2;
    return size;
}

// SetParameter builds the window, the transform plan and the channel states. Process hands each
// active channel to Shift, which gathers samples and calls Frame once per step. Channels are
// worked one after another, so they can share m_scratch.
class CPitchShifter : public CAudEffect {
public:
    ~CPitchShifter() override {
        AudMemDeleteArray(m_states, size_t(m_stateCount), __FILE__, __LINE__);
        AudMemDelete(m_scratch, __FILE__, __LINE__);
    }

    AudResult Create() override {
        m_scratch = AudMemNew<Scratch>(__FILE__, __LINE__);
        return m_scratch ? AudResOk : AudResNoMemory;
    }

    AudResult Reset() override {
        for (int32_t i = 0; i < m_stateCount; i++)
            m_states[i].Clear();
        return AudResOk;
    }

    // Works out the new settings in locals, then applies what differs. The channel count is worked
    // out on each call, so a changed mixer width is taken up even when another parameter is set.
    AudResult SetParameter(int32_t index, float value) override {
        float pitch = m_pitch;
        int32_t size = m_size;
        int32_t maxChannels = m_maxChannels;
        switch (index) {
            case 0:
                // Zero stands for no shift; used as a ratio it would send each bin to bin 0.
                pitch = value == 0.0f ? 1.0f : value;
                break;
            case 1:
                size = RoundSize(value);
                break;
            case 2:
                break;  // the overlap is always four
            default:
                maxChannels = int32_t(value);
                break;
        }
        int32_t channels = maxChannels ? maxChannels : MixerChannels();
        channels = std::min(channels, AUD_EFFECT_MAX_CHANNELS);
        bool sizeChanged = size != m_size;
        bool channelsChanged = channels != m_stateCount || !m_states;
        CAudScopedLock lock(sizeChanged || channelsChanged ? DspApiLock() : nullptr);
        m_maxChannels = maxChannels;
        if (sizeChanged) {
            m_size = size;
            // The window and the plan depend on the size, and the FIFO contents and rover belong
            // to the old step, hence the Reset below.
            BuildWindow();
            if (!m_states)
                return AudResInvalidHandle;
            Reset();
        }
        if (channelsChanged) {
            // Made before the old array is freed, so a failed allocation leaves the old states and
            // their count in use.
            ChannelState* states = AudMemNewArray<ChannelState>(size_t(channels), __FILE__, __LINE__);
            if (!states)
                return AudResNoMemory;
            AudMemDeleteArray(m_states, size_t(m_stateCount), __FILE__, __LINE__);
            m_states = states;
            m_stateCount = channels;
            Reset();
        }
        if (pitch != m_pitch) {
            m_pitch = pitch;
            // Phases summed at the old ratio do not fit the new one. They are only marked here,
            // and Shift clears them before its next samples.
            for (int32_t i = 0; i < m_stateCount; i++)
                m_states[i].clearPhases = true;
        }
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        switch (index) {
            case 0:
                *value = m_pitch;
                AudEffectText(text, "%.02f", m_pitch);
                break;
            case 1:
                *value = float(m_size);
                AudEffectText(text, "%d", m_size);
                break;
            case 2:
                *value = float(OVERLAP);
                AudEffectText(text, "%d", OVERLAP);
                break;
            // Reports the limit as set, so 0 stays 0 although the states were sized from the
            // mixer.
            default:
                *value = float(m_maxChannels);
                AudEffectText(text, "%d", m_maxChannels);
                break;
        }
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        // More channels than states would index past m_states, and size 0 means that no window
        // exists yet.
        if (channels > m_stateCount || !m_states || m_size == 0 || !AudEffectAnyActive(mask, channels)) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        // Read on each call because Frame derives the bin width from it.
        m_rate = float(MixerRate());
        for (int32_t c = 0; c < channels; c++) {
            if (AudEffectIsActive(mask, c))
                Shift(m_states[c], in + c, out + c, length, channels);
            else
                for (uint32_t f = 0; f < length; f++)
                    out[size_t(f) * channels + c] = in[size_t(f) * channels + c];
        }
        return AudResOk;
    }

private:
    // Builds a Hann window from half a 1024-point table: half[0] is 0, half[512] is 1, and the
    // falling side mirrors the rising one.
    void BuildWindow() {
        float half[513];
        for (int32_t j = 0; j <= 512; j++)
            half[j] = float(0.5 - 0.5 * cos(2.0 * AUD_PI * j / 1024.0));
        // The window is applied twice, before the forward and after the inverse transform, so
        // dividing by this root scales by 1/N in total. At overlap four it is the root of N: 32
        // for 1024.
        float norm = sqrtf(float(m_size) * float(OVERLAP) * 0.25f);
        for (int32_t i = 0; i < m_size; i++) {
            float w;
            if (m_size == 1024) {
                w = half[i <= 512 ? i : 1024 - i];
            } else {
                // Other sizes read between table entries: at size 2048, i = 1 gives u = 0.5,
                // halfway from entry 0 to 1, and i = 1536 gives 768, mirrored to 256.
                float u = float(i) * 1024.0f / float(m_size);
                if (u > 512.0f)
                    u = 1024.0f - u;
                // At the peak u is 512; holding j at 511 makes f = 1, which yields half[512] and
                // keeps j + 1 inside the table.
                int32_t j = std::min(int32_t(u), 511);
                float f = u - float(j);
                w = half[j] + (half[j + 1] - half[j]) * f;
            }
            m_window[i] = w / norm;
        }
        m_fft.Plan(m_size, m_cosine);
    }

    // At size 1024 the step is 256 and the latency 768: samples enter at 768 to 1023 while the
    // previous frame's output leaves from 0 to 255. A Frame runs at every 256th sample, however
    // the blocks are cut.
    void Shift(ChannelState& state, const float* in, float* out, uint32_t length, int32_t stride) {
        float loudness = 0.0f;
        for (uint32_t f = 0; f < length; f++)
            loudness += fabsf(in[size_t(f) * stride]);
        // The sum over the block is tested, not its mean. A quiet block leaves the FIFOs, phases
        // and rover as they were, so later sound carries on from the old contents.
        if (loudness < 0.001f) {
            for (uint32_t f = 0; f < length; f++)
                out[size_t(f) * stride] = 0.0f;
            return;
        }
        const int32_t step = m_size / OVERLAP;
        const int32_t latency = m_size - step;
        if (state.rover == 0)
            state.rover = latency;
        if (state.clearPhases) {
            memset(state.lastPhase, 0, sizeof(state.lastPhase));
            memset(state.sumPhase, 0, sizeof(state.sumPhase));
            state.clearPhases = false;
        }
        for (uint32_t f = 0; f < length; f++) {
            state.inFifo[state.rover] = in[size_t(f) * stride];
            // Read before Frame runs, since Frame overwrites outFifo with the next step.
            out[size_t(f) * stride] = state.outFifo[state.rover - latency];
            if (++state.rover >= m_size) {
                state.rover = latency;
                Frame(state, step, latency);
            }
        }
    }

    // The windowed input FIFO as the transform's real parts, the imaginary parts 0.
    void Window(const ChannelState& state) {
        float* fft = m_scratch->fft;
        const __m128 zero = _mm_setzero_ps();
        for (int32_t k = 0; k < m_size; k += 4) {
            __m128 x = _mm_mul_ps(_mm_loadu_ps(m_window + k), _mm_loadu_ps(state.inFifo + k));
            _mm_storeu_ps(fft + 2 * k, _mm_unpacklo_ps(x, zero));
            _mm_storeu_ps(fft + 2 * k + 4, _mm_unpackhi_ps(x, zero));
        }
    }

    // Magnitude and true frequency of the forward transform's bins, four at a time over `lanes`:
    // bins 0..N/2 rounded up to a multiple of four, the lanes past N/2 working on spare room that
    // the output never reads (so does Synthesise).
    void Analyse(ChannelState& state, int32_t lanes, float binWidth, float expected) {
        Scratch& s = *m_scratch;
        const __m128 lane = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
        const __m128 zero = _mm_setzero_ps();
        const __m128 pi = _mm_set1_ps(float(AUD_PI));
        const __m128i one = _mm_set1_epi32(1);
        AudVectorAtan2(s.fft, s.analysisPhase, lanes);
        for (int32_t k = 0; k < lanes; k += 4) {
            __m128 low = _mm_loadu_ps(s.fft + 2 * k);
            __m128 high = _mm_loadu_ps(s.fft + 2 * k + 4);
            __m128 re = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
            __m128 im = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
            // Doubled because only the lower half of the spectrum is filled for the inverse
            // transform.
            __m128 magnitude =
                _mm_mul_ps(_mm_set1_ps(2.0f), _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
            // No imaginary part is phase 0, no real part a quarter turn by the imaginary sign.
            __m128 upward = _mm_cmpgt_ps(im, zero);
            __m128 quarter = _mm_or_ps(_mm_and_ps(upward, _mm_set1_ps(float(AUD_PI / 2))),
                                       _mm_andnot_ps(upward, _mm_set1_ps(-float(AUD_PI / 2))));
            __m128 imaginaryOnly = _mm_cmpeq_ps(re, zero);
            __m128 phase = _mm_or_ps(_mm_and_ps(imaginaryOnly, quarter),
                                     _mm_andnot_ps(imaginaryOnly, _mm_loadu_ps(s.analysisPhase + k)));
            // Applied last, so that 0 + 0i ends as phase 0 and not as a quarter turn.
            phase = _mm_andnot_ps(_mm_cmpeq_ps(im, zero), phase);
            __m128 d = _mm_sub_ps(phase, _mm_loadu_ps(state.lastPhase + k));
            _mm_storeu_ps(state.lastPhase + k, phase);
            __m128 index = _mm_add_ps(_mm_set1_ps(float(k)), lane);
            // A tone at the bin's centre turns by index x expected in one step, a quarter turn per
            // bin at overlap four. What remains is the deviation from the centre.
            d = _mm_sub_ps(d, _mm_mul_ps(index, _mm_set1_ps(expected)));
            // The whole turns in d, made even away from zero.
            __m128i q = _mm_cvttps_epi32(_mm_div_ps(d, pi));
            __m128i negative = _mm_srai_epi32(q, 31);
            // An odd q moves one further from zero: d = 4 gives 1, then 2, and d ends at 4 - 2 pi
            // = -2.28; d = -4 gives -2 and ends at 2.28. So d lands within half a turn of zero.
            q = _mm_add_epi32(q, _mm_sub_epi32(_mm_xor_si128(_mm_and_si128(q, one), negative), negative));
            d = _mm_sub_ps(d, _mm_mul_ps(pi, _mm_cvtepi32_ps(q)));
            _mm_storeu_ps(s.analysisMagnitude + k, magnitude);
            // The deviation in hertz. At 48000 Hz and size 1024 a bin is 46.875 Hz wide, so d = pi
            // / 4 is half a bin and bin 10 reads 492.1875 Hz.
            __m128 frequency = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(d, _mm_set1_ps(float(OVERLAP))), _mm_set1_ps(binWidth)),
                                          _mm_set1_ps(TWO_PI));
            _mm_storeu_ps(s.analysisFrequency + k, _mm_add_ps(_mm_mul_ps(index, _mm_set1_ps(binWidth)), frequency));
        }
    }

    // Advances the bins' summed phases by their synthesis frequencies and writes the bins'
    // complex values for the inverse transform.
    void Synthesise(ChannelState& state, int32_t lanes, float binWidth, float expected) {
        Scratch& s = *m_scratch;
        const __m128 lane = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
        const __m128 pi = _mm_set1_ps(float(AUD_PI));
        const __m128 twoPi = _mm_set1_ps(TWO_PI);
        for (int32_t k = 0; k < lanes; k += 4) {
            __m128 index = _mm_add_ps(_mm_set1_ps(float(k)), lane);
            __m128 offset =
                _mm_sub_ps(_mm_div_ps(_mm_loadu_ps(s.synthesisFrequency + k), _mm_set1_ps(binWidth)), index);
            // The reverse of Analyse. A bin that nothing was moved to has frequency 0 and offset
            // -index, so the two terms cancel but for rounding and its phase stands still.
            __m128 advance = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(TWO_PI / float(OVERLAP)), offset),
                                        _mm_mul_ps(index, _mm_set1_ps(expected)));
            __m128 sum = _mm_add_ps(_mm_loadu_ps(state.sumPhase + k), advance);
            // Outside [-pi, pi] the sum loses its whole turns.
            __m128 outside = _mm_or_ps(_mm_cmplt_ps(sum, _mm_set1_ps(-float(AUD_PI))), _mm_cmpgt_ps(sum, pi));
            // Truncation leaves the sum within one turn of zero, not half a turn: 7 becomes 0.72,
            // while 4 holds no whole turn and stays 4. A small sum keeps its float precision over
            // a long run.
            __m128 turns = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_div_ps(sum, twoPi)));
            sum =
                _mm_or_ps(_mm_and_ps(outside, _mm_sub_ps(sum, _mm_mul_ps(twoPi, turns))), _mm_andnot_ps(outside, sum));
            _mm_storeu_ps(state.sumPhase + k, sum);
            __m128 cycles = _mm_div_ps(sum, twoPi);
            __m128 magnitude = _mm_loadu_ps(s.synthesisMagnitude + k);
            __m128 re = _mm_mul_ps(magnitude, m_cosine.Cos(cycles));
            // The sine, read from the cosine table a quarter turn back.
            __m128 im = _mm_mul_ps(magnitude, m_cosine.Cos(_mm_sub_ps(cycles, _mm_set1_ps(0.25f))));
            _mm_storeu_ps(s.fft + 2 * k, _mm_unpacklo_ps(re, im));
            _mm_storeu_ps(s.fft + 2 * k + 4, _mm_unpackhi_ps(re, im));
        }
    }

    // Adds the windowed real parts of the inverse transform to the accumulator.
    void OverlapAdd(ChannelState& state) {
        const float* fft = m_scratch->fft;
        for (int32_t k = 0; k < m_size; k += 4) {
            __m128 re =
                _mm_shuffle_ps(_mm_loadu_ps(fft + 2 * k), _mm_loadu_ps(fft + 2 * k + 4), _MM_SHUFFLE(2, 0, 2, 0));
            __m128 sum = _mm_add_ps(_mm_loadu_ps(state.accumulator + k), _mm_mul_ps(_mm_loadu_ps(m_window + k), re));
            _mm_storeu_ps(state.accumulator + k, sum);
        }
    }

    void Frame(ChannelState& state, int32_t step, int32_t latency) {
        Scratch& s = *m_scratch;
        const int32_t n = m_size;
        const int32_t bins = n / 2;
        const float binWidth = m_rate / float(n);
        const float expected = TWO_PI * float(step) / float(n);
        const int32_t lanes = (bins + 4) & ~3;
        Window(state);
        m_fft.Forward(s.fft);
        Analyse(state, lanes, binWidth, expected);
        // Cleared up to lanes and not just to N/2, because Synthesise reads whole groups; the loop
        // below also adds to the magnitudes.
        std::fill(s.synthesisMagnitude, s.synthesisMagnitude + lanes, 0.0f);
        std::fill(s.synthesisFrequency, s.synthesisFrequency + lanes, 0.0f);
        for (int32_t k = 0; k <= bins; k++) {
            // Rounds to the nearest bin. At pitch 0.5 bins 1 and 2 both land on 1, where the
            // magnitudes add up and the later frequency wins. Above 1 some targets stay empty, and
            // those past N/2 are dropped.
            int32_t j = int32_t(m_pitch * float(k) + 0.5f);
            if (j <= bins) {
                s.synthesisMagnitude[j] += s.analysisMagnitude[k];
                s.synthesisFrequency[j] = m_pitch * s.analysisFrequency[k];
            }
        }
        Synthesise(state, lanes, binWidth, expected);
        // Zeroes bins N/2 + 1 to N - 1, which still hold forward transform values and the spare
        // lanes of Synthesise.
        std::fill(s.fft + n + 2, s.fft + 2 * n, 0.0f);
        m_fft.Inverse(s.fft);
        OverlapAdd(state);
        // These samples have now received the last frame that overlaps them.
        memcpy(state.outFifo, state.accumulator, sizeof(float) * size_t(step));
        // Moves N values down by one step, which brings zeros into the last step for the next
        // frame to add to. The ranges overlap, hence memmove.
        memmove(state.accumulator, state.accumulator + step, sizeof(float) * size_t(n));
        // Keeps the newest N - step samples; the next step is written behind them from rover.
        memmove(state.inFifo, state.inFifo + step, sizeof(float) * size_t(latency));
    }

    float m_pitch = 1.0f;
    int32_t m_size = 0;
    int32_t m_maxChannels = 0;
    float m_rate = 48000.0f;
    ChannelState* m_states = nullptr;
    // Must match the length of m_states, as the deletes pass it on.
    int32_t m_stateCount = 0;
    Scratch* m_scratch = nullptr;
    float m_window[MAX_SIZE] = {};
    CAudCosineTable m_cosine;
    CAudPitchFft m_fft;
};

}  // namespace

// The new unit has no scratch, size or states: Create supplies the first and SetParameter the
// others.
CAudEffect* AudEffectNewPitchShifter() {
    return AudMemNew<CPitchShifter>(__FILE__, __LINE__);
}
