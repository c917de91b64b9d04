#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "testkit/linux.h"

namespace {

// The sound system's road: 16-bit PCM in memory, described by the record, copied into a sample.
const uint32_t ROAD_MODE = AUD_MODE_RAW | AUD_MODE_MEMORY | AUD_MODE_SOFTWARE | AUD_MODE_2D | AUD_MODE_LOOP_OFF;

AudCreateSoundInfo RawInfo(uint32_t bytes, int32_t channels, int32_t rate, uint32_t format = AUD_FORMAT_PCM16) {
    AudCreateSoundInfo info;
    memset(&info, 0, sizeof(info));
    info.size = AUD_CREATESOUNDINFO_SIZE;
    info.length = bytes;
    info.channels = channels;
    info.defaultFrequency = rate;
    info.format = format;
    return info;
}

std::vector<int16_t> Samples(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

}  // namespace

// The sound system's road end to end: sox makes a stereo 48 kHz file, its raw PCM becomes a sound
// from memory, and the wave writer at 48 kHz writes out the same samples.
TEST(AudCreateSound, RawMemorySoundPlaysOutAsSoxDecodesIt) {
    LinuxResult raw = LinuxRun("sox -n -r 48000 -c 2 -b 16 in.wav synth 0.5 sine 440 sine 1250 gain -2 && "
                               "sox in.wav -t raw -");
    ASSERT_EQ(0, raw.exitCode) << raw.err;
    ASSERT_EQ(48000u * 2 * 2 / 2, raw.out.size());
    const char* name = "aud_sound_raw_test.wav";
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WAVWRITER_NRT, 32, 0, const_cast<char*>(name));
    ASSERT_NE(nullptr, system);
    AudCreateSoundInfo info = RawInfo(uint32_t(raw.out.size()), 2, 48000);
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, raw.out.data(), ROAD_MODE, &info, &sound));
    EXPECT_EQ(AUD_OPENSTATE_READY, sound->openState);
    EXPECT_EQ(24000u, sound->length);
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, sound, false, &channel));
    for (int i = 0; i < 26; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    std::vector<int16_t> expected = Samples(raw.out);
    std::vector<int16_t> written = Samples(AudTestWavData(AudTestReadFile(name)));
    ASSERT_GE(written.size(), expected.size());
    // A channel fades its level in over the first 64 samples of its first block.
    const size_t ramp = 64 * 2;
    int worst = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        if (i < ramp)
            ASSERT_LE(std::abs(int(written[i])), std::abs(int(expected[i])) + 1) << "at " << i;
        else
            worst = std::max(worst, std::abs(int(written[i]) - int(expected[i])));
    }
    EXPECT_LE(worst, 1);
    for (size_t i = expected.size(); i < written.size(); i++)
        ASSERT_EQ(0, written[i]) << "after the sound, at " << i;
    if (!HasFailure())
        remove(name);
}
