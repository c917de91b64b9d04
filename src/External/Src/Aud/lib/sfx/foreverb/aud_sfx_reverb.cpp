// Implements aud_sfx_reverb.h.
#include "External/Src/Aud/lib/sfx/foreverb/aud_sfx_reverb.h"

#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"

namespace {

// Adds reverberation to interleaved audio, one block at a time. Gain and main-tap setters only
// store targets; processing takes them up when a block starts, ramps or crossfades them over its
// frames and settles them at its end. In each frame the channels' mono sum is filtered into the
// main line, whose taps feed both the diffused early section and the late lines, and the late
// lines feed their mixed signals back into their own rings. Init must have succeeded and resize
// must have supplied a mono buffer before processing.
const double MAIN_LINE_SECONDS = 0.4;  // plus the spread of the late taps
const double LATE_TAP_SPACING = 0.0187;
const double LATE_TAP_GROWTH = 1.29;
const double EARLY_LINE_FIRST = 0.005;
const double EARLY_LINE_GROWTH = 1.59;
const double DIFFUSER_SECONDS[2] = {0.0059, 0.0077};
const float DIFFUSER_COEFFICIENT = 0.63f;
const double LATE_LINE_FIRST = 0.061;
const double LATE_LINE_GROWTH = 1.32;
const double LATE_OUTPUT_FIRST = 0.0015;
const double LATE_OUTPUT_GROWTH = 1.47;

// Truncates, but gives at least 1: a delay of 0 would make Read look one slot behind the write
// position, at the oldest sample.
uint32_t Samples(double seconds, int32_t rate) {
    int64_t samples = int64_t(seconds * rate);
    return samples < 1 ? 1 : uint32_t(samples);
}

bool MakeRing(AudSfxRing& ring, double seconds, int32_t rate) {
    uint32_t length = AudSfxDelayLength(seconds, rate);
    ring.samples = static_cast<float*>(AudMemCalloc(sizeof(float) * length, __FILE__, __LINE__, 0));
    // A failed allocation leaves mask 0, so FitTap then limits every delay on this ring to 0.
    ring.mask = ring.samples ? length - 1 : 0;
    ring.write = 0;
    return ring.samples != nullptr;
}

void FreeRing(AudSfxRing& ring) {
    AudMemFree(ring.samples, __FILE__, __LINE__, 0);
    // Resetting the ring drops the freed pointer, so a second release or a new init does not free
    // the same block twice.
    ring = AudSfxRing();
}

void ClearRing(AudSfxRing& ring) {
    // A ring without samples still has mask 0, which the size below would count as one float.
    if (ring.samples)
        memset(ring.samples, 0, sizeof(float) * (size_t(ring.mask) + 1));
}

// A tap never reaches past its ring, whatever the unit asks.
uint32_t FitTap(const AudSfxRing& ring, uint32_t delay) {
    return delay > ring.mask ? ring.mask : delay;
}

// The write position moves downwards, so older samples lie above it. After this frame's Write,
// delay 1 is the sample just written and delay d the one from d - 1 frames ago.
float Read(const AudSfxRing& ring, uint32_t delay) {
    return ring.samples[(ring.write + delay - 1) & ring.mask];
}

void Write(AudSfxRing& ring, float value) {
    ring.samples[ring.write] = value;
}

// Stepping down from slot 0 wraps the unsigned index, and the mask turns it into the last slot.
void Step(AudSfxRing& ring) {
    ring.write = (ring.write - 1) & ring.mask;
}

void InitControl(AudSfxControl& control, float value) {
    control = {value, value, value, false};
}

void SetControl(AudSfxControl& control, float value) {
    control.value = value;
}

// The old value must be saved in `from` before `inForce` is overwritten. As `inForce` then equals
// the target, the next block runs flat unless a setter has stored something new.
void BeginBlock(AudSfxControl& control) {
    control.changed = control.value != control.inForce;
    control.from = control.inForce;
    control.inForce = control.value;
}

// The old position stays in `previousDelay` for the whole block, since ReadTap needs it in every
// frame; EndBlock retires it.
void BeginBlock(AudSfxTap& tap) {
    tap.changed = tap.delay != tap.previousDelay;
    if (!tap.changed)
        tap.previousDelay = tap.delay;
}

void EndBlock(AudSfxTap& tap) {
    tap.previousDelay = tap.delay;
    tap.changed = false;
}

// The control at frame `j` of `n`: a changed one ramps from its old value.
float At(const AudSfxControl& control, uint32_t j, uint32_t n) {
    if (!control.changed)
        return control.value;
    // Frame 0 gets the old value and the last frame stops one step short of the target, which the
    // next block then uses. From 0 to 1 over 4 frames this gives 0, 0.25, 0.5, 0.75.
    return (control.from * float(n - j) + control.value * float(j)) / float(n);
}

// The tap at frame `j` of `n`: a moved one crossfades from its old position.
float ReadTap(const AudSfxRing& ring, const AudSfxTap& tap, uint32_t j, uint32_t n) {
    // Both positions are relative to the moving write position, so each tap keeps running at
    // normal speed and only their weights change.
    float now = Read(ring, tap.delay);
    if (!tap.changed)
        return now;
    float before = Read(ring, tap.previousDelay);
    return (before * float(n - j) + now * float(j)) / float(n);
}

void FreeRings(AudSfxReverbEngine* engine) {
    FreeRing(engine->mainLine);
    FreeRing(engine->earlyLine);
    for (AudSfxRing& ring : engine->diffusers)
        FreeRing(ring);
    for (AudSfxLateLine& line : engine->late)
        FreeRing(line.ring);
}

}  // namespace

