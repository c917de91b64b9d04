/*
 * Checks the two profile readers, and the loaders built on them, through real files: profiles are
 * written as UTF-8 text, converted to UTF-16LE, stored as scratch files and read back through the
 * public calls. Some tests compare the records handed to the callbacks, others the categories and
 * the environment table that loading fills. That state is global, so the fixture clears the
 * categories and the profile flag after each test, and the tests that load environments empty the
 * table before they do so.
 */
#include "sound/sndconfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/sndcache.h"
#include "sound/sndenv.h"
#include "sound/sndsound.h"
#include "sound/sound.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// `utf8` as iconv writes it in UTF-16LE; a leading U+FEFF becomes the mark FF FE.
std::string Iconv(const std::string& utf8) {
    // The conversion is done by the iconv tool rather than by the program's own string code, so an
    // error in that code cannot cancel itself out between writing and reading. Naming UTF-16LE
    // makes iconv add no byte order mark, which is why callers put one in the input.
    LinuxResult result = LinuxRun({"libc-bin"}, "iconv -f UTF-8 -t UTF-16LE", utf8);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// The three bytes in front are U+FEFF in UTF-8 and become the file's byte order mark. A test that
// needs a particular file name passes its own.
std::wstring ProfileFile(const std::string& utf8, const wchar_t* name = L"sound.ini") {
    std::wstring path = TestScratchFile(name);
    EXPECT_TRUE(TestWriteFile(path, Iconv("\xEF\xBB\xBF" + utf8)));
    return path;
}

// The callback is a plain function pointer, so the lambda can capture nothing and the vector
// travels through `param`. The records are copied into it, because each one lives only during its
// call. `loaded` tells a file without sections from one that did not load.
std::vector<SndCategoryConfig> ReadCategories(const std::wstring& path, bool* loaded = nullptr) {
    std::vector<SndCategoryConfig> categories;
    bool result = SndConfigReadCategories(
        path.c_str(),
        [](const SndCategoryConfig& category, void* param) {
            static_cast<std::vector<SndCategoryConfig>*>(param)->push_back(category);
        },
        &categories);
    if (loaded)
        *loaded = result;
    return categories;
}

std::vector<SndEnvironmentConfig> ReadEnvironments(const std::wstring& path, bool* loaded = nullptr) {
    std::vector<SndEnvironmentConfig> environments;
    bool result = SndConfigReadEnvironments(
        path.c_str(),
        [](const SndEnvironmentConfig& environment, void* param) {
            static_cast<std::vector<SndEnvironmentConfig>*>(param)->push_back(environment);
        },
        &environments);
    if (loaded)
        *loaded = result;
    return environments;
}

// The inverse of the bit copy with which the reader stores float keys in the words; a cast of the
// word would give its integer value instead.
float Float(uint32_t word) {
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// A profile loaded here must not outlive its test: categories made later in the same program, by
// tests that play without a profile, would take its limits (0 where it named none).
class SndConfigTest : public ::testing::Test {
protected:
    // This also runs when an ASSERT ends a test early, so a failing test does not leave its limits
    // to the next one.
    void TearDown() override {
        SndCategoryDestroyAll();
        SndCategorySetProfileLoaded(false);
    }
};

}  // namespace

// The sections cover one rule each: a name of nine characters is dropped, a hexadecimal number is
// read (0x10 gives 16), text where a number belongs gives the default 0, and type and mode are
// tried on both sides of their limits. Type 4 is kept and 5 becomes 0; mode 3 and mode -1 become
// 0.
TEST_F(SndConfigTest, CategoriesFromAUtf16Profile) {
    CTestLogCapture log;
    std::wstring path = ProfileFile(
        "; categories\r\n"
        "[footstep1]\r\nVolume=-300\r\n"
        "[foot]\r\nVolume=-250\r\nEffects=-800\r\nMinSounds=2\r\nMaxSounds=0x10\r\nSoundType=1\r\n3DMode=2\r\n"
        "Solo=1\r\nMute=0\r\n"
        "[amb1]\r\nVolume=-100\r\n"
        "[amb2]\r\nVolume=-300\r\n"
        "[default]\r\n"
        "[weird]\r\nSoundType=7\r\n3DMode=-1\r\n"
        "[five]\r\nSoundType=5\r\n3DMode=3\r\n[four]\r\nSoundType=4\r\n3DMode=1\r\n"
        "[bad]\r\nVolume=loud\r\nMaxSounds=12\r\n");
    bool loaded = false;
    std::vector<SndCategoryConfig> categories = ReadCategories(path, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(log.Has(L"Sound: Category name 'footstep1' is longer than seven characters"));

    struct Expected {
        const char* name;
        int32_t volume, effects, minSounds, maxSounds;
        uint32_t type, mode;
        int32_t solo, mute;
    } expected[] = {
        {"foot", -250, -800, 2, 16, 1, 2, 1, 0},   {"amb1", -100, -10000, 4, 8, 0, 0, 0, 0},
        {"amb2", -300, -10000, 4, 8, 0, 0, 0, 0},  {"default", 0, -10000, 4, 8, 0, 0, 0, 0},
        {"weird", 0, -10000, 4, 8, 0, 0, 0, 0},    {"five", 0, -10000, 4, 8, 0, 0, 0, 0},
        {"four", 0, -10000, 4, 8, 4, 1, 0, 0},     {"bad", 0, -10000, 4, 12, 0, 0, 0, 0},
    };
    // The counts must agree before the loop, which indexes both arrays by the same number. Nine
    // sections are in the file and eight are expected, since footstep1 is skipped.
    ASSERT_EQ(std::size(expected), categories.size());
    for (size_t i = 0; i < categories.size(); ++i) {
        const SndCategoryConfig& c = categories[i];
        const Expected& e = expected[i];
        EXPECT_STREQ(e.name, c.name);
        EXPECT_EQ(e.volume, c.volumeDb) << e.name;
        EXPECT_EQ(e.effects, c.effectsDb) << e.name;
        EXPECT_EQ(e.minSounds, c.minSounds) << e.name;
        EXPECT_EQ(e.maxSounds, c.maxSounds) << e.name;
        EXPECT_EQ(e.type, c.soundType) << e.name;
        EXPECT_EQ(e.mode, c.mode3d) << e.name;
        EXPECT_EQ(e.solo, c.solo) << e.name;
        EXPECT_EQ(e.mute, c.mute) << e.name;
        // Starts at the terminator and checks each byte up to the end of the array, as the header
        // promises zero padding and not just a terminated string.
        for (size_t j = strlen(c.name); j < sizeof(c.name); ++j)
            EXPECT_EQ(0, c.name[j]);
    }
    // Digits have no weight in a key: the two ambience sections name one category.
    EXPECT_EQ(SndNameKey(categories[1].name), SndNameKey(categories[2].name));
    EXPECT_NE(SndNameKey(categories[0].name), SndNameKey(categories[1].name));
    // Pins the key of "default" to a fixed value, so that a change to the hash shows here even if
    // it keeps the relations checked above.
    EXPECT_EQ(0xD2FA8D3Fu, SndNameKey(categories[3].name));
    size_t typeLines = 0;
    for (const std::wstring& line : log.Lines())
        typeLines += line.find(L"'weird'") != std::wstring::npos;
    // One line for the type 7 and one for the mode -1: both values of the section are checked and
    // logged on their own, and the first replacement does not hide the second.
    EXPECT_EQ(2u, typeLines);
}

TEST_F(SndConfigTest, MissingProfilesOnlyLog) {
    CTestLogCapture log;
    std::wstring path = TestScratchFile(L"absent.ini");
    // Starts as true so that the false found below must have been written by the read.
    bool loaded = true;
    EXPECT_TRUE(ReadCategories(path, &loaded).empty());
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log.Has(L"Sound: Failed to load category init file " + path));
    EXPECT_TRUE(ReadEnvironments(path, &loaded).empty());
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log.Has(L"Sound: Failed to load eax init file " + path));
    // An empty path is refused before any profile is opened.
    EXPECT_TRUE(ReadCategories(L"", &loaded).empty());
    EXPECT_FALSE(loaded);
}

