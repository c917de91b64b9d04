/*
 * Checks the reverb blend and the occlusion update against a fake device, a clock moved by hand
 * and a map callback with preset answers. For the blend, a Source runs a tiny script that selects
 * an environment and joins the source list; SndEnvUpdate then mixes, and the result is read from
 * SndEnvGetCurrent and from what the device recorded. For occlusion, a test calls Frame, then
 * SndEnvUpdateLevel to restart the count of tests, then SndOcclusionUpdate. The sound system's
 * state is global, so the fixture sets it up and restores it around a test.
 */
#include "sound/sndenv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "sound/snddecode.h"
#include "sound/sndfakedev_test.h"
#include "sound/sndint.h"
#include "sound/sndscript.h"
#include "sound/sndsound.h"

namespace {

uint32_t s_envNow = 100000;
uint32_t EnvClock() {
    return s_envNow;
}

// Advances the sound clock by `ms` through the sound system's own update.
void Frame(uint32_t ms) {
    s_envNow += ms;
    SndUpdate();
}

int s_sightCalls;
int s_blocked = 1;
float s_hitAt = 0.5f;
int MapHere() {
    return 1;
}
// Ignores the end points and answers from s_blocked and s_hitAt; the call count shows whether a
// line of sight was asked for at all.
int Sight(const float*, const float*, uint32_t flags, float* fraction, float) {
    EXPECT_EQ(0x1Cu, flags);
    ++s_sightCalls;
    *fraction = s_hitAt;
    return s_blocked;
}

// roomLF and reflections lie outside the blend's bounds of -10000 and 1000, so a source at full
// volume shows the clamping. Fields not set here are zero.
SndEnvironment Environment(int32_t room, float decay, float pan0) {
    SndEnvironment environment = {};
    environment.room = room;
    environment.roomHF = -500;
    environment.roomLF = -20000;
    environment.decayTime = decay;
    environment.decayHFRatio = 1.0f;
    environment.decayLFRatio = 1.0f;
    environment.reflections = 5000;
    environment.reflectionsPan[0] = pan0;
    environment.echoTime = 0.1f;
    environment.modulationTime = 1.0f;
    environment.reverb = -300;
    environment.reverbDelay = 0.5f;
    environment.airAbsorptionHF = -50.0f;
    return environment;
}

// A scripted sound whose script selected environment `index`, at `db`.
struct Source {
    CSoundImp sound;
    HSndScriptCode code = nullptr;

    Source(int32_t index, int32_t db) {
        std::string bytes = "\x02";
        // Writes the index as four bytes, lowest first: 2 becomes 02 00 00 00 and -1 becomes FF FF
        // FF FF.
        for (int i = 0; i < 4; ++i)
            bytes += char(uint32_t(index) >> (8 * i));
        bytes += "\x1D";
        HRiff riff = RiffCreate(SND_SCRIPT_RIFF_TYPE);
        TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, SND_SCRIPT_CHUNK_CODE);
        chunk->AddRange(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
        RiffChunkWriteUnlock(riff, SND_SCRIPT_CHUNK_CODE);
        code = SndScriptCodeCreate(L"env.scr", riff);
        HandleClose(riff);
        sound.m_context = SndScriptContextCreate(code, SndVector{}, 0.0f, 0);
        SndScriptRun(sound.m_context);
        sound.m_info.currentDb = db;
        SndEnvListAdd(&sound);
    }
    // The sound itself is destroyed after this body and leaves the source list with it; a test
    // that clears its sources and blends again relies on that.
    ~Source() {
        HandleClose(sound.m_context);
        HandleClose(code);
    }
};

class EnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test times draw from the thread's generator, as on the game thread.
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        // The fake device goes in before the reverb calls because SndEnvResetReverb sends to it.
        // What it recorded is dropped at the end of the setup, so tests count their own sends.
        SndDecodeTestSetDevice(&m_device);
        SndTestSetClock(EnvClock);
        SndEnvFreeTable();
        SndSetReverbEnabled(true);
        SndEnvResetReverb();
        m_device.m_environments.clear();
    }
    // Without this, later tests would inherit a pointer to a destroyed device as well as this
    // test's map functions and quality.
    void TearDown() override {
        SndEnvFreeTable();
        SndSetReverbEnabled(false);
        SndDecodeTestSetDevice(nullptr);
        SndTestSetClock(nullptr);
        SndSetMapSight(nullptr, nullptr);
        SndSetQuality(2);
        // Detached from the thread before it is destroyed, so the thread keeps no dangling
        // pointer.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    CFakeDevice m_device;
    PropContext* m_context = nullptr;
};

