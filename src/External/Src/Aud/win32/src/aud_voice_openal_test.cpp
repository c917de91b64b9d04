#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_openal_test.h"
#include "External/Src/Aud/win32/src/aud_output_openali.h"

namespace {

const int32_t MONO16 = 0x1101;  // the stand-in's AL_FORMAT_MONO16

// A hardware sample of 16-bit `pcm` made by the output, holding the data the engine gave it.
AudSound* HardwareSample(AudSystem* system, const std::vector<int16_t>& pcm, int32_t channels, int32_t rate,
                         uint32_t mode) {
    AudWaveFormat format;
    memset(&format, 0, sizeof(format));
    format.format = AUD_FORMAT_PCM16;
    format.channels = channels;
    format.frequency = rate;
    format.lengthSamples = uint32_t(pcm.size() / size_t(channels));
    AudSound* sound = nullptr;
    if (IAudSystemCreateSample(system, AUD_MODE_HARDWARE | mode, &format, &sound) != AudResOk)
        return nullptr;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    if (AudSoundLock(sound, 0, uint32_t(pcm.size() * 2), &first, &second, &firstLength, &secondLength) != AudResOk)
        return nullptr;
    memcpy(first, pcm.data(), firstLength);
    AudSoundUnlock(sound, first, second, firstLength, secondLength);
    return sound;
}

AudVoiceOpenAL* OpenALVoiceOf(AudChannelHandle handle) {
    AudChannel* channel = nullptr;
    if (IAudChannelValidate(handle, &channel) != AudResOk || channel->voiceCount < 1)
        return nullptr;
    AudVoice* voice = channel->voices[0];
    if (voice->pool != channel->system->output->pool2D)
        return nullptr;
    return static_cast<AudVoiceOpenAL*>(voice);
}

// One mix step as the feeder makes it, with the feeder's timer stopped so that the test alone mixes.
void MixStep(AudSystem* system) {
    std::vector<uint8_t> block(size_t(BLOCK) * 8 * 4);
    ASSERT_EQ(AudResOk, AudOutputMix(system->output, block.data(), BLOCK));
}

class AudVoiceOpenALTest : public AudOpenALTest {
protected:
    void SetUp() override {
        AudOpenALTest::SetUp();
        std::wstring log = TestScratchFolder() + L"sources.log";
        m_sourceLog = std::string(log.begin(), log.end());
        DeleteFileA(m_sourceLog.c_str());
        SetEnvironmentVariableA("KV_OPENAL_SOURCE_LOG", m_sourceLog.c_str());
    }
    void TearDown() override {
        if (m_system) {
            EXPECT_EQ(AudResOk, AudSystemRelease(m_system));
        }
        SetEnvironmentVariableA("KV_OPENAL_SOURCE_LOG", nullptr);
        AudOpenALTest::TearDown();
    }
    void Open(uint32_t speakerMode = AUD_SPEAKERMODE_STEREO, uint32_t flags = 0) {
        m_system = OpenALSystem(speakerMode);
        ASSERT_NE(nullptr, m_system);
        ASSERT_EQ(AudResOk, AudSystemInit(m_system, 32, flags, nullptr));
        AudOutputTimerFeedStop(m_system->output);
    }
    // Plays `sound` and gives its voice, the logs emptied.
    AudVoiceOpenAL* Play(AudSound* sound, AudChannelHandle* handle) {
        EXPECT_NE(nullptr, sound);
        if (!sound || AudSystemPlaySound(m_system, -1, sound, false, handle) != AudResOk)
            return nullptr;
        return OpenALVoiceOf(*handle);
    }
    std::string SourceLog() const { return AudTestReadFile(m_sourceLog.c_str()); }
    void ClearLogs() const {
        DeleteFileA(m_sourceLog.c_str());
        DeleteFileA(m_log.c_str());
    }

    std::string m_sourceLog;
    AudSystem* m_system = nullptr;
};

}  // namespace

