// Interim sound scripts of sndscript.h.
#include "engine/sound/sndscript.h"

#include "base/rtl/log.h"

// Code and contexts both come back as null handles, so the stop, reset and setter calls do nothing
// and levels read 0. Only the request for code leaves a trace in the log.
HSndScriptCode SndScriptCodeCreate(const wchar_t*, HRiff) {
    LogMsg(0, "SndScriptCodeCreate (interim)");
    return nullptr;
}

// Null whatever `code` is, so a caller must cope with having no context.
HSndScriptContext SndScriptContextCreate(HSndScriptCode, const SndVector&, float, uint32_t) {
    return nullptr;
}

void SndScriptContextStop(HSndScriptContext, uint32_t) {}

void SndScriptContextReset(HSndScriptContext) {}

void SndScriptContextSetVolume(HSndScriptContext, float) {}

void SndScriptContextSetPosition(HSndScriptContext, const SndVector&) {}

void SndScriptContextSetValue(HSndScriptContext, uint32_t, int32_t) {}

float SndScriptContextGetLevel(HSndScriptContext) {
    return 0.0f;
}

void SndScriptUpdate() {}