void ExpectEnvironment(const SndEnvironment& expected, const SndEnvironment& actual) {
    EXPECT_EQ(expected.room, actual.room);
    EXPECT_EQ(expected.roomHF, actual.roomHF);
    EXPECT_EQ(expected.roomLF, actual.roomLF);
    EXPECT_FLOAT_EQ(expected.decayTime, actual.decayTime);
    EXPECT_EQ(expected.reflections, actual.reflections);
    EXPECT_FLOAT_EQ(expected.reflectionsPan[0], actual.reflectionsPan[0]);
    EXPECT_FLOAT_EQ(expected.echoTime, actual.echoTime);
    EXPECT_EQ(expected.reverb, actual.reverb);
    EXPECT_FLOAT_EQ(expected.airAbsorptionHF, actual.airAbsorptionHF);
}

}  // namespace

// Reaches the early return in three ways: neither table nor source, a source without a table, and
// a table after the source is gone.
TEST_F(EnvTest, NothingToBlendKeepsTheEnvironment) {
    SndEnvironment before = SndEnvGetCurrent();
    SndEnvUpdate();
    {
        Source source(0, 0);
        SndEnvUpdate();
    }
    SndEnvAppend(Environment(-1000, 2.0f, 0.0f));
    SndEnvUpdate();
    EXPECT_EQ(0, memcmp(&before, &SndEnvGetCurrent(), sizeof(before)));
    EXPECT_TRUE(m_device.m_environments.empty());
}

TEST_F(EnvTest, OneFullSourceGivesItsEnvironmentClamped) {
    SndEnvAppend(Environment(-1000, 2.0f, 0.5f));
    // At 0 mB the weight is 1, so lower + (source - lower) gives back the environment itself,
    // apart from the bounds.
    Source source(0, 0);
    SndEnvUpdate();
    SndEnvironment expected = Environment(-1000, 2.0f, 0.5f);
    expected.roomLF = -10000;     // below its bound
    expected.reflections = 1000;  // above its bound
    expected.decayHFRatio = 1.0f;
    ExpectEnvironment(expected, SndEnvGetCurrent());
    ASSERT_EQ(1u, m_device.m_environments.size());
    // The same blend again sends nothing.
    SndEnvUpdate();
    EXPECT_EQ(1u, m_device.m_environments.size());
}

// A source's weight is its volume as a factor: -4000 mB weighs 0.01.
TEST_F(EnvTest, AQuietSourcePullsOnePercent) {
    SndEnvAppend(Environment(0, 20.1f, 1.0f));
    Source source(0, -4000);
    SndEnvUpdate();
    const SndEnvironment& current = SndEnvGetCurrent();
    EXPECT_EQ(-10000 + 100, current.room);
    EXPECT_NEAR(0.1f + 0.01f * 20.0f, current.decayTime, 1e-5f);
    EXPECT_NEAR(-1.0f + 0.01f * 2.0f, current.reflectionsPan[0], 1e-5f);
}

TEST_F(EnvTest, TheFourOldestSelectionsCountAndIndexesOutsideAreSkipped) {
    SndEnvAppend(Environment(-9000, 1.0f, 0.0f));
    SndEnvAppend(Environment(-8000, 1.0f, 0.0f));
    // Weights 0.01 (-4000 mB) each: every source adds 1 % of its room above -10000.
    std::vector<std::unique_ptr<Source>> sources;
    for (int32_t index : {0, 0, 1, 1, 1})
        sources.push_back(std::make_unique<Source>(index, -4000));
    SndEnvUpdate();
    EXPECT_EQ(-10000 + 10 + 10 + 20 + 20, SndEnvGetCurrent().room);
    // The first selects again and moves to the end: the fifth counts instead.
    SndEnvListAdd(&sources[0]->sound);
    SndEnvUpdate();
    EXPECT_EQ(-10000 + 10 + 20 + 20 + 20, SndEnvGetCurrent().room);
    // Indexes a script chose outside the table select nothing.
    sources.clear();
    // Index 2 equals the table's count and is the first one outside. Both outside sources play at
    // full volume, so using them would show at once; `inside` is third and still within the four
    // places.
    Source outside(2, 0), negative(-1, 0), inside(1, -4000);
    SndEnvUpdate();
    EXPECT_EQ(-10000 + 20, SndEnvGetCurrent().room);
}

