#include "sound/artistry/artistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sound/snddecode.h"
#include "sound/sndfakedev_test.h"
#include "sound/sndmusic.h"

#include "testkit/child.h"
#include "testkit/logcapture.h"
#include "testkit/registry.h"

namespace {

// Must name the same key as MUSIC_LIBRARY_VENDOR under Software\, or the binding would not see the
// values set here.
const wchar_t VENDOR_KEY[] = L"Software\\Artistry";

// The stand-in library lies beside the test program; the one lacking an entry point below it.
std::wstring StandinFolder() {
    return TestProgramFolder();
}

// "MusicPath" for the user (and empty for the machine) while it lives; the library's settings.
class MusicPath {
public:
    // Both registry places are set even when one is empty, so a value configured on the test
    // machine cannot decide a case.
    MusicPath(const std::wstring& user, const std::wstring& machine = L"", const wchar_t* settings = L"")
        : m_machine(TEST_REGISTRY_MACHINE, VENDOR_KEY, L"MusicPath", machine),
          m_user(TEST_REGISTRY_USER, VENDOR_KEY, L"MusicPath", user) {
        TestSetEnvironmentVariable(L"KV_ARTISTRY", settings);
    }
    // The library goes first, while its settings and registry values still stand. The two registry
    // members are destroyed after this body, m_user before m_machine.
    ~MusicPath() {
        MusicLibraryUnload();
        TestSetEnvironmentVariable(L"KV_ARTISTRY", nullptr);
    }

private:
    CTestRegistryValueSwap m_machine;
    CTestRegistryValueSwap m_user;
};

const int32_t PARAMS[MUSIC_LIBRARY_PARAMS] = {1, 0, 0, 0, 0, 0};

}  // namespace

TEST(ArtistryTest, StatusFollowsThePathAndTheLibrary) {
    CTestLogCapture log;
    std::wstring program = StandinFolder();
    std::wstring scratch = TestScratchFolder();
    // The rows with both places set show that the machine's value wins: a good machine folder
    // loads despite a bad user one, and a bad machine folder fails despite a good user one. The
    // last five rows are refused by the path check before any load: no drive letter, a share, a
    // device path, a ".." part, and a drive without a separator.
    struct Case {
        std::wstring user;
        std::wstring machine;
        const wchar_t* settings;
        int loaded;
        uint32_t status;
    } cases[] = {
        {L"", L"", L"", 0, MUSIC_LIBRARY_NO_PATH},
        {scratch, L"", L"", 0, MUSIC_LIBRARY_UNUSABLE},
        {program, L"", L"", 1, MUSIC_LIBRARY_READY},
        {L"", program, L"", 1, MUSIC_LIBRARY_READY},
        {scratch, program, L"", 1, MUSIC_LIBRARY_READY},
        {program, scratch, L"", 0, MUSIC_LIBRARY_UNUSABLE},
        {program, L"", L"fail", 0, MUSIC_LIBRARY_UNUSABLE},
        {program + L"partial", L"", L"", 0, MUSIC_LIBRARY_UNUSABLE},
        {L"standin", L"", L"", 0, MUSIC_LIBRARY_UNUSABLE},
        {L"\\\\server\\share\\music", L"", L"", 0, MUSIC_LIBRARY_UNUSABLE},
        {L"\\\\?\\" + program, L"", L"", 0, MUSIC_LIBRARY_UNUSABLE},
        {program + L"partial\\..", L"", L"", 0, MUSIC_LIBRARY_UNUSABLE},
        {L"C:music", L"", L"", 0, MUSIC_LIBRARY_UNUSABLE},
    };
    for (const Case& c : cases) {
        MusicPath path(c.user, c.machine, c.settings);
        EXPECT_EQ(c.loaded, MusicLibraryLoad()) << c.user << " | " << c.machine;
        EXPECT_EQ(c.status, SndGetMusicLibraryStatus()) << c.user << " | " << c.machine;
        // The destructor of path unloads once more after this; the second call finds nothing
        // loaded and keeps the status.
        MusicLibraryUnload();
        EXPECT_EQ(c.status == MUSIC_LIBRARY_UNUSABLE ? MUSIC_LIBRARY_UNUSABLE : MUSIC_LIBRARY_NO_PATH,
                  SndGetMusicLibraryStatus());
    }
    EXPECT_TRUE(log.Has(L"Music library: MusicPath 'standin' is not an absolute local folder"));
    bool lacks = false;
    // ArtistryGetVolume is the last name bound, so the partial library fails with the other seven
    // pointers already set and the clean-up has to undo them.
    for (const std::wstring& line : log.Lines())
        lacks |= line.find(L"lacks ArtistryGetVolume") != std::wstring::npos;
    EXPECT_TRUE(lacks);
}

