// Reverb objects: reverb properties per instance (four per object) and per channel, handed to the
// instance's reverb unit and, for the system's global reverb, to the output. The system keeps a
// global reverb, an ambient 3D reverb and a list of user 3D reverbs; software voices feed each
// active instance's unit through a send connection filed under the channel's index.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

struct AudDsp;
struct AudDspConnection;

const int32_t AUD_REVERB_INSTANCES = 4;

// The global reverb's properties; integers are millibels or counts.
struct AudReverbProperties {
    int32_t instance;
    int32_t environment;  // -1 off
    float environmentSize;
    float environmentDiffusion;
    int32_t room;
    int32_t roomHF;
    int32_t roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    int32_t reverb;
    float reverbDelay;
    float reverbPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    float airAbsorptionHF;
    float hfReference;
    float lfReference;
    float roomRolloffFactor;
    float diffusion;
    float density;
    uint32_t flags;
};
static_assert(sizeof(AudReverbProperties) == 31 * 4, "31 fields of 32 bits");

// One channel's reverb settings.
struct AudReverbChannelProperties {
    int32_t direct;
    int32_t directHF;
    int32_t room;
    int32_t roomHF;
    int32_t obstruction;
    float obstructionLFRatio;
    int32_t occlusion;
    float occlusionLFRatio;
    float occlusionRoomRatio;
    float occlusionDirectRatio;
    int32_t exclusion;
    float exclusionLFRatio;
    int32_t outsideVolumeHF;
    float dopplerFactor;
    float rolloffFactor;
    float roomRolloffFactor;
    float airAbsorptionFactor;
    uint32_t flags;
};
static_assert(sizeof(AudReverbChannelProperties) == 18 * 4, "18 fields of 32 bits");

struct AudReverbChannel {
    AudReverbChannelProperties properties;
    AudDspConnection* connection;  // the channel's send into the instance's unit
    float gain;
};

struct AudReverbInstance {
    AudDsp* unit;                // null until made
    AudReverbChannel* channels;  // one per channel of the system
    AudReverbProperties properties;
};

struct AudReverb {
    AudLink link;
    AudReverbInstance instances[AUD_REVERB_INSTANCES];
    AudSystem* system;
    bool systemReverb;  // the global and the ambient reverb
    bool is3D;
    int32_t active;
    int32_t kind;
    AudVector position;
    float minDistance;
    float maxDistance;
    float gain;
};

// The off preset (instance 0).
const AudReverbProperties& AudReverbOffPreset();
// The per-channel defaults.
const AudReverbChannelProperties& AudReverbChannelDefaults();

// Empties the object, then gives instance 0 the off preset and its per-channel array
// (AudResNoMemory), instances 1..3 a 0xCC pattern with their numbers.
AudResult IAudReverbInit(AudReverb* reverb, AudSystem* system, bool is3D, int32_t kind);
// Clamps every field into its range and stores it for the record's instance
// (AudResReverbInstance outside 0..3); the instance's unit and, for the global reverb, the output
// receive what changed (everything with `force`).
AudResult IAudReverbSetProperties(AudReverb* reverb, const AudReverbProperties* properties, bool force);
// The properties of the instance named by the record's first field.
AudResult IAudReverbGetProperties(AudReverb* reverb, AudReverbProperties* properties);
// AudResReverbInstance for an instance outside 0..3 or without a per-channel array,
// AudResInvalidParam for a channel outside the system's.
AudResult IAudReverbGetChannelProperties(AudReverb* reverb, int32_t instance, int32_t channel,
                                         AudReverbChannelProperties* properties, AudDspConnection** connection);
// Stores the properties (when given) and the connection (when given).
AudResult IAudReverbSetChannelProperties(AudReverb* reverb, int32_t instance, int32_t channel,
                                         const AudReverbChannelProperties* properties, AudDspConnection* connection);
AudResult IAudReverbGetChannelGain(AudReverb* reverb, int32_t instance, int32_t channel, float* gain);
AudResult IAudReverbSetChannelGain(AudReverb* reverb, int32_t instance, int32_t channel, float gain);
// Frees the per-channel arrays and releases the instance units; with `free` the record too.
void IAudReverbRelease(AudReverb* reverb, bool free);
// The instance a channel's reverb record addresses by its flags: 0x10, 0x20, 0x40 give 1, 2, 3.
int32_t IAudReverbInstanceOf(const AudReverbChannelProperties& properties);
