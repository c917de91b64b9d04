// Channel groups: a DSP unit per group under the system's channel-group target unit, and the gains
// the group's channels multiply in. The master group ("Aud master group") exists from the system's
// initialisation to its close; every channel starts in it.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

struct AudDsp;

struct AudChannelGroup {
    AudLink link;
    AudSystem* system;
    AudDsp* dsp;
    AudDsp* dspHead;  // the same unit unless an effect sits in front
    AudChannelGroup* parent;
    AudLink channels;
    char* name;
    float volume;
    float effectiveVolume;
    float directGain;  // multiplied into the channels' audibility
    float reverbGain;
    float pitch;
    float effectivePitch;
    bool mute;
    bool paused;
};

// Creates a group (with its unit "ChannelGroup:<name>" under the target unit when the system mixes
// in software). AudResInvalidParam for a null out pointer, AudResNoMemory.
AudResult IAudChannelGroupCreate(AudSystem* system, const char* name, AudChannelGroup** group);
// Releases the group and its units; `isMaster` allows the master group's release (the close's).
AudResult IAudChannelGroupRelease(AudChannelGroup* group, bool isMaster);
// The master group; AudResNotInitialized (null written) when there is none.
AudResult IAudSystemGetMasterChannelGroup(AudSystem* system, AudChannelGroup** group);
