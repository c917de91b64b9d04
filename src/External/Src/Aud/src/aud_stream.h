// Streams: sounds decoded while they play. A stream sound owns a small ring-buffer sample that its
// codec decodes into; its playback record, the stream channel, drives one voice per channel of the
// ring, starts them looping over it and, on the system's stream pass, refills the part of the ring
// they have played and keeps the stream's logical play position.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_voice.h"

struct AudStreamSound : AudSound {
    bool IsStream() const override { return true; }
    // The sound's set mode; a loop asked for lets a stream that had decoded to its end go on.
    AudResult SetMode(uint32_t mode) override;
    // AudResNotReady while the stream opens; the count also sets the loops still to decode.
    AudResult SetLoopCount(int32_t count) override;

    int32_t loopsLeft = -1;  // loops still to decode, -1 without limit
    int32_t sentenceEntry = 0;
    int32_t currentSubsound = 0;
    uint32_t position = 0;      // samples decoded of the current sub-sound
    uint32_t lastPosition = 0;  // the position before the latest decode
    bool decodeFinished = false;
    bool ringRefilled = false;  // the ring was refilled block by block since its last whole fill
};

struct AudStreamChannel : AudVoice {
    AudStreamChannel();
    bool IsStream() const override { return true; }
    AudResult Alloc() override;
    AudResult Start() override;
    AudResult UpdateStream() override;
    AudResult Tick(uint32_t elapsedMs) override;
    AudResult Update3D() override;
    AudResult MoveToGroup(AudChannelGroup* from, AudChannelGroup* to) override;
    AudResult Stop(int32_t reserved, bool clearState, bool release) override;
    AudResult SetPaused(bool paused) override;
    AudResult SetVolume(float volume) override;
    AudResult SetFrequency(float frequency) override;
    AudResult SetPan(float pan, float frontBack) override;
    AudResult SetDelay() override;
    AudResult SetSpeakerMix(const float levels[8]) override;
    AudResult SetSpeakerLevels(int32_t speaker, const float* levels, int32_t count) override;
    AudResult SetLevelsVolume(float volume) override;
    AudResult SetPosition(uint32_t position, uint32_t unit) override;
    AudResult GetPosition(uint32_t* position, uint32_t unit) override;
    AudResult SetLoopPoints(uint32_t start, uint32_t length) override;
    AudResult SetLoopCount(int32_t count) override;
    AudResult Set3DAttributes() override;
    AudResult Set3DMinMaxDistance() override;
    AudResult Set3DOcclusion(float direct, float reverb) override;
    AudResult SetReverbProperties(const AudReverbChannelProperties* properties) override;
    AudResult GetReverbProperties(AudReverbChannelProperties* properties) override;
    AudResult IsPlaying(bool* playing) override;
    AudResult GetDspHead(AudDsp** head) override;
    AudResult SetMode(uint32_t mode) override;

    AudStreamSound* stream;
    int32_t subchannelCount;
    AudVoice* subchannels[AUD_SOUND_MAX_SUBSAMPLES];
    uint32_t ringFillPos;
    uint64_t decodedTotal;
    uint64_t playedTotal;
    uint32_t lastPlayPos;
    uint32_t logicalPosition;  // samples into the sound
    int32_t channelLoopCount;
    uint32_t channelLoopStart;
    uint32_t channelLoopLength;
    int64_t pendingSeek;  // -1 for none
    uint32_t pendingUnit;
    uint32_t skipAfterSeek;
    volatile bool finished;
    bool released;  // its stream is being released
    AudLink listLink;  // the system's list of stream channels
};

// An empty stream sound of `system`, in open state 1 (AudResNoMemory).
AudResult IAudStreamCreate(AudSystem* system, AudSound** stream);
// Makes the stream's playback record and links the stream into the system's list of streams.
AudResult IAudStreamCreateRecord(AudSound* stream);
// Decodes `count` samples into the ring from `offset`, writing the samples decoded; what is not
// decoded becomes silence. With `singlePass` the loop settings are ignored and the end of the data
// answers AudResFileEnd.
AudResult IAudStreamFill(AudSound* stream, uint32_t offset, uint32_t count, uint32_t* written, bool singlePass);
// Refills the whole ring from its start; the end of the data counts as success.
AudResult IAudStreamFlush(AudSound* stream);
// Positions the stream's decoding at `position` of `unit` (AudResInvalidParam past the end;
// AudResFileSeek where the file cannot seek).
AudResult IAudStreamSetPosition(AudSound* stream, uint32_t position, uint32_t unit);
// The stream's position in `unit` as its codec tells it (AudResNotReady while it opens).
AudResult IAudStreamGetPosition(AudSound* stream, uint32_t* position, uint32_t unit);
// The voices that playing `sound` takes: one per single-channel sub-sample (of a stream's ring),
// at least one.
int32_t IAudSoundVoicesNeeded(const AudSound* sound);
// Puts `voices` into the stream's playback record and the record on `channel`.
void IAudStreamAssignVoices(AudChannel* channel, AudSound* stream, AudVoice** voices, int32_t count);
// Whether sub-sound `index` is current and the stream sits at its start.
bool IAudStreamAtSubsoundStart(AudSound* stream, int32_t index);
// Lets the stream's playback record decode through `entry`'s codec.
void IAudStreamUseCodecOf(AudSound* stream, AudSound* entry);
// Release: marks the playback record released, waits for the stream thread to let the stream go,
// takes it off the system's list of streams and releases the ring.
void IAudStreamLetGo(AudSound* stream);
// Release: frees the playback record.
void IAudStreamFreeRecord(AudSound* stream);
// One pass of the system's stream machinery over its stream channels.
void IAudStreamPass(AudSystem* system);
// Stops every stream channel that plays `sound`, or a sub-sound of its stream as the current
// entry; other streams only forget it as a sub-sound. True when a channel was stopped.
bool IAudStreamStopPlaying(AudSystem* system, AudSound* sound);