uint32_t AudSfxDelayLength(double seconds, int32_t rate) {
    uint32_t samples = uint32_t(int64_t(double(rate) * seconds)) + 1;
    int32_t bits = 0;
    // Finds the highest set bit. 0.0059 s at 48000 Hz gives 283 + 1 = 284 samples, so bits ends at
    // 8 and the length is 512. An exact power of two still doubles, which keeps the longest delay
    // within the mask.
    while ((samples >> bits) > 1)
        bits++;
    return 1u << (bits + 1);
}

int32_t AudSfxReverbInit(AudSfxReverbEngine* engine, int32_t rate) {
    // This reads the ring pointers already in the engine, so a new engine must be zeroed before
    // its first init. The mono buffer is carried across the memset because it belongs to resize,
    // not to init.
    FreeRings(engine);
    float* mono = engine->mono;
    uint32_t capacity = engine->monoCapacity;
    memset(engine, 0, sizeof(*engine));
    engine->mono = mono;
    engine->monoCapacity = capacity;

    InitControl(engine->inputHighCut, 0.98f);
    // With the other four coefficients at 0, a first coefficient of 1 passes the signal unchanged.
    engine->lowShelf[0] = 1.0f;
    InitControl(engine->earlyGain, 0.0f);
    InitControl(engine->lateGain, 0.0f);
    InitControl(engine->rotation, 1.0f);
    InitControl(engine->outputFactor, 0.25f);
    for (AudSfxLateLine& line : engine->late) {
        InitControl(line.decayGain, 0.32f);
        InitControl(line.highCut, 0.4f);
    }

    // Rings made before a failure stay allocated until release or another init frees them.
    for (int32_t k = 0; k < AUD_SFX_LATE_LINES; k++) {
        if (!MakeRing(engine->late[k].ring, LATE_LINE_FIRST * pow(LATE_LINE_GROWTH, k), rate))
            return AUD_SFX_NO_LATE_LINE;
    }
    // The exponent is that of the last late tap, so the line has room for the default spread
    // behind a base delay of up to 0.4 s.
    double spread = LATE_TAP_SPACING * pow(LATE_TAP_GROWTH, AUD_SFX_LATE_LINES - 2);
    if (!MakeRing(engine->mainLine, MAIN_LINE_SECONDS + spread, rate))
        return AUD_SFX_NO_MAIN_LINE;
    for (int32_t d = 0; d < 2; d++) {
        if (!MakeRing(engine->diffusers[d], DIFFUSER_SECONDS[d], rate))
            return AUD_SFX_NO_DIFFUSER;
        engine->diffuserTaps[d] = Samples(DIFFUSER_SECONDS[d], rate);
    }
    if (!MakeRing(engine->earlyLine, EARLY_LINE_FIRST * pow(EARLY_LINE_GROWTH, AUD_SFX_EARLY_TAPS - 1), rate))
        return AUD_SFX_NO_EARLY_LINE;
    for (int32_t k = 0; k < AUD_SFX_EARLY_TAPS; k++)
        engine->earlyTaps[k] = FitTap(engine->earlyLine, Samples(EARLY_LINE_FIRST * pow(EARLY_LINE_GROWTH, k), rate));

    // The setters clamp against the ring masks, so they can run only once the rings exist. The
    // EndBlock calls below then make these positions current; otherwise the first block would
    // crossfade from delay 0.
    AudSfxReverbSetEarlyDelay(engine, 0.04, rate);
    AudSfxReverbSetLateTaps(engine, 0.06, LATE_TAP_SPACING, LATE_TAP_GROWTH, rate);
    AudSfxReverbSetLateLines(engine, LATE_LINE_FIRST, LATE_LINE_GROWTH, LATE_OUTPUT_FIRST, LATE_OUTPUT_GROWTH, rate);
    for (AudSfxTap& tap : engine->mainTaps)
        EndBlock(tap);
    for (AudSfxLateLine& line : engine->late)
        EndBlock(line.mainTap);
    AudSfxReverbClear(engine);
    return 0;
}

