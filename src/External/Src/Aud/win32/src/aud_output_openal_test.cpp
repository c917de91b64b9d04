#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_openal_api.h"
#include "External/Src/Aud/win32/src/aud_openal_test.h"
#include "External/Src/Aud/win32/src/aud_output_timerfeed.h"
#include "testkit/child.h"

// The loader binds all 67 entry points of a library that has them, and none of one that lacks the
// first; a library that is not there cannot load.
TEST_F(AudOpenALTest, LoaderBindsEveryEntryPointOrFails) {
    AudOpenALApi api;
    memset(&api, 0xFF, sizeof(api));
    ASSERT_EQ(AudResOk, AudOpenALLoad(nullptr, &api));
    void* const* slots = reinterpret_cast<void* const*>(&api);
    for (int32_t i = 0; i < AUD_OPENAL_ENTRY_POINTS; i++)
        EXPECT_NE(nullptr, slots[i]) << i;
    EXPECT_EQ(reinterpret_cast<void*>(api.alSpeedOfSound),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"openal32.dll"), "alSpeedOfSound")));
    AudOpenALUnload();
    EXPECT_EQ(nullptr, GetModuleHandleW(L"openal32.dll"));

    EXPECT_EQ(AudResOutputInit, AudOpenALLoad("kernel32.dll", &api));
    for (int32_t i = 0; i < AUD_OPENAL_ENTRY_POINTS; i++)
        EXPECT_EQ(nullptr, slots[i]) << i;
    AudOpenALUnload();
    EXPECT_EQ(AudResOutputInit, AudOpenALLoad("kv_no_such_openal.dll", &api));
}

