// Sound scripts: compiled programs in chunk containers of type 8 that play other sounds, music
// and parameters under one name. The cache builds their code; a scripted sound runs a context
// from its scheduler.
//
// Interim: scripts are not built yet; no code is built, so a script file plays nothing.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/riff.h"
#include "engine/sound/sound.h"

typedef HHandle HSndScriptCode;
typedef HHandle HSndScriptContext;

// The code of the script file `name` from its open container, or null.
HSndScriptCode SndScriptCodeCreate(const wchar_t* name, HRiff riff);
// A context that runs `code` at `position` with `distance` and `flags`, or null.
HSndScriptContext SndScriptContextCreate(HSndScriptCode code, const SndVector& position, float distance,
                                         uint32_t flags);
// Stops the context's sounds, with a fade of `fadeMs`.
void SndScriptContextStop(HSndScriptContext context, uint32_t fadeMs);
// Starts the script over: its sounds and music handles are closed.
void SndScriptContextReset(HSndScriptContext context);
void SndScriptContextSetVolume(HSndScriptContext context, float volume);
void SndScriptContextSetPosition(HSndScriptContext context, const SndVector& position);
void SndScriptContextSetValue(HSndScriptContext context, uint32_t key, int32_t value);
// The first non-zero level among the context's sounds.
float SndScriptContextGetLevel(HSndScriptContext context);
// The scheduler: runs the due scripts, every update.
void SndScriptUpdate();
