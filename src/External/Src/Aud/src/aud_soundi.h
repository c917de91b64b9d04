// The sound record: what create-sound returns and what channels and voices play. Every kind of
// sound (a sample in memory, a parent of sub-sounds, a stream, a multi-channel sample of
// single-channel samples) shares this record and its operations; kinds replace the operations
// they do differently. Sound creation and the codecs fill it; the channel, the voices and the
// wave-table unit read it.
#pragma once

#include <atomic>
#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

struct AudAsyncRecord;
struct AudCodec;
struct AudSoundGroup;
struct AudStreamChannel;
struct AudTagInfo;

const uint32_t AUD_SOUND_NAME_CHARS = 256;
const int32_t AUD_SOUND_MAX_SUBSAMPLES = 16;
const uint32_t AUD_LENGTH_UNKNOWN = 0xFFFFFFFF;
// The loop modes among a sound's mode bits.
const uint32_t AUD_SOUND_LOOP_BITS = AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI;

// What a codec tells about each sub-sound, and what create-sample builds a sample from.
struct AudWaveFormat {
    char name[AUD_SOUND_NAME_CHARS];
    uint32_t format;
    int32_t channels;
    int32_t frequency;
    uint32_t lengthBytes;
    uint32_t lengthSamples;
    uint32_t blockAlign;
    uint32_t loopStart;
    uint32_t loopEnd;
    uint32_t mode;
    uint32_t layout;  // the channel layout word
};

// Flags of a sound.
const uint32_t AUD_SOUND_BUSY = 0x1;          // read data, or a non-blocking job, runs on it
const uint32_t AUD_SOUND_FOREIGN_READ = 0x2;  // read data was called from another thread
const uint32_t AUD_SOUND_STREAM_TOUCHED = 0x4;
const uint32_t AUD_SOUND_STREAM_LET_GO = 0x8;
const uint32_t AUD_SOUND_SENTENCE_CHANGED = 0x10;
const uint32_t AUD_SOUND_RELEASING = 0x20;

// Open states.
const int32_t AUD_OPENSTATE_READY = 0;
const int32_t AUD_OPENSTATE_LOADING = 1;
const int32_t AUD_OPENSTATE_ERROR = 2;
const int32_t AUD_OPENSTATE_CONNECTING = 3;
const int32_t AUD_OPENSTATE_BUFFERING = 4;
const int32_t AUD_OPENSTATE_SEEKING = 5;
const int32_t AUD_OPENSTATE_STREAMING = 6;

// One entry of a sentence: the sub-sounds a sound plays one after another.
struct AudSentenceEntry {
    int32_t subsound;
    uint32_t length;  // samples
};

// A point of a custom rolloff curve; the third component is not read.
struct AudRolloffPoint {
    float distance;
    float volume;
    float unused;
};

// A named position in a sound; the list of a sound is sorted by offset between two sentinels.
struct AudSyncPoint {
    AudSyncPoint* next;
    AudSyncPoint* prev;
    uint32_t reserved;
    uint32_t sortOffset;  // samples
    char* name;           // null, or the 256 characters behind the record
    uint32_t offset;      // samples
    int32_t index;
    int32_t subsound;
};

struct AudSound {
    AudSound();
    virtual ~AudSound() = default;

