/*
 * Holds the settings of a reverb object and passes them on to whatever renders them. A record of
 * properties is clamped, stored in the instance it names and sent to that instance's DSP unit
 * field by field; the system's global reverb also hands the whole record to the output.
 * Per-channel settings, send connections and gains are only filed here, in an array that
 * initialisation gives to instance 0 alone. Initialisation starts with a release, so the object
 * must already be zeroed or previously initialised, not raw memory.
 */
#include "External/Src/Aud/src/aud_reverbi.h"

#include <cstring>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

template <typename T>
T Clamp(T value, T low, T high) {
    return value < low ? low : value > high ? high : value;
}

// NaN fails both comparisons; it becomes the low end.
float ClampF(float value, float low, float high) {
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// Copies the whole record first, so the fields without a range (instance, both pan vectors and
// flags) pass through as given. For example a room of 500 is stored as 0, and a decayTime of NaN
// as 0.1.
AudReverbProperties Clamped(const AudReverbProperties& p) {
    AudReverbProperties c = p;
    c.environment = Clamp(p.environment, -1, 25);
    c.environmentSize = ClampF(p.environmentSize, 1.0f, 100.0f);
    c.environmentDiffusion = ClampF(p.environmentDiffusion, 0.0f, 1.0f);
    c.room = Clamp(p.room, -10000, 0);
    c.roomHF = Clamp(p.roomHF, -10000, 0);
    c.roomLF = Clamp(p.roomLF, -10000, 0);
    c.decayTime = ClampF(p.decayTime, 0.1f, 20.0f);
    c.decayHFRatio = ClampF(p.decayHFRatio, 0.1f, 2.0f);
    c.decayLFRatio = ClampF(p.decayLFRatio, 0.1f, 2.0f);
    c.reflections = Clamp(p.reflections, -10000, 1000);
    c.reflectionsDelay = ClampF(p.reflectionsDelay, 0.0f, 0.3f);
    c.reverb = Clamp(p.reverb, -10000, 2000);
    c.reverbDelay = ClampF(p.reverbDelay, 0.0f, 0.1f);
    c.echoTime = ClampF(p.echoTime, 0.075f, 0.25f);
    c.echoDepth = ClampF(p.echoDepth, 0.0f, 1.0f);
    c.modulationTime = ClampF(p.modulationTime, 0.04f, 4.0f);
    c.modulationDepth = ClampF(p.modulationDepth, 0.0f, 1.0f);
    c.airAbsorptionHF = ClampF(p.airAbsorptionHF, -100.0f, 0.0f);
    c.hfReference = ClampF(p.hfReference, 1000.0f, 20000.0f);
    c.lfReference = ClampF(p.lfReference, 20.0f, 1000.0f);
    c.roomRolloffFactor = ClampF(p.roomRolloffFactor, 0.0f, 10.0f);
    c.diffusion = ClampF(p.diffusion, 0.0f, 100.0f);
    c.density = ClampF(p.density, 0.0f, 100.0f);
    return c;
}

// The reverb unit's parameter of each field it takes.
struct UnitParameter {
    int32_t index;
    float (*value)(const AudReverbProperties& p);
};

// Values go to the unit as floats, so the integer fields are converted here. Fields missing from
// this table, such as environment, the echo and modulation pairs and the pans, do not reach the
// unit as parameters. The indices do not follow the field order: roomLF is 13, although it sits
// next to roomHF in the record.
const UnitParameter UNIT_PARAMETERS[] = {
    {1, [](const AudReverbProperties& p) { return float(p.room); }},
    {2, [](const AudReverbProperties& p) { return float(p.roomHF); }},
    {3, [](const AudReverbProperties& p) { return p.roomRolloffFactor; }},
    {4, [](const AudReverbProperties& p) { return p.decayTime; }},
    {5, [](const AudReverbProperties& p) { return p.decayHFRatio; }},
    {6, [](const AudReverbProperties& p) { return float(p.reflections); }},
    {7, [](const AudReverbProperties& p) { return p.reflectionsDelay; }},
    {8, [](const AudReverbProperties& p) { return float(p.reverb); }},
    {9, [](const AudReverbProperties& p) { return p.reverbDelay; }},
    {10, [](const AudReverbProperties& p) { return p.diffusion; }},
    {11, [](const AudReverbProperties& p) { return p.density; }},
    {12, [](const AudReverbProperties& p) { return p.hfReference; }},
    {13, [](const AudReverbProperties& p) { return float(p.roomLF); }},
    {14, [](const AudReverbProperties& p) { return p.lfReference; }},
};

bool ValidInstance(int32_t instance) {
    return instance >= 0 && instance < AUD_REVERB_INSTANCES;
}

// Shared gate of the four per-channel calls. The instance is checked before it is used as an
// index, and an instance without an array gives the same error as a number out of range. The entry
// pointer is written only on success.
AudResult ChannelEntry(AudReverb* reverb, int32_t instance, int32_t channel, AudReverbChannel** entry) {
    if (!ValidInstance(instance) || !reverb->instances[instance].channels)
        return AudResReverbInstance;
    if (!reverb->system || channel < 0 || channel >= reverb->system->channelCount)
        return AudResInvalidParam;
    *entry = &reverb->instances[instance].channels[channel];
    return AudResOk;
}

}  // namespace

