// The map's sound emitters: the Sound chunk reader, the mix by distance and the lists' four-sound
// limit, with the sound system replaced by a recorder of its calls.
#include "engine/map/mapsounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/map/mapsoundname.h"
#include "engine/map/maptest_test.h"
#include "testkit/fuzz.h"

namespace {

// Builds Sound payloads in memory, imports them and checks which sound calls the mix makes at
// chosen listener positions. The fixture swaps the sound system for a recorder, whose state is
// static because the system is a table of plain function pointers, and so has to be cleared before
// each test. A typical test loads a payload, runs UpdateAt, takes the recorded calls by kind and
// destroys the sounds, after which TearDown expects no open handle. The name table has a test of
// its own without the fixture.
const uint16_t MAP_SOUND_TEST_NONE = 0xFFFF;
// The written terminator after the last name and the literal's own one together form the empty
// string that ends the list.
const wchar_t MAP_SOUND_TEST_DEPS[] = L"wind.wav\0theme.mp3\0birds.wav\0battle.mp3\0fail.wav\0";
// In the order of the strings above, so the values 0 to 4 are their dependency indices, and the
// count, 5, is the first index out of range.
enum : uint16_t { WIND, THEME, BIRDS, BATTLE, FAIL, MAP_SOUND_TEST_DEP_COUNT };

struct MapSoundTestCall {
    std::string what;  // "play", "volume" or "stop"
    std::wstring name;
    float value;  // the volume, the fade or the sound type
};

// Records the sound system calls; every sound is a number standing for its name. "fail.wav"
// cannot start.
struct MapSoundTestRecorder {
    static std::vector<MapSoundTestCall> calls;
    static std::vector<std::wstring> names;  // by handle - 1
    // Sounds started less handles closed; a failed start does not count.
    static uint32_t open;

    static HSound Play(const wchar_t* name, uint32_t type) {
        // Recorded before the failure is decided, so an attempt to start "fail.wav" shows up as a
        // call too.
        calls.push_back({"play", name, float(type)});
        if (std::wstring(name) == L"fail.wav")
            return nullptr;
        names.push_back(name);
        ++open;
        // The name is added first, so handles start at 1 and none is mistaken for null.
        return reinterpret_cast<HSound>(uintptr_t(names.size()));
    }
    // Handle 1 is names[0]; a null handle must not come here.
    static const std::wstring& NameOf(HSound sound) { return names[reinterpret_cast<uintptr_t>(sound) - 1]; }
    static void SetVolume(HSound sound, float volume) { calls.push_back({"volume", NameOf(sound), volume}); }
    static void Stop(HSound sound, uint32_t fadeMs) { calls.push_back({"stop", NameOf(sound), float(fadeMs)}); }
    static void Close(HSound sound) {
        if (sound)
            --open;
    }

    // The calls `what` since the last Take, by name, and forgets every call.
    static std::map<std::wstring, float> Take(const std::string& what) {
        // Keyed by name, so repeated calls for one sound collapse into the last value: a
        // comparison shows which sounds were called, not how often.
        std::map<std::wstring, float> out;
        for (const MapSoundTestCall& call : calls) {
            if (call.what == what)
                out[call.name] = call.value;
        }
        return out;
    }
};
std::vector<MapSoundTestCall> MapSoundTestRecorder::calls;
std::vector<std::wstring> MapSoundTestRecorder::names;
uint32_t MapSoundTestRecorder::open;

const MapSoundSystem MAP_SOUND_TEST_SYSTEM = {MapSoundTestRecorder::Play, MapSoundTestRecorder::SetVolume,
                                             MapSoundTestRecorder::Stop, MapSoundTestRecorder::Close};

class MapSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MapSoundTestRecorder::calls.clear();
        MapSoundTestRecorder::names.clear();
        MapSoundTestRecorder::open = 0;
        // Kept so that TearDown can put the earlier system back for other tests.
        previous_ = MapSoundsSetSystem(&MAP_SOUND_TEST_SYSTEM);
    }
    void TearDown() override {
        MapSoundsSetSystem(previous_);
        EXPECT_EQ(MapSoundTestRecorder::open, 0u) << "handles left open";
    }
    // Runs one update at (x, y) and forgets the calls before it.
    void UpdateAt(MapSounds* sounds, float x, float y) {
        MapSoundTestRecorder::calls.clear();
        MapSoundsUpdate(sounds, {x, y, 0});
    }

