// The sound record: what create-sound returns and what channels and voices play. Every kind of
// sound (a sample in memory, a parent of sub-sounds, a stream, a multi-channel sample) shares this
// record; kinds replace the operations they do differently. Sound creation and the codecs fill it;
// the channel, the voices and the wave-table unit read it.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

struct AudSoundGroup;

const uint32_t AUD_SOUND_NAME_CHARS = 256;
const int32_t AUD_SOUND_MAX_SUBSAMPLES = 16;
const uint32_t AUD_LENGTH_UNKNOWN = 0xFFFFFFFF;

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
const uint32_t AUD_SOUND_BUSY = 0x1;
const uint32_t AUD_SOUND_RELEASING = 0x20;

// Open states.
const int32_t AUD_OPENSTATE_READY = 0;
const int32_t AUD_OPENSTATE_LOADING = 1;
const int32_t AUD_OPENSTATE_ERROR = 2;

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

struct AudSound {
    AudSound();
    virtual ~AudSound() = default;

    virtual bool IsStream() const { return false; }
    // Stops the channels that play the sound, unlinks it from its system and, with `free`, frees it.
    virtual AudResult Release(bool free);
    // The kinds without lockable data answer AudResCommandRefused.
    virtual AudResult Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                           uint32_t* secondLength);
    virtual AudResult Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength);

    AudLink systemLink;  // the system's list of sounds
    int32_t type;
    uint32_t format;
    uint32_t mode;
    char* name;
    uint32_t readPosition;
    uint32_t length;  // samples; AUD_LENGTH_UNKNOWN when not known
    uint32_t lengthBytes;
    uint32_t loopStart;
    uint32_t loopLength;
    int32_t loopCount;
    uint32_t flags;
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
    AudSound* parent;
    int32_t subsoundIndex;  // this sound's index in its parent, -1 when none
    AudSentenceEntry* sentence;
    int32_t sentenceCount;
    int32_t subsampleCount;  // single-channel samples of a multi-channel sample
    AudSound* subsamples[AUD_SOUND_MAX_SUBSAMPLES];
    void* userData;
    AudSystem* system;
    int32_t syncPointCount;
    volatile int32_t openState;
    AudSoundGroup* soundGroup;
    AudLink soundGroupLink;
    void* data;  // PCM data of a sample held in memory
    int32_t playingChannels;
};

// Gives `sound` to `system`: linked into its list of sounds, with its defaults from `format`.
void IAudSoundAttach(AudSound* sound, AudSystem* system, const AudWaveFormat& format, uint32_t mode);
// The sub-sound that sentence entry `entry` of `sound` plays, or null.
AudSound* IAudSoundSentenceSound(const AudSound* sound, int32_t entry);

// `value` in `unit` (AUD_TIME_MS, _PCM or _PCM_BYTES) as PCM samples of `sound`, and back.
uint32_t IAudSoundToSamples(const AudSound* sound, uint32_t value, uint32_t unit);
uint32_t IAudSoundFromSamples(const AudSound* sound, uint32_t samples, uint32_t unit);