void AudSfxReverbRelease(AudSfxReverbEngine* engine) {
    FreeRings(engine);
    AudMemFree(engine->mono, __FILE__, __LINE__, 0);
    engine->mono = nullptr;
    engine->monoCapacity = 0;
}

bool AudSfxReverbResize(AudSfxReverbEngine* engine, uint32_t frames) {
    if (frames == engine->monoCapacity)
        return false;
    // The new buffer is obtained before the old one is freed, so a failure changes nothing. Zero
    // frames still allocate one float but record a capacity of 0.
    float* mono = static_cast<float*>(AudMemCalloc(sizeof(float) * (frames ? frames : 1), __FILE__, __LINE__, 0));
    if (!mono)
        return false;
    AudMemFree(engine->mono, __FILE__, __LINE__, 0);
    engine->mono = mono;
    engine->monoCapacity = frames;
    return true;
}

// Controls and tap positions are kept, so only the sounding tail is lost.
void AudSfxReverbClear(AudSfxReverbEngine* engine) {
    if (engine->mono)
        memset(engine->mono, 0, sizeof(float) * engine->monoCapacity);
    ClearRing(engine->mainLine);
    ClearRing(engine->earlyLine);
    for (AudSfxRing& ring : engine->diffusers)
        ClearRing(ring);
    for (AudSfxLateLine& line : engine->late) {
        ClearRing(line.ring);
        line.state = 0.0f;
    }
    engine->highCutState[0] = engine->highCutState[1] = 0.0f;
    engine->lowShelfState[0] = engine->lowShelfState[1] = 0.0f;
}

void AudSfxReverbSetEarlyDelay(AudSfxReverbEngine* engine, double seconds, int32_t rate) {
    engine->earlySeconds = float(seconds);
    engine->mainTaps[0].delay = FitTap(engine->mainLine, Samples(seconds, rate));
}

// Tap 0 of the main line belongs to the early section, hence the shift by one. The initial values
// place the first three late taps at 0.06, 0.0787 and about 0.0841 s. The stored seconds are the
// requested ones, even where the tap was clamped.
void AudSfxReverbSetLateTaps(AudSfxReverbEngine* engine, double base, double spacing, double growth, int32_t rate) {
    for (int32_t k = 0; k < AUD_SFX_LATE_LINES; k++) {
        double seconds = k == 0 ? base : base + spacing * pow(growth, k - 1);
        engine->lateTapSeconds[k] = float(seconds);
        engine->mainTaps[1 + k].delay = FitTap(engine->mainLine, Samples(seconds, rate));
    }
}

void AudSfxReverbSetLateLines(AudSfxReverbEngine* engine, double first, double growth, double outputFirst,
                              double outputGrowth, int32_t rate) {
    for (int32_t k = 0; k < AUD_SFX_LATE_LINES; k++) {
        AudSfxLateLine& line = engine->late[k];
        uint32_t mainTap = uint32_t(int64_t(double(rate) * first * pow(growth, k) + 0.5));
        uint32_t outputTap = uint32_t(int64_t(outputFirst * double(rate) * pow(outputGrowth, k) + 0.5));
        line.mainTap.delay = FitTap(line.ring, mainTap < 1 ? 1 : mainTap);
        line.outputTap = FitTap(line.ring, outputTap < 1 ? 1 : outputTap);
    }
}

// Derived from the rounded and clamped delay, so it gives the length actually in use.
double AudSfxReverbLineSeconds(const AudSfxReverbEngine* engine, int32_t line, int32_t rate) {
    return double(engine->late[line].mainTap.delay) / double(rate);
}

void AudSfxReverbSetInputHighCut(AudSfxReverbEngine* engine, float g) {
    SetControl(engine->inputHighCut, g);
}

