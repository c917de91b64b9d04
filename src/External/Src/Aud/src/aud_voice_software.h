// The software voice: plays one channel by wiring a small chain of units into the DSP graph, so
// that the mixer's pull of each block reads the channel's sample (through its wave table) or DSP
// unit (through a resampler), filters it, applies its volume and speaker levels and sums it into
// its channel group. The 3D layer between it and the voice base turns a 3D channel's position into
// speaker levels.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_dsp_wavetable.h"
#include "External/Src/Aud/src/aud_voice.h"

struct AudDspResampler;
struct AudReverb;

// The newest 2 x `count` frames of `channel` that a voice's head unit (`channels` wide) gave, as
// `count` magnitudes (aud_spectrum.h); AudResNotSetUp without a head.
AudResult IAudVoiceHeadSpectrum(AudDsp* head, int32_t channels, float* values, int32_t count, int32_t channel,
                                int32_t window);
// The newest `count` values of `channel` that the head gave.
AudResult IAudVoiceHeadWaveData(AudDsp* head, int32_t channels, float* values, int32_t count, int32_t channel);

// The units a mixing voice chains (wave table or resampler, lowpass, head): each is released and
// cleared; the resampler and the lowpass are the voice's own, the others live in the voice.
void IAudVoiceReleaseChain(AudDspWaveTable*& waveTable, AudDsp*& head, AudDspResampler*& resampler, AudDsp*& lowpass);
// Takes every queued input off the head, the lowpass and the wave table, before the chain is
// joined again.
AudResult IAudVoiceDisconnectChain(AudDsp* head, AudDsp* lowpass, AudDspWaveTable* waveTable);
// Gives `voice` a resampler of its own for one DSP playback, in place of any earlier one, making
// `outputRate` samples a second; the caller joins it to its chain and feeds it.
AudResult IAudVoiceNewResampler(AudVoice* voice, int32_t outputRate, AudDspResampler*& resampler);
// The resampler plays the voice's length and loop as its wave table would, from the start.
void IAudResamplerTakeLoop(AudDspResampler* resampler, const AudVoice& voice);

// 3D placement of software voices: speaker levels from the position relative to the listener.
struct AudVoiceSoftware3D : AudVoice {
    AudResult Update3D() override;
    AudResult Alloc() override;

    float sourceAngle = 0.0f;  // degrees 0..180 between the listener's forward and the source
};

struct AudVoiceSoftware : AudVoiceSoftware3D {
    // `extra` is the unit the voices sum into (the group target).
    AudResult Init(int32_t index, AudSystem* system, AudOutput* output, void* extra) override;
    AudResult MoveToGroup(AudChannelGroup* from, AudChannelGroup* to) override;
    AudResult Close() override;
    AudResult AllocDsp(AudDsp* played) override;
    AudResult Alloc() override;
    AudResult Start() override;
    AudResult Stop(int32_t reserved, bool clearState, bool release) override;
    AudResult Free(int32_t reserved, bool clearState) override;
    AudResult SetPaused(bool paused) override;
    AudResult SetVolume(float volume) override;
    AudResult SetFrequency(float frequency) override;
    AudResult SetPan(float pan, float frontBack) override;
    AudResult SetDelay() override;
    AudResult SetSpeakerMix(const float levels[8]) override;
    AudResult SetSpeakerLevels(int32_t speaker, const float* levels, int32_t count) override;
    AudResult SetPosition(uint32_t position, uint32_t unit) override;
    AudResult GetPosition(uint32_t* position, uint32_t unit) override;
    AudResult Set3DOcclusion(float direct, float reverb) override;
    AudResult SetReverbProperties(const AudReverbChannelProperties* properties) override;
    AudResult GetReverbProperties(AudReverbChannelProperties* properties) override;
    AudResult IsPlaying(bool* playing) override;
    // The newest 2 x `count` frames of `channel` as `count` magnitudes (aud_spectrum.h).
    AudResult GetSpectrum(float* values, int32_t count, int32_t channel, int32_t window) override;
    AudResult GetWaveData(float* values, int32_t count, int32_t channel) override;
    AudResult GetDspHead(AudDsp** head) override;

    // The gain the channel's volume `volume` and its factors give the group connection.
    float Gain(float volume) const;

    AudDsp* head = nullptr;  // `headUnit` once made
    AudDsp headUnit = {};
    AudDspWaveTable* waveTable = nullptr;  // `waveTableUnit` once made
    AudDspWaveTable waveTableUnit = {};
    AudDspResampler* resampler = nullptr;  // made for each DSP playback
    AudDsp* lowpass = nullptr;
    AudDsp* reverbSource = nullptr;
    AudDspConnection* groupConnection = nullptr;
    AudDsp* target = nullptr;  // where channel groups sum (the group target unit)

private:
    AudResult ConnectReverbSends();
    AudResult UpdateSendLevels(AudReverb* reverb, float volume);
    AudResult ConnectChain(AudDsp* source);
};