private:
    const MapSoundSystem* previous_ = nullptr;
};

// The radii stand here in order of size, which is not their order in the payload.
struct MapSoundTestEmitter {
    uint16_t ambient, music;
    int32_t x, y;
    uint32_t inner, middle, outer;
};

// Lays out the signature at byte 0, the version at 4, the defaults tag at 8, the two default names
// at 9, the emitters tag at 13, their count at 14 and the first emitter at 16. The refusal cases
// cut and patch payloads at these offsets.
std::string MapSoundTestPayload(uint16_t defaultAmbient, uint16_t defaultMusic,
                                const std::vector<MapSoundTestEmitter>& emitters, uint32_t version = 2) {
    std::string out;
    TestAppend(&out, uint32_t(0x6D736E64));
    TestAppend(&out, version);
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, defaultAmbient);
    TestAppend(&out, defaultMusic);
    TestAppend(&out, uint8_t(1));
    TestAppend(&out, uint16_t(emitters.size()));
    for (const MapSoundTestEmitter& e : emitters) {
        TestAppend(&out, e.ambient);
        TestAppend(&out, e.music);
        TestAppend(&out, e.x);
        TestAppend(&out, e.y);
        TestAppend(&out, e.inner);
        // Outer before middle, as ReadEmitter takes them.
        TestAppend(&out, e.outer);
        TestAppend(&out, e.middle);
    }
    TestAppend(&out, uint8_t(255));
    return out;
}

MapSounds* MapSoundTestLoad(const std::string& payload) {
    return MapSoundsImport(uint32_t(payload.size()), payload.data(), MAP_SOUND_TEST_DEPS);
}

}  // namespace

TEST_F(MapSoundsTest, AmbientAndMusicFadeWithDistance) {
    MapSounds* sounds = MapSoundTestLoad(MapSoundTestPayload(WIND, THEME, {{BIRDS, BATTLE, 0, 0, 100, 200, 300}}));
    ASSERT_NE(sounds, nullptr);

    // Between the inner and the middle radius, where the emitter's own music is still fading out.
    UpdateAt(sounds, 150, 0);
    std::map<std::wstring, float> played = MapSoundTestRecorder::Take("play");
    // The value of a play call is the sound type: 0 for the ambient sounds and 3 for the music.
    EXPECT_EQ(played, (std::map<std::wstring, float>{{L"birds.wav", 0.0f}, {L"wind.wav", 0.0f}, {L"battle.mp3", 3.0f}}));
    std::map<std::wstring, float> volumes = MapSoundTestRecorder::Take("volume");
    // (90000 - 22500) / (90000 - 10000) = 0.84375, and the default wind takes the remaining
    // 0.15625.
    EXPECT_FLOAT_EQ(volumes[L"birds.wav"], 0.84375f);
    EXPECT_FLOAT_EQ(volumes[L"wind.wav"], 0.15625f);
    // (40000 - 22500) / (40000 - 10000) = 0.5833.
    EXPECT_NEAR(volumes[L"battle.mp3"], 0.583, 0.0005);
    EXPECT_EQ(volumes.count(L"theme.mp3"), 0u);

    // Beyond the middle radius the default music replaces the emitter's, while both ambient sounds
    // go on without a second play call.
    UpdateAt(sounds, 250, 0);
    EXPECT_EQ(MapSoundTestRecorder::Take("play"), (std::map<std::wstring, float>{{L"theme.mp3", 3.0f}}));
    EXPECT_EQ(MapSoundTestRecorder::Take("stop"), (std::map<std::wstring, float>{{L"battle.mp3", 1000.0f}}));
    volumes = MapSoundTestRecorder::Take("volume");
    // (90000 - 62500) / 80000 = 0.34375.
    EXPECT_FLOAT_EQ(volumes[L"birds.wav"], 0.34375f);
    EXPECT_FLOAT_EQ(volumes[L"wind.wav"], 0.65625f);
    // (62500 - 40000) / (90000 - 40000) = 0.45.
    EXPECT_FLOAT_EQ(volumes[L"theme.mp3"], 0.45f);

    // Out of every radius only the defaults are left, at full volume.
    UpdateAt(sounds, 400, 0);
    EXPECT_EQ(MapSoundTestRecorder::Take("stop"), (std::map<std::wstring, float>{{L"birds.wav", 1000.0f}}));
    EXPECT_EQ(MapSoundTestRecorder::Take("volume"),
              (std::map<std::wstring, float>{{L"wind.wav", 1.0f}, {L"theme.mp3", 1.0f}}));
    MapSoundsDestroy(sounds);
}

