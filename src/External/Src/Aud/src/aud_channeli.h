// The channel: the engine's playing voice as callers see it, one slot of the system's channel
// array addressed by a 32-bit handle (aud.h). It holds everything a caller sets and forwards each
// setting to the one to sixteen voices that make its sound; it computes what depends on the
// listeners (distance, cone, doppler, occlusion), keeps its place in the system's list of channels
// sorted by importance, and moves to an emulated voice when it turns quiet. Until a channel has
// been started it drives no voice, and every operation that needs one answers AudResInvalidHandle.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"
#include "External/Src/Aud/src/aud_reverbi.h"

const int32_t AUD_CHANNEL_MAX_VOICES = 16;

struct AudVoice;
struct AudChannelGroup;
struct AudDsp;
struct AudRolloffPoint;
struct AudSyncPoint;

// Flags of a channel.
const uint32_t AUD_CHANNEL_PAUSED = 0x1;
const uint32_t AUD_CHANNEL_MUTED = 0x2;
const uint32_t AUD_CHANNEL_VIRTUAL_AT_SETUP = 0x4;  // the voice exchange clears it
const uint32_t AUD_CHANNEL_MUTE_IN_EFFECT = 0x8;    // its own mute or a group's
const uint32_t AUD_CHANNEL_3D_CHANGED = 0x10;
const uint32_t AUD_CHANNEL_DSP_INSERTED = 0x20;
const uint32_t AUD_CHANNEL_VIRTUAL_BY_VOLUME = 0x40;
const uint32_t AUD_CHANNEL_SETTING_UP = 0x100;
const uint32_t AUD_CHANNEL_STOP_DEFERRED = 0x400;

// Which speaker setting was made last; it is applied again after moves and swaps.
const int32_t AUD_SPEAKERS_PAN = 0;
const int32_t AUD_SPEAKERS_MIX = 1;
const int32_t AUD_SPEAKERS_MATRIX = 2;

const uint32_t AUD_SORT_KEY_NONE = 0xFFFFFFFF;

// Callback kinds.
const int32_t AUD_CHANNEL_CALLBACK_END = 0;
const int32_t AUD_CHANNEL_CALLBACK_VIRTUAL = 1;
const int32_t AUD_CHANNEL_CALLBACK_SYNCPOINT = 2;
typedef AudResult (*AudChannelCallback)(AudChannelHandle channel, int32_t kind, void* user, int32_t detail,
                                        int32_t reserved);

struct AudChannelCallbackSlot {
    AudChannelCallback callback;
    void* user;
};

struct AudChannel {
    AudLink usedLink;    // the system's free or used list
    AudLink sortedLink;  // the system's importance-sorted list
    uint32_t sortKey;    // compared unsigned; AUD_SORT_KEY_NONE for a channel without one
    int32_t index;
    AudChannelHandle handleStarted;  // the handle issued at the last start
    AudSystem* system;
    int32_t voiceCount;
    AudVoice* voices[AUD_CHANNEL_MAX_VOICES];
    AudChannelHandle handleCurrent;
    uint32_t flags;
    int32_t speakerKind;
    int32_t priority;  // 0 most important
    AudSyncPoint* syncCursor;  // the sound's next sync point in play direction; null without any
    uint32_t syncLastPosition;  // PCM samples, where the sync points were last examined
    AudChannelGroup* group;
    AudLink groupLink;
    float fade;  // the sound group's fade of this channel, 0..1
    float fadeTarget;
    uint32_t endDelay;  // milliseconds
    uint64_t startTime;  // on the mixer clock; 0 none
    uint64_t endTime;
    float volume;
    float frequency;
    float pan;
    float speakerMix[8];
    float inputLevels[AUD_CHANNEL_MAX_VOICES];
    float* levelMatrix;  // speakers x maximum input channels, from the system's pool
    float occlusionFactor;  // 1 - direct occlusion
    float distanceVolume;
    float dopplerFactor;
    AudVector position3D;
    AudVector velocity3D;
    float distance;
    float minDistance;
    float maxDistance;
    float coneVolume;
    float coneInsideAngle;
    float coneOutsideAngle;
    float coneOutsideVolume;
    AudVector coneOrientation;
    float directOcclusion;
    float reverbOcclusion;
    float directOcclusionTarget;
    float reverbOcclusionTarget;
    const AudRolloffPoint* rolloff;
    int32_t rolloffCount;
    float panLevel3D;  // 0 pure 2D .. 1 pure 3D
    float dopplerLevel;
    AudChannelCallbackSlot callbacks[3];
    void* userData;
    // Set by the voices and read back by them.
    float directPathGain;  // from the channel's reverb direct level
    float spreadAngle;     // degrees
    float lowFrequencyLevel;
};

