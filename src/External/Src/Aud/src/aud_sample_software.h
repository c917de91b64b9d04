// The software sample: a sound held whole in memory for the software mixer. The resampling kernels
// read up to three frames past the current one, so the sample keeps four guard frames after its
// loop end that continue the loop, and keeps the own bytes of that area to give them back when the
// loop changes or a caller locks that region.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_soundi.h"

struct AudOutput;

struct AudSoftwareSample : AudSound {
    AudResult Release(bool free) override;
    // The region `length` bytes at `offset`, continued at the data's start past its end.
    // AudResInvalidParam (nulls and zeros written) for an offset at or past the data or a length
    // above it.
    AudResult Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                   uint32_t* secondLength) override;
    // Applies the guard for the current loop mode.
    AudResult Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength) override;
    // The sound's set mode, then the guard for the new loop mode.
    AudResult SetMode(uint32_t mode) override;

    // Writes the frames after the loop end that continue the loop (mode 2 or 4), or gives the own
    // bytes back (mode 1).
    void ApplyGuard();
    void RestoreGuard();

    void* buffer = nullptr;  // the allocation holding the data; null when the data is the caller's
    uint8_t* savedTail = nullptr;
    uint8_t inlineTail[8] = {};
    bool guardApplied = false;
};

// Makes a sample of `format` (or fills `*sample` when it is already one) for `system`'s software
// output: data for the format record's length with room for the guard frames on both sides, none
// with mode AUD_MODE_MEMORY_POINT (the caller's data is played in place, and no guard is ever
// written into it). A sample being filled again gives up what it held. AudResFormat for a format
// the system cannot take, AudResNoMemory.
AudResult IAudSoftwareSampleCreate(AudSystem* system, uint32_t mode, const AudWaveFormat* format, AudSound** sample);
