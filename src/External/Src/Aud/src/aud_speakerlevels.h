// Speaker-level matrices for the channels that are given per-speaker levels: one entry per channel
// of the system, each matrix allocated on first demand and kept for reuse, so that channels starting
// and stopping allocate nothing once warmed up.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

struct AudSpeakerLevelsEntry {
    int32_t inUse;
    float* matrix;
};

struct AudSpeakerLevelsPool {
    AudSpeakerLevelsEntry* entries;  // made on first use, one per channel
    AudSystem* system;
};

// A zeroed matrix of speakers x maximum input channels floats (row s: the levels of speaker s).
// AudResNoMemory when the entries or the matrix cannot be made.
AudResult AudSpeakerLevelsPoolTake(AudSpeakerLevelsPool* pool, float** matrix);
// Marks the matrix free; its memory stays with its entry. A matrix the pool does not own is ignored.
void AudSpeakerLevelsPoolGiveBack(AudSpeakerLevelsPool* pool, float* matrix);
// Frees every matrix and the entries.
void AudSpeakerLevelsPoolClose(AudSpeakerLevelsPool* pool);
