// Voices: the output-side objects that really make a channel's sound. A channel drives one voice
// per channel of what it plays (one for an interleaved sound, N for a sound of N single-channel
// sub-samples). The software voice mixes in the DSP graph, the emulated voice only keeps the play
// position moving. AudVoice fixes the operations through which the channel talks to any voice and
// gives each a default; the outputs keep their voices in fixed pools.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_dspi.h"

struct AudChannel;
struct AudChannelGroup;
struct AudChannelPool;
struct AudOutput;
struct AudSound;
struct AudReverbChannelProperties;

// State bits of a voice.
const uint32_t AUD_VOICE_ALLOCATED = 0x10;  // also "in use" for its pool
const uint32_t AUD_VOICE_PAUSED = 0x20;
const uint32_t AUD_VOICE_PLAYING = 0x40;   // the channel's "started"
const uint32_t AUD_VOICE_STOPPED = 0x80;   // also "free" for its pool
const uint32_t AUD_VOICE_RESERVED = 0x100;  // owned by a channel
const uint32_t AUD_VOICE_NO_REVERB = 0x800;
const uint32_t AUD_VOICE_HELD_BACK = 0x1000;
const uint32_t AUD_VOICE_HAS_SOUND = 0x2000;

struct AudVoice {
    AudVoice();
    virtual AudResult Init(int32_t index, AudSystem* system, AudOutput* output, void* extra);
    virtual AudResult Update3D() { return AudResOk; }
    virtual bool IsStream() const { return false; }
    virtual AudResult MoveToGroup(AudChannelGroup* from, AudChannelGroup* to);
    virtual ~AudVoice() = default;
    virtual AudResult Close();
    virtual AudResult AllocDsp(AudDsp* dsp);
    virtual AudResult Alloc();
    virtual AudResult Start() { return AudResOk; }
    virtual AudResult Tick(uint32_t elapsedMs);
    virtual AudResult UpdateStream() { return AudResOk; }
    // `clearState` marks the voice stopped; `release` finishes its units at once rather than at
    // the end of the block the mixer is in.
    virtual AudResult Stop(int32_t reserved, bool clearState, bool release);
    virtual AudResult Free(int32_t reserved, bool clearState);
    virtual AudResult SetPaused(bool paused);
    virtual AudResult GetPaused(bool* paused);
    virtual AudResult SetVolume(float volume);
    virtual AudResult SetFrequency(float frequency);
    virtual AudResult SetPan(float pan, float frontBack);
    // Copies the parent's start and end times.
    virtual AudResult SetDelay() { return AudResOk; }
    // Eight levels: FL, FR, C, LFE, BL, BR, SL, SR.
    virtual AudResult SetSpeakerMix(const float levels[8]);
    virtual AudResult SetSpeakerLevels(int32_t speaker, const float* levels, int32_t count);
    virtual AudResult SetLevelsVolume(float volume);
    virtual AudResult SetPosition(uint32_t position, uint32_t unit);
    virtual AudResult GetPosition(uint32_t* position, uint32_t unit);
    virtual AudResult SetLoopPoints(uint32_t start, uint32_t length);
    virtual AudResult SetLoopCount(int32_t count);
    virtual AudResult Set3DAttributes() { return AudResOk; }
    virtual AudResult Set3DMinMaxDistance() { return AudResOk; }
    virtual AudResult Set3DOcclusion(float direct, float reverb);
    virtual AudResult SetReverbProperties(const AudReverbChannelProperties* properties);
    virtual AudResult GetReverbProperties(AudReverbChannelProperties* properties);
    virtual AudResult IsPlaying(bool* playing);
    virtual AudResult IsVirtual(bool* isVirtual);
    virtual AudResult GetSpectrum(float* values, int32_t count, int32_t channel, int32_t window);
    virtual AudResult GetWaveData(float* values, int32_t count, int32_t channel);
    virtual AudResult GetDspHead(AudDsp** head);
    virtual AudResult SetMode(uint32_t mode);

    // The channel count of what the voice plays: the sound's (its parent's for a sub-sound), else
    // the DSP's, else 0.
    int32_t SourceChannels() const;

    AudSystem* system;
    int32_t ready;
    int32_t subchannel;
    AudChannelPool* pool;
    AudChannel* parent;
    AudOutput* output;
    AudSound* sound;
    AudDsp* dsp;
    uint32_t mode;
    uint32_t state;
    int32_t index;
    uint32_t position;   // PCM samples
    int32_t direction;   // 0 forward, 1 backward
    int32_t loopCount;   // -1 forever
    uint32_t loopStart;  // PCM samples
    uint32_t loopLength;
    uint32_t length;
    float maxFrequency;
    float minFrequency;
    int32_t sentenceIndex;
};

// The gain a hardware voice gives its channel's `volume`: the group's volume, the 3D cone (and the
// distance under the engine's own rolloff), the sound group's volume and the fade, and with
// `occlusion` the group's direct gain and the channel's direct occlusion.
float IAudVoiceHardwareGain(const AudVoice* voice, float volume, bool occlusion);

// Builds a voice's head unit `name` (a plain float unit) in `storage` and writes it to `*head`;
// null on failure.
AudResult IAudVoiceMakeHead(AudSystem* system, AudDsp* storage, const char* name, AudDsp** head);

// --- Voice pools: the fixed arrays of voices an output hands out ---

struct AudChannelPool {
    int32_t count;
    AudOutput* output;
    uint32_t userWord;
    AudVoice** voices;
    int32_t inUse;  // voices change it as they are allocated and freed
};

// A pool of `count` empty slots (AudResInvalidParam for a negative count or when the array cannot
// be made).
AudResult AudChannelPoolCreate(AudOutput* output, uint32_t userWord, int32_t count, AudChannelPool** pool);
// Puts `voice` at `index`, makes the pool its owner and runs its Init with (index, the output's
// system, the output, `extra`). AudResInvalidParam for a null voice or an index outside the pool.
AudResult AudChannelPoolSetVoice(AudChannelPool* pool, int32_t index, AudVoice* voice, void* extra);
AudResult AudChannelPoolGetVoice(AudChannelPool* pool, int32_t index, AudVoice** voice);
// Takes `count` voices: index -1 takes free voices in pool order (given back, with the number found
// written, and AudResNoFreeChannel when too few are free); an index inside the pool takes that voice
// unchecked (a count above 1 gives AudResNoFreeChannel); any other index finds none.
AudResult AudChannelPoolAllocate(AudChannelPool* pool, AudVoice** voices, int32_t index, int32_t count, int32_t* got,
                                 bool allowReserved);
// Marks a voice free for its pool again.
void AudChannelPoolGiveBack(AudVoice* voice);
// Closes every voice, frees the array and the pool; the voices' memory stays with their owner.
void AudChannelPoolRelease(AudChannelPool* pool);

// --- The emulated voice: no sound, only a position moving in real time ---

struct AudVoiceEmulated : AudVoice {
    AudResult Init(int32_t index, AudSystem* system, AudOutput* output, void* extra) override;
    AudResult MoveToGroup(AudChannelGroup* from, AudChannelGroup* to) override;
    AudResult Close() override;
    AudResult Alloc() override;
    AudResult Tick(uint32_t elapsedMs) override;
    AudResult Stop(int32_t reserved, bool clearState, bool release) override;
    AudResult Free(int32_t reserved, bool clearState) override;
    AudResult IsVirtual(bool* isVirtual) override;
    AudResult GetDspHead(AudDsp** head) override;

    AudDsp* head = nullptr;  // `headUnit`, or null for a system without its DSP engine
    AudDsp headUnit = {};
};