// The output keeps its last C sources for the mix and makes one voice of every other, in one pool
// for 2D and 3D alike.
TEST_F(AudVoiceOpenALTest, VoicePoolTakesEverySourceButTheMixs) {
    struct Case {
        const char* extensions;
        const char* sources;
        uint32_t mode;
        int32_t voices;
    } cases[] = {
        {"", nullptr, AUD_SPEAKERMODE_STEREO, 6},
        {"", "4", AUD_SPEAKERMODE_STEREO, 2},
        {"EAX2.0", nullptr, AUD_SPEAKERMODE_5POINT1, 24},
        {"EAX4.0", nullptr, AUD_SPEAKERMODE_STEREO, 58},
        {"", "2", AUD_SPEAKERMODE_STEREO, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extensions << " sources " << (c.sources ? c.sources : "-"));
        Configure("Kv Device", c.extensions);
        SetEnvironmentVariableA("KV_OPENAL_SOURCES", c.sources);
        Open(c.mode);
        AudOutput* output = m_system->output;
        ASSERT_NE(nullptr, output->pool2D);
        EXPECT_EQ(output->pool2D, output->pool3D);
        EXPECT_EQ(c.voices, output->pool2D->count);
        ASSERT_EQ(AudResOk, AudSystemRelease(m_system));
        m_system = nullptr;
    }
}

// The output's samples live in memory: data aligned to 16 bytes with room for the loop guard, none
// when the caller brings the data, and formats the engine cannot read refused.
TEST_F(AudVoiceOpenALTest, HardwareSamplesInMemory) {
    Open();
    AudOutput* output = m_system->output;
    AudWaveFormat format;
    memset(&format, 0, sizeof(format));
    format.format = AUD_FORMAT_PCM16;
    format.channels = 2;
    format.frequency = 44100;
    format.lengthSamples = 1001;
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, output->description.createSample(&output->state, AUD_MODE_HARDWARE, &format, &sound));
    AudOpenALSample* sample = dynamic_cast<AudOpenALSample*>(sound);
    ASSERT_NE(nullptr, sample);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(sample->data) % 16);
    EXPECT_EQ(4004u, sample->lengthBytes);
    EXPECT_GE(static_cast<uint8_t*>(sample->data), static_cast<uint8_t*>(sample->buffer) + 16);
    ASSERT_EQ(AudResOk, AudSoundRelease(sound));

    sound = nullptr;
    ASSERT_EQ(AudResOk, output->description.createSample(&output->state, AUD_MODE_HARDWARE | AUD_MODE_MEMORY_POINT,
                                                         &format, &sound));
    EXPECT_EQ(nullptr, static_cast<AudOpenALSample*>(sound)->buffer);
    ASSERT_EQ(AudResOk, AudSoundRelease(sound));

    format.format = 99;
    sound = nullptr;
    EXPECT_EQ(AudResFormat, output->description.createSample(&output->state, AUD_MODE_HARDWARE, &format, &sound));
    EXPECT_EQ(nullptr, sound);
    EXPECT_EQ(AudResInvalidParam, output->description.createSample(&output->state, 0, &format, nullptr));
}

// A hardware sample is played by a voice that streams the sample's own data, block by block, to its
// source: the first fill queues all N blocks and starts the source, each later refill replaces the
// blocks that played.
TEST_F(AudVoiceOpenALTest, VoiceStreamsTheSamplesData) {
    SetEnvironmentVariableA("KV_OPENAL_SOURCES", "4");
    Open();
    std::vector<int16_t> tone = AudTestSine(441.0, 44100, 44100, 0.8, 1);
    AudChannelHandle handle = 0;
    AudSound* sound = HardwareSample(m_system, tone, 1, 44100, AUD_MODE_2D | AUD_MODE_LOOP_OFF);
    ClearLogs();
    AudVoiceOpenAL* voice = Play(sound, &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_EQ(1, voice->sourceCount);
    uint32_t source = voice->sources[0]->name;
    // Two steps: the channel tick refills half of the two voices each time.
    MixStep(m_system);
    MixStep(m_system);
    char line[64];
    snprintf(line, sizeof(line), "playv %u\n", source);
    EXPECT_NE(std::string::npos, SourceLog().find(line)) << SourceLog();
    std::vector<std::string> blocks = Blocks(MONO16);
    ASSERT_EQ(size_t(BLOCKS), blocks.size());

    PlayProc play = reinterpret_cast<PlayProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"openal32.dll"), "KvOpenALStandinPlay")));
    ASSERT_NE(nullptr, play);
    play(2);
    MixStep(m_system);
    MixStep(m_system);
    blocks = Blocks(MONO16);
    ASSERT_EQ(size_t(BLOCKS + 2), blocks.size());
    int16_t loudest = 0;
    for (size_t b = 0; b < blocks.size(); b++) {
        std::vector<int16_t> got = AudTestSamples(blocks[b]);
        ASSERT_EQ(size_t(BLOCK), got.size());
        for (size_t i = 0; i < got.size(); i++) {
            int16_t want = tone[b * BLOCK + i];
            loudest = std::max(loudest, want);
            ASSERT_NEAR(want, got[i], 1) << "block " << b << " value " << i;
        }
    }
    EXPECT_GT(loudest, 26000);
    // The sources play when the channel's start resumes the voice and when the first fill is queued,
    // never again while refills keep ahead; stopping gives the source back.
    std::string sources = SourceLog();
    size_t plays = 0;
    for (size_t at = sources.find(line); at != std::string::npos; at = sources.find(line, at + 1))
        plays++;
    EXPECT_EQ(2u, plays);
    ASSERT_EQ(AudResOk, AudChannelStop(handle));
    EXPECT_EQ(0, voice->sourceCount);
    EXPECT_FALSE(static_cast<OpenALOutput*>(m_system->output->state.pluginData)->sources[0].inUse);
}

