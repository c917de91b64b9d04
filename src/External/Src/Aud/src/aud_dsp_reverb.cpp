// Implements the reverb units of aud_dsp_effect_units.h: "Aud Reverb" over the comb reverb and
// "SFX Reverb" over the environmental engine, which turns room properties (millibels, seconds,
// percentages) into the engine's linear controls.
#include <algorithm>
#include <cmath>

#include "External/Src/Aud/lib/sfx/foreverb/aud_sfx_reverb.h"
#include "External/Src/Aud/src/aud_comb_reverb.h"
#include "External/Src/Aud/src/aud_dsp_effect_units.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_thread.h"

namespace {

// --- "Aud Reverb" ---

class CReverb : public CAudEffect {
public:
    // Clamps every value to 0..1 before the engine sees it, and any index outside 0 to 4 lands on
    // the mode.
    AudResult SetParameter(int32_t index, float value) override {
        CAudScopedLock lock(DspApiLock());
        value = std::clamp(value, 0.0f, 1.0f);
        switch (index) {
            case 0:
                m_engine.SetRoomSize(value);
                break;
            case 1:
                m_engine.SetDamping(value);
                break;
            case 2:
                m_engine.SetWet(value);
                break;
            case 3:
                m_engine.SetDry(value);
                break;
            case 4:
                m_engine.SetWidth(value);
                break;
            default:
                // The mode is a switch with its threshold at one half: 0.49 stores 0 and 0.5
                // stores 1, and GetParameter tests the same half.
                m_engine.SetMode(value >= 0.5f ? 1.0f : 0.0f);
                break;
        }
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        if (index == 5) {
            bool frozen = m_engine.GetMode() >= 0.5f;
            *value = frozen ? 1.0f : 0.0f;
            AudEffectText(text, "%s", frozen ? "FREEZE" : "NORMAL");
            return AudResOk;
        }
        const float values[] = {m_engine.GetRoomSize(), m_engine.GetDamping(), m_engine.GetWet(), m_engine.GetDry(),
                                m_engine.GetWidth()};
        *value = values[index];
        AudEffectText(text, "%0.2f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        // Bit 0 of the mask is the left channel and bit 1 the right. A mono block keeps only bit
        // 0, so a bit set for a missing channel cannot make the engine run.
        uint32_t mask = ActiveMask() & (channels >= 2 ? 3u : 1u);
        if (!mask) {
            AudEffectCopy(in, out, length, channels);
            return AudResOk;
        }
        // The engine handles at most two channels, so the input is copied first whenever some
        // output channel would otherwise stay unwritten: those past the second, or the masked-off
        // one of a pair. A mono mask is never 3, so mono is copied too.
        if (channels > 2 || mask != 3)
            AudEffectCopy(in, out, length, channels);
        // A mono block feeds its one channel to both sides and keeps only the left.
        const float* inRight = channels >= 2 ? in + 1 : in;
        float* outRight = channels >= 2 ? out + 1 : out;
        m_engine.Process(in, inRight, out, outRight, length, channels, mask);
        return AudResOk;
    }

private:
    AudCombReverb m_engine;
};

// --- "SFX Reverb" ---

// Room properties in the order they are applied.
enum Property {
    // A parameter's index is its property plus one, with index 0 left for the dry level. The two
    // tables below follow the same order, so a property moved here must move in them and in the
    // public numbering.
    ROOM,
    ROOM_HF,
    ROOM_ROLLOFF,
    DECAY_TIME,
    DECAY_HF_RATIO,
    REFLECTIONS,
    REFLECTIONS_DELAY,
    REVERB,
    REVERB_DELAY,
    DIFFUSION,
    DENSITY,
    HF_REFERENCE,
    ROOM_LF,
    LF_REFERENCE,
    PROPERTIES
};

const double INITIAL_PROPERTIES[PROPERTIES] = {-10000, -10000, 0, 1.0, 1.0, -2602, 0.007, 200, 0.011, 0, 0, 5000,
                                               0,      250};
// Lowest and highest value of each property. Apply enforces them, not SetParameter, so m_pending
// may hold a request outside its range.
const double LIMITS[PROPERTIES][2] = {{-10000, 0}, {-10000, 0},    {0, 10},   {0.1, 10000}, {0.1, 2},
                                      {-10000, 1000}, {0, 0.3},    {-10000, 2000}, {0, 0.1}, {0, 100},
                                      {0, 100},   {20, 20000},     {-10000, 0}, {20, 1000}};
// Properties kept in whole millibels.
bool IsMillibels(int32_t property) {
    return property == ROOM || property == ROOM_HF || property == REFLECTIONS || property == REVERB ||
           property == ROOM_LF;
}

const double ROOT_EIGHTH = 0.35355339059327373;  // sqrt(0.125)

// Settings pass through two arrays. SetParameter writes m_pending and raises m_dirty; the next
// Process that finds an active channel hands the changed ones to Apply, which clamps them into
// m_applied and derives the engine's controls. The dry level skips this path and takes effect at
// once.
class CSfxReverb : public CAudEffect {
public:
    ~CSfxReverb() override { AudSfxReverbRelease(&m_engine); }