    virtual bool IsStream() const { return false; }
    // Stops the channels that play the sound, frees what it holds, unlinks it from its system and,
    // with `free`, frees it. AudResInvalidHandle while a release of it runs.
    virtual AudResult Release(bool free);
    // The kinds without lockable data answer AudResCommandRefused.
    virtual AudResult Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                           uint32_t* secondLength);
    virtual AudResult Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength);
    // Volume clamped to 0..1 (NaN to 0), pan to -1..1, priority to 0..256.
    virtual AudResult SetDefaults(float frequency, float volume, float pan, int32_t priority);
    // Each value is kept only when it is at least 0.
    virtual AudResult SetVariations(float frequency, float volume, float pan);
    // AudResInvalidParam unless 0 <= min <= max.
    virtual AudResult Set3DMinMaxDistance(float minDistance, float maxDistance);
    // Angles clamped to 0..360 (NaN to 0), the volume to 0..1.
    virtual AudResult Set3DCone(float insideAngle, float outsideAngle, float outsideVolume);
    // Replaces the loop, 3D-space, rolloff and dimension bits given; see Set mode in aud_sound_mode.
    virtual AudResult SetMode(uint32_t mode);
    // Loops on (count not 0) or off, then keeps the count.
    virtual AudResult SetLoopCount(int32_t count);
    // Start and end in their units (AUD_TIME_MS, _PCM, _PCM_BYTES; AudResFormat for others); an end
    // of 0 or past the sound loops to its last sample. AudResInvalidParam unless start < end.
    virtual AudResult SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit);
    // Points the sample at data the caller owns.
    virtual AudResult SetData(void* pcm);

    AudLink systemLink;  // the system's list of sounds
    int32_t type;
    uint32_t format;
    uint32_t mode;
    char* name;
    uint32_t readPosition;  // samples, for read data
    uint32_t length;        // samples; AUD_LENGTH_UNKNOWN when not known
    uint32_t lengthBytes;
    uint32_t loopStart;
    uint32_t loopLength;
    int32_t loopCount;
    std::atomic<uint32_t> flags;
    AudCodec* codec;
    int32_t channels;
    float defaultVolume;
    float defaultFrequency;
    float defaultPan;
    int32_t defaultPriority;
    uint32_t layout;
    float frequencyVariation;
    float volumeVariation;
    float panVariation;
    float minDistance;
    float maxDistance;
    float coneInsideAngle;
    float coneOutsideAngle;
    float coneOutsideVolume;
    const AudRolloffPoint* rolloff;
    int32_t rolloffCount;
    AudSound** subsounds;
    int32_t subsoundCount;
    AudSound* sharedSubstream;  // a stream's one sub-stream that serves every entry
    int32_t subsoundsSet;
    AudSound* parent;
    int32_t subsoundIndex;  // this sound's index in its parent, -1 when none
    AudSentenceEntry* sentence;
    int32_t sentenceCount;
    int32_t subsampleCount;  // single-channel samples of a multi-channel sample
    AudSound* subsamples[AUD_SOUND_MAX_SUBSAMPLES];
    void* userData;
    void* userData2;
    AudSystem* system;
    int32_t memoryUsed;
    int32_t syncPointCount;
    AudSyncPoint* syncHead;  // the sentinels, made on first use
    AudSyncPoint* syncTail;
    AudAsyncRecord* async;
    volatile int32_t openState;
    AudSoundGroup* soundGroup;
    AudLink soundGroupLink;
    AudPcmReadCallback pcmRead;
    AudPcmSetPositionCallback pcmSetPosition;
    AudLink streamLink;                // a stream's place in the system's list of streams
    AudStreamChannel* streamChannel;   // a stream's playback record
    AudSound* ringSample;              // a stream's ring buffer
    uint32_t streamBlock;              // a stream's decode block in samples
    uint32_t initialPosition;          // where a stream starts, in samples
    void* data;  // PCM data of a sample held in memory
    int32_t playingChannels;
};

// --- Life ---

// Gives `sound` to `system`: linked into its list of sounds, with its defaults from `format`.
void IAudSoundAttach(AudSound* sound, AudSystem* system, const AudWaveFormat& format, uint32_t mode);
// Gives the sound a copy of `text` (at most 255 characters) as its name; AudResNoMemory.
AudResult IAudSoundSetName(AudSound* sound, const char* text, bool unicode);

// --- Queries ---