// The device list keeps devices of OpenAL 1.1 once each; the capabilities mark the emulated
// devices and the EAX level with its source count.
TEST_F(AudOpenALTest, DeviceListAndCaps) {
    Configure("Generic Software|!Old Device|Kv Device|Kv Device", "");
    AudSystem* system = OpenALSystem();
    ASSERT_NE(nullptr, system);
    int32_t count = 0;
    ASSERT_EQ(AudResOk, AudSystemGetNumDrivers(system, &count));
    ASSERT_EQ(2, count);
    char name[64];
    ASSERT_EQ(AudResOk, AudSystemGetDriverInfo(system, 1, name, sizeof(name), nullptr));
    EXPECT_STREQ("Kv Device", name);
    AudOutput* output = system->output;
    struct Case {
        int32_t index;
        const char* extensions;
        uint32_t caps;
        int32_t sources;
    } cases[] = {
        {0, "", 0x12, 8},         {1, "", 0x11, 8}, {1, "EAX2.0", 0x111, 32}, {1, "EAX3.0 EAX2.0", 0x211, 64},
        {1, "EAX4.0", 0x411, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        SetEnvironmentVariableA("KV_OPENAL_EXTENSIONS", c.extensions);
        uint32_t caps = 0, mode = 0;
        int32_t low = 0, high = 0, count2D = 0, count3D = 0, total = 0;
        ASSERT_EQ(AudResOk, output->description.getDriverCapsHardware(&output->state, c.index, &caps, &low, &high,
                                                                      &mode, &count2D, &count3D, &total));
        EXPECT_EQ(c.caps, caps);
        EXPECT_EQ(44100, low);
        EXPECT_EQ(44100, high);
        EXPECT_EQ(c.sources, count2D);
        EXPECT_EQ(c.sources, count3D);
        EXPECT_EQ(c.sources, total);
    }
    // The library read for the list stays loaded (one handle per process) until the output that
    // opened closes.
    ASSERT_EQ(AudResOk, AudSystemInit(system, 32, 0, nullptr));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
    EXPECT_EQ(nullptr, GetModuleHandleW(L"openal32.dll"));
}

// Opening needs a device, as many sources as the mix has channels, and an AL format for them.
TEST_F(AudOpenALTest, OpenNeedsDeviceSourcesAndAFormat) {
    struct Case {
        const char* devices;
        const char* sources;
        uint32_t mode;
        AudResult expected;
    } cases[] = {
        {"", nullptr, AUD_SPEAKERMODE_STEREO, AudResOutputInit},
        {"Kv Device", "1", AUD_SPEAKERMODE_STEREO, AudResOutputInit},
        {"Kv Device", nullptr, AUD_SPEAKERMODE_SURROUND, AudResOutputDriver},
        {"Kv Device", nullptr, AUD_SPEAKERMODE_5POINT1, AudResOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.devices << " mode " << c.mode);
        Configure(c.devices, "EAX2.0");
        SetEnvironmentVariableA("KV_OPENAL_SOURCES", c.sources);
        AudSystem* system = OpenALSystem(c.mode);
        ASSERT_NE(nullptr, system);
        EXPECT_EQ(c.expected, AudSystemInit(system, 32, 0, nullptr));
        if (c.expected == AudResOk) {
            EXPECT_EQ(44100, system->softwareRate);
            EXPECT_EQ(AUD_FORMAT_PCM16, system->softwareFormat);
        }
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
        EXPECT_EQ(nullptr, GetModuleHandleW(L"openal32.dll"));
    }
}

// The mix source gets, block after block, what the wave writer writes of the same sound, within one
// step; when every queued block has played, the stream restarts from the write position.
TEST_F(AudOpenALTest, MixSourceGetsTheWaveWritersMix) {
    const int ROUNDS = 6;
    std::vector<int16_t> tone = AudTestSine(997.0, 44100, 44100, 0.7, 2);
    AudSystem* system = OpenALSystem();
    ASSERT_NE(nullptr, system);
    ASSERT_EQ(AudResOk, AudSystemInit(system, 32, 0, nullptr));
    ASSERT_EQ(44100, system->softwareRate);
    AudSound* sound = AudTestSample(system, tone, 2, 44100);
    ASSERT_NE(nullptr, sound);
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, sound, false, &channel));
    PlayProc play = reinterpret_cast<PlayProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"openal32.dll"), "KvOpenALStandinPlay")));
    ASSERT_NE(nullptr, play);
    for (int i = 0; i < ROUNDS; i++) {
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        play(1);
        // The feeder's timer may take the block first; the tick waits for it and then finds the
        // block written.
        AudOutputTimerFeedTick(system->output);
    }
    // Every queued block played: the stream stopped, and the position restarts it.
    PlayingProc playing = reinterpret_cast<PlayingProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"openal32.dll"), "KvOpenALStandinPlaying")));
    ASSERT_NE(nullptr, playing);
    AudOutput* output = system->output;
    AudOutputTimerFeedStop(output);
    play(BLOCKS);
    EXPECT_EQ(0, playing());
    uint32_t cursor = 0;
    ASSERT_EQ(AudResOk, output->description.getPosition(&output->state, &cursor));
    EXPECT_EQ(uint32_t(ROUNDS) * BLOCK % (BLOCK * BLOCKS), cursor);
    EXPECT_EQ(1, playing());
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    std::wstring written = TestScratchFolder() + L"writer.wav";
    std::string writtenA(written.begin(), written.end());
    AudSystem* writer = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&writer));
    writer->softwareRate = 44100;
    ASSERT_EQ(AudResOk, AudSystemSetOutput(writer, AUD_OUTPUT_WAVWRITER_NRT));
    ASSERT_EQ(AudResOk, AudSystemSetDspBufferSize(writer, BLOCK, BLOCKS));
    ASSERT_EQ(AudResOk, AudSystemInit(writer, 32, 0, const_cast<char*>(writtenA.c_str())));
    sound = AudTestSample(writer, tone, 2, 44100);
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(AudResOk, AudSystemPlaySound(writer, -1, sound, false, &channel));
    for (int i = 0; i < ROUNDS; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(writer));
    ASSERT_EQ(AudResOk, AudSystemRelease(writer));

    std::vector<int16_t> expected = AudTestSamples(AudTestWavData(AudTestReadFile(writtenA.c_str())));
    ASSERT_GE(expected.size(), size_t(ROUNDS) * BLOCK * 2);
    // The first blocks are the silence queued at the start; the refills follow.
    std::vector<std::string> blocks = Blocks(STEREO16);
    ASSERT_EQ(size_t(BLOCKS + ROUNDS), blocks.size());
    int16_t loudest = 0;
    for (int b = 0; b < ROUNDS; b++) {
        std::vector<int16_t> got = AudTestSamples(blocks[size_t(BLOCKS + b)]);
        ASSERT_EQ(size_t(BLOCK) * 2, got.size());
        for (size_t i = 0; i < got.size(); i++) {
            int16_t want = expected[size_t(b) * BLOCK * 2 + i];
            loudest = std::max(loudest, want);
            ASSERT_NEAR(want, got[i], 1) << "block " << b << " value " << i;
        }
    }
    EXPECT_GT(loudest, 16000);
}