// Each mix step refills half of the voices, taking turns: of four playing voices, two get their
// first fill at the first step and the other two at the next.
TEST_F(AudVoiceOpenALTest, ChannelTickRefillsHalfOfTheVoicesInTurn) {
    SetEnvironmentVariableA("KV_OPENAL_SOURCES", "6");
    Open();
    ASSERT_EQ(4, m_system->output->pool2D->count);
    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 8192, 0.5, 1);
    for (int i = 0; i < 4; i++) {
        AudChannelHandle handle = 0;
        ASSERT_NE(nullptr, Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_2D), &handle));
    }
    ClearLogs();
    MixStep(m_system);
    EXPECT_EQ(size_t(2 * BLOCKS), Blocks(MONO16).size());
    MixStep(m_system);
    EXPECT_EQ(size_t(4 * BLOCKS), Blocks(MONO16).size());
}

// A voice plays until its wave table has read the whole sound, however far OpenAL has got.
TEST_F(AudVoiceOpenALTest, PlaysUntilTheSoundIsRendered) {
    Open();
    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 6 * BLOCK, 0.5, 1);
    AudChannelHandle handle = 0;
    AudVoiceOpenAL* voice = Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_2D | AUD_MODE_LOOP_OFF), &handle);
    ASSERT_NE(nullptr, voice);
    MixStep(m_system);
    MixStep(m_system);
    bool playing = false;
    ASSERT_EQ(AudResOk, voice->IsPlaying(&playing));
    EXPECT_TRUE(playing);
    PlayProc play = reinterpret_cast<PlayProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"openal32.dll"), "KvOpenALStandinPlay")));
    ASSERT_NE(nullptr, play);
    for (int i = 0; i < 3; i++) {
        play(BLOCKS);
        MixStep(m_system);
        MixStep(m_system);
    }
    ASSERT_EQ(AudResOk, voice->IsPlaying(&playing));
    EXPECT_FALSE(playing);
}

// The volume reaches every source as its gain; pausing pauses the sources together and stops the
// refills until the resume plays them again; positions are kept by the wave table within the sound.
TEST_F(AudVoiceOpenALTest, VolumePausePosition) {
    Open();
    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 44100, 0.5, 1);
    AudChannelHandle handle = 0;
    AudVoiceOpenAL* voice = Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_2D | AUD_MODE_LOOP_OFF), &handle);
    ASSERT_NE(nullptr, voice);
    uint32_t source = voice->sources[0]->name;
    char expected[128];
    ClearLogs();
    ASSERT_EQ(AudResOk, AudChannelSetVolume(handle, 0.5f));
    snprintf(expected, sizeof(expected), "f %u 4106 0.5\n", source);
    EXPECT_EQ(expected, SourceLog());

    ClearLogs();
    ASSERT_EQ(AudResOk, AudChannelSetPaused(handle, true));
    MixStep(m_system);
    MixStep(m_system);
    EXPECT_EQ(0u, Blocks(MONO16).size());
    ASSERT_EQ(AudResOk, AudChannelSetPaused(handle, false));
    snprintf(expected, sizeof(expected), "pausev %u\nplayv %u\n", source, source);
    EXPECT_EQ(expected, SourceLog());

    struct Case {
        uint32_t value, unit;
        AudResult result;
        uint32_t samples;  // where the wave table stands after it
    } cases[] = {
        {500, AUD_TIME_MS, AudResOk, 22050},          {1000, AUD_TIME_MS, AudResInvalidParam, 22050},
        {44099, AUD_TIME_PCM, AudResOk, 44099},       {2000, AUD_TIME_PCM_BYTES, AudResOk, 1000},
        {100, AUD_TIME_SENTENCE, AudResFormat, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " unit " << c.unit);
        EXPECT_EQ(c.result, voice->SetPosition(c.value, c.unit));
        uint32_t samples = 0;
        ASSERT_EQ(AudResOk, voice->GetPosition(&samples, AUD_TIME_PCM));
        EXPECT_EQ(c.samples, samples);
    }
    uint32_t ms = 0;
    ASSERT_EQ(AudResOk, voice->GetPosition(&ms, AUD_TIME_MS));
    EXPECT_EQ(22u, ms);
    EXPECT_EQ(AudResFormat, voice->GetPosition(&ms, AUD_TIME_SENTENCE));
}