TEST_F(MapSoundsTest, OnlyTheFourLoudestAmbientSoundsPlay) {
    // Five emitters of one name each, the listener at distances 0, 100, 200, 300 and 400 of radii
    // 1 to 1000: volumes 1, 0.99, 0.96, 0.91 and 0.84.
    const wchar_t deps[] = L"a\0b\0c\0d\0e\0";
    std::vector<MapSoundTestEmitter> emitters;
    // Added farthest first, so the order of the emitters is the reverse of their loudness: i = 0
    // is "e" at x = 400 and i = 4 is "a" at x = 0.
    for (uint16_t i = 0; i < 5; ++i)
        emitters.push_back({uint16_t(4 - i), MAP_SOUND_TEST_NONE, 100 * (4 - i), 0, 1, 1, 1000});
    const std::string payload = MapSoundTestPayload(MAP_SOUND_TEST_NONE, MAP_SOUND_TEST_NONE, emitters);
    MapSounds* sounds = MapSoundsImport(uint32_t(payload.size()), payload.data(), deps);
    ASSERT_NE(sounds, nullptr);
    UpdateAt(sounds, 0, 0);
    std::map<std::wstring, float> played = MapSoundTestRecorder::Take("play");
    EXPECT_EQ(played.size(), 4u);
    EXPECT_EQ(played.count(L"e"), 0u) << "the quietest starts";
    // The four volumes add up to 3.86, more than 1, and are expected divided by that sum: "a"
    // comes out at about 0.259 and "d" at about 0.236.
    const float sum = 1.0f + 0.99f + 0.96f + 0.91f;
    std::map<std::wstring, float> volumes = MapSoundTestRecorder::Take("volume");
    EXPECT_NEAR(volumes[L"a"], 1.0f / sum, 1e-5);
    EXPECT_NEAR(volumes[L"d"], 0.91f / sum, 1e-5);

    // Walking to the fifth swaps the loudest four: the one now quietest stops.
    UpdateAt(sounds, 400, 0);
    // From x = 400 the distances are mirrored: "e" is now at 0 with volume 1 and "a" at 400 with
    // 0.84, so these two change places.
    EXPECT_EQ(MapSoundTestRecorder::Take("play"), (std::map<std::wstring, float>{{L"e", 0.0f}}));
    EXPECT_EQ(MapSoundTestRecorder::Take("stop"), (std::map<std::wstring, float>{{L"a", 1000.0f}}));
    MapSoundsDestroy(sounds);
}