const AudReverbProperties& AudReverbOffPreset() {
    // The values are positional and must stay in the field order of the record. All of them lie
    // within the ranges of Clamped, so storing the preset changes nothing in it.
    static const AudReverbProperties s_off = {0,      -1,     7.5f,  1.0f,  -10000, -10000, 0,     1.0f,
                                              1.0f,   1.0f,   -2602, 0.007f, {0, 0, 0}, 200, 0.011f, {0, 0, 0},
                                              0.25f,  0.0f,   0.25f, 0.0f,  -5.0f,  5000.0f, 250.0f, 0.0f,
                                              0.0f,   0.0f,   0x33F};
    return s_off;
}

const AudReverbChannelProperties& AudReverbChannelDefaults() {
    static const AudReverbChannelProperties s_defaults = {0,    0, 0, 0, 0, 0.0f, 0, 0.25f, 1.5f, 1.0f,
                                                          0,    1.0f, 0, 0.0f, 0.0f, 0.0f, 1.0f, 15};
    return s_defaults;
}

// The bits are tested from the lowest up, so the first one set wins: 0x30 gives 1, not 2. The
// channel defaults have flags 15, which sets none of the three bits and so addresses instance 0.
int32_t IAudReverbInstanceOf(const AudReverbChannelProperties& properties) {
    if (properties.flags & 0x10)
        return 1;
    if (properties.flags & 0x20)
        return 2;
    if (properties.flags & 0x40)
        return 3;
    return 0;
}

AudResult IAudReverbInit(AudReverb* reverb, AudSystem* system, bool is3D, int32_t kind) {
    IAudReverbRelease(reverb, false);
    // Must be set before the properties are stored below, because that call reads the system to
    // find the output.
    reverb->system = system;
    reverb->kind = kind;
    reverb->active = 1;
    for (int32_t i = 0; i < AUD_REVERB_INSTANCES; i++) {
        AudReverbInstance& instance = reverb->instances[i];
        // The pattern read as an integer or a float is a huge negative number outside every
        // clamped range. The first record stored for instances 1 to 3 therefore differs from it in
        // every unit parameter, and a unit present by then gets them all even without force. The
        // fill also covers the instance number, which is why that is written afterwards.
        memset(&instance.properties, 0xCC, sizeof(instance.properties));
        instance.properties.instance = i;
    }
    // For the global reverb this already calls the output. If that fails, initialisation stops
    // before the channel array exists, and the per-channel calls answer AudResReverbInstance.
    AudResult result = IAudReverbSetProperties(reverb, &AudReverbOffPreset(), false);
    if (result != AudResOk)
        return result;
    int32_t channels = system->channelCount;
    // At least one entry is allocated, so a system with no channels still gets an array. The
    // channel check then refuses each index with AudResInvalidParam, as nothing is below a count
    // of 0.
    AudReverbChannel* entries = static_cast<AudReverbChannel*>(
        AudMemCalloc(sizeof(AudReverbChannel) * size_t(channels > 0 ? channels : 1), __FILE__, __LINE__, 0));
    if (!entries)
        return AudResNoMemory;
    for (int32_t c = 0; c < channels; c++) {
        entries[c].properties = AudReverbChannelDefaults();
        entries[c].connection = nullptr;
        entries[c].gain = 0.0f;
    }
    reverb->instances[0].channels = entries;
    reverb->position = {0, 0, 0};
    reverb->minDistance = reverb->maxDistance = 0.0f;
    reverb->gain = 0.0f;
    reverb->is3D = is3D;
    return AudResOk;
}