// The voice's wave data is what its head rendered into the blocks the source got, and its spectrum
// of a 441 Hz tone peaks in the tone's bin.
TEST_F(AudVoiceOpenALTest, WaveDataAndSpectrumFromTheHead) {
    Open();
    std::vector<int16_t> tone = AudTestSine(441.0, 44100, 44100, 0.8, 1);
    AudChannelHandle handle = 0;
    AudVoiceOpenAL* voice = Play(HardwareSample(m_system, tone, 1, 44100, AUD_MODE_2D), &handle);
    ASSERT_NE(nullptr, voice);
    float wave[BLOCK];
    ASSERT_EQ(AudResOk, voice->GetWaveData(wave, int32_t(BLOCK), 0));  // the history starts here
    ClearLogs();
    MixStep(m_system);
    MixStep(m_system);
    std::vector<std::string> blocks = Blocks(MONO16);
    ASSERT_EQ(size_t(BLOCKS), blocks.size());
    std::vector<int16_t> last = AudTestSamples(blocks.back());
    ASSERT_EQ(AudResOk, voice->GetWaveData(wave, int32_t(BLOCK), 0));
    for (uint32_t i = 0; i < BLOCK; i++)
        ASSERT_NEAR(last[i], wave[i] * 32767.0f, 1.0f) << i;
    EXPECT_EQ(AudResInvalidParam, voice->GetWaveData(wave, int32_t(BLOCK), 1));
    std::vector<float> spectrum(512);
    ASSERT_EQ(AudResOk, voice->GetSpectrum(spectrum.data(), 512, 0, 0));
    size_t peak = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    EXPECT_NEAR(441.0 / (44100.0 / 1024.0), double(peak), 1.0);
}

// A 2D sound's sources sit relative to the listener in the speaker layout of its channel count; a
// sound of more channels than speakers takes one source per speaker; pan 1 turns a mono source 30
// degrees to the right; the pitch is the frequency over the sample's own rate.
TEST_F(AudVoiceOpenALTest, TwoDimensionalPlacesPanAndPitch) {
    Open();
    std::vector<int16_t> stereo = AudTestSine(441.0, 22050, 4096, 0.5, 2);
    AudChannelHandle handle = 0;
    AudVoiceOpenAL* voice = Play(HardwareSample(m_system, stereo, 2, 22050, AUD_MODE_2D), &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_EQ(2, voice->sourceCount);
    uint32_t left = voice->sources[0]->name, right = voice->sources[1]->name;
    char expected[256];
    snprintf(expected, sizeof(expected), "v %u 4100 -0.5 0 -0.866\n", left);
    EXPECT_NE(std::string::npos, SourceLog().find(expected)) << SourceLog();
    snprintf(expected, sizeof(expected), "v %u 4100 0.5 0 -0.866\n", right);
    EXPECT_NE(std::string::npos, SourceLog().find(expected));
    snprintf(expected, sizeof(expected), "i %u 514 1\n", left);
    EXPECT_NE(std::string::npos, SourceLog().find(expected));

    ClearLogs();
    ASSERT_EQ(AudResOk, AudChannelSetFrequency(handle, 44100.0f));
    snprintf(expected, sizeof(expected), "f %u 4099 2\nf %u 4099 2\n", left, right);
    EXPECT_EQ(expected, SourceLog());
    EXPECT_EQ(AudResNeeds3D, voice->SetReverbProperties(nullptr));
    ASSERT_EQ(AudResOk, AudChannelStop(handle));

    std::vector<int16_t> six = AudTestSine(441.0, 44100, 4096, 0.5, 6);
    voice = Play(HardwareSample(m_system, six, 6, 44100, AUD_MODE_2D), &handle);
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(2, voice->sourceCount);
    ASSERT_EQ(AudResOk, AudChannelStop(handle));

    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 4096, 0.5, 1);
    voice = Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_2D), &handle);
    ASSERT_NE(nullptr, voice);
    ClearLogs();
    ASSERT_EQ(AudResOk, voice->SetPan(1.0f, 0.0f));
    snprintf(expected, sizeof(expected), "v %u 4100 0.5 0 -0.866025\n", voice->sources[0]->name);
    EXPECT_EQ(expected, SourceLog());
}