    AudResult Create() override {
        std::copy(std::begin(INITIAL_PROPERTIES), std::end(INITIAL_PROPERTIES), m_pending);
        std::copy(std::begin(INITIAL_PROPERTIES), std::end(INITIAL_PROPERTIES), m_applied);
        m_rate = MixerRate();
        if (AudSfxReverbInit(&m_engine, m_rate) != 0)
            return AudResNoMemory;
        uint32_t block = 0;
        IAudSystemGetDspBufferSize(System(), &block, nullptr);
        AudSfxReverbResize(&m_engine, block ? block : 1024);
        AudSfxReverbClear(&m_engine);
        return AudResOk;
    }

    AudResult Created() override {
        // All values go into m_applied before the first Apply, because one property is computed
        // from others: ROOM_HF, early in the order, already reads HF_REFERENCE, near its end.
        std::copy(std::begin(m_pending), std::end(m_pending), m_applied);
        m_dirty = false;
        for (int32_t p = 0; p < PROPERTIES; p++)
            Apply(p);
        return AudResOk;
    }

    AudResult Reset() override {
        // Sized by the system's block, not a fixed 1024 frames: a longer block overran the
        // buffer that a fixed size left.
        uint32_t block = 0;
        IAudSystemGetDspBufferSize(System(), &block, nullptr);
        AudSfxReverbResize(&m_engine, block ? block : 1024);
        AudSfxReverbClear(&m_engine);
        return AudResOk;
    }

    AudResult SetParameter(int32_t index, float value) override {
        if (index < 0 || index > 14)
            return AudResInvalidParam;
        if (index == 0) {
            m_dryLevel = value;
            // Millibels to amplitude, 10^(value / 2000): -2000 gives 0.1 and 0 gives 1.
            m_dryGain = powf(10.0f, value * 0.0005f);
            return AudResOk;
        }
        int32_t property = index - 1;
        // Millibel properties are rounded to whole numbers, halves away from zero, so -2602.5
        // becomes -2603.
        m_pending[property] = IsMillibels(property) ? double(lround(value)) : double(value);
        m_dirty = true;
        return AudResOk;
    }

    AudResult GetParameter(int32_t index, float* value, char* text) override {
        if (index < 0 || index > 14)
            return AudResInvalidParam;
        if (index == 0) {
            *value = m_dryLevel;
            AudEffectText(text, "%f", *value);
            return AudResOk;
        }
        // Answers the request and not the value in use: a diffusion set to 250 reads back as 250
        // although Apply limits it to 100.
        int32_t property = index - 1;
        *value = float(m_pending[property]);
        if (IsMillibels(property))
            AudEffectText(text, "%d", int32_t(m_pending[property]));
        else
            AudEffectText(text, "%f", *value);
        return AudResOk;
    }

