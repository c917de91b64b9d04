// EAX as both the DirectSound and the OpenAL outputs speak it: the property sets' identifiers and
// the global reverb's listener blocks made from the engine's reverb record.
#pragma once

#include <windows.h>

#include <cstdint>

#include "External/Src/Aud/src/aud_reverbi.h"

inline const GUID AUD_EAX2_LISTENER = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
inline const GUID AUD_EAX2_BUFFER = {0x0306A6A7, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
inline const GUID AUD_EAX3_LISTENER = {0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
inline const GUID AUD_EAX3_BUFFER = {0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
inline const GUID AUD_EAX4_CONTEXT = {0x1D4870AD, 0x0DEF, 0x43C0, {0xA4, 0x0C, 0x52, 0x36, 0x32, 0x29, 0x63, 0x42}};
inline const GUID AUD_EAX4_SLOT0 = {0xC4D79F1E, 0xF1AC, 0x436B, {0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69}};
inline const GUID AUD_EAX4_SLOT1 = {0x08C00E96, 0x74BE, 0x4491, {0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17}};
inline const GUID AUD_EAX4_SLOT2 = {0x1D433B88, 0xF0F6, 0x4637, {0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD}};
inline const GUID AUD_EAX4_SLOT3 = {0xEFFF08EA, 0xC7D8, 0x44AB, {0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64}};
inline const GUID AUD_EAX4_SOURCE = {0x1B86B823, 0x22DF, 0x4EAE, {0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27}};
// The reverb effect that EAX 4 and EAX 5 effect slots load.
inline const GUID AUD_EAX_REVERB_EFFECT = {
    0x0CF95C8F, 0xA3CC, 0x4849, {0xB0, 0xB6, 0x83, 0x2E, 0xCC, 0x18, 0x22, 0xDF}};

// The EAX 3 listener block, also an EAX 4 and EAX 5 reverb slot's: environment to room rolloff
// factor, then the flags.
struct AudEax3Listener {
    uint32_t environment;
    float environmentSize, environmentDiffusion;
    int32_t room, roomHF, roomLF;
    float decayTime, decayHFRatio, decayLFRatio;
    int32_t reflections;
    float reflectionsDelay, reflectionsPan[3];
    int32_t reverb;
    float reverbDelay, reverbPan[3];
    float echoTime, echoDepth, modulationTime, modulationDepth, airAbsorptionHF, hfReference, lfReference;
    float roomRolloffFactor;
    uint32_t flags;
};
static_assert(sizeof(AudEax3Listener) == 112, "EAX 3 listener block");

struct AudEax2Listener {
    int32_t room, roomHF;
    float roomRolloffFactor, decayTime, decayHFRatio;
    int32_t reflections;
    float reflectionsDelay;
    int32_t reverb;
    float reverbDelay;
    uint32_t environment;
    float environmentSize, environmentDiffusion, airAbsorptionHF;
    uint32_t flags;
};
static_assert(sizeof(AudEax2Listener) == 56, "EAX 2 listener block");

// The blocks of the reverb record `p`; a negative environment is sent as 0, and only the low eight
// flag bits, which EAX defines.
AudEax3Listener AudEax3ListenerOf(const AudReverbProperties& p);
AudEax2Listener AudEax2ListenerOf(const AudReverbProperties& p);