// A 3D sound's source follows the channel, z negated for the engine's left-handed coordinates, with
// the channel's distances; a stereo sound's two sources turn apart by half the spread angle each.
TEST_F(AudVoiceOpenALTest, ThreeDimensionalPositionDistancesAndSpread) {
    Open();
    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 4096, 0.5, 1);
    AudChannelHandle handle = 0;
    AudVoiceOpenAL* voice = Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_3D), &handle);
    ASSERT_NE(nullptr, voice);
    uint32_t source = voice->sources[0]->name;
    char expected[256];
    snprintf(expected, sizeof(expected), "i %u 514 0\n", source);
    EXPECT_NE(std::string::npos, SourceLog().find(expected)) << SourceLog();
    EXPECT_EQ(AudResInvalidParam, voice->SetPan(1.0f, 0.0f));
    EXPECT_EQ(AudResUnsupported, voice->SetReverbProperties(nullptr));
    ClearLogs();
    ASSERT_EQ(AudResOk, AudChannelSet3DMinMaxDistance(handle, 2.0f, 50.0f));
    AudVector position = {1, 2, 3}, velocity = {4, 0, 5};
    ASSERT_EQ(AudResOk, AudChannelSet3DAttributes(handle, &position, &velocity));
    ASSERT_EQ(AudResOk, AudSystemUpdate(m_system));
    snprintf(expected, sizeof(expected), "v %u 4100 1 2 -3\nv %u 4102 4 0 -5\nf %u 4128 2\nf %u 4131 50\n", source,
             source, source, source);
    EXPECT_NE(std::string::npos, SourceLog().find(expected)) << SourceLog();
    ASSERT_EQ(AudResOk, AudChannelStop(handle));

    // Spread 90 degrees: left turns 45 degrees one way about the listener's up axis, right the other.
    std::vector<int16_t> stereo = AudTestSine(441.0, 44100, 4096, 0.5, 2);
    voice = Play(HardwareSample(m_system, stereo, 2, 44100, AUD_MODE_3D), &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_EQ(2, voice->sourceCount);
    voice->parent->spreadAngle = 90.0f;
    voice->parent->position3D = {0, 0, 2};
    ClearLogs();
    ASSERT_EQ(AudResOk, voice->Set3DAttributes());
    snprintf(expected, sizeof(expected), "v %u 4100 -1.41421 0 -1.41421\n", voice->sources[0]->name);
    EXPECT_NE(std::string::npos, SourceLog().find(expected)) << SourceLog();
    snprintf(expected, sizeof(expected), "v %u 4100 1.41421 0 -1.41421\n", voice->sources[1]->name);
    EXPECT_NE(std::string::npos, SourceLog().find(expected));
}

struct EaxWrite {
    uint32_t source;
    std::vector<int32_t> words;
};

// Every EAXSet of `set` (its first word) and `property` in the stand-in's dump, in order.
std::vector<EaxWrite> EaxWrites(const std::string& dump, uint32_t set, uint32_t property) {
    std::vector<EaxWrite> found;
    size_t at = 0;
    while (at + 16 <= dump.size()) {
        uint32_t header[4];
        memcpy(header, dump.data() + at, 16);
        at += 16;
        if (at + header[3] > dump.size())
            break;
        if (header[0] == set && header[1] == property) {
            EaxWrite write = {header[2], std::vector<int32_t>(header[3] / 4)};
            memcpy(write.words.data(), dump.data() + at, write.words.size() * 4);
            found.push_back(write);
        }
        at += header[3];
    }
    return found;
}