TEST_F(MapSoundsTest, TheMusicOfTheLowestClassThenTheNearestThenTheLaterPlays) {
    // The listener stands at x = -10. In the first case the distances are 10, inside the inner
    // radius 50, and 20, outside the inner radius 5: class 0 against class 1. In the second they
    // are 10 and 30, both class 1. In the third both are 10.
    struct {
        const char* what;
        MapSoundTestEmitter first, second;
        const wchar_t* heard;
    } const cases[] = {
        {"inner beats middle", {MAP_SOUND_TEST_NONE, THEME, 0, 0, 50, 100, 150}, {MAP_SOUND_TEST_NONE, BATTLE, 10, 0, 5, 400, 500}, L"theme.mp3"},
        {"nearer in one class", {MAP_SOUND_TEST_NONE, THEME, 0, 0, 5, 100, 150}, {MAP_SOUND_TEST_NONE, BATTLE, 20, 0, 5, 100, 150}, L"theme.mp3"},
        {"equal: the later", {MAP_SOUND_TEST_NONE, THEME, 0, 0, 5, 100, 150}, {MAP_SOUND_TEST_NONE, BATTLE, 0, 0, 5, 100, 150}, L"battle.mp3"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so music started in one case cannot carry on into the
        // next.
        MapSounds* sounds = MapSoundTestLoad(MapSoundTestPayload(MAP_SOUND_TEST_NONE, MAP_SOUND_TEST_NONE, {c.first, c.second}));
        ASSERT_NE(sounds, nullptr) << c.what;
        UpdateAt(sounds, -10, 0);
        // Comparing the whole map also shows that the losing music was not started.
        EXPECT_EQ(MapSoundTestRecorder::Take("play"), (std::map<std::wstring, float>{{c.heard, 3.0f}})) << c.what;
        MapSoundsDestroy(sounds);
    }
}

TEST_F(MapSoundsTest, CinematicModeStopsTheMusicOnly) {
    MapSounds* sounds = MapSoundTestLoad(MapSoundTestPayload(WIND, THEME, {}));
    ASSERT_NE(sounds, nullptr);
    UpdateAt(sounds, 0, 0);
    // Cleared by hand because the switch is called without an update, so the stop below can come
    // from the switch alone.
    MapSoundTestRecorder::calls.clear();
    MapSoundsEnable(sounds, false, true);
    // Switching a list off fades over 500 ms, against the 1000 ms of a sound that drops out of the
    // mix.
    EXPECT_EQ(MapSoundTestRecorder::Take("stop"), (std::map<std::wstring, float>{{L"theme.mp3", 500.0f}}));
    UpdateAt(sounds, 0, 0);
    // The update still offers the default music to the list, but while it is off nothing starts.
    EXPECT_EQ(MapSoundTestRecorder::Take("play").size(), 0u);
    EXPECT_EQ(MapSoundTestRecorder::Take("volume"), (std::map<std::wstring, float>{{L"wind.wav", 1.0f}}));
    MapSoundsEnable(sounds, true, true);
    UpdateAt(sounds, 0, 0);
    // The music is started again by the first update after the switch, with a new play call.
    EXPECT_EQ(MapSoundTestRecorder::Take("play"), (std::map<std::wstring, float>{{L"theme.mp3", 3.0f}}));
    MapSoundsDestroy(sounds);
}

TEST_F(MapSoundsTest, ASoundThatFailsIsNotRetriedButCounts) {
    MapSounds* sounds = MapSoundTestLoad(MapSoundTestPayload(WIND, MAP_SOUND_TEST_NONE, {{FAIL, MAP_SOUND_TEST_NONE, 0, 0, 100, 100, 300}}));
    ASSERT_NE(sounds, nullptr);
    UpdateAt(sounds, 200, 0);  // fail.wav at 0.625, wind.wav at 0.375
    // The failed attempt is one of the two.
    EXPECT_EQ(MapSoundTestRecorder::Take("play").size(), 2u);
    // The wind stays at 0.375 instead of rising to 1, because the mix counts the emitter's share
    // whether or not its sound started.
    EXPECT_EQ(MapSoundTestRecorder::Take("volume"), (std::map<std::wstring, float>{{L"wind.wav", 0.375f}}));
    UpdateAt(sounds, 200, 0);
    // The failed entry is still in range and so is not tried again, and the wind is already
    // playing.
    EXPECT_EQ(MapSoundTestRecorder::Take("play").size(), 0u);
    MapSoundsDestroy(sounds);
}

TEST_F(MapSoundsTest, PayloadsAreReadOrRefused) {
    const MapSoundTestEmitter good = {WIND, THEME, 0, 0, 100, 200, 300};
    // A valid payload of 16 + 24 + 1 = 41 bytes, from which several refused ones are made by
    // changing or cutting it.
    const std::string payload = MapSoundTestPayload(MAP_SOUND_TEST_NONE, MAP_SOUND_TEST_NONE, {good});
    // Replacing byte 0 spoils the signature, dropping the last byte removes the end tag, 20 bytes
    // end four into the first emitter, and byte 8 is the defaults tag.
    struct {
        const char* what;
        std::string payload;
    } const refused[] = {
        {"version 1", MapSoundTestPayload(MAP_SOUND_TEST_NONE, MAP_SOUND_TEST_NONE, {good}, 1)},
        {"signature", "X" + payload.substr(1)},
        {"default name at the dependency count", MapSoundTestPayload(MAP_SOUND_TEST_DEP_COUNT, MAP_SOUND_TEST_NONE, {})},
        {"emitter name at the dependency count", MapSoundTestPayload(MAP_SOUND_TEST_NONE, MAP_SOUND_TEST_NONE, {{WIND, MAP_SOUND_TEST_DEP_COUNT, 0, 0, 1, 2, 3}})},
        {"no end tag", payload.substr(0, payload.size() - 1)},
        {"cut in an emitter", payload.substr(0, 20)},
        {"defaults tag 1", payload.substr(0, 8) + '\x01' + payload.substr(9)},
    };
    for (const auto& c : refused)
        EXPECT_EQ(MapSoundTestLoad(c.payload), nullptr) << c.what;

    // Emitters with an inner radius of 0 or radii out of order are left out, whatever their names.
    MapSounds* sounds = MapSoundTestLoad(MapSoundTestPayload(
        MAP_SOUND_TEST_NONE, THEME,
        {{MAP_SOUND_TEST_DEP_COUNT, 0, 0, 0, 0, 1, 2}, {WIND, THEME, 0, 0, 3, 2, 4}, {WIND, THEME, 0, 0, 1, 5, 4},
         {MAP_SOUND_TEST_NONE, BATTLE, -7, 9, 1, 2, 3}}));
    ASSERT_NE(sounds, nullptr);
    // The first has an inner radius of 0, the second has inner 3 over middle 2, the third middle 5
    // over outer 4. The first also names index 5, which would refuse the whole payload if names
    // were checked before radii.
    ASSERT_EQ(sounds->emitters.Count(), 1u);
    const MapSoundEmitter& emitter = sounds->emitters[0];
    EXPECT_EQ(emitter.ambient, nullptr);
    EXPECT_STREQ(emitter.music, L"battle.mp3");
    EXPECT_EQ(sounds->defaults.ambient, nullptr);
    EXPECT_EQ(emitter.x, -7.0f);
    EXPECT_EQ(emitter.y, 9.0f);
    // Kept squared: 1, 2 and 3 become 1, 4 and 9, which also shows that middle and outer were not
    // exchanged in reading.
    EXPECT_EQ(emitter.innerSq, 1.0f);
    EXPECT_EQ(emitter.middleSq, 4.0f);
    EXPECT_EQ(emitter.outerSq, 9.0f);
    MapSoundsDestroy(sounds);
}

TEST(MapSoundNames, EqualNamesShareOneCopyUntilTheLastRelease) {
    EXPECT_EQ(MapSoundNameAcquire(nullptr), nullptr);
    MapSoundNameRelease(nullptr);
    const wchar_t* first = MapSoundNameAcquire(L"map-sound-name-test.wav");
    const wchar_t* second = MapSoundNameAcquire(L"map-sound-name-test.wav");
    // Compares the pointers, not the text.
    EXPECT_EQ(first, second);
    MapSoundNameRelease(first);
    // This acquires once more, taking the count from 1 back to 2, which is why two releases
    // follow.
    EXPECT_EQ(MapSoundNameAcquire(L"map-sound-name-test.wav"), first) << "one holder is left";
    MapSoundNameRelease(first);
    MapSoundNameRelease(first);
}

TEST_F(MapSoundsTest, FuzzedChunksAreRefusedOrPlayed) {
    std::vector<MapSoundTestEmitter> emitters;
    // Neighbours lie about 361 apart with outer radii of 400, so their ranges overlap. Index 4,
    // the sound that cannot start, is the ambient of emitter 4 and the music of emitter 2.
    for (int32_t i = 0; i < 6; ++i)
        emitters.push_back({uint16_t(i % 5), uint16_t((i + 2) % 5), 300 * i, -200 * i, 50, 200, 400});
    TestFuzz({MapSoundTestPayload(WIND, THEME, emitters)}, 0x50D, 150, [](const uint8_t* data, size_t bytes) {
        // The calls of earlier cases are of no use: kept, a long run's guarded blocks exhaust the
        // address space's mappings.
        MapSoundTestRecorder::calls.clear();
        // Handles index this list, so it may be emptied only while no sound is open; a case
        // destroys its sounds before the next begins.
        MapSoundTestRecorder::names.clear();
        MapSounds* sounds = MapSoundsImport(uint32_t(bytes), data, MAP_SOUND_TEST_DEPS);
        if (!sounds)
            return;
        // In the unchanged payload the first three positions are each within range of an emitter
        // and the last is far from them all.
        for (float x : {0.0f, 500.0f, 1000.0f, 1e9f}) {
            MapSoundsUpdate(sounds, {x, -x, 0});
            // Sounds beyond the four must leave the list itself, not merely fall silent.
            for (const MapSoundList* list : {&sounds->ambient, &sounds->music})
                ASSERT_LE(list->entries.Count(), 4u);
        }
        MapSoundsDestroy(sounds);
    });
}