    AudResult Process(const float* in, float* out, uint32_t length, int32_t channels, int32_t) override {
        uint16_t mask = ActiveMask();
        if (!AudEffectAnyActive(mask, channels)) {
            AudEffectCopy(in, out, length, channels);
            // On the change from active to inactive the engine is reset once, so old reverberation
            // does not return when a channel comes back. Storing the mask first lets the following
            // inactive blocks just copy.
            if (AudEffectAnyActive(m_lastMask, channels)) {
                m_lastMask = mask;
                Reset();
            }
            return AudResOk;
        }
        m_lastMask = mask;
        if (m_dirty) {
            m_dirty = false;
            // Ascending order is enough even when several properties change together: Apply also
            // redoes whatever depends on the one it was given, so a control computed early from an
            // old value is computed again when that value's turn comes.
            for (int32_t p = 0; p < PROPERTIES; p++) {
                if (m_pending[p] != m_applied[p])
                    Apply(p);
            }
        }
        // A block longer than the engine's buffer is taken in pieces rather than overrunning it.
        uint32_t piece = std::max<uint32_t>(m_engine.monoCapacity, 1);
        // With room for 1024 frames, a block of 2500 runs as 1024, 1024 and 452. The minimum piece
        // of 1 keeps the loop advancing if the capacity is 0.
        for (uint32_t done = 0; done < length; done += piece) {
            uint32_t frames = std::min(piece, length - done);
            size_t at = size_t(done) * size_t(channels);
            AudSfxReverbProcess(&m_engine, in + at, out + at, channels, frames, m_rate, m_dryGain, mask);
        }
        return AudResOk;
    }

private:
    // The coefficient of a one-pole lowpass whose gain at `frequency` is `g`.
    double OnePole(double g, double frequency) const {
        // A gain of 1 or more needs no filter, and returning here also keeps b, the divisor below,
        // from being 0.
        if (g >= 1.0)
            return 0.0;
        double cw = cos(2.0 * AUD_PI * frequency / m_rate);
        double a = 2.0 * (1.0 - cw * g * g);
        double b = g * g - 1.0;
        // Setting the filter's squared gain at `frequency` to g * g gives b*c*c + a*c + b = 0. The
        // roots multiply to 1, and this is the smaller one, which keeps the filter stable. For g =
        // 0.5 at a quarter of the rate, cw is 0, a is 2, b is -0.75 and c is about 0.45.
        double c = (sqrt(std::max(a * a - 4.0 * b * b, 0.0)) - a) / (2.0 * b);
        return std::clamp(c, 0.0, 0.99);
    }