// The data of the last EAXSet of `set` and `property` in the stand-in's dump.
std::vector<uint8_t> LastEaxData(const std::string& dump, uint32_t set, uint32_t property) {
    std::vector<EaxWrite> writes = EaxWrites(dump, set, property);
    if (writes.empty())
        return {};
    const std::vector<int32_t>& words = writes.back().words;
    std::vector<uint8_t> found(words.size() * 4);
    memcpy(found.data(), words.data(), found.size());
    return found;
}

// The records a voice's sources start from: each kind's defaults, and EAX 5's eight speakers muted.
TEST_F(AudVoiceOpenALTest, EaxDefaultRecords) {
    std::wstring dump = TestScratchFolder() + L"voice-eax.dump";
    std::string dumpA(dump.begin(), dump.end());
    SetEnvironmentVariableA("KV_OPENAL_EAX_DATA", dumpA.c_str());
    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 4096, 0.5, 1);
    struct Case {
        const char* extensions;
        uint32_t set;
        float airAbsorption, doppler;
    } cases[] = {{"EAX3.0", 0xA8FA6881, 1.0f, 0.0f}, {"EAX4.0", 0x1B86B823, 0.0f, 1.0f}, {"EAX5.0", 0x5EDF82F0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        Configure("Kv Device", c.extensions);
        Open();
        DeleteFileA(dumpA.c_str());
        AudChannelHandle handle = 0;
        ASSERT_NE(nullptr, Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_3D), &handle));
        std::string data = AudTestReadFile(dumpA.c_str());
        std::vector<uint8_t> block = LastEaxData(data, c.set, 1);
        ASSERT_GE(block.size(), size_t(17 * 4));
        AudReverbChannelProperties p;
        memset(&p, 0, sizeof(p));
        memcpy(&p, block.data(), 17 * 4);
        EXPECT_EQ(0.25f, p.occlusionLFRatio);
        EXPECT_EQ(1.5f, p.occlusionRoomRatio);
        EXPECT_EQ(1.0f, p.occlusionDirectRatio);
        EXPECT_EQ(1.0f, p.exclusionLFRatio);
        EXPECT_EQ(c.doppler, p.dopplerFactor);
        EXPECT_EQ(c.airAbsorption, p.airAbsorptionFactor);
        EXPECT_EQ(0, p.direct);
        uint32_t flags = 0;
        memcpy(&flags, block.data() + block.size() - 4, 4);
        EXPECT_EQ(7u, flags);
        if (c.set == 0x5EDF82F0) {
            std::vector<uint8_t> levels = LastEaxData(data, c.set, 29);
            ASSERT_EQ(size_t(64), levels.size());
            const int32_t speakers[8] = {1, 2, 3, 4, 5, 7, 8, 9};
            for (int i = 0; i < 8; i++) {
                int32_t pair[2];
                memcpy(pair, levels.data() + i * 8, 8);
                EXPECT_EQ(speakers[i], pair[0]);
                EXPECT_EQ(-10000, pair[1]);
            }
        }
        ASSERT_EQ(AudResOk, AudSystemRelease(m_system));
        m_system = nullptr;
    }
    Configure("Kv Device", "EAX2.0");
    Open();
    DeleteFileA(dumpA.c_str());
    AudChannelHandle handle = 0;
    ASSERT_NE(nullptr, Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_3D), &handle));
    std::vector<uint8_t> block = LastEaxData(AudTestReadFile(dumpA.c_str()), 0x0306A6A7, 1);
    ASSERT_EQ(size_t(13 * 4), block.size());
    float ratios[2], air = 0;
    uint32_t flags = 0;
    memcpy(ratios, block.data() + 8 * 4, 8);
    memcpy(&air, block.data() + 11 * 4, 4);
    memcpy(&flags, block.data() + 12 * 4, 4);
    EXPECT_EQ(0.25f, ratios[0]);
    EXPECT_EQ(0.5f, ratios[1]);
    EXPECT_EQ(1.0f, air);
    EXPECT_EQ(7u, flags);
    SetEnvironmentVariableA("KV_OPENAL_EAX_DATA", nullptr);
}