AudResult IAudReverbSetProperties(AudReverb* reverb, const AudReverbProperties* properties, bool force) {
    if (!properties)
        return AudResInvalidParam;
    if (!ValidInstance(properties->instance))
        return AudResReverbInstance;
    AudReverbInstance& instance = reverb->instances[properties->instance];
    // Taken before the store overwrites it, as the loop below compares old and new values to find
    // what to send.
    AudReverbProperties previous = instance.properties;
    instance.properties = Clamped(*properties);
    const AudReverbProperties& now = instance.properties;
    AudSystem* system = reverb->system;
    if (instance.unit) {
        // Only a system reverb can be switched off, by environment -1, and not while the system's
        // 3D reverb flag is up. A user reverb's unit stays active whatever its environment says.
        bool active = !(reverb->systemReverb && now.environment == -1) || (system && system->reverb3DActive);
        AudDspSetActive(instance.unit, active);
        if (!active)
            AudDspReset(instance.unit);
        // Parameters are sent to an inactive unit too, so its settings are current when it is
        // switched on again.
        for (const UnitParameter& parameter : UNIT_PARAMETERS) {
            float value = parameter.value(now);
            // Both sides are clamped values, so a room going from 0 to 500 counts as unchanged. A
            // unit attached after its record was stored has missed those values and needs a call
            // with force.
            if (force || value != parameter.value(previous))
                AudDspSetParameter(instance.unit, parameter.index, value);
        }
    }
    // The global reverb is recognised by its address inside the system. The output gets the
    // complete clamped record on each call, changed or not, and its result is returned; if it
    // fails, the stored record and the unit keep the new values.
    if (system && reverb == &system->globalReverb && system->output && system->output->description.setReverbProperties)
        return system->output->description.setReverbProperties(&system->output->state, &now);
    return AudResOk;
}

// The record is both input and output: the caller fills in the instance number, and the rest is
// overwritten.
AudResult IAudReverbGetProperties(AudReverb* reverb, AudReverbProperties* properties) {
    if (!properties)
        return AudResInvalidParam;
    if (!ValidInstance(properties->instance))
        return AudResReverbInstance;
    *properties = reverb->instances[properties->instance].properties;
    return AudResOk;
}

// Either output may be null when the caller wants just the other. On an error neither is written.
AudResult IAudReverbGetChannelProperties(AudReverb* reverb, int32_t instance, int32_t channel,
                                         AudReverbChannelProperties* properties, AudDspConnection** connection) {
    AudReverbChannel* entry = nullptr;
    AudResult result = ChannelEntry(reverb, instance, channel, &entry);
    if (result != AudResOk)
        return result;
    if (properties)
        *properties = entry->properties;
    if (connection)
        *connection = entry->connection;
    return AudResOk;
}

// A null argument means "leave as it is", so this call cannot clear a stored connection. The
// properties are stored as given, without clamping.
AudResult IAudReverbSetChannelProperties(AudReverb* reverb, int32_t instance, int32_t channel,
                                         const AudReverbChannelProperties* properties, AudDspConnection* connection) {
    AudReverbChannel* entry = nullptr;
    AudResult result = ChannelEntry(reverb, instance, channel, &entry);
    if (result != AudResOk)
        return result;
    if (properties)
        entry->properties = *properties;
    if (connection)
        entry->connection = connection;
    return AudResOk;
}

AudResult IAudReverbGetChannelGain(AudReverb* reverb, int32_t instance, int32_t channel, float* gain) {
    AudReverbChannel* entry = nullptr;
    AudResult result = ChannelEntry(reverb, instance, channel, &entry);
    if (result == AudResOk && gain)
        *gain = entry->gain;
    return result;
}

// Only records the value for the getter; nothing is clamped or sent to the unit.
AudResult IAudReverbSetChannelGain(AudReverb* reverb, int32_t instance, int32_t channel, float gain) {
    AudReverbChannel* entry = nullptr;
    AudResult result = ChannelEntry(reverb, instance, channel, &entry);
    if (result == AudResOk)
        entry->gain = gain;
    return result;
}

// Also the first step of initialisation, hence the pointers are cleared after freeing: with free
// false the record remains and can be filled again.
void IAudReverbRelease(AudReverb* reverb, bool free) {
    for (AudReverbInstance& instance : reverb->instances) {
        AudMemFree(instance.channels, __FILE__, __LINE__, 0);
        instance.channels = nullptr;
        if (instance.unit) {
            AudDspRelease(instance.unit, true);
            instance.unit = nullptr;
        }
    }
    // The link goes first, so that the test below no longer counts this reverb. When the last user
    // reverb leaves, the system's 3D flag drops, and a system reverb with environment -1 goes
    // inactive the next time its properties are set.
    AudLinkRemove(&reverb->link);
    AudSystem* system = reverb->system;
    if (system && AudLinkIsEmpty(&system->userReverbs))
        system->reverb3DActive = false;
    if (free)
        AudMemFree(reverb, __FILE__, __LINE__, 0);
}