TEST_F(EnvTest, ReverbOffBlendsWithoutSending) {
    SndEnvAppend(Environment(-1000, 2.0f, 0.0f));
    SndSetReverbEnabled(false);
    m_device.m_environments.clear();
    Source source(0, 0);
    SndEnvUpdate();
    EXPECT_EQ(-1000, SndEnvGetCurrent().room);
    EXPECT_TRUE(m_device.m_environments.empty());
    // The reset sends even with reverb off: room goes silent and roomHF rises from -100 to 0,
    // while the decay time keeps its default.
    SndEnvResetReverb();
    ASSERT_EQ(1u, m_device.m_environments.size());
    EXPECT_EQ(-10000, m_device.m_environments[0].room);
    EXPECT_EQ(0, m_device.m_environments[0].roomHF);
    EXPECT_FLOAT_EQ(1.49f, m_device.m_environments[0].decayTime);
}

TEST_F(EnvTest, OcclusionStartsAtItsStartValues) {
    SndOcclusion occlusion;
    // Filled with a pattern first, so a word that SndOcclusionInit left out would not pass as
    // zero.
    memset(&occlusion, 0xCD, sizeof(occlusion));
    SndOcclusionInit(&occlusion);
    const float floats[12] = {0, 0, 0, 0, 0.0f, 0, 1.5f, 0.25f, 0, 0.25f, 0, 1.0f};
    for (int i : {4, 6, 7, 9, 11}) {
        float value;
        memcpy(&value, &occlusion.words[i], 4);
        EXPECT_EQ(floats[i], value) << i;
    }
    for (int i : {0, 1, 2, 3, 5, 8, 10})
        EXPECT_EQ(0u, occlusion.words[i]) << i;
}

// -1397 is 2000 * log10(0.2), the occluded target beyond 5995 units; at 241 units the target is
// 0.3997, which gives -796. At 200 units the sound is within the 240 where no test is made.
TEST_F(EnvTest, OcclusionTargetsByDistanceQualityAndSight) {
    struct Case {
        const char* name;
        int32_t quality;
        float x;          // the sound's distance from the ear, along x (the ear is 120 below z = 0)
        int blocked;
        float hitAt;
        int32_t level;    // occlusion level after the first test
        int calls;
        bool map = true;  // the map has registered its answers
    } cases[] = {
        {"near", 3, 200.0f, 1, 0.5f, 0, 0},
        {"far and blocked", 3, 7000.0f, 1, 0.5f, -1397, 1},
        {"just far enough", 3, 241.0f, 1, 0.5f, -796, 1},
        {"hit beyond three quarters", 3, 7000.0f, 1, 0.8f, 0, 1},
        {"clear", 3, 7000.0f, 0, 0.5f, 0, 1},
        {"low quality", 2, 7000.0f, 1, 0.5f, 0, 0},
        {"no map's answers", 3, 7000.0f, 1, 0.5f, 0, 0, false},
    };
    for (const Case& c : cases) {
        SndSetMapSight(c.map ? MapHere : nullptr, c.map ? Sight : nullptr);
        SndSetQuality(c.quality);
        s_blocked = c.blocked;
        s_hitAt = c.hitAt;
        s_sightCalls = 0;
        Frame(20);
        SndEnvUpdateLevel();
        SndOcclusion occlusion;
        SndOcclusionInit(&occlusion);
        float factor = 1.0f;
        // Zero makes this a first test, which jumps to its target instead of gliding and is exempt
        // from the frame's limit.
        uint32_t next = 0;
        // Along x from the ear: the sound lies at z = -120 as the ear does.
        SndOcclusionUpdate(SndVector{c.x, 0.0f, -120.0f}, -700, &occlusion, &factor, &next);
        EXPECT_EQ(c.level, int32_t(occlusion.words[8])) << c.name;
        EXPECT_EQ(c.calls, s_sightCalls) << c.name;
        EXPECT_EQ(-700, int32_t(occlusion.words[2])) << c.name;
        EXPECT_EQ(-700, int32_t(occlusion.words[3])) << c.name;
        if (c.calls) {
            EXPECT_GE(int32_t(next - s_envNow), 1500) << c.name;
            EXPECT_LE(int32_t(next - s_envNow), 1999) << c.name;
        }
    }
    // Without reverb the effects levels are silent and nothing is tested.
    SndSetReverbEnabled(false);
    SndOcclusion occlusion;
    SndOcclusionInit(&occlusion);
    float factor = 1.0f;
    uint32_t next = 0;
    s_sightCalls = 0;
    SndOcclusionUpdate(SndVector{7000.0f, 0.0f, -120.0f}, -700, &occlusion, &factor, &next);
    EXPECT_EQ(-10000, int32_t(occlusion.words[2]));
    EXPECT_EQ(0, s_sightCalls);
}