// Under the engine's own rolloff the output's update places the source itself, every update, at the
// distance factor from the listener toward the sound, with distances that leave OpenAL's gain alone.
TEST_F(AudVoiceOpenALTest, UpdatePlacesCustomRolloffVoices) {
    Open();
    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 4096, 0.5, 1);
    AudChannelHandle handle = 0;
    AudVoiceOpenAL* voice =
        Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_3D | AUD_MODE_3D_CUSTOM_ROLLOFF), &handle);
    ASSERT_NE(nullptr, voice);
    AudVector position = {0, 0, 10}, velocity = {0, 0, 0};
    ASSERT_EQ(AudResOk, AudChannelSet3DAttributes(handle, &position, &velocity));
    ASSERT_EQ(AudResOk, AudSystemSet3DSettings(m_system, 1.0f, 2.0f, 1.0f));
    ASSERT_EQ(AudResOk, AudSystemUpdate(m_system));
    ClearLogs();
    ASSERT_EQ(AudResOk, AudSystemUpdate(m_system));
    uint32_t source = voice->sources[0]->name;
    char expected[256];
    snprintf(expected, sizeof(expected), "v %u 4100 0 0 -2\nv %u 4102 0 0 -0\nf %u 4128 1\nf %u 4131 1\n", source,
             source, source, source);
    EXPECT_NE(std::string::npos, SourceLog().find(expected)) << SourceLog();
}

// Each EAX kind puts its sources back to its defaults when a sound is prepared, and sends a voice's
// reverb record to every source of the voice.
TEST_F(AudVoiceOpenALTest, EaxPerVoiceResetAndSends) {
    std::wstring log = TestScratchFolder() + L"voice-eax.log";
    std::string logA(log.begin(), log.end());
    SetEnvironmentVariableA("KV_OPENAL_EAX_LOG", logA.c_str());
    struct Case {
        const char* extensions;
        const char* reset;  // for source 1
        const char* sent;
    } cases[] = {
        {"EAX2.0", "set 0306A6A7 1 1 52 0\n", "set 0306A6A7 1 1 52 -300\n"},
        {"EAX3.0", "set A8FA6881 1 1 72 0\n", "set A8FA6881 1 1 72 -300\n"},
        {"EAX4.0", "set 1B86B823 27 1 32 -992501986\nset 1B86B823 1 1 72 0\n",
         "set 1B86B823 27 1 32 -992501986\nset 1B86B823 1 1 72 -300\n"},
        {"EAX5.0", "set 5EDF82F0 29 1 64 1\nset 5EDF82F0 27 1 64 -1845929713\nset 5EDF82F0 1 1 76 0\n",
         "get 5EDF82F0 22 1 4 0\nset 5EDF82F0 22 1 4 5\nset 5EDF82F0 27 1 64 -1845929713\n"
         "set 5EDF82F0 1 1 76 -300\n"},
    };
    std::vector<int16_t> mono = AudTestSine(441.0, 44100, 4096, 0.5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        Configure("Kv Device", c.extensions);
        Open();
        DeleteFileW(log.c_str());
        AudChannelHandle handle = 0;
        AudVoiceOpenAL* voice = Play(HardwareSample(m_system, mono, 1, 44100, AUD_MODE_3D), &handle);
        ASSERT_NE(nullptr, voice);
        ASSERT_EQ(1u, voice->sources[0]->name);
        EXPECT_EQ(c.reset, AudTestReadFile(logA.c_str()));
        DeleteFileW(log.c_str());
        AudReverbChannelProperties p;
        memset(&p, 0, sizeof(p));
        p.direct = -300;
        p.flags = 0x8 | 0x5;  // effect slot 0, and the three flag bits a source keeps
        ASSERT_EQ(AudResOk, voice->SetReverbProperties(&p));
        EXPECT_EQ(c.sent, AudTestReadFile(logA.c_str()));
        ASSERT_EQ(AudResOk, AudSystemRelease(m_system));
        m_system = nullptr;
    }
    SetEnvironmentVariableA("KV_OPENAL_EAX_LOG", nullptr);
}