// --- Sync points (aud_channel_sync.cpp) ---

// Puts the cursor on the sound's first sync point (a start).
void IAudChannelSyncStart(AudChannel* channel);
// Puts the cursor on the first sync point at or beyond the position in play direction, without
// callbacks (after a jump: set position, a change of play direction).
void IAudChannelSyncReseat(AudChannel* channel);
// Calls the sync-point callback for every point play passed since the last examination, in play
// order; when the position moved back (the sound looped), to the list's end and on from its other
// end. The first real channel's failure to tell its position is returned.
AudResult IAudChannelSyncExamine(AudChannel* channel);

// A free channel `index` of `system`.
void IAudChannelConstruct(AudChannel* channel, AudSystem* system, int32_t index);
// The handle with its reuse count advanced past `base` (65535 is followed by 1).
AudChannelHandle IAudChannelHandleAdvance(AudChannelHandle base);
// Resolves `handle` (aud.h) to its channel: AudResInvalidHandle for a system that is not alive or a
// channel outside its array or ended, AudResNotInitialized for a system without channels,
// AudResChannelReused once the channel has been started again.
AudResult IAudChannelValidate(AudChannelHandle handle, AudChannel** channel);
// The channel of `handle` with at least one voice (AudResInvalidHandle otherwise).
AudResult IAudChannelResolve(AudChannelHandle handle, AudChannel** channel);

// --- Starting and stopping ---

// Starts the channel on the voices it holds, from a sound (`sound`) or a DSP unit (`dsp`). `fresh`
// distinguishes a new start from a restart after a voice swap; `silent` starts it faded out.
AudResult IAudChannelStart(AudChannel* channel, AudSound* sound, AudDsp* dsp, bool paused, bool fresh, bool silent);

// Options of a stop, in order.
struct AudChannelStopOptions {
    bool resetHandle;
    bool freeList;
    bool clear;
    bool markStopped;
    bool endNotify;
    bool groupReset;
    int32_t passOn;  // handed to the voices' stop
    bool endDelay;
};
AudResult IAudChannelStopInternal(AudChannel* channel, const AudChannelStopOptions& options);
// The public stop: handle reset, free list, clearing, mark stopped, end notification, group reset.
AudResult IAudChannelStop(AudChannel* channel);
// True while a voice plays; with none playing but an end delay left, true and the stop deferred.
// AudResChannelReused when the channel was started again since its current handle was issued.
AudResult IAudChannelIsPlaying(AudChannel* channel, bool* playing);

// --- Settings: each applies to every voice in turn and answers the first failure ---

AudResult IAudChannelSetVolume(AudChannel* channel, float volume, bool force);
AudResult IAudChannelSetFrequency(AudChannel* channel, float frequency);
AudResult IAudChannelSetPan(AudChannel* channel, float pan, bool forward);
AudResult IAudChannelSetSpeakerMix(AudChannel* channel, const float levels[8], bool forward);
AudResult IAudChannelSetSpeakerLevels(AudChannel* channel, int32_t speaker, const float* levels, int32_t count,
                                      bool forward);