void AudSfxLowShelfDesign(double decibels, double reference, int32_t rate, float coefficients[5]) {
    const double root2 = 1.4142135623730951;
    double amplitude = exp(decibels * 0.057564627);  // 10^(dB / 40)
    // The tangent has its pole at half the rate, so `reference` must lie below that.
    double t = tan(3.14159265358979323846 * reference / rate);
    double e = t / amplitude;
    // The gain is amplitude squared at 0 Hz and 1 at half the rate. For -6 dB amplitude is about
    // 0.708, giving about 0.501 for the lows; at 0 dB both halves of the filter cancel out.
    double g = 1.0 / (e * (e + root2) + 1.0);
    coefficients[0] = float(g * (t * (t + root2) + 1.0));
    coefficients[1] = float(2.0 * g * (t * t - 1.0));
    coefficients[2] = float(g * (t * (t - root2) + 1.0));
    coefficients[3] = float(-2.0 * g * (e * e - 1.0));
    coefficients[4] = float(-g * (e * (e - root2) + 1.0));
}

// The coefficients take effect at once, without a ramp. `decibels` only records the setting and
// switches the filter, so it must match the coefficients.
void AudSfxReverbSetLowShelf(AudSfxReverbEngine* engine, const float coefficients[5], float decibels) {
    memcpy(engine->lowShelf, coefficients, sizeof(engine->lowShelf));
    engine->lowShelfDecibels = decibels;
    engine->lowShelfOn = decibels != 0.0f;
}

void AudSfxReverbSetEarlyGain(AudSfxReverbEngine* engine, float gain) {
    SetControl(engine->earlyGain, gain);
}

void AudSfxReverbSetLateGain(AudSfxReverbEngine* engine, float gain) {
    SetControl(engine->lateGain, gain);
}

// The gain applies once per trip through the line, so a longer line needs a smaller gain to die
// away at the same speed.
void AudSfxReverbSetDecay(AudSfxReverbEngine* engine, int32_t line, float gain, float highCut) {
    SetControl(engine->late[line].decayGain, gain);
    SetControl(engine->late[line].highCut, highCut);
}

// Each butterfly stage raises the signal's energy by 1 + rotation², so three stages scale its
// level by (1 + rotation²)^1.5, about 2.83 at rotation 1. The output factor has to offset this:
// the initial 0.25 brings it to about 0.71 before the decay gain.
void AudSfxReverbSetDiffusion(AudSfxReverbEngine* engine, float rotation, float outputFactor) {
    SetControl(engine->rotation, rotation);
    SetControl(engine->outputFactor, outputFactor);
}