    // Clamps the pending value, records it as applied and updates the engine, then calls itself
    // for the properties whose controls are derived from this one. These dependencies must stay
    // free of cycles or the recursion would not end.
    void Apply(int32_t property) {
        double value = std::clamp(m_pending[property], LIMITS[property][0], LIMITS[property][1]);
        m_applied[property] = value;
        switch (property) {
            case ROOM:
                // The room level has no engine control of its own; it is added to both the early
                // and the late level.
                Apply(REFLECTIONS);
                Apply(REVERB);
                break;
            case ROOM_HF: {
                // The exponent is half that of the other levels, so the result is the square root
                // of the amplitude gain: -2000 gives about 0.316, not 0.1.
                double g = pow(10.0, value * 0.00025);
                AudSfxReverbSetInputHighCut(&m_engine, float(1.0 - OnePole(g, m_applied[HF_REFERENCE])));
                break;
            }
            case DECAY_TIME:
                for (int32_t line = 0; line < AUD_SFX_LATE_LINES; line++) {
                    double seconds = AudSfxReverbLineSeconds(&m_engine, line, m_rate);
                    // Decibels lost in one pass through the line, for a fall of 60 over the decay
                    // time. A line of 0.05 s with a decay of 1 s loses 3, a gain of about 0.708.
                    double c = -60.0 / value * seconds;
                    double gain = pow(10.0, c * 0.05);
                    // The further loss at the high reference. With a ratio of 0.5 the same line
                    // must lose 6 there, so d covers the remaining 3. A ratio above 1 makes d
                    // exceed 1, and OnePole then answers 0, no damping.
                    double d = pow(10.0, (-60.0 / (m_applied[DECAY_HF_RATIO] * value) * seconds - c) * 0.05);
                    m_lineGains[line] = gain;
                    AudSfxReverbSetDecay(&m_engine, line, float(gain),
                                         float(1.0 - OnePole(d, m_applied[HF_REFERENCE])));
                }
                // The late level is compensated with m_lineGains, so it has to follow any change
                // to them.
                Apply(REVERB);
                break;
            case DECAY_HF_RATIO:
                Apply(DECAY_TIME);
                break;
            case REFLECTIONS:
                AudSfxReverbSetEarlyGain(&m_engine,
                                         float(ROOT_EIGHTH * pow(10.0, (m_applied[ROOM] + value) * 0.0005)));
                break;
            case REFLECTIONS_DELAY:
                AudSfxReverbSetEarlyDelay(&m_engine, value, m_rate);
                // The late taps are placed at the sum of both delays, so they move with this one:
                // 0.007 + 0.011 puts them at 0.018 s.
                Apply(REVERB_DELAY);
                break;
            case REVERB: {
                double g = pow(10.0, (m_applied[ROOM] + value) * 0.0005);
                double m = 0.0;
                for (double gain : m_lineGains)
                    m += gain * gain;
                m /= AUD_SFX_LATE_LINES;
                // f equals 1 / (1 - m), the total energy of endless passes that each keep the
                // share m. Dividing by its root stops long decays from growing louder: m = 0.5
                // gives f = 2 and lowers g by about 1.414. The test avoids a division by zero at m
                // = 1.
                double f = m != 1.0 ? m / (1.0 - m) + 1.0 : 1.0;
                if (f > 0.0)
                    g /= sqrt(f);
                AudSfxReverbSetLateGain(&m_engine, float(ROOT_EIGHTH * g));
                break;
            }
            case REVERB_DELAY:
                AudSfxReverbSetLateTaps(&m_engine, m_applied[REFLECTIONS_DELAY] + value, 0.0187, 1.29, m_rate);
                break;
            case DIFFUSION: {
                // Maps 0..100 to an angle of 0..pi/4, so the first control runs from 0 to 1 while
                // the second falls from 1 to about 0.354.
                double x = value * 0.01 * AUD_PI / 4.0;
                double c = cos(x);
                AudSfxReverbSetDiffusion(&m_engine, float(tan(x)), float(c * c * c));
                break;
            }
            case DENSITY: {
                double a = value * 0.01;
                // Cubic, so most of the change lies near the top: 0 gives 0.1, 50 gives 0.2125 and
                // 100 gives 1.
                double b = std::clamp(0.9 * a * a * a + 0.1, 0.1, 1.0);
                AudSfxReverbSetLateLines(&m_engine, b * 0.061, 1.32, 0.0015, 1.47, m_rate);
                // The decay gains depend on how long each line is, so they are derived again after
                // the lines are set.
                Apply(DECAY_TIME);
                break;
            }
            case HF_REFERENCE:
                Apply(ROOM_HF);
                Apply(DECAY_TIME);
                break;
            case ROOM_LF: {
                double decibels = value * 0.01;
                float coefficients[5];
                AudSfxLowShelfDesign(decibels, m_applied[LF_REFERENCE], m_rate, coefficients);
                AudSfxReverbSetLowShelf(&m_engine, coefficients, float(decibels));
                break;
            }
            case LF_REFERENCE:
                Apply(ROOM_LF);
                break;
            default:
                break;
        }
    }

    AudSfxReverbEngine m_engine = {};
    double m_pending[PROPERTIES] = {};
    double m_applied[PROPERTIES] = {};
    // Starting values for the late level, which Created first computes through ROOM, before
    // DECAY_TIME has filled in the real gains.
    double m_lineGains[AUD_SFX_LATE_LINES] = {0.32, 0.32, 0.32, 0.32, 0.32, 0.32, 0.32, 0.32};
    // Matches the zero gain below: the formula gives 10^-50 here, too small for a float.
    float m_dryLevel = -100000.0f;
    float m_dryGain = 0.0f;
    bool m_dirty = false;
    int32_t m_rate = 48000;
    // All bits set counts as active before, so a first block that is inactive also resets the
    // engine.
    uint16_t m_lastMask = 0xFFFF;
};

}  // namespace

CAudEffect* AudEffectNewReverb() {
    return AudMemNew<CReverb>(__FILE__, __LINE__);
}

CAudEffect* AudEffectNewSfxReverb() {
    return AudMemNew<CSfxReverb>(__FILE__, __LINE__);
}