TEST_F(SndConfigTest, EnvironmentsTakeDefaultsForMissingKeys) {
    std::wstring path = ProfileFile(
        "[cave]\r\nRoomEffect=-500\r\n"
        "[hall]\r\nRoomEffectHF=-300\r\nDecayTime=2.5\r\nReflectionsPan=0.25,-0.5,1\r\nReverbPan=0,0,-1\r\n"
        "EchoTime=0.1\r\nAirAbsorptionHF=-7.5\r\n",
        L"reverb.ini");
    std::vector<SndEnvironmentConfig> environments = ReadEnvironments(path);
    ASSERT_EQ(2u, environments.size());

    SndEnvironmentConfig defaults;
    SndConfigDefaultEnvironment(&defaults);
    // Word numbers of the integer keys: the three RoomEffect keys, Reflections and Reverb.
    // Together with the 18 float words below they cover all 23, so a row added to or moved within
    // the reader's key table fails here.
    const uint32_t ints[] = {0, 1, 2, 7, 16};
    const int32_t intDefaults[] = {-1000, -100, 0, -2602, 200};
    for (size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(intDefaults[i], int32_t(defaults.words[ints[i]])) << ints[i];
    const struct {
        uint32_t word;
        float value;
    } floats[] = {{3, 0.0f},   {4, 1.49f},  {5, 0.83f},  {6, 1.0f},   {8, 0.007f},  {9, 0.0f},   {10, 0.0f},
                  {11, 0.0f},  {12, 0.25f}, {13, 0.0f},  {14, 0.25f}, {15, 0.0f},   {17, 0.011f}, {18, 1.0f},
                  {19, 0.0f},  {20, 0.0f},  {21, 0.0f},  {22, -5.0f}};
    for (const auto& f : floats)
        EXPECT_EQ(f.value, Float(defaults.words[f.word])) << f.word;

    const SndEnvironmentConfig& cave = environments[0];
    EXPECT_EQ(-500, int32_t(cave.words[0]));
    // Only word 0 was set in [cave]; the other 22 must match the defaults bit for bit.
    for (uint32_t word = 1; word < SND_ENVIRONMENT_WORDS; ++word)
        EXPECT_EQ(defaults.words[word], cave.words[word]) << word;

    // Each list in a pan key is spread over three words in order: ReflectionsPan=0.25,-0.5,1 lands
    // in words 9, 10 and 11, and ReverbPan=0,0,-1 in words 18, 19 and 20. RoomEffect is not set
    // here and keeps -1000, so nothing carries over from [cave].
    const SndEnvironmentConfig& hall = environments[1];
    EXPECT_EQ(-1000, int32_t(hall.words[0]));
    EXPECT_EQ(-300, int32_t(hall.words[1]));
    EXPECT_EQ(2.5f, Float(hall.words[4]));
    EXPECT_EQ(0.25f, Float(hall.words[9]));
    EXPECT_EQ(-0.5f, Float(hall.words[10]));
    EXPECT_EQ(1.0f, Float(hall.words[11]));
    EXPECT_EQ(0.1f, Float(hall.words[12]));
    EXPECT_EQ(0.0f, Float(hall.words[18]));
    EXPECT_EQ(-1.0f, Float(hall.words[20]));
    EXPECT_EQ(-7.5f, Float(hall.words[22]));
}

// Mutated profiles load without crash, hang or assertion, and the sound system plays with what
// they gave: a sound in each category they named, and environments blended from them.
TEST_F(SndConfigTest, FuzzedProfilesLoadAndPlaySafely) {
    // The starting texts hold the odd cases for the mutations to work on: a negative limit, a
    // hexadecimal number, a quoted value with a comma inside, a very large float, and a key that
    // environments do not have.
    std::vector<std::string> samples = {
        Iconv("\xEF\xBB\xBF[foot]\r\nVolume=-250\r\nSoundType=1\r\n3DMode=2\r\n[amb1]\r\nMaxSounds=0x10\r\n"
              "[default]\r\nSolo=1\r\nMinSounds=-5\r\n"),
        Iconv("\xEF\xBB\xBF[cave]\r\nRoomEffect=-500\r\nReflectionsPan=0.25,-0.5,1\r\nReverbPan=\"0,0\",-1\r\n"
              "[x]\r\nDecayTime=1e30\r\nMute=1\r\n"),
    };
    std::wstring path = TestScratchFile(L"fuzz.ini");
    SndSetDeviceType(SND_DEVICE_MUTE);
    SndInitialize(1);
    SndSetReverbEnabled(true);
    // Mono 16-bit PCM at 8000 Hz has 2 bytes per block and 16000 bytes per second, so the 1600
    // bytes inserted below last a tenth of a second. The entry goes straight into the cache, so no
    // sound file is needed.
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    ASSERT_TRUE(SndCacheTestInsert(L"fuzz tone", 0, format, nullptr, 1600));
    TestFuzz(samples, 0x50F1, 40, [&path](const uint8_t* data, size_t bytes) {
        TestWriteFile(path, std::string(reinterpret_cast<const char*>(data), bytes));
        std::vector<SndCategoryConfig> categories = ReadCategories(path);
        for (const SndCategoryConfig& category : categories) {
            // These limits must hold for any input, because the type and the mode are used as
            // table indices. The last byte of the name must stay zero for it to be a terminated
            // string.
            EXPECT_LT(category.soundType, 5u);
            EXPECT_LT(category.mode3d, 3u);
            EXPECT_EQ(0, category.name[SND_CATEGORY_NAME_CHARS]);
        }
        SndLoadConfig(path.c_str());
        // Reverb loads append, so without this the table would grow with each round and mix
        // environments of earlier inputs into the blend.
        SndEnvFreeTable();
        SndLoadReverbConfig(path.c_str());
        std::vector<HSound> sounds;
        for (const SndCategoryConfig& category : categories) {
            SndInfo info;
            info.flags = SND_FLAG_CATEGORY | SND_FLAG_3D;
            info.category = SndNameKey(category.name);
            info.position = {300.0f, 0.0f, 0.0f};
            sounds.push_back(SndCreate(L"fuzz tone", info));
        }
        // The first update runs with the new sounds alive, the second after their handles are
        // closed, so both playing and letting go happen under the limits of the mutated profile.
        SndUpdate();
        SndEnvResetReverb();
        for (HSound sound : sounds)
            HandleCloseSafe(sound);
        SndUpdate();
    });
    // The system is shut down while the mute device is still selected; the device type and the
    // reverb switch are global and go back to their usual values afterwards.
    SndShutdown();
    SndSetDeviceType(SND_DEVICE_AUTO);
    SndSetReverbEnabled(false);
}

// Loading the same file twice gives four environments, with the second copy at indices 2 and 3.
// The null name in between returns 0 but leaves those four in place: a load that reads nothing
// does not empty the table.
TEST_F(SndConfigTest, ReverbLoadsAppendToTheTable) {
    std::wstring path = ProfileFile("[cave]\r\nRoomEffect=-500\r\n[hall]\r\nRoomEffect=-700\r\n", L"append.ini");
    SndEnvFreeTable();
    EXPECT_EQ(SndLoadReverbConfig(path.c_str()), 1u);
    ASSERT_EQ(2u, SndEnvGetCount());
    EXPECT_EQ(SndLoadReverbConfig(path.c_str()), 1u);
    ASSERT_EQ(4u, SndEnvGetCount());
    EXPECT_EQ(-500, SndEnvGetTable()[2].room);
    EXPECT_EQ(-700, SndEnvGetTable()[3].room);
    EXPECT_FLOAT_EQ(1.49f, SndEnvGetTable()[3].decayTime);
    EXPECT_EQ(SndLoadReverbConfig(nullptr), 0u);
    EXPECT_EQ(4u, SndEnvGetCount());
    SndEnvFreeTable();
    // A profile without environments, or none at all, leaves the table empty.
    EXPECT_EQ(SndLoadReverbConfig(ProfileFile("; nothing\r\n", L"empty.ini").c_str()), 0u);
    EXPECT_EQ(SndLoadReverbConfig(TestScratchFile(L"absent.ini").c_str()), 0u);
    EXPECT_EQ(0u, SndEnvGetCount());
}

// The profiles the program's run puts into its archive (tools/uisound), converted as the run
// converts them: the default and music categories with every limit at its default, and one
// environment of the default values.
TEST_F(SndConfigTest, TheRunsProfilesGiveTheFixedCategoriesAndOneEnvironment) {
    const auto runProfile = [](const char* name) {
        const std::string path = std::string(KV_SOURCE_ROOT) + "/tools/uisound/" + name;
        // Wine maps the drive Z: to the root of the Linux file system, which makes the source tree
        // reachable. The path is widened byte by byte, which is right for ASCII paths only.
        std::string source = TestReadFile(L"Z:" + std::wstring(path.begin(), path.end()));
        std::string crlf;
        // The sources end their lines with a bare line feed, and each becomes a carriage return
        // and line feed.
        for (char ch : source)
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        return ProfileFile(crlf, L"run.ini");
    };
    bool loaded = false;
    std::vector<SndCategoryConfig> categories = ReadCategories(runProfile("categories.ini"), &loaded);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(2u, categories.size());
    const char* const names[] = {"default", "music"};
    for (size_t i = 0; i < categories.size(); ++i) {
        EXPECT_STREQ(names[i], categories[i].name);
        EXPECT_EQ(0, categories[i].volumeDb);
        EXPECT_EQ(-10000, categories[i].effectsDb);
        EXPECT_EQ(4, categories[i].minSounds);
        EXPECT_EQ(8, categories[i].maxSounds);
        EXPECT_EQ(0u, categories[i].mode3d);
        EXPECT_EQ(0, categories[i].mute);
    }
    std::vector<SndEnvironmentConfig> environments = ReadEnvironments(runProfile("reverb.ini"), &loaded);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(1u, environments.size());
    SndEnvironmentConfig defaults;
    SndConfigDefaultEnvironment(&defaults);
    // The words are compared as bits, so a float written in the profile must parse to exactly the
    // value of the built-in default.
    for (uint32_t word = 0; word < SND_ENVIRONMENT_WORDS; ++word)
        EXPECT_EQ(defaults.words[word], environments[0].words[word]) << word;
}

TEST_F(SndConfigTest, LoadingFillsTheCategories) {
    CTestLogCapture log;
    std::wstring path = ProfileFile(
        "[footstep1]\r\nVolume=-300\r\n[foot]\r\nVolume=-250\r\n3DMode=1\r\n"
        "[amb1]\r\nVolume=-100\r\nMaxSounds=3\r\n[amb2]\r\nVolume=-300\r\nMaxSounds=5\r\n[default]\r\nVolume=-50\r\n");
    SndCategoryDestroyAll();
    SndLoadConfig(path.c_str());
    EXPECT_TRUE(log.Has(L"Sound: Category name 'footstep1' is longer than seven characters"));
    EXPECT_EQ(-250, SndCategoryFind(SndNameKey("foot"))->Volume());
    EXPECT_EQ(1, SndCategoryFind(SndNameKey("foot"))->Mode3d());
    // [amb2] overwrote [amb1]: one category under both names.
    SndCategory* amb = SndCategoryFind(SndNameKey("amb1"));
    // The same pointer under both names shows that there is one category and not two equal ones.
    // Its volume, limit and name all come from [amb2], the later section.
    EXPECT_EQ(amb, SndCategoryFind(SndNameKey("amb2")));
    EXPECT_EQ(-300, amb->Volume());
    EXPECT_EQ(5, amb->m_maxSounds);
    EXPECT_STREQ("amb2", amb->Name());
    // The long section made no category: its name finds the default one.
    EXPECT_EQ(-50, SndCategoryFind(SndNameKey("footstep"))->Volume());
    SndCategoryDestroyAll();

    // Without the file, categories made on demand get the limits 4..12.
    SndLoadConfig(TestScratchFile(L"absent.ini").c_str());
    // The categories were destroyed just before, so this one cannot have its limits from the
    // profile loaded above.
    SndCategory* fallback = SndCategoryFind(SndNameKey("anything"));
    EXPECT_EQ(4, fallback->m_minSounds);
    EXPECT_EQ(12, fallback->m_maxSounds);
    SndCategoryDestroyAll();
    SndLoadConfig(path.c_str());
    SndCategoryDestroyAll();
}