// Under EAX 5 a channel's speaker mix reaches every source as millibels for the eight speakers, and
// speaker levels give each source its input channel's level on the one speaker; the sources apply
// them while the channel is set by mix or levels, not by pan.
TEST_F(AudVoiceOpenALTest, Eax5SpeakerMixAndLevels) {
    const uint32_t EAX5 = 0x5EDF82F0;
    std::wstring dump = TestScratchFolder() + L"voice-speakers.dump";
    std::string dumpA(dump.begin(), dump.end());
    SetEnvironmentVariableA("KV_OPENAL_EAX_DATA", dumpA.c_str());
    Configure("Kv Device", "EAX5.0");
    Open();
    std::vector<int16_t> stereo = AudTestSine(441.0, 44100, 4096, 0.5, 2);
    AudChannelHandle handle = 0;
    AudVoiceOpenAL* voice = Play(HardwareSample(m_system, stereo, 2, 44100, AUD_MODE_2D), &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_EQ(2, voice->sourceCount);
    AudChannel* channel = nullptr;
    ASSERT_EQ(AudResOk, IAudChannelValidate(handle, &channel));
    uint32_t first = voice->sources[0]->name, second = voice->sources[1]->name;
    struct Case {
        const char* name;
        std::function<AudResult()> set;
        const char* held;  // the sources' flags before
        uint32_t flags;
        std::vector<EaxWrite> levels;
    } cases[] = {
        {"mix",
         [&] {
             const float mix[8] = {1.0f, 0.5f, 0.1f, 0.0f, 2.0f, 0.25f, 0.001f, 5.0f};
             return IAudChannelSetSpeakerMix(channel, mix, true);
         },
         "0x5",
         0x25,
         {{first, {1, 0, 2, -602, 3, -2000, 4, -10000, 5, 602, 7, -1204, 8, -6000, 9, 1397}},
          {second, {1, 0, 2, -602, 3, -2000, 4, -10000, 5, 602, 7, -1204, 8, -6000, 9, 1397}}}},
        {"levels",
         [&] {
             const float row[2] = {0.5f, 1.0f};
             return IAudChannelSetSpeakerLevels(channel, 1, row, 2, true);
         },
         "0",
         0x20,
         {{first, {2, -602}}, {second, {2, 0}}}},
        {"levels on the first source only",
         [&] {
             const float row[1] = {0.1f};
             return IAudChannelSetSpeakerLevels(channel, 0, row, 1, true);
         },
         "0x20",
         0x20,
         {{first, {1, -2000}}}},
        {"mix while set by pan",
         [&] {
             const float mix[8] = {1.0f, 1.0f, 0, 0, 0, 0, 0, 0};
             EXPECT_EQ(AudResOk, AudChannelSetPan(handle, 0.0f));
             return voice->SetSpeakerMix(mix);
         },
         "0x27",
         0x7,
         {{first, {1, 0, 2, 0, 3, -10000, 4, -10000, 5, -10000, 7, -10000, 8, -10000, 9, -10000}},
          {second, {1, 0, 2, 0, 3, -10000, 4, -10000, 5, -10000, 7, -10000, 8, -10000, 9, -10000}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(dumpA.c_str());
        SetEnvironmentVariableA("KV_OPENAL_SOURCE_FLAGS", c.held);
        ASSERT_EQ(AudResOk, c.set());
        std::string data = AudTestReadFile(dumpA.c_str());
        std::vector<EaxWrite> flags = EaxWrites(data, EAX5, 22);
        std::vector<EaxWrite> levels = EaxWrites(data, EAX5, 29);
        ASSERT_EQ(c.levels.size(), flags.size());
        ASSERT_EQ(c.levels.size(), levels.size());
        for (size_t i = 0; i < c.levels.size(); i++) {
            EXPECT_EQ(c.levels[i].source, flags[i].source);
            EXPECT_EQ(std::vector<int32_t>{int32_t(c.flags)}, flags[i].words);
            EXPECT_EQ(c.levels[i].source, levels[i].source);
            EXPECT_EQ(c.levels[i].words, levels[i].words);
        }
    }
    const float row[1] = {1.0f};
    EXPECT_EQ(AudResInvalidParam, voice->SetSpeakerLevels(8, row, 1));
    EXPECT_EQ(AudResInvalidParam, voice->SetSpeakerLevels(0, nullptr, 1));
    SetEnvironmentVariableA("KV_OPENAL_SOURCE_FLAGS", nullptr);
    SetEnvironmentVariableA("KV_OPENAL_EAX_DATA", nullptr);
}