AudResult IAudSoundGetDefaults(AudSound* sound, float* frequency, float* volume, float* pan, int32_t* priority);
AudResult IAudSoundGetVariations(AudSound* sound, float* frequency, float* volume, float* pan);
AudResult IAudSoundGet3DMinMaxDistance(AudSound* sound, float* minDistance, float* maxDistance);
AudResult IAudSoundGet3DCone(AudSound* sound, float* insideAngle, float* outsideAngle, float* outsideVolume);
// Refers to the caller's `points` without copying; null clears. AudResInvalidParam for a negative
// count, or a point after the first whose distance does not grow or whose volume is outside 0..1.
AudResult IAudSoundSetCustomRolloff(AudSound* sound, const AudRolloffPoint* points, int32_t count);
AudResult IAudSoundGetCustomRolloff(AudSound* sound, const AudRolloffPoint** points, int32_t* count);
// Copies the name ("(null)" without one) into `buffer`, at most min(`chars`, 256) characters.
// AudResInvalidParam for a null buffer.
AudResult IAudSoundGetName(AudSound* sound, char* buffer, int32_t chars);
// The length in `unit`: AUD_TIME_SENTENCE the sentence's entries, samples, milliseconds or PCM
// bytes (0xFFFFFFFF when not known); other units are asked of the codec.
AudResult IAudSoundGetLength(AudSound* sound, uint32_t* length, uint32_t unit);
AudResult IAudSoundGetFormat(AudSound* sound, int32_t* type, uint32_t* format, int32_t* channels, int32_t* bits);
AudResult IAudSoundGetSubsoundCount(AudSound* sound, int32_t* count);
// The codec's tags: counts (AudResInvalidParam when both pointers are null) and one tag by name and
// index or, with a negative index, the next updated one (AudResTagNotFound).
AudResult IAudSoundGetTagCount(AudSound* sound, int32_t* count, int32_t* updated);
AudResult IAudSoundGetTag(AudSound* sound, const char* name, int32_t index, AudTagInfo* tag);
// The open state (AUD_OPENSTATE_), how much of the file's buffer is filled and whether it starves;
// the result is the non-blocking open's.
AudResult IAudSoundGetOpenState(AudSound* sound, int32_t* state, uint32_t* percentBuffered, bool* starving);
AudResult IAudSoundSetUserData(AudSound* sound, void* value);
AudResult IAudSoundGetUserData(AudSound* sound, void** value);
AudResult IAudSoundSetUserData2(AudSound* sound, void* value);
AudResult IAudSoundGetUserData2(AudSound* sound, void** value);
// Null moves the sound to the system's master sound group; a stream's ring follows it.
AudResult IAudSoundSetSoundGroup(AudSound* sound, AudSoundGroup* group);
AudResult IAudSoundGetSoundGroup(AudSound* sound, AudSoundGroup** group);

// --- Mode and loops (aud_sound_mode.cpp) ---

AudResult IAudSoundGetMode(AudSound* sound, uint32_t* mode);
AudResult IAudSoundGetLoopCount(AudSound* sound, int32_t* count);
AudResult IAudSoundGetLoopPoints(AudSound* sound, uint32_t* start, uint32_t startUnit, uint32_t* end,
                                 uint32_t endUnit);
// The codec's per-channel values: AudResFormat without a codec or its callback.
AudResult IAudSoundGetCodecChannelCount(AudSound* sound, int32_t* count);
AudResult IAudSoundSetCodecChannelValue(AudSound* sound, int32_t channel, float value);
AudResult IAudSoundGetCodecChannelValue(AudSound* sound, int32_t channel, float* value);

// --- Sub-sounds and sentences (aud_sound_subsound.cpp) ---

