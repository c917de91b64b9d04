#include <gtest/gtest.h>

#include <vector>

#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "External/Src/Aud/win32/src/aud_output_test.h"

// The two outputs through Windows' audio open on the test prefix's ALSA null device, list it,
// mix a tone through their mixer thread and close again.
TEST(AudDeviceOutputs, OpenMixAndClose) {
    struct Case {
        uint32_t type;
        const char* name;
    } cases[] = {
        {AUD_OUTPUT_DSOUND, "Aud DirectSound Output"},
        {AUD_OUTPUT_WINMM, "Aud WinMM Output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudSystem* system = nullptr;
        ASSERT_EQ(AudResOk, AudSystemCreate(&system));
        ASSERT_EQ(AudResOk, AudSystemSetOutput(system, c.type));
        int32_t drivers = 0;
        ASSERT_EQ(AudResOk, AudSystemGetNumDrivers(system, &drivers));
        EXPECT_GE(drivers, 1);
        char driver[256] = "";
        EXPECT_EQ(AudResOk, AudSystemGetDriverInfo(system, 0, driver, sizeof(driver), nullptr));
        EXPECT_NE(0, driver[0]);
        ASSERT_EQ(AudResOk, AudSystemInit(system, 32, 0, nullptr));
        EXPECT_STREQ(c.name, system->output->description.name);

        AudSound* tone = AudTestSample(system, AudTestSine(440.0, 44100, 44100), 1, 44100);
        ASSERT_NE(nullptr, tone);
        AudChannelHandle channel = 0;
        ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &channel));
        EXPECT_TRUE(AudTestPlaysPast(system, channel, 4410));
        uint32_t cursor = 0;
        AudOutput* output = system->output;
        EXPECT_EQ(AudResOk, output->description.getPosition(&output->state, &cursor));
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
    }
}

// WinMM's own queries: the null device takes 16-bit stereo, and a lock that passes the end of
// the ring wraps to its start.
TEST(AudWinMmOutput, CapsAndWrappingLock) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WINMM, 8);
    ASSERT_NE(nullptr, system);
    AudOutput* output = system->output;
    uint32_t caps = 0;
    ASSERT_EQ(AudResOk, output->description.getDriverCaps(&output->state, 0, &caps));
    EXPECT_EQ(0x10u, caps & 0x10u);

    // The ring is the mixer's blocks of 16-bit stereo: 4 bytes a frame.
    uint32_t length = 0;
    int32_t count = 0;
    ASSERT_EQ(AudResOk, IAudSystemGetDspBufferSize(system, &length, &count));
    uint32_t ring = length * uint32_t(count) * 4;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    ASSERT_EQ(AudResOk, output->description.lock(&output->state, ring - 1024 + ring, 4096, &first, &second,
                                                 &firstLength, &secondLength));
    EXPECT_EQ(1024u, firstLength);
    EXPECT_EQ(3072u, secondLength);
    EXPECT_EQ(static_cast<uint8_t*>(second) + ring - 1024, first);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Recording through wave-in into a 16-bit mono sound at 44100 Hz: blocks of 220 frames, a ring of
// 100 of them that the driver fills block after block, and a lock that wraps at the ring's end.
TEST(AudWinMmOutput, RecordingCyclesTheBlocksOfItsRing) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WINMM, 8);
    ASSERT_NE(nullptr, system);
    AudOutput* output = system->output;
    const AudOutputDescription& d = output->description;
    int32_t drivers = 0;
    ASSERT_EQ(AudResOk, d.recordGetNumDrivers(&output->state, &drivers));
    ASSERT_GE(drivers, 1);
    EXPECT_EQ(AudResInvalidParam, d.recordGetNumDrivers(&output->state, nullptr));
    EXPECT_EQ(AudResInvalidParam, d.recordStart(&output->state, 0, nullptr, true));

    AudSound* target = AudTestSample(system, std::vector<int16_t>(22000), 1, 44100);
    ASSERT_NE(nullptr, target);
    ASSERT_EQ(AudResOk, d.recordStart(&output->state, 0, target, true));
    const uint32_t ringBytes = 440 * 100;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    ASSERT_EQ(AudResOk, d.recordLock(&output->state, ringBytes - 1024, 4096, &first, &second, &firstLength,
                                     &secondLength));
    EXPECT_EQ(1024u, firstLength);
    EXPECT_EQ(3072u, secondLength);
    EXPECT_EQ(static_cast<uint8_t*>(second) + ringBytes - 1024, first);
    EXPECT_EQ(AudResInvalidParam, d.recordLock(&output->state, ringBytes, 4, &first, &second, &firstLength,
                                               &secondLength));
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(0u, firstLength + secondLength);

    // The cursor moves a block (220 frames) at a time as the driver hands blocks back.
    uint32_t cursor = 0;
    for (int i = 0; i < 500 && cursor == 0; i++) {
        AudOsSleep(10);
        ASSERT_EQ(AudResOk, d.recordGetPosition(&output->state, &cursor));
    }
    EXPECT_NE(0u, cursor);
    EXPECT_EQ(0u, cursor % 220);
    EXPECT_LT(cursor, 22000u);
    ASSERT_EQ(AudResOk, d.recordStop(&output->state));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

bool AudTestPlaysPast(AudSystem* system, AudChannelHandle channel, uint32_t frames) {
    for (int i = 0; i < 500; i++) {
        uint32_t position = 0;
        if (AudSystemUpdate(system) != AudResOk || AudChannelGetPosition(channel, &position, AUD_TIME_PCM) != AudResOk)
            return false;
        if (position > frames)
            return true;
        AudOsSleep(10);
    }
    return false;
}