TEST(ArtistryTest, OneInstanceAtATime) {
    MusicPath path(StandinFolder(), L"", L"volume=-450");
    ASSERT_EQ(1, MusicLibraryLoad());
    SndWaveFormat format = {};
    EXPECT_EQ(0, MusicLibraryGetFormat(0, &format));
    uint32_t first = MusicLibraryStart(PARAMS);
    ASSERT_NE(0u, first);
    EXPECT_EQ(MUSIC_LIBRARY_RUNNING, SndGetMusicLibraryStatus());
    ASSERT_EQ(1, MusicLibraryGetFormat(first, &format));
    EXPECT_EQ(1, format.formatTag);
    EXPECT_EQ(1, format.channels);
    EXPECT_EQ(22050u, format.samplesPerSec);
    EXPECT_EQ(16, format.bitsPerSample);
    EXPECT_EQ(-450, MusicLibraryGetVolume(first));
    MusicLibraryStop(first);
    EXPECT_EQ(MUSIC_LIBRARY_READY, SndGetMusicLibraryStatus());

    // The id counter moves on with each start, which is what makes the stopped instance's id
    // recognisable as old.
    uint32_t second = MusicLibraryStart(PARAMS);
    EXPECT_NE(first, second);
    // The old instance is gone: every call for it answers nothing and changes nothing.
    uint8_t buffer[64];
    EXPECT_EQ(0, MusicLibraryGetFormat(first, &format));
    EXPECT_EQ(0u, MusicLibraryGetData(first, buffer, sizeof(buffer)));
    EXPECT_EQ(0, MusicLibraryGetVolume(first));
    MusicLibraryStop(first);
    EXPECT_EQ(MUSIC_LIBRARY_RUNNING, SndGetMusicLibraryStatus());
    EXPECT_EQ(uint32_t(sizeof(buffer)), MusicLibraryGetData(second, buffer, sizeof(buffer)));
    // A block the library declines starts nothing.
    const int32_t bad[MUSIC_LIBRARY_PARAMS] = {0, 0, 0, 0, 0, 0};
    MusicLibraryStop(second);
    EXPECT_EQ(0u, MusicLibraryStart(bad));
}

TEST(ArtistryTest, DataIsAskedForUntilFullOrEmpty) {
    // With chunk=300 and total=1000 the answers add up as 300, 300, 300 and 100, then an empty one
    // ends the loop at 1000. With chunk=4096 and 5000 asked, the second call asks for the
    // remaining 904.
    struct Case {
        const wchar_t* settings;
        uint32_t asked;
        uint32_t filled;
    } cases[] = {
        {L"chunk=300", 10000, 10000},
        {L"chunk=300,total=1000", 10000, 1000},
        {L"total=0", 10000, 0},
        {L"chunk=4096,total=5000", 5000, 5000},
        {L"", 44100, 44100},
    };
    for (const Case& c : cases) {
        MusicPath path(StandinFolder(), L"", c.settings);
        ASSERT_EQ(1, MusicLibraryLoad());
        uint32_t instance = MusicLibraryStart(PARAMS);
        // The 16 extra bytes hold a pattern that must survive, which shows that nothing was
        // written past the size asked for.
        std::vector<uint8_t> buffer(c.asked + 16, 0xEE);
        EXPECT_EQ(c.filled, MusicLibraryGetData(instance, buffer.data(), c.asked)) << c.settings;
        for (size_t i = c.asked; i < buffer.size(); ++i)
            EXPECT_EQ(0xEE, buffer[i]);
        // Without a library nothing answers.
        MusicLibraryUnload();
        EXPECT_EQ(0u, MusicLibraryGetData(instance, buffer.data(), c.asked));
        EXPECT_EQ(0u, MusicLibraryStart(PARAMS));
    }
}

// --- Music from the library, through the decode thread's music stream ---

namespace {

class LibraryMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        SndDecodeTestSetDevice(&m_device);
        SndDecodeTestSetRunning(true);
    }
    // The music objects go before the decode side shuts down, and the fake device is detached last
    // because both may still use it until then.
    void TearDown() override {
        SndMusicDestroyAll();
        SndDecodeShutdown();
        SndDecodeTestSetDevice(nullptr);
    }
    // Steps a new track until it leaves states 0 and 1. The 50 rounds bound each wait, so a track
    // that gets stuck fails the caller's checks instead of hanging the test.
    HMusic Play() {
        SndInfo info;
        info.flags = 3;
        HMusic music = SndMusicCreate(L"theme.mp3", info);
        for (int i = 0; i < 50 && SndMusicTestGetState(music) == 0; ++i) {
            SndMusicUpdate();
            SndDecodeTestService();
        }
        for (int i = 0; i < 50 && SndMusicTestGetState(music) == 1; ++i) {
            SndDecodeTestService();
            SndMusicUpdate();
        }
        return music;
    }
    CFakeDevice m_device;
};

}  // namespace

