// Implements aud_dsp_effect.h: the effect descriptions, their parameter tables and the frame that
// joins the unit base's callbacks to the effect classes.
#include "External/Src/Aud/src/aud_dsp_effect.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "External/Src/Aud/src/aud_dsp_effect_units.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// --- Parameter tables, as each description carries them ---

const AudDspParameterDesc s_oscillatorParams[] = {
    {0, 5, 0, "Oscillator type", "", "Select a waveform type"},
    {1, 22000, 220, "Frequency", "hz",
     "Playback frequency of tone, for example music note A above middle C is 440.0."},
};
// Rows read lowest, highest, default, name, unit, help text. A row's place is the parameter index:
// CResonantFilter takes index 0 as the cutoff and any other as the resonance, so the order here
// must match SetParameter.
const AudDspParameterDesc s_lowpassParams[] = {
    {10, 22000, 5000, "Cutoff freq", "hz",
     "Lowpass cutoff frequency in hz.   1.0 to output 22000.0.  Default = 5000.0."},
    {1, 10, 1, "Resonance", "", "Lowpass resonance Q value. 1.0 to 10.0.  Default = 1.0."},
};
// The resonance ends up in a negative power of ten in CItLowpass::MakeCoefficients: 1 gives a
// damping factor of about 0.979, 127 one of about 0.064.
const AudDspParameterDesc s_itLowpassParams[] = {
    {1, 22000, 5000, "Cutoff freq", "hz", "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0"},
    {1, 127, 1, "Resonance", "", "Lowpass resonance Q value. 0.0 to 127.0.  Default = 1.0"},
};
// A single row, which is why CLowpassSimple ignores the index it is given. At the top of the
// range, 22000, that unit copies its input unfiltered.
const AudDspParameterDesc s_lowpassSimpleParams[] = {
    {10, 22000, 5000, "Cutoff freq", "hz", "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0"},
};
// CHighpass lowers the cutoff further, to 10 hz below half the mixer rate: at 32000 hz a setting
// of 22000 is stored as 15990.
const AudDspParameterDesc s_highpassParams[] = {
    {1, 22000, 5000, "Cutoff freq", "hz",
     "Highpass cutoff frequency in hz.   10.0 to 22000.0.  Default = 5000.0."},
    {1, 10, 1, "Resonance", "", "Highpass resonance Q value. 1.0 to 10.0.  Default = 1.0."},
};
const AudDspParameterDesc s_echoParams[] = {
    {1, 5000, 500, "Delay", "ms", "Echo delay in ms.  10  to 5000.  Default = 500."},
    {0, 1, 0.5f, "Decay", "%",
     "Echo decay per delay.  0 to 1.  1.0 = No decay, 0.0 = total decay.  Default = 0.5."},
    {0, 16, 0, "Max channels", "channels",
     "Maximum channels supported.  0 to 16.  0 = same as aud's default output polyphony, 1 = mono, 2 = stereo "
     "etc.  Default = 0.  It is suggested to leave at 0!"},
    {0, 1, 1, "Drymix", "%", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 1.0."},
    {0, 1, 1, "Wetmix", "%", "Volume of echo delay signal to pass to output.  0.0 to 1.0. Default = 1.0."},
};
const AudDspParameterDesc s_flangeParams[] = {
    {0, 1, 0.45f, "Drymix", "%", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.45."},
    {0, 1, 0.55f, "Wetmix", "%", "Volume of flange signal to pass to output.  0.0 to 1.0. Default = 0.55."},
    {0.01f, 1, 1, "Depth", "", "Flange depth.  0.01 to 1.0.  Default = 1.0."},
    {0, 20, 0.1f, "Rate", "hz", "Flange speed in hz.  0.0 to 20.0.  Default = 0.1."},
};
const AudDspParameterDesc s_distortionParams[] = {
    {0, 1, 0.5f, "Level", "", "Distortion value.  0.0 to 1.0.  Default = 0.5."},
};
const AudDspParameterDesc s_normalizeParams[] = {
    {0, 20000, 5000, "Fade in time", "seconds",
     "Time to ramp the silence to full in ms.  0.0 to 20000.0. Default = 5000.0."},
    {0, 1, 0.1f, "Lowest volume", "",
     "Lower volume range threshold to ignore.  0.0 to 1.0.  Default = 0.1.  Raise higher to stop amplification "
     "of very quiet signals."},
    {0, 100000, 20, "Maximum amp", "x",
     "Maximum amplification allowed.  1.0 to 100000.0.  Default = 20.0.  1.0 = no amplifaction, higher values "
     "allow more boost."},
};
// CParamEq divides by the frequency gain when it makes its coefficients, so the lowest gain has to
// stay above zero.
const AudDspParameterDesc s_paramEqParams[] = {
    {20, 22000, 8000, "Center freq", "hz", "Frequency center.  20.0 to 22000.0.  Default = 8000.0."},
    {0.2f, 5, 1, "Octave range", "octaves",
     "Octave range around the center frequency to filter.  0.2 to 5.0.  Default = 1.0."},
    {0.05f, 3, 1, "Frequency gain", "", "Frequency Gain.  0.05 to 3.0.  Default = 1.0."},
};
const AudDspParameterDesc s_pitchParams[] = {
    {0.5f, 2, 1, "Pitch", "x",
     "Pitch value.  0.5 to 2.0.  Default = 1.0. 0.5 = one octave down, 2.0 = one octave up.  1.0 does not change "
     "the pitch."},
    {256, 4096, 1024, "FFT size", "",
     "FFT window size.  256, 512, 1024, 2048, 4096.  Default = 1024.  Increase this to reduce 'smearing'.  This "
     "effect is a warbling sound similar to when an mp3 is encoded at very low bitrates."},
    {1, 32, 4, "Overlap", "",
     "Window overlap.  1 to 32.  Default = 4.  Increase this to reduce 'tremolo' effect.  Increasing it by a "
     "factor of 2 doubles the CPU usage."},
    {0, 16, 0, "Max channels", "channels",
     "Maximum channels supported.  0 to 16.  0 = same as aud's default output polyphony, 1 = mono, 2 = stereo "
     "etc.  See remarks for more.  Default = 0.  It is suggested to leave at 0!"},
};
const AudDspParameterDesc s_chorusParams[] = {
    {0, 1, 0.5f, "Dry mix", "", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.5."},
    {0, 1, 0.5f, "Wet mix tap 1", "", "Volume of 1st chorus tap.  0.0 to 1.0.  Default = 0.5."},
    {0, 1, 0.5f, "Wet mix tap 2", "",
     "Volume of 2nd chorus tap. This tap is 90 degrees out of phase of the first tap.  0.0 to 1.0.  Default = "
     "0.5."},
    {0, 1, 0.5f, "Wet mix tap 3", "",
     "Volume of 3rd chorus tap. This tap is 90 degrees out of phase of the second tap.  0.0 to 1.0.  Default = "
     "0.5."},
    {0, 100, 40, "Delay", "ms", "Chorus delay in ms.  0.1 to 100.0.  Default = 40.0 ms."},
    {0, 20, 0.8f, "Rate", "hz", "Chorus modulation rate in hz.  0.0 to 20.0.  Default = 0.8 hz."},
    {0, 1, 0.03f, "Depth", "", "Chorus modulation depth.  0.0 to 1.0.  Default = 0.03."},
    {0, 1, 0, "Feedback", "",
     "Chorus feedback.  Controls how much of the wet signal gets fed back into the chorus buffer.  0.0 to 1.0.  "
     "Default = 0.0."},
};
const AudDspParameterDesc s_reverbParams[] = {
    {0, 1, 0.5f, "Roomsize", "", "Roomsize.  0.0 to 1.0.  Default = 0.5"},
    {0, 1, 0.5f, "Damp", "", "Damp.  0.0 to 1.0.  Default = 0.5"},
    {0, 1, 0.33f, "Wet", "", "Wet mix.  0.0 to 1.0.  Default = 0.33"},
    {0, 1, 0.66f, "Dry", "", "Dry mix.  0.0 to 1.0.  Default = 0.66"},
    {0, 1, 1, "Width", "", "Width.  0.0 to 1.0.  Default = 1.0"},
    {0, 1, 0, "Mode", "", "Mode.  0, 1.  Default = 0"},
};
const AudDspParameterDesc s_itEchoParams[] = {
    {0, 100, 50, "WetDryMix", "",
     "Ratio of wet (processed) signal to dry (unprocessed) signal. Must be in the range from 0.0 through 100.0 "
     "(all wet). The default value is 50."},
    {0, 100, 50, "Feedback", "%",
     "Percentage of output fed back into input, in the range from 0.0 through 100.0. The default value is 50."},
    {1, 2000, 500, "LeftDelay", "ms",
     "Delay for left channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 "
     "ms."},
    {1, 2000, 500, "RightDelay", "ms",
     "Delay for right channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 "
     "ms."},
    {0, 1, 0, "PanDelay", "",
     "Value that specifies whether to swap left and right delays with each successive echo. The default value "
     "is zero, meaning no swap. Possible values are defined as 0.0 (equivalent to FALSE) and 1.0 (equivalent to "
     "TRUE)."},
};
// The compressor's row in s_kinds has defaultsMayFail false, so a default from this table that is
// refused does not stop the unit from being made.
const AudDspParameterDesc s_compressorParams[] = {
    {-60, 0, 0, "Threshold", "dB", "Compressor threshold [-60dB, 0dB]  Default = 0dB."},
    {10, 200, 50, "Attack", "ms", "Compressor attack time. [10ms,200ms]  Default = 50ms."},
    {20, 1000, 50, "Release", "ms", "Compressor release time. [10ms,1000ms]  Default = 50ms."},
    {0, 30, 0, "Make up gain", "dB", "Compressor make up gain [0dB, 30dB]  Default = 0dB."},
};
// Levels in mB are hundredths of a decibel, so -10000 is -100 dB. Room and Reflections default to
// the bottom of their ranges.
const AudDspParameterDesc s_sfxReverbParams[] = {
    {-10000, 0, 0, "Dry Level", "mB", "Dry Level"},
    {-10000, 0, -10000, "Room", "mB", "Room"},
    {-10000, 0, 0, "Room HF", "mB", "Room HF"},
    {0, 10, 0, "Room Rolloff", "", "Room Rolloff Factor"},
    {0.1f, 20, 1, "Decay Time", "s", "Decay Time"},
    {0.1f, 2, 0.5f, "Decay HF Ratio", "", "Decay HF Ratio"},
    {-10000, 1000, -10000, "Reflections", "mB", "Reflections"},
    {0, 0.3f, 0.02f, "Reflect Delay", "", "Reflections Delay"},
    {-10000, 2000, 0, "Reverb", "mB", "Reverb"},
    {0, 0.1f, 0.04f, "Reverb Delay", "s", "Reverb Delay"},
    {0, 100, 100, "Diffusion", "%", "Diffusion"},
    {0, 100, 100, "Density", "%", "Density"},
    {20, 20000, 5000, "HF Reference", "Hz", "HF Reference"},
    {-10000, 0, 0, "Room LF", "mB", "Room LF"},
    {20, 1000, 250, "LF Reference", "Hz", "LF Reference"},
};

// --- The frame between the unit base and the effect classes ---

struct EffectKind {
    // The key FindKind searches by. It is not the row's position: the simple lowpass has type 19
    // but stands fourth.
    int32_t type;
    // Copied into the description and cut to AUD_DSP_NAME_CHARS - 1 characters.
    const char* name;
    // Passed on as the description's channel count: 1 for the oscillator, 0 for the other units.
    int32_t channels;
    // Borrowed, not copied: the descriptions keep this pointer, so it must name a table that lives
    // as long as the program.
    const AudDspParameterDesc* parameters;
    int32_t numParameters;
    // Returns a new effect that the caller owns, or null, which EffectCreate reports as
    // AudResNoMemory.
    CAudEffect* (*make)();
    // False leaves the description's reset callback null, as for the distortion and the
    // compressor.
    bool hasReset;
    bool defaultsMayFail;  // false: create ignores what setting a default returns
};

// Expands to two initialisers, the table pointer and its row count, so parameters and
// numParameters cannot drift apart. It needs the array itself; on a pointer the sizeof division
// would give a wrong count.
#define KV_AUD_PARAMS(table) table, int32_t(sizeof(table) / sizeof(table[0]))

// Registration order, which is also the index order of the system's DSP list.
const EffectKind s_kinds[] = {
    {AUD_EFFECT_OSCILLATOR, "Aud Oscillator", 1, KV_AUD_PARAMS(s_oscillatorParams), AudEffectNewOscillator, true,
     true},
    {AUD_EFFECT_LOWPASS, "Aud Lowpass", 0, KV_AUD_PARAMS(s_lowpassParams), AudEffectNewLowpass, true, true},
    {AUD_EFFECT_IT_LOWPASS, "Aud IT Lowpass", 0, KV_AUD_PARAMS(s_itLowpassParams), AudEffectNewItLowpass, true,
     true},
    {AUD_EFFECT_LOWPASS_SIMPLE, "Aud Lowpass Simple", 0, KV_AUD_PARAMS(s_lowpassSimpleParams),
     AudEffectNewLowpassSimple, true, true},
    {AUD_EFFECT_HIGHPASS, "Aud Highpass", 0, KV_AUD_PARAMS(s_highpassParams), AudEffectNewHighpass, true, true},
    {AUD_EFFECT_ECHO, "Aud Echo", 0, KV_AUD_PARAMS(s_echoParams), AudEffectNewEcho, true, true},
    {AUD_EFFECT_FLANGE, "Aud Flange", 0, KV_AUD_PARAMS(s_flangeParams), AudEffectNewFlange, true, true},
    {AUD_EFFECT_DISTORTION, "Aud Distortion", 0, KV_AUD_PARAMS(s_distortionParams), AudEffectNewDistortion, false,
     true},
    {AUD_EFFECT_NORMALIZE, "Aud Normalize", 0, KV_AUD_PARAMS(s_normalizeParams), AudEffectNewNormalize, true,
     true},
    {AUD_EFFECT_PARAMEQ, "Aud ParamEQ", 0, KV_AUD_PARAMS(s_paramEqParams), AudEffectNewParamEq, true, true},
    {AUD_EFFECT_PITCH_SHIFTER, "Aud Pitch Shifter", 0, KV_AUD_PARAMS(s_pitchParams), AudEffectNewPitchShifter,
     true, true},
    {AUD_EFFECT_CHORUS, "Aud Chorus", 0, KV_AUD_PARAMS(s_chorusParams), AudEffectNewChorus, true, true},
    {AUD_EFFECT_REVERB, "Aud Reverb", 0, KV_AUD_PARAMS(s_reverbParams), AudEffectNewReverb, true, true},
    {AUD_EFFECT_IT_ECHO, "Aud IT Echo", 0, KV_AUD_PARAMS(s_itEchoParams), AudEffectNewItEcho, true, true},
    {AUD_EFFECT_COMPRESSOR, "Aud Compressor", 0, KV_AUD_PARAMS(s_compressorParams), AudEffectNewCompressor, false,
     false},
    {AUD_EFFECT_SFX_REVERB, "SFX Reverb", 0, KV_AUD_PARAMS(s_sfxReverbParams), AudEffectNewSfxReverb, true, true},
};
// Taken from the table at compile time so that it can size Descriptions::entries; a new row in
// s_kinds is registered without further change.
const int32_t EFFECT_KINDS = int32_t(sizeof(s_kinds) / sizeof(s_kinds[0]));

#undef KV_AUD_PARAMS

// A linear search over sixteen rows, run when a unit is created and not per block. Null means that
// the type has no row.
const EffectKind* FindKind(int32_t type) {
    for (const EffectKind& kind : s_kinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

// Every callback after create gets its effect this way. The cast is valid because EffectCreate
// stores the pointer as a CAudEffect*; storing a subclass pointer there instead could break it.
CAudEffect* EffectOf(AudDspState* state) {
    return static_cast<CAudEffect*>(state->pluginData);
}

// Deletes through the base pointer, which works because CAudEffect has a virtual destructor.
// Clearing the plug-in data afterwards makes later callbacks see null and take their early exits.
void DeleteEffect(AudDspState* state) {
    AudMemDelete(EffectOf(state), __FILE__, __LINE__);
    state->pluginData = nullptr;
}

// Makes the effect in a fixed order: allocate, link it to its unit, Create, parameter defaults in
// index order, Created. The first failure that counts skips the remaining steps and deletes the
// effect.
AudResult EffectCreate(AudDspState* state) {
    AudDsp* dsp = state->instance;
    const EffectKind* kind = FindKind(dsp->description.type);
    if (!kind)
        return AudResInvalidParam;
    CAudEffect* effect = kind->make();
    if (!effect)
        return AudResNoMemory;
    // Both links must stand before Create and the defaults. System, MixerRate and ActiveMask go
    // through m_dsp (the highpass asks for the rate as its cutoff is set), and EffectSetParameter
    // finds the effect through pluginData, answering AudResNotInitialized without it.
    effect->m_dsp = dsp;
    state->pluginData = effect;
    AudResult result = effect->Create();
    // The test on result skips the loop when Create failed and ends it at the first default that
    // failed and counts.
    for (int32_t i = 0; result == AudResOk && i < kind->numParameters; i++) {
        // Defaults go through the unit's public setter and not straight to the effect, so they
        // take the same way as a value set by a caller.
        AudResult set = AudDspSetParameter(dsp, i, kind->parameters[i].defaultValue);
        if (kind->defaultsMayFail)
            result = set;
    }
    // Comes after the defaults because the filters build their first coefficients here from the
    // stored parameters.
    if (result == AudResOk)
        result = effect->Created();
    // Covers a failure in Create, in a default and in Created alike, so a failed create leaves no
    // effect behind in the plug-in data.
    if (result != AudResOk)
        DeleteEffect(state);
    return result;
}

AudResult EffectRelease(AudDspState* state) {
    DeleteEffect(state);
    return AudResOk;
}

// A unit without an effect has no history to clear, so null counts as success here, while the
// parameter callbacks report AudResNotInitialized.
AudResult EffectReset(AudDspState* state) {
    CAudEffect* effect = EffectOf(state);
    return effect ? effect->Reset() : AudResOk;
}

AudResult EffectRead(AudDspState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                     int32_t outChannels) {
    CAudEffect* effect = EffectOf(state);
    // With no input or no effect the call succeeds and leaves out exactly as it was; nothing is
    // copied or cleared.
    if (!in || !effect)
        return AudResOk;
    return effect->Process(in, out, length, inChannels, outChannels);
}

AudResult EffectSetParameter(AudDspState* state, int32_t index, float value) {
    CAudEffect* effect = EffectOf(state);
    return effect ? effect->SetParameter(index, value) : AudResNotInitialized;
}

// The effect always writes into local storage, so its classes need no null checks and a caller may
// leave out value, text or both.
AudResult EffectGetParameter(AudDspState* state, int32_t index, float* value, char* text) {
    CAudEffect* effect = EffectOf(state);
    if (!effect)
        return AudResNotInitialized;
    // Zeroed so that the text is an empty string when the effect writes none. The size is the one
    // AudEffectText prints into.
    char own[32] = {};
    float got = 0.0f;
    AudResult result = effect->GetParameter(index, &got, own);
    if (value)
        *value = got;
    // Copies all 32 bytes whatever the length of the string, so the caller's buffer must hold 32.
    // Value and text are filled even when result is an error.
    if (text)
        memcpy(text, own, sizeof(own));
    return result;
}

// Holds the ready-made descriptions, one per row of s_kinds and in the same order.
struct Descriptions {
    AudDspDescriptionInternal entries[EFFECT_KINDS];
    Descriptions() {
        // Gives null or 0 to the fields not assigned below, and supplies the terminating zero that
        // strncpy leaves out when a name fills its limit.
        memset(entries, 0, sizeof(entries));
        for (int32_t i = 0; i < EFFECT_KINDS; i++) {
            const EffectKind& kind = s_kinds[i];
            AudDspDescription& desc = entries[i].desc;
            strncpy(desc.name, kind.name, AUD_DSP_NAME_CHARS - 1);
            desc.version = AUD_EFFECT_VERSION;
            desc.channels = kind.channels;
            // All units share the same callbacks. EffectCreate tells them apart by type, and from
            // then on the virtual methods of the effect do.
            desc.create = EffectCreate;
            desc.release = EffectRelease;
            desc.reset = kind.hasReset ? EffectReset : nullptr;
            desc.read = EffectRead;
            desc.numParameters = kind.numParameters;
            desc.parameters = kind.parameters;
            desc.setParameter = EffectSetParameter;
            desc.getParameter = EffectGetParameter;
            // The type stands beside the public description, not in it; EffectCreate reads it back
            // from the unit to find the row again.
            entries[i].type = kind.type;
            entries[i].category = AUD_DSP_CATEGORY_FILTER;
        }
    }
};

// Built on first use, which C++ guarantees happens once even if two threads arrive together, and
// kept until the program ends. The pointers handed to the factory and by AudEffectDescribe
// therefore stay valid.
const Descriptions& AllDescriptions() {
    static const Descriptions s_descriptions;
    return s_descriptions;
}

}  // namespace

// Stops at the first description that is refused and returns its result; those registered before
// it are not taken back.
AudResult AudEffectRegisterAll(AudPluginFactory* factory) {
    for (const AudDspDescriptionInternal& description : AllDescriptions().entries) {
        AudResult result = AudPluginRegisterDsp(factory, &description, nullptr, nullptr);
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

// The result points into the shared table, so the caller must neither change nor free it.
const AudDspDescriptionInternal* AudEffectDescribe(int32_t type) {
    for (const AudDspDescriptionInternal& description : AllDescriptions().entries) {
        if (description.type == type)
            return &description;
    }
    return nullptr;
}

// --- Shared services of the effect classes ---

int32_t CAudEffect::MixerRate() const {
    // Starts at 0 so that a query that leaves it untouched also ends in the fallback. Callers
    // divide by the rate, so it must never be 0 or negative.
    int32_t rate = 0;
    AudSystemGetSoftwareFormat(System(), &rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate > 0 ? rate : 48000;
}

// Works as MixerRate does, with stereo as the fallback when no positive count comes back.
int32_t CAudEffect::MixerChannels() const {
    int32_t channels = 0;
    AudSystemGetSoftwareFormat(System(), nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    return channels > 0 ? channels : 2;
}

int32_t CAudEffect::MixerMaxInputChannels() const {
    int32_t channels = 0;
    AudSystemGetSoftwareFormat(System(), nullptr, nullptr, nullptr, &channels, nullptr, nullptr);
    return channels > 0 ? channels : 0;
}

// Only hands out the lock, which belongs to the system; the caller has to enter and leave it.
AudCritSect* CAudEffect::DspApiLock() const {
    return System()->dspApiLock;
}

// Channels from 16 on count as inactive, since AudEffectIsActive refuses them, and a count of 0
// gives false.
bool AudEffectAnyActive(uint16_t mask, int32_t channels) {
    for (int32_t c = 0; c < channels; c++) {
        if (AudEffectIsActive(mask, c))
            return true;
    }
    return false;
}

// Uses memmove so that partly overlapping buffers work too. The factors are widened before
// multiplying so that the byte count does not wrap in 32 bits.
void AudEffectCopy(const float* in, float* out, uint32_t length, int32_t channels) {
    if (in != out)
        memmove(out, in, sizeof(float) * size_t(length) * size_t(channels));
}

// On true the output is complete and the caller should return at once; on false nothing has been
// written. With 0 channels it gives true.
bool AudEffectPassWhenInactive(const float* in, float* out, uint32_t length, int32_t channels, uint16_t mask) {
    if (AudEffectAnyActive(mask, channels))
        return false;
    AudEffectCopy(in, out, length, channels);
    return true;
}

// In place, the inactive channels already hold their samples, so there is nothing to do. Active
// channels are left for the caller to write.
void AudEffectCopyInactive(const float* in, float* out, uint32_t length, int32_t channels, uint16_t mask) {
    if (in == out)
        return;
    for (int32_t c = 0; c < channels; c++) {
        if (AudEffectIsActive(mask, c))
            continue;
        // Walks one channel through the interleaved block: with 2 channels, channel 1 is at
        // positions 1, 3, 5 and so on.
        for (uint32_t f = 0; f < length; f++)
            out[size_t(f) * channels + c] = in[size_t(f) * channels + c];
    }
}

// Covers the first quarter turn from cos 0 = 1 up to, but not including, 90 degrees. The angle is
// worked out in double and only the result rounded to float.
CAudCosineTable::CAudCosineTable() {
    for (int32_t i = 0; i < 8192; i++)
        m_table[i] = float(cos(double(i) * 2.0 * AUD_PI / 32768.0));
}

// Cosine is even, so the sign is dropped, and the mask removes whole cycles. Phase 0.5 gives b =
// 16384 and so -m_table[0] = -1. The scaled phase must fit an int32_t, so the phase must stay
// below 65536 in size.
float CAudCosineTable::Cos(float phase) const {
    int32_t n = int32_t(phase * 32768.0f);
    int32_t b = (n < 0 ? -n : n) & 32767;
    // Quarters 1 and 3 mirror the table with 16383 - b and 32767 - b, which keeps the index within
    // 0 to 8191: b = 8192 reads entry 8191, about -0.0002 where the exact cosine is 0. The
    // four-lane Cos uses the same indices, so a change here must be made there too.
    switch (b / 8192) {
        case 0:
            return m_table[b];
        case 1:
            return -m_table[16383 - b];
        case 2:
            return -m_table[b - 16384];
        default:
            return m_table[32767 - b];
    }
}

// Longer text is cut to 31 characters and still terminated. The buffer must have room for 32 bytes
// whatever the format prints.
void AudEffectText(char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, 32, format, args);
    va_end(args);
}

namespace {

// One switch for the whole process, a plain bool without a lock, so change it only while no block
// is being processed.
bool s_unrolledPaths = true;

}  // namespace

// FilterBlock asks once per block, so a block never changes path halfway.
bool AudEffectUnrolledPaths() {
    return s_unrolledPaths;
}

// The setting stays until the next call; a test that turns the paths off has to turn them on
// again.
void AudEffectTestUseUnrolledPaths(bool use) {
    s_unrolledPaths = use;
}
