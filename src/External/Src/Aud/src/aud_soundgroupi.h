// Sound groups: named sets of sounds with a volume and an audible limit. Every sound belongs to
// the system's master sound group ("Aud master group") unless it is given another.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

struct AudSoundGroup {
    AudLink link;  // in one of the system's two lists of sound groups
    AudSystem* system;
    AudLink sounds;  // nodes of AudSound::soundGroupLink
    char* name;
    int32_t maxAudible;  // -1 none
    int32_t maxAudibleBehavior;
    int32_t playingCount;
    float fadeSeconds;
    float volume;
};

// Creates a group named `name` (may be null) in the system's list of other groups.
// AudResInvalidParam for a null out pointer, AudResNoMemory.
AudResult IAudSoundGroupCreate(AudSystem* system, const char* name, AudSoundGroup** group);
// Frees the name, unlinks and frees the group; its sounds keep no reference to it.
void IAudSoundGroupRelease(AudSoundGroup* group);
// The sum over the member sounds of the channels playing each.
AudResult IAudSoundGroupCountPlaying(AudSoundGroup* group, int32_t* count);