TEST_F(LibraryMusicTest, TheLibraryStreamsInsteadOfTheFile) {
    MusicPath path(StandinFolder(), L"", L"volume=-300");
    ASSERT_EQ(1, MusicLibraryLoad());
    HMusic music = Play();
    ASSERT_EQ(2, SndMusicTestGetState(music));
    ASSERT_EQ(1u, m_device.m_played.size());
    FakeSound* sound = m_device.m_played[0];
    EXPECT_EQ(22050u, sound->format.samplesPerSec);
    EXPECT_EQ(1, sound->format.channels);
    // Four seconds of ring, a hundredth of it a section.
    EXPECT_EQ(176400u, sound->data.size());
    // The library's -300 is added to the volume of the sound type, both in millibels.
    EXPECT_EQ(SndGetTypeVolumeDb(3) - 300, sound->volumes.at(0));
    // The ring holds the library's sine wave from its first sample.
    EXPECT_EQ(0, int16_t(uint16_t(sound->data[0] | sound->data[1] << 8)));
    // A silent ring would also start with a zero sample, so the first 100 samples must reach a
    // real amplitude as well.
    int16_t peak = 0;
    for (size_t i = 0; i + 1 < 2 * 100; i += 2)
        peak = std::max<int16_t>(peak, int16_t(uint16_t(sound->data[i] | sound->data[i + 1] << 8)));
    EXPECT_GT(peak, 11000);
    EXPECT_EQ(MUSIC_LIBRARY_RUNNING, SndGetMusicLibraryStatus());
    // These rounds let the stream wind down while the library is still loaded: path is destroyed
    // at the end of the test, before TearDown runs.
    HandleClose(music);
    for (int i = 0; i < 5; ++i) {
        SndDecodeTestService();
        SndMusicUpdate();
    }
}

TEST_F(LibraryMusicTest, OnlyUsualPcmMakesARing) {
    // Unnamed settings stay at 22050 Hz, mono, 16 bits. Four seconds at rate=10 make 10 * 2 * 4 =
    // 80 bytes, too few for a hundred sections, while 13 Hz in stereo makes 208.
    struct Case {
        const wchar_t* settings;
        bool plays;
    } cases[] = {
        {L"rate=48000,channels=2", true}, {L"rate=8000", true},      {L"rate=96000", false},
        {L"bits=8", false},               {L"channels=3", false},    {L"channels=0", false},
        {L"rate=10", false},              {L"rate=0", false},        {L"rate=13,channels=2", true},
    };
    for (const Case& c : cases) {
        MusicPath path(StandinFolder(), L"", c.settings);
        ASSERT_EQ(1, MusicLibraryLoad());
        // The fake device keeps its list from case to case, so a case counts what it added.
        size_t before = m_device.m_played.size();
        HMusic music = Play();
        EXPECT_EQ(c.plays, m_device.m_played.size() == before + 1) << c.settings;
        EXPECT_EQ(c.plays, SndMusicIsActive(music)) << c.settings;
        HandleClose(music);
        // Everything that may hold the library's instance is torn down before path unloads it, and
        // the decode side is set running again for the next case.
        SndMusicDestroyAll();
        SndDecodeShutdown();
        SndDecodeTestSetRunning(true);
    }
}

TEST_F(LibraryMusicTest, AFileTrackPlaysItsFileEvenWithTheLibrary) {
    MusicPath path(StandinFolder(), L"", L"");
    ASSERT_EQ(1, MusicLibraryLoad());
    SndInfo info;
    // The flag keeps the track away from the loaded library; the file does not exist, so an active
    // track would mean that the sound came from elsewhere.
    info.flags = 3 | SND_FLAG_NO_LIBRARY;
    HMusic music = SndMusicCreate(TestScratchFile(L"absent.mp3").c_str(), info);
    SndMusicUpdate();
    // No library instance started: the track went to its (missing) file.
    EXPECT_EQ(MUSIC_LIBRARY_READY, SndGetMusicLibraryStatus());
    EXPECT_FALSE(SndMusicIsActive(music));
    HandleClose(music);
}