// The global reverb by EAX level: the first call (the system's own at open) silences the mix
// sources' sends; EAX 2 and 3 set
// the listener, EAX 4 and 5 put the reverb effect into the instance's slot once and set the slot;
// a slot that holds another effect cannot take the reverb.
TEST_F(AudOpenALTest, GlobalReverbByEaxLevel) {
    std::wstring log = TestScratchFolder() + L"eax.log";
    std::string logA(log.begin(), log.end());
    SetEnvironmentVariableA("KV_OPENAL_EAX_LOG", logA.c_str());
    struct Case {
        const char* extensions;
        int32_t instance;
        const char* slotLoaded;
        AudResult expected;
        const char* mute;  // what the system's own reverb at open begins with
        const char* lines;
    } cases[] = {
        {"EAX2.0", 0, "0", AudResOk, "set 0306A6A7 4 29 4 -10000\nset 0306A6A7 4 30 4 -10000\n",
         "set 0306A6A8 1 0 56 -1200\nset 0306A6A8 1 0 56 -1200\n"},
        {"EAX3.0", 0, "0", AudResOk, "set A8FA6881 7 59 4 -10000\nset A8FA6881 7 60 4 -10000\n",
         "set A8FA6882 1 0 112 3\nset A8FA6882 1 0 112 3\n"},
        {"EAX4.0", 1, "0", AudResOk, "set 1B86B823 7 59 4 -10000\nset 1B86B823 7 60 4 -10000\n",
         "get 1D433B88 65540 0 4 0\nset 1D433B88 65537 0 28 217668751\nset 1D433B88 1 0 112 3\n"
         "set 1D433B88 1 0 112 3\n"},
        {"EAX4.0", 0, "0", AudResOk, "set 1B86B823 7 59 4 -10000\nset 1B86B823 7 60 4 -10000\n",
         "set C4D79F1E 1 0 112 3\nset C4D79F1E 1 0 112 3\n"},
        {"EAX5.0", 3, "0", AudResOk, "set 57E13437 8 0 8 6\nset 5EDF82F0 7 127 4 -10000\nset 5EDF82F0 7 128 4 -10000\n",
         "get E2EB0EAA 65540 0 4 0\nset E2EB0EAA 65537 0 36 217668751\nset E2EB0EAA 1 0 112 3\n"
         "set E2EB0EAA 1 0 112 3\n"},
        {"EAX4.0", 2, "1", AudResReverbInstance, "set 1B86B823 7 59 4 -10000\nset 1B86B823 7 60 4 -10000\n",
         "get EFFF08EA 65540 0 4 0\nget EFFF08EA 65538 0 16 0\nget EFFF08EA 65540 0 4 0\n"
         "get EFFF08EA 65538 0 16 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extensions << " instance " << c.instance);
        Configure("Kv Device", c.extensions);
        SetEnvironmentVariableA("KV_OPENAL_SLOT_LOADED", c.slotLoaded);
        AudOpenALTestResetEaxSlots();
        AudSystem* system = OpenALSystem();
        ASSERT_NE(nullptr, system);
        DeleteFileW(log.c_str());
        ASSERT_EQ(AudResOk, AudSystemInit(system, 32, 0, nullptr));
        EXPECT_EQ(0u, AudTestReadFile(logA.c_str()).find(c.mute));
        DeleteFileW(log.c_str());
        AudReverbProperties p = AudReverbOffPreset();
        p.instance = c.instance;
        p.environment = 3;
        p.room = -1200;
        AudOutput* output = system->output;
        EXPECT_EQ(AudResInvalidParam, output->description.setReverbProperties(&output->state, nullptr));
        EXPECT_EQ(c.expected, output->description.setReverbProperties(&output->state, &p));
        EXPECT_EQ(c.expected, output->description.setReverbProperties(&output->state, &p));
        EXPECT_EQ(c.lines, AudTestReadFile(logA.c_str()));
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
    }
    SetEnvironmentVariableA("KV_OPENAL_EAX_LOG", nullptr);
    AudOpenALTestResetEaxSlots();
}

// The update hands OpenAL the listener, z negated for the engine's left-handed coordinates, the
// rolloff on every source, the doppler factor and the speed of sound in distance units; an update
// with nothing changed sends nothing.
TEST_F(AudOpenALTest, UpdateSendsTheListenerWhenItChanges) {
    std::wstring log = TestScratchFolder() + L"calls.log";
    std::string logA(log.begin(), log.end());
    SetEnvironmentVariableA("KV_OPENAL_CALL_LOG", logA.c_str());
    SetEnvironmentVariableA("KV_OPENAL_SOURCES", "4");
    struct Case {
        uint32_t flags;
        float doppler;
        const char* lines;
    } cases[] = {
        {0, 2.0f,
         "listener 4100 1 2 -3\nlistener 4102 0.5 0 -1\nlistener 4111 0 0 -1 0 1 -0\nrolloff 1 4\nrolloff 2 4\n"
         "rolloff 3 4\nrolloff 4 4\ndoppler 2\nspeed 1020\n"},
        {AUD_INIT_3D_RIGHT_HANDED, 1.5f,
         "listener 4100 1 2 3\nlistener 4102 0.5 0 1\nlistener 4111 0 0 1 0 1 0\nrolloff 1 4\nrolloff 2 4\n"
         "rolloff 3 4\nrolloff 4 4\ndoppler 1.5\nspeed 1020\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        AudSystem* system = OpenALSystem();
        ASSERT_NE(nullptr, system);
        ASSERT_EQ(AudResOk, AudSystemInit(system, 32, c.flags, nullptr));
        ASSERT_EQ(AudResOk, AudSystemSet3DSettings(system, c.doppler, 3.0f, 4.0f));
        AudVector position = {1, 2, 3}, velocity = {0.5f, 0, 1}, forward = {0, 0, 1}, up = {0, 1, 0};
        ASSERT_EQ(AudResOk, AudSystemSet3DListener(system, 0, &position, &velocity, &forward, &up));
        DeleteFileW(log.c_str());
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        EXPECT_EQ(c.lines, AudTestReadFile(logA.c_str()));
        DeleteFileW(log.c_str());
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        EXPECT_EQ("", AudTestReadFile(logA.c_str()));
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
    }
    SetEnvironmentVariableA("KV_OPENAL_CALL_LOG", nullptr);
}