// Puts `entry` (or null) at `index` of the sub-sound array.
AudResult IAudSoundSetSubsound(AudSound* sound, int32_t index, AudSound* entry);
AudResult IAudSoundGetSubsound(AudSound* sound, int32_t index, AudSound** entry);
// Makes the sound play its sub-sounds `list[0..count-1]` one after another (null: in order).
AudResult IAudSoundSetSubsoundSentence(AudSound* sound, const int32_t* list, int32_t count);
// Makes sub-sound `index` current on a stream; `fromStreamThread` when the switch is completed off
// the thread that set the system up.
AudResult IAudSoundSelectSubsound(AudSound* sound, int32_t index, bool fromStreamThread);

// --- Reading (aud_sound_data.cpp) ---

// Decodes up to `length` bytes from the read position into `buffer`: AudResFileEnd at the end.
AudResult IAudSoundReadData(AudSound* sound, void* buffer, uint32_t length, uint32_t* read);
// Positions the codec at sample `position` of the current sub-sound.
AudResult IAudSoundSeekData(AudSound* sound, uint32_t position);
// Decodes `length` samples (bytes for a compressed sample) from `position` into the sound's own
// data, writing how many came.
AudResult IAudSoundReadIntoSample(AudSound* sound, uint32_t position, uint32_t length, uint32_t* read);
// Writes silence over `length` samples from `position`.
AudResult IAudSoundFillSilence(AudSound* sound, uint32_t position, uint32_t length);

// --- Sync points (aud_sound_sync.cpp) ---

AudResult IAudSoundGetSyncPointCount(AudSound* sound, int32_t* count);
AudResult IAudSoundGetSyncPoint(AudSound* sound, int32_t index, AudSyncPoint** point);
AudResult IAudSoundGetSyncPointInfo(AudSound* sound, AudSyncPoint* point, char* name, int32_t nameChars,
                                    uint32_t* offset, uint32_t unit);
// Adds a point at `offset` of `unit` (samples, PCM bytes or milliseconds) with `name` (may be null)
// for `subsound`, in offset order; `reindex` renumbers the list.
AudResult IAudSoundAddSyncPoint(AudSound* sound, uint32_t offset, uint32_t unit, const char* name,
                                AudSyncPoint** point, int32_t subsound, bool reindex);
AudResult IAudSoundDeleteSyncPoint(AudSound* sound, AudSyncPoint* point);
// Writes each reachable point's position in the list into it.
void IAudSoundReindexSyncPoints(AudSound* sound);
// Frees every point and the sentinels.
void IAudSoundFreeSyncPoints(AudSound* sound);

// --- Helpers for the channel and the voices ---

// The sub-sound that sentence entry `entry` of `sound` plays, or null.
AudSound* IAudSoundSentenceSound(const AudSound* sound, int32_t entry);
// `value` in `unit` (AUD_TIME_MS, _PCM or _PCM_BYTES) as PCM samples of `sound`, and back.
uint32_t IAudSoundToSamples(const AudSound* sound, uint32_t value, uint32_t unit);
uint32_t IAudSoundFromSamples(const AudSound* sound, uint32_t samples, uint32_t unit);

// --- The multi-channel sample (aud_sound_mode.cpp) ---

// A sound whose channels are held as separate single-channel samples: its lock interleaves them
// into a scratch buffer and its unlock spreads the buffer back.
struct AudMultiSample : AudSound {
    AudResult Release(bool free) override;
    AudResult Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                   uint32_t* secondLength) override;
    AudResult Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength) override;
    AudResult SetDefaults(float frequency, float volume, float pan, int32_t priority) override;
    AudResult SetVariations(float frequency, float volume, float pan) override;
    AudResult Set3DMinMaxDistance(float minDistance, float maxDistance) override;
    AudResult Set3DCone(float insideAngle, float outsideAngle, float outsideVolume) override;
    AudResult SetMode(uint32_t mode) override;
    AudResult SetLoopCount(int32_t count) override;
    AudResult SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit) override;

    uint8_t* scratch = nullptr;  // the system's shared work buffer
    uint32_t lockedOffset = 0;
    uint32_t lockedLength = 0;
    bool counted = true;
};
