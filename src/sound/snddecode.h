// The decode thread and its tasks: MP3 data decoded into a device sound in memory, or streamed
// into the ring of a device sound that plays while it is refilled (from an MP3 file or from the
// adaptive-music library), and fade-outs of device sounds. The game thread creates tasks and
// polls them through HDecodeTask handles; the thread "DsDecodeThread" runs them; SndUpdate's sweep
// deletes the finished ones once their owners let go. A lock guards only the two task lists; task
// work runs outside it.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "sound/snddev.h"

typedef HHandle HDecodeTask;
struct SndFilterChain;

const uint32_t SND_DECODE_TASK_KEY = HandleKey("sdec");

// Sounds larger than this stream rather than decode into memory.
const uint32_t SND_DECODE_STREAM_BYTES = 0x40000;

// Called on the game thread when a task is done (from the sweep, or at once when it already is).
typedef void (*SndDecodeDoneProc)(void* param);

// Starts the MP3 tables, loads the music library and starts the thread; returns 1 when it runs.
int SndDecodeInitialize();
// Stops the thread, destroys every task (no done callbacks) and unloads the music library.
void SndDecodeShutdown();
// The game thread's sweep of finished tasks, every frame; works at most every 166 ms.
void SndDecodeUpdate();

// A task decoding `bytes` of `data` (held in `file`, which the task keeps open) for a sound with
// `flags`; with SND_FLAG_STREAMING it streams. `filter` (may be null) gets the PCM. Close the
// handle with HandleClose.
HDecodeTask SndDecodeTaskCreate(HFile file, const void* data, uint32_t bytes, uint32_t flags,
                                SndFilterChain* filter);
// A task streaming the output of the music library's `instance` (non-zero).
HDecodeTask SndDecodeTaskCreateMusic(uint32_t instance);
// 0 while the task runs; 1 when done, with its device sound (a reference for the caller, or null),
// the device buffer's bytes and the PCM format. Closes and nulls the handle unless it delivered a
// playing stream, which runs until its handle is closed.
int SndDecodeTaskPoll(HDecodeTask* task, SndDeviceSound** sound, uint32_t* bufferBytes, SndWaveFormat* format);
// Calls `proc` with `param` once the task of `task` is done and swept; at once when it is gone.
void SndDecodeTaskSetDoneCallback(HDecodeTask task, SndDecodeDoneProc proc, void* param);
// Fades `sound` out over `ms` from `baseDb`, then releases it; the task takes its own reference.
// No fade (0 ms) silences it at once.
void SndDecodeFadeOut(SndDeviceSound* sound, uint32_t ms, int32_t baseDb);
// 1 when `bytes` of `data` played with `flags` must be streamed rather than decoded to memory.
int SndDecodeShouldStream(const void* data, uint32_t bytes, uint32_t flags);

// The device decode tasks use: the sound system's current one, unless a test set another.
CSndDevice* SndDecodeDevice();

// --- For tests only ---
// Makes `device` the one tasks use (null: the sound system's), and `clock` the millisecond clock
// of fades and sweeps (null: the executive's).
void SndDecodeTestSetDevice(CSndDevice* device);
void SndDecodeTestSetClock(uint32_t (*clock)());
// Sets the running flag without a thread, as SndDecodeInitialize does: done callbacks then run.
void SndDecodeTestSetRunning(bool running);
// Runs one service pass on the calling thread, as the decode thread does; its time-out.
uint32_t SndDecodeTestService();
// The tasks in the active and in the finished list.
uint32_t SndDecodeTestActiveCount();
uint32_t SndDecodeTestFinishedCount();
