// The decode thread and its tasks: MP3 data decoded into a device sound in memory, or streamed
// into a device buffer, and fade-outs of device sounds. The game thread creates tasks and polls
// them through HDecodeTask handles; SndUpdate sweeps finished ones.
//
// Interim: the decode thread is not built yet; tasks finish at once without a device sound.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/sound/snddev.h"

typedef HHandle HDecodeTask;
struct SndFilterChain;

// Starts the thread for the current device; returns 1 when it runs.
int SndDecodeInitialize();
// Stops the thread and destroys every task.
void SndDecodeShutdown();
// The game thread's sweep of finished tasks, every frame.
void SndDecodeUpdate();
// A task decoding `bytes` of `data` (held in `file`) for a sound with `flags`; with
// SND_FLAG_STREAMING it streams. `filter` may be null. Close the handle with HandleClose.
HDecodeTask SndDecodeTaskCreate(HFile file, const void* data, uint32_t bytes, uint32_t flags,
                                SndFilterChain* filter);
// 0 while the task runs; 1 when done, with its device sound (a reference for the caller, or null),
// the device buffer's bytes and the PCM format. May close the handle and null it.
int SndDecodeTaskPoll(HDecodeTask* task, SndDeviceSound** sound, uint32_t* bufferBytes, SndWaveFormat* format);
// Fades `sound` out over `ms` from `baseDb`, then stops it; the task takes its own reference.
void SndDecodeFadeOut(SndDeviceSound* sound, uint32_t ms, int32_t baseDb);
// 1 when `bytes` of `data` played with `flags` must be streamed rather than decoded to memory.
int SndDecodeShouldStream(const void* data, uint32_t bytes, uint32_t flags);
