// Random sequences of sound API calls on the mute device, under the heap's guard pages: whatever
// order callers play, move, stop, close and update sounds in, nothing faults or asserts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sound/sndcache.h"
#include "sound/sndint.h"
#include "sound/sndsound.h"
#include "sound/sound.h"
#include "testkit/fuzz.h"

namespace {

// The sound code's time while this test runs: it moves only when the test adds to it, so a byte
// sequence meets the same times on every run.
uint32_t s_fuzzClock;
uint32_t FuzzClock() {
    return s_fuzzClock;
}

// Reads the operation bytes one by one; past the end every read gives 0.
struct Cursor {
    const uint8_t* data;
    size_t bytes;
    size_t at = 0;
    uint8_t Byte() { return at < bytes ? data[at++] : 0; }
    uint32_t Word() { return uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24; }
    // A signed byte times 8 gives -1024 to 1016, so positions fall on both sides of the origin.
    float Coordinate() { return float(int8_t(Byte())) * 8.0f; }
    bool More() const { return at < bytes; }
};

const wchar_t* const NAMES[] = {L"mono", L"stereo", L"missing"};
const uint32_t REQUEST_FLAGS = SND_FLAG_LOOPING | SND_FLAG_UNIQUE | SND_FLAG_NO_HANDLE | SND_FLAG_VOLUME |
                               SND_FLAG_PAN | SND_FLAG_PITCH | SND_FLAG_3D | SND_FLAG_MOVABLE | SND_FLAG_DISTANCE |
                               SND_FLAG_PRIORITY | SND_FLAG_TIMED | SND_FLAG_CATEGORY | SND_FLAG_VOLUME_ENV |
                               SND_FLAG_PITCH_ENV | SND_FLAG_PAN_ENV;

void RunOperations(Cursor* in) {
    std::vector<HSound> handles;
    // A sequence ends after 400 steps or when its bytes run out. The handle's index takes a byte
    // only while handles are held, so the same bytes decode differently after different histories.
    for (int step = 0; step < 400 && in->More(); ++step) {
        uint8_t op = in->Byte() % 12;
        HSound handle = handles.empty() ? nullptr : handles[in->Byte() % handles.size()];
        switch (op) {
        case 0:
        case 1: {
            SndInfo info;
            info.flags = (in->Word() & REQUEST_FLAGS) | in->Byte() % SND_NUM_TYPES;
            // A looping sound keeps its handle, so that later steps can still stop or close it.
            if ((info.flags & SND_FLAG_NO_HANDLE) && (info.flags & SND_FLAG_LOOPING))
                info.flags &= ~SND_FLAG_NO_HANDLE;
            // Volumes run from 0 down to -10200, pans from -1 to just under 1, pitches from 0.2 to
            // 1.9.
            info.volumeDb = -int32_t(in->Byte()) * 40;
            info.pan = float(int8_t(in->Byte())) / 128.0f;
            info.pitch = 0.2f + float(in->Byte()) / 150.0f;
            info.distance = float(in->Byte());
            info.loopTime = uint32_t(in->Byte()) * 20;
            // Braces evaluate from left to right, so the three coordinates take their bytes in
            // order.
            info.position = {in->Coordinate(), in->Coordinate(), in->Coordinate()};
            info.category = in->Byte() & 1 ? SND_CATEGORY_MUSIC : SndNameKey("fuzz");
            // The bound is read anew before each pass. A fourth pass would need a remainder above
            // 3, so an envelope gets at most three points, and their times may go backwards.
            for (uint32_t t = 0; t < in->Byte() % 4; ++t) {
                uint32_t time = uint32_t(in->Byte()) * 10;
                info.volumeEnvelope.Append(-int32_t(in->Byte()) * 30, time);
                info.pitchEnvelope.Append(0.5f + float(in->Byte()) / 255.0f, time);
                info.panEnvelope.Append(float(int8_t(in->Byte())) / 128.0f, time);
            }
            // The test puts nothing in the cache for the name "missing", which exercises creation
            // without a prepared sample. A null result is not kept.
            HSound sound = SndCreate(NAMES[in->Byte() % 3], info);
            if (sound)
                handles.push_back(sound);
            break;
        }
        case 2:
            if (handle)
                SndStop(handle, in->Byte() & 1 ? 0 : 300);
            break;
        case 3:
            if (handle) {
                // The handle leaves the list before it is closed, so no later step can pick it.
                // The search succeeds because the handle came from this list.
                handles.erase(std::find(handles.begin(), handles.end(), handle));
                HandleClose(handle);
            }
            break;
        case 4:
            if (handle)
                SndSetVolume(handle, float(in->Byte()) / 255.0f);
            break;
        case 5:
            if (handle)
                SndSetPosition(handle, {in->Coordinate(), in->Coordinate(), in->Coordinate()});
            break;
        case 6:
        case 7:
            // A step adds 0 to 2040 to the clock, and the update then sees the new time and
            // listener together. A step of 0 repeats the same time.
            s_fuzzClock += uint32_t(in->Byte()) * 8;
            SndSetListener({in->Coordinate(), in->Coordinate(), 0}, {0, 1, 0});
            SndUpdate();
            break;
        case 8:
            SndSetTypeVolume(in->Byte() % SND_NUM_TYPES, float(in->Byte()) / 200.0f);
            break;
        case 9:
            SndSetTypeScale(in->Byte() % SND_NUM_TYPES, float(in->Byte()) / 255.0f, uint32_t(in->Byte()) * 10);
            break;
        case 10:
            // The remainder keeps the sign of the byte, so qualities from -5 to 5 are tried,
            // negative ones included.
            SndSetQuality(int8_t(in->Byte()) % 6);
            SndSetAppActive(in->Byte() & 1);
            break;
        case 11:
            // One byte value in eight fades everything out. Otherwise the handle is detached but
            // stays in the list, so later steps may still use it and the loop at the end closes
            // it.
            if (in->Byte() % 8 == 0)
                SndFadeOut(uint32_t(in->Byte()) * 4);
            else if (handle)
                SndDetach(handle);
            break;
        }
    }
    for (HSound sound : handles)
        HandleClose(sound);
}

TEST(SoundFuzz, CallSequencesOnTheMuteDevice) {
    std::vector<std::string> samples;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::string sample;
        uint32_t x = seed * 2654435761u;
        for (int i = 0; i < 600; ++i) {
            x = x * 1103515245u + 12345u;
            // The low bits of such a generator repeat after few steps, so the top byte is taken.
            sample.push_back(char(x >> 24));
        }
        samples.push_back(sample);
    }
    // One start-up for every case: a case ends with every sound gone, the cache kept.
    s_fuzzClock = 1000;
    // The clock and the device are chosen before the start-up, which is to run with both.
    SndTestSetClock(FuzzClock);
    SndSetDeviceType(SND_DEVICE_MUTE);
    SndCategorySetProfileLoaded(false);
    SndInitialize(1);
    SndCategory* category = SndCategoryGet(SndNameKey("fuzz"));
    // Small limits make the category fill up after a few sounds.
    category->m_minSounds = 1;
    category->m_maxSounds = 3;
    category->m_limit = 2;
    // The rates must agree: 22050 samples of 2 bytes make 44100 bytes a second, and 44100 of 4
    // bytes make 176400.
    const SndWaveFormat MONO = {SND_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    const SndWaveFormat STEREO = {SND_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    const uint32_t KEYS[] = {0, SND_FLAG_PAN, SND_FLAG_PITCH, SND_FLAG_3D, SND_FLAG_PAN | SND_FLAG_PITCH,
                             SND_FLAG_PITCH | SND_FLAG_3D};
    for (uint32_t flags : KEYS) {
        SndCacheTestInsert(L"mono", flags, MONO, nullptr, 8820);
        SndCacheTestInsert(L"stereo", flags, STEREO, nullptr, 17640);
    }
    TestFuzz(samples, 0x50554E44, 30, [](const uint8_t* data, size_t bytes) {
        Cursor in = {data, bytes};
        RunOperations(&in);
        SndFadeOut(0);
        EXPECT_EQ(SndGetStat(0), 0u);
        // A case may end with the application set inactive; the next one starts active again.
        SndSetAppActive(1);
    });
    // Later tests start from full type scales.
    for (uint32_t type = 0; type < SND_NUM_TYPES; ++type)
        SndSetTypeScale(type, 1.0f, 0);
    // Time moves on before this update, so it is not a repeat of the last case's moment.
    s_fuzzClock += 1000;
    SndUpdate();
    SndShutdown();
    SndSetDeviceType(SND_DEVICE_AUTO);
    SndSetQuality(2);
    SndTestSetClock(nullptr);
}

}  // namespace