TEST_F(EnvTest, OcclusionGlidesAndStaysBelowTheReverbLevel) {
    SndSetMapSight(MapHere, Sight);
    SndSetQuality(3);
    s_blocked = 1;
    s_hitAt = 0.1f;
    Frame(20);
    SndEnvUpdateLevel();
    SndOcclusion occlusion;
    SndOcclusionInit(&occlusion);
    float factor = 1.0f;
    uint32_t next = 0;
    SndVector far{7000.0f, 0.0f, -120.0f};
    SndOcclusionUpdate(far, 0, &occlusion, &factor, &next);
    EXPECT_EQ(-1397, int32_t(occlusion.words[8]));
    // Clear from the next test on: the factor climbs 0.5 a second, 100 ms frames.
    s_blocked = 0;
    // The first frame of the loop lands exactly on the due time, which does not yet count as past,
    // so the level stays. The retest runs in the second frame, hence `frame >= 1` below.
    s_envNow = next - 100;
    // The factor is read back from the stored millibels each frame, as the device keeps it.
    int32_t expected = -1397;
    for (int frame = 0; frame < 10; ++frame) {
        Frame(100);
        SndEnvUpdateLevel();
        SndOcclusionUpdate(far, 0, &occlusion, &factor, &next);
        if (frame >= 1) {
            // The first step reads -1397 back as 0.2002, adds 0.05 and stores 0.2502 as -1203. The
            // truncation to whole millibels feeds into the next step, so the expected value
            // repeats it.
            float next = std::min(1.0f, powf(10.0f, float(expected) / 2000.0f) + 0.05f);
            expected = int32_t(2000.0f * log10f(next));
        }
        EXPECT_NEAR(float(expected), float(int32_t(occlusion.words[8])), 1.0f) << frame;
    }
    // The reverb level at one half caps the level at -602 mB.
    SndEnvSetLevel(0.5f, 0);
    Frame(20);
    SndEnvUpdateLevel();
    SndOcclusionUpdate(far, 0, &occlusion, &factor, &next);
    EXPECT_EQ(-602, int32_t(occlusion.words[8]));
    // The reverb scale is global and TearDown does not reset it, so the full level is put back
    // here; the frame and the level update after it carry the change through.
    SndEnvSetLevel(1.0f, 0);
    Frame(20);
    SndEnvUpdateLevel();
}

TEST_F(EnvTest, AtMostThreeRetestsAFrame) {
    SndSetMapSight(MapHere, Sight);
    SndSetQuality(4);
    s_blocked = 1;
    s_hitAt = 0.5f;
    const int SOUNDS = 6;
    SndOcclusion occlusion[SOUNDS];
    float factor[SOUNDS];
    uint32_t next[SOUNDS] = {};
    SndVector far{7000.0f, 0.0f, -120.0f};
    Frame(20);
    SndEnvUpdateLevel();
    s_sightCalls = 0;
    for (int i = 0; i < SOUNDS; ++i) {
        SndOcclusionInit(&occlusion[i]);
        factor[i] = 1.0f;
        SndOcclusionUpdate(far, 0, &occlusion[i], &factor[i], &next[i]);
    }
    // First tests always run.
    EXPECT_EQ(SOUNDS, s_sightCalls);
    // Longer than the longest interval between tests, so all six sounds are due. SndEnvUpdateLevel
    // then clears the count, which the six first tests had raised to 6.
    Frame(2100);
    SndEnvUpdateLevel();
    s_sightCalls = 0;
    for (int i = 0; i < SOUNDS; ++i)
        SndOcclusionUpdate(far, 0, &occlusion[i], &factor[i], &next[i]);
    // The first three sounds find counts 0, 1 and 2 and are tested; the other three find 3 and are
    // held back.
    EXPECT_EQ(3, s_sightCalls);
}