void AudSfxReverbProcess(AudSfxReverbEngine* engine, const float* in, float* out, int32_t channels, uint32_t frames,
                         int32_t, float dry, uint32_t mask) {
    if (!frames || channels <= 0 || !engine->mono)
        return;
    // Frames beyond the capacity are not processed, and their part of `out` stays unwritten.
    if (frames > engine->monoCapacity)
        frames = engine->monoCapacity;
    for (uint32_t j = 0; j < frames; j++) {
        // The tiny offset keeps the recursive filters from fading into slow denormal numbers
        // during silence; switching its sign each frame avoids a constant bias.
        float offset = (j & 1) ? -1e-15f : 1e-15f;
        float sum = 0.0f;
        for (int32_t c = 0; c < channels; c++) {
            float v = in[size_t(j) * channels + c] + offset;
            out[size_t(j) * channels + c] = v;
            sum += v;
        }
        engine->mono[j] = sum;
    }

    AudSfxControl* controls[] = {&engine->inputHighCut, &engine->earlyGain, &engine->lateGain, &engine->rotation,
                                 &engine->outputFactor};
    // Must run once per block, before the first frame, because a second call would see no change
    // and cancel the ramp.
    for (AudSfxControl* control : controls)
        BeginBlock(*control);
    for (AudSfxTap& tap : engine->mainTaps)
        BeginBlock(tap);
    for (AudSfxLateLine& line : engine->late) {
        BeginBlock(line.decayGain);
        BeginBlock(line.highCut);
        BeginBlock(line.mainTap);
    }

    for (uint32_t j = 0; j < frames; j++) {
        float g = At(engine->inputHighCut, j, frames);
        float* s = engine->highCutState;
        // Two one-pole low-passes in series. At g = 0.5 a step to 1 gives 0.5 then 0.75 in the
        // first state, and 0.25 then 0.5 in the second; g near 1 passes almost everything.
        s[0] = g * engine->mono[j] + (1.0f - g) * s[0];
        s[1] = g * s[0] + (1.0f - g) * s[1];
        float y = s[1];
        if (engine->lowShelfOn) {
            const float* k = engine->lowShelf;
            float* z = engine->lowShelfState;
            float shelved = k[0] * y + z[0];
            // Uses the old z[1], so it must come before z[1] is replaced.
            z[0] = k[1] * y + k[3] * shelved + z[1];
            z[1] = k[2] * y + k[4] * shelved;
            y = shelved;
        }
        Write(engine->mainLine, y);

        float early[1 + AUD_SFX_EARLY_TAPS];
        float e = At(engine->earlyGain, j, frames) * ReadTap(engine->mainLine, engine->mainTaps[0], j, frames);
        for (int32_t d = 0; d < 2; d++) {
            AudSfxRing& ring = engine->diffusers[d];
            // An all-pass: it smears the signal in time without colouring its spectrum. With an
            // empty ring an input of 1 gives -0.63 and stores 1 - 0.63 × 0.63 = 0.6031, which
            // comes out after the delay.
            float diffused = Read(ring, engine->diffuserTaps[d]) - DIFFUSER_COEFFICIENT * e;
            Write(ring, e + DIFFUSER_COEFFICIENT * diffused);
            e = diffused;
        }
        Write(engine->earlyLine, e);
        early[0] = e;
        for (int32_t k = 0; k < AUD_SFX_EARLY_TAPS; k++)
            early[1 + k] = Read(engine->earlyLine, engine->earlyTaps[k]);

        float lateGain = At(engine->lateGain, j, frames);
        float w = At(engine->outputFactor, j, frames);
        float z[AUD_SFX_LATE_LINES];
        for (int32_t k = 0; k < AUD_SFX_LATE_LINES; k++) {
            AudSfxLateLine& line = engine->late[k];
            float v = lateGain * ReadTap(engine->mainLine, engine->mainTaps[1 + k], j, frames);
            // The feedback: what the mixing stage wrote to this ring earlier returns scaled by the
            // decay gain. The low-pass below sits inside the loop, so highs lose more on each
            // pass.
            float u = At(line.decayGain, j, frames) * ReadTap(line.ring, line.mainTap, j, frames);
            float h = w * (v + u);
            float c = At(line.highCut, j, frames);
            line.state = c * h + (1.0f - c) * line.state;
            z[k] = line.state;
        }
        float a = At(engine->rotation, j, frames);
        // Spans 1, 2 and 4 pair each line with the one whose index differs in that bit, so after
        // three stages every input reaches every line. This needs a power-of-two line count.
        // Rotation 0 leaves the lines unmixed.
        for (int32_t span = 1; span < AUD_SFX_LATE_LINES; span <<= 1) {
            for (int32_t p = 0; p < AUD_SFX_LATE_LINES; p++) {
                if (p & span)
                    continue;
                float first = z[p], second = z[p + span];
                z[p] = first + a * second;
                z[p + span] = second - a * first;
            }
        }
        // Shifting by one line keeps the signal moving through all eight lines even at rotation 0.
        for (int32_t k = 0; k < AUD_SFX_LATE_LINES; k++)
            Write(engine->late[k].ring, z[(k + 1) % AUD_SFX_LATE_LINES]);

        for (int32_t c = 0; c < channels; c++) {
            size_t at = size_t(j) * channels + c;
            // The mask has 32 bits, so later channels pass through; testing `c` first also avoids
            // an undefined shift.
            if (c >= 32 || !((mask >> c) & 1)) {
                out[at] = in[at];
                continue;
            }
            float v = 0.0f;
            if (channels <= AUD_SFX_LATE_LINES) {
                for (int32_t k = c; k < AUD_SFX_LATE_LINES; k += channels)
                    v += early[k] + Read(engine->late[k].ring, engine->late[k].outputTap);
            }
            if (dry != 0.0f)
                v += dry * in[at];
            out[at] = v;
        }

        // Rings step only after every read and write of the frame, since all taps count from the
        // same write position.
        Step(engine->mainLine);
        Step(engine->earlyLine);
        for (AudSfxRing& ring : engine->diffusers)
            Step(ring);
        for (AudSfxLateLine& line : engine->late)
            Step(line.ring);
    }

    // Without this, the next block would crossfade from the old position again. Controls need no
    // such step, as BeginBlock has already moved them on.
    for (AudSfxTap& tap : engine->mainTaps)
        EndBlock(tap);
    for (AudSfxLateLine& line : engine->late)
        EndBlock(line.mainTap);
}