AudResult IAudChannelGetSpeakerLevels(AudChannel* channel, int32_t speaker, float* levels, int32_t count);
AudResult IAudChannelSetMute(AudChannel* channel, bool mute);
AudResult IAudChannelSetPaused(AudChannel* channel, bool paused);
// Type 0 the end delay in milliseconds (`low`), 1 the start time, 2 the end time (mixer clock).
AudResult IAudChannelSetDelay(AudChannel* channel, int32_t type, uint32_t high, uint32_t low);
AudResult IAudChannelSet3DAttributes(AudChannel* channel, const AudVector* position, const AudVector* velocity);
AudResult IAudChannelSet3DMinMaxDistance(AudChannel* channel, float minDistance, float maxDistance);
AudResult IAudChannelSet3DOcclusion(AudChannel* channel, float direct, float reverb, bool immediate);
AudResult IAudChannelSetReverbProperties(AudChannel* channel, const AudReverbChannelProperties* properties);
AudResult IAudChannelGetReverbProperties(AudChannel* channel, AudReverbChannelProperties* properties);
// Null means the system's master group.
AudResult IAudChannelSetChannelGroup(AudChannel* channel, AudChannelGroup* group, bool forward);
AudResult IAudChannelSetPosition(AudChannel* channel, uint32_t position, uint32_t unit);
AudResult IAudChannelGetPosition(AudChannel* channel, uint32_t* position, uint32_t unit);
AudResult IAudChannelSetLoopCount(AudChannel* channel, int32_t count);
AudResult IAudChannelGetLoopCount(AudChannel* channel, int32_t* count);
AudResult IAudChannelSetLoopPoints(AudChannel* channel, uint32_t start, uint32_t startUnit, uint32_t end,
                                   uint32_t endUnit);
AudResult IAudChannelGetLoopPoints(AudChannel* channel, uint32_t* start, uint32_t startUnit, uint32_t* end,
                                   uint32_t endUnit);
AudResult IAudChannelSetMode(AudChannel* channel, uint32_t mode);
AudResult IAudChannelGetMode(AudChannel* channel, uint32_t* mode);
// Inserts an insertable effect unit between the channel's head and its source.
AudResult IAudChannelAddDsp(AudChannel* channel, AudDsp* dsp);
// The first voice's sound or DSP source, and its head unit.
AudResult IAudChannelGetCurrentSound(AudChannel* channel, AudSound** sound);
AudResult IAudChannelGetDspHead(AudChannel* channel, AudDsp** head);

// --- Per-update work (aud_channel_update.cpp) ---

// Brings the channel up to date with the listeners and `elapsedMs` of time.
AudResult IAudChannelUpdate(AudChannel* channel, uint32_t elapsedMs);
// Distance, cone and doppler factors from the system's listeners.
AudResult IAudChannelCompute3D(AudChannel* channel, uint32_t elapsedMs);
// How loud the channel is heard, 0..1; `withFade` includes the sound group's fade.
float IAudChannelGetAudibility(const AudChannel* channel, bool withFade);
// Recomputes the key from priority and audibility, moves the channel to emulation when it turned
// quiet, and re-sorts it.
AudResult IAudChannelUpdateSortKey(AudChannel* channel);
AudResult IAudChannelSetVirtual(AudChannel* channel, bool isVirtual);
// The voices the channel drives, in index order.
void IAudChannelGetVoices(AudChannel* channel, AudVoice*** voices, int32_t* count);

// The state a channel carries from one set of voices to another.
struct AudChannelSavedState {
    uint32_t mode;
    uint32_t position;
    uint32_t loopStart;
    uint32_t loopEnd;
    int32_t loopCount;
    AudSound* sound;
    AudDsp* dsp;
    bool mute;
    bool paused;
    AudChannelGroup* group;
    AudDsp* effect;  // an inserted effect unit, or null
    float levelMatrix[8][AUD_CHANNEL_MAX_VOICES];  // rows of the speaker-level matrix
    bool hadMatrix;
    AudReverbChannelProperties reverb;
};
void IAudChannelSaveState(AudChannel* channel, AudChannelSavedState* state);
// Starts the saved source again on the channel's current voices, paused and not fresh, and puts
// the saved settings back.
AudResult IAudChannelRestoreState(AudChannel* channel, const AudChannelSavedState& state);

// True when the channel plays through a 3D voice.
bool IAudChannelIs3D(const AudChannel* channel);
