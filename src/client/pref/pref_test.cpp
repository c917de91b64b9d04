#include "client/pref/pref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/bitstream.h"
#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/pref/prefint.h"
#include "engine/const/constkey.h"
#include "engine/frame/frame.h"
#include "engine/frame/frdevice_test.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"

namespace {

// The whole test program shares one store, as the program does: initialised once over an archive
// of its own, with an event context on the test thread for the flush timers (nothing pumps it, so
// they never fire) and the frame toolkit to hear the announcements.
class PrefEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_archive = ArchiveOpen(TestScratchFile(L"prefs.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
        PrefInitialize();
        PropContextSet(PropContextCreate(PROP_CONTEXT_INTERACTIVE));
        TimeSetContextTime(ExeTimeGetFileTime(), ExeClockMs());
        FrameTestShareDevice();
    }

private:
    HArchive m_archive = nullptr;
};

const ::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new PrefEnvironment);

// Counts the announcements of one message.
uint32_t s_announced;
PrefChange s_lastChange;

uint32_t ListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId >= PREF_MSG_ENUM_CHANGED && hdr->msgId <= PREF_MSG_WINDOW_CHANGED) {
        ++s_announced;
        s_lastChange = *static_cast<PrefChange*>(data);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class PrefTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_listener = FrameCreate(0, 0, 0, ListenProc, nullptr, nullptr);
        for (uint32_t msg = PREF_MSG_ENUM_CHANGED; msg <= PREF_MSG_WINDOW_CHANGED; ++msg)
            FrameSubscribe(m_listener, msg);
        s_announced = 0;
        PrefResetServerPrefs();
    }
    void TearDown() override { FrameDestroy(m_listener); }

    uint32_t m_listener = 0;
};

std::vector<uint8_t> Block(uint32_t location) {
    TArray<uint8_t> block;
    PrefBuildBlock(location, &block);
    return std::vector<uint8_t>(block.begin(), block.end());
}

void Load(uint32_t location, const std::vector<uint8_t>& block) {
    if (location == PREF_LOCATION_ACCT)
        PrefLoadAccountData(uint32_t(block.size()), block.data());
    else
        PrefLoadCharacterData(uint32_t(block.size()), block.data());
}

// The body of the first record with `tag` in a current block.
std::vector<uint8_t> Record(const std::vector<uint8_t>& block, uint8_t tag) {
    size_t at = 2;
    while (at + 3 <= block.size()) {
        size_t length = block[at + 1] | block[at + 2] << 8;
        if (block[at] == tag)
            return std::vector<uint8_t>(block.begin() + long(at + 3), block.begin() + long(at + 3 + length));
        at += 3 + length;
    }
    return {};
}

// --- The store ---

TEST_F(PrefTest, SettersChangeAndAnnounceOnlyRealChanges) {
    PrefSetFlag(60, 1);
    EXPECT_EQ(s_announced, 1u);
    PrefSetFlag(60, 2);  // both on: no change
    EXPECT_EQ(PrefGetFlag(60), 1u);
    EXPECT_EQ(s_announced, 1u);

    PrefSetEnum(PREF_ENUM_FPS_LIMIT, 9);  // not an allowed value: index 0
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 0);
    PrefSetEnum(6, -1);
    EXPECT_EQ(PrefGetEnum(6), -1);
    EXPECT_EQ(s_lastChange.value, 0u);  // the index is announced

    s_announced = 0;
    PrefSetValue(PREF_VALUE_VOL_MUSIC, PrefGetValue(PREF_VALUE_VOL_MUSIC));
    EXPECT_EQ(s_announced, 1u);  // values are announced even unchanged

    PrefWindow window = {PREF_WINDOW_LEFT, 10, 20, 30, 40};
    PrefSetWindow(60, window);
    s_announced = 0;
    window.x1 = 10.4f;  // less than half a unit: the same place
    PrefSetWindow(60, window);
    EXPECT_EQ(s_announced, 0u);
    PrefSetWindowShown(60, true);
    EXPECT_TRUE(PrefGetWindowShown(60));
    EXPECT_EQ(s_announced, 1u);
    EXPECT_FALSE(PrefIsWindowDefault(60));
    PrefResetWindow(60);
    EXPECT_TRUE(PrefIsWindowDefault(60));
}

TEST_F(PrefTest, StringsCompareAsTheirRowsSay) {
    PrefSetString(PREF_STRING_EMAIL, L"Player@Example.org");
    PrefSetString(PREF_STRING_EMAIL, L"player@example.org");  // ignoring case: unchanged
    EXPECT_STREQ(PrefGetString(PREF_STRING_EMAIL), L"Player@Example.org");
    PrefSetString(PREF_STRING_SECURITY_CHARACTER, L"Name");
    PrefSetString(PREF_STRING_SECURITY_CHARACTER, L"name");
    EXPECT_STREQ(PrefGetString(PREF_STRING_SECURITY_CHARACTER), L"name");
    std::wstring longText(300, L'x');
    PrefSetString(PREF_STRING_EMAIL, longText.c_str());
    EXPECT_EQ(std::wcslen(PrefGetString(PREF_STRING_EMAIL)), PREF_STRING_CHARS - 1);
}

TEST_F(PrefTest, ChatFilterLevelsLiveInTwoFlags) {
    const uint32_t levels[] = {0, 1, 2};
    for (uint32_t level : levels) {
        PrefSetChatFilterLevel(level);
        EXPECT_EQ(PrefGetChatFilterLevel(), level);
    }
}

TEST_F(PrefTest, WindowsConvertToAndFromPositionRecords) {
    PrefSetWindowShown(5, false);
    FramePosition position = {FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_TOP, 50, 40, 10, 5};
    PrefWindow window;
    PrefBuildWindow(5, position, &window);
    EXPECT_EQ(window.flags, PREF_WINDOW_RIGHT | PREF_WINDOW_UPPER);
    EXPECT_EQ(window.y2, 5.0f);
    FramePosition back;
    PrefWindowToPosition(window, &back);
    EXPECT_EQ(std::memcmp(&back, &position, sizeof(back)), 0);
}

TEST(PrefFlushTest, ChangesAreWrittenAFewSecondsAfterTheFirst) {
    const uint32_t NONE = uint32_t(-1);
    struct Case {
        uint32_t elapsed;
        uint32_t volatility;
        uint32_t pending;
        uint32_t delay;
    } cases[] = {
        {0, 0, NONE, 3000},     // the first change of a place
        {1000, 0, 3000, 2000},  // a second one a second later: still written at 3000 ms
        {0, 1, NONE, 30000},    // a lone window change
        {2000, 1, 1000, 1000},  // a window change never delays a flush already due
        {5000, 0, NONE, 0},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(IPrefFlushDelay(entry.elapsed, entry.volatility, entry.pending), entry.delay) << entry.elapsed;
}

TEST(PrefGraphicsTest, RecommendationsFollowTheDevicesMetrics) {
    const uint32_t MB = 1 << 20;
    struct Case {
        uint32_t caps;
        uint32_t memory;
        uint32_t c;
        uint32_t b;
        PrefGraphics expected;  // full quality, post-processing, reflections, shadow, terrain, texture detail
    } cases[] = {
        {0, 8 * MB, 0, 0, {0, 0, 0, 1, 1, 2}},
        {0x100, 16 * MB, 1, 0, {0, 0, 0, 1, 2, 1}},
        {0x100, 32 * MB, 1, 1, {0, 0, 2, 1, 2, 0}},
        {0x100 | 0x8000, 33 * MB, 0, 0, {0, 0, 1, 1, 1, 0}},
        {0x100 | 0x8000 | 0x800000, 64 * MB, 1, 2, {0, 1, 3, 2, 3, 0}},
        {0x8000 | 0x800000, 128 * MB, 2, 2, {1, 1, 0, 2, 1, 0}},
        {0, 8 * MB + 0x7FFFF, 0, 0, {0, 0, 0, 1, 1, 2}},  // rounds to 8 MB
    };
    GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
    for (const Case& entry : cases) {
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, 19, entry.caps);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, 25, entry.memory);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, 20, entry.c);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, 21, entry.b);
        PrefGraphics graphics;
        PrefGetRecommendedGraphics(true, &graphics);
        SCOPED_TRACE(entry.caps);
        EXPECT_EQ(std::memcmp(&graphics, &entry.expected, sizeof(graphics)), 0)
            << graphics.fullQuality << graphics.postProcess << graphics.reflections << graphics.shadow
            << graphics.terrain << graphics.textureDetail;
    }
}

// --- The local file ---

std::string ReadArchiveFile(uint32_t fileId) {
    HFile file = FileOpenId(fileId, FILE_OPEN_READ, nullptr);
    if (!file)
        return {};
    uint32_t bytes;
    const void* data = FileLockData(file, &bytes);
    std::string contents(static_cast<const char*>(data), bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    return contents;
}

bool WriteArchiveFile(uint32_t fileId, const std::string& contents) {
    HFile file = FileOpenId(fileId, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    bool written = FileWrite(file, contents.data(), uint32_t(contents.size()));
    HandleClose(file);
    return written;
}

std::string Utf8Of(const std::string& utf16) {
    LinuxResult result = LinuxRun({"libc-bin"}, "iconv -f UTF-16LE -t UTF-8", utf16);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

std::string Utf16Of(const std::string& utf8) {
    LinuxResult result = LinuxRun({"libc-bin"}, "printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE", utf8);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

TEST_F(PrefTest, TheLocalFileHoldsSectionPrefsWithEveryLocalPreference) {
    PrefSetFlag(PREF_FLAG_WINDOWED, 0);
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 42);
    PrefSetString(PREF_STRING_EMAIL, L"player@example.org");
    PrefFlush();
    std::string text = Utf8Of(ReadArchiveFile(3));
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF[Prefs]\r\n", 0), 0u) << text;  // the byte-order mark first
    const char* expected[] = {"\r\nWindowed=0\r\n", "\r\nVolMusic=42\r\n", "\r\nEmail=player@example.org\r\n",
                              "\r\nUiScale=", "\r\nPostProcess=", "\r\nSecurityCharacterName=",
                              "\r\nLanguage=", "\r\nEnableGamepad=0\r\n"};
    for (const char* key : expected)
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // Account and character preferences, and the unnamed ones, stay on the servers.
    EXPECT_EQ(text.find("SlotOrder"), std::string::npos);
    EXPECT_EQ(text.find("ClockMode"), std::string::npos);
    EXPECT_EQ(text.find("\r\n="), std::string::npos);
    // 25 flags, 8 enumerations, 31 values and 2 strings are local: one line each.
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), 66);
}

TEST_F(PrefTest, TheLocalFileIsReadBackWithBadEntriesTakingTheDefaults) {
    ASSERT_TRUE(WriteArchiveFile(3, Utf16Of("[Prefs]\r\nWindowed=2\r\nVolMusic=17\r\nUiScale=9\r\n"
                                            "FpsLimit=2\r\nVolUi=900\r\nEmail=someone@example.org\r\n")));
    PrefSetEnum(6, 2);
    PrefSetFlag(PREF_FLAG_WINDOWED, 1);
    IPrefReadLocal();
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_WINDOWED), 2u);  // stored as read: on
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 17u);
    EXPECT_EQ(PrefGetEnum(6), 2);  // index 9 names no value: kept
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 2);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_UI), 0u);  // out of range: the lower bound
    EXPECT_STREQ(PrefGetString(PREF_STRING_EMAIL), L"someone@example.org");
}

// The sound page's slider takes the stored master volume as it stands and asserts past its end.
TEST_F(PrefTest, AMasterVolumeFromTheFileStaysWithinTheSlidersRange) {
    const struct {
        const char* line;
        uint32_t kept;
    } cases[] = {{"VolMaster=0", 0}, {"VolMaster=100", 100}, {"VolMaster=101", 0}, {"VolMaster=4294967295", 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteArchiveFile(3, Utf16Of(std::string("[Prefs]\r\n") + c.line + "\r\n")));
        PrefSetValue(PREF_VALUE_VOL_MASTER, 50);
        IPrefReadLocal();
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MASTER), c.kept) << c.line;
    }
}

// --- Account and character blocks ---

void SetAccountState() {
    PrefSetFlag(0, 1);
    PrefSetFlag(21, 0);
    PrefSetString(1, L"slot order");
    PrefSetValue(3, 7);
    PrefSetValue(4, 8);
    PrefSetValue(5, 127);
    PrefSetValue(6, 128);
    PrefSetValue(29, 32768);
    PrefSetValue(40, 2);
    PrefSetWindow(7, PrefWindow{PREF_WINDOW_LEFT | PREF_WINDOW_LOWER, 10, 360, 310, 60});
    PrefSetWindow(60, PrefWindow{PREF_WINDOW_OPEN | PREF_WINDOW_RIGHT | PREF_WINDOW_UPPER, 20, 5, 3, 25});
    uint32_t keys[KEYS];
    std::memcpy(keys, PrefGetKeyMap(), sizeof(keys));
    keys[KEY_W] = CONST_KEY_TERM - 1;
    PrefSetKeyMap(KEYS, keys);
}

TEST_F(PrefTest, AccountBlocksRoundTrip) {
    SetAccountState();
    std::vector<uint8_t> block = Block(PREF_LOCATION_ACCT);
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block[0], 8);
    EXPECT_EQ(block[1], 0);
    EXPECT_LE(block.size(), 2048u);

    PrefResetServerPrefs();
    EXPECT_EQ(PrefGetValue(29), 32768u);  // not reset
    EXPECT_NE(Block(PREF_LOCATION_ACCT), block);
    Load(PREF_LOCATION_ACCT, block);
    EXPECT_EQ(Block(PREF_LOCATION_ACCT), block);
    EXPECT_EQ(PrefGetFlag(0), 1u);
    EXPECT_STREQ(PrefGetString(1), L"slot order");
    EXPECT_EQ(PrefGetValue(6), 128u);
    EXPECT_EQ(PrefGetKeyMap()[KEY_W], CONST_KEY_TERM - 1);
    uint32_t remap[KEYS];
    FrameGetKeyRemap(KEYS, remap);
    EXPECT_EQ(remap[KEY_W], CONST_KEY_TERM - 1);
    PrefWindow window;
    PrefGetWindow(7, &window);
    EXPECT_EQ(window.x2, 310.0f);
    EXPECT_EQ(window.y2, 360.0f);
}

TEST_F(PrefTest, CharacterBlocksRoundTrip) {
    PrefSetFlag(48, 0);
    PrefSetFlag(49, 1);
    PrefSetWindow(93, PrefWindow{PREF_WINDOW_LEFT | PREF_WINDOW_LOWER, 1, 40, 30, 4});
    std::vector<uint8_t> block = Block(PREF_LOCATION_CHAR);
    EXPECT_EQ(block[0], 5);
    EXPECT_LE(block.size(), 256u);
    PrefResetServerPrefs();
    Load(PREF_LOCATION_CHAR, block);
    EXPECT_EQ(Block(PREF_LOCATION_CHAR), block);
    EXPECT_EQ(PrefGetFlag(48), 0u);
    EXPECT_EQ(PrefGetFlag(49), 1u);
}

TEST_F(PrefTest, ValuesTakeTheNarrowestOfFourWidths) {
    SetAccountState();
    std::vector<uint8_t> values = Record(Block(PREF_LOCATION_ACCT), 'v');
    ASSERT_GE(values.size(), 9u);
    ASSERT_EQ(values[0], 8);  // keys up to 40 need two words of mask
    CBitReader reader;
    BitReaderInit(&reader, values.data() + 9, values.size() - 9);
    // Keys 24 to 27 (the mapped values, 0), 29 to 33 (7, 8, 127, 128, 32768) and 40 (2).
    const uint32_t expectedWidths[] = {0, 0, 0, 0, 0, 1, 1, 2, 3, 0};
    const uint32_t expectedValues[] = {0, 0, 0, 0, 7, 8, 127, 128, 32768, 2};
    for (size_t i = 0; i < std::size(expectedWidths); ++i) {
        uint32_t width = BitRead(&reader, 2);
        EXPECT_EQ(width, expectedWidths[i]) << i;
        EXPECT_EQ(BitRead(&reader, 4u << width), expectedValues[i]) << i;
    }
    EXPECT_FALSE(reader.m_overrun);
    EXPECT_EQ(values.size(), 9u + 14u);  // 108 bits of values fill 14 bytes
}

// The table a window would register for its preference: client values 0, 1, 2 stored as 5, 7, 9.
void SortMapping(const PrefMapping** table, uint32_t* tableSize) {
    static const PrefMapping PAIRS[] = {{0, 5}, {1, 7}, {2, 9}};
    *table = PAIRS;
    *tableSize = 3;
}

TEST_F(PrefTest, MappedValuesTravelInTheFormTheRegisteredTableGives) {
    const uint32_t pref = PREF_VALUE_SKILL_LIST_SORT_METHOD;
    PrefSetMappingProc(pref, SortMapping);
    PrefResetServerPrefs();
    EXPECT_EQ(PrefGetValue(pref), 0u);
    EXPECT_EQ(IPrefStoredValue(pref), 5u);

    PrefSetValue(pref, 2);
    EXPECT_EQ(IPrefStoredValue(pref), 9u);
    std::vector<uint8_t> block = Block(PREF_LOCATION_ACCT);
    PrefResetServerPrefs();
    Load(PREF_LOCATION_ACCT, block);
    EXPECT_EQ(PrefGetValue(pref), 2u);
    IPrefLoadStoredValue(pref, 7);
    EXPECT_EQ(PrefGetValue(pref), 1u);
    // A stored form the table does not know is the first pair's value.
    IPrefLoadStoredValue(pref, 99);
    EXPECT_EQ(PrefGetValue(pref), 0u);

    // Without a table the value is stored as the client uses it.
    PrefSetMappingProc(pref, nullptr);
    PrefResetServerPrefs();
    PrefSetValue(pref, 4);
    EXPECT_EQ(IPrefStoredValue(pref), 4u);
    PrefResetServerPrefs();
}

// The flags byte of the entry of window `key` in the 'w' record of an account block.
uint8_t WindowEntryFlags(const std::vector<uint8_t>& block, uint32_t key) {
    std::vector<uint8_t> windows = Record(block, 'w');
    uint32_t bytes = windows[0];
    CPrefCursor cursor(windows.data() + 1 + bytes, uint32_t(windows.size() - 1 - bytes));
    for (uint32_t k = 0; k < bytes * 8; ++k) {
        if (!((windows[1 + k / 8] >> (k % 8)) & 1))
            continue;
        uint8_t flags = *cursor.Here();
        PrefWindow window;
        EXPECT_TRUE(IPrefReadWindowEntry(&cursor, &window));
        if (k == key)
            return flags;
    }
    ADD_FAILURE() << "no entry for window key " << key;
    return 0;
}

TEST_F(PrefTest, WindowPairsAreShortOnlyWhenTheyFit) {
    struct Case {
        float x1;
        float x2;
        bool shortX;
    } cases[] = {
        {10, 310, false},    // an extent above 254
        {-127, -27, false},  // a position below -126
        {-126, 128, true},   // extent 254
        {126, 127, true},
    };
    for (const Case& entry : cases) {
        PrefSetWindow(0, PrefWindow{PREF_WINDOW_LEFT | PREF_WINDOW_LOWER, entry.x1, 20, entry.x2, 10});
        uint8_t flags = WindowEntryFlags(Block(PREF_LOCATION_ACCT), 49);
        EXPECT_EQ((flags & PREF_ENTRY_SHORT_X) != 0, entry.shortX) << entry.x1;
        EXPECT_NE(flags & PREF_ENTRY_SHORT_Y, 0);
    }
}

TEST_F(PrefTest, AKeyMapEqualToTheDefaultIsAnEmptyRecord) {
    std::vector<uint8_t> keys = Record(Block(PREF_LOCATION_ACCT), 'K');
    EXPECT_EQ(keys, (std::vector<uint8_t>{0, 0}));
}

TEST_F(PrefTest, BlocksOfLaterVersionsAndShortBlocksAreIgnored) {
    std::vector<uint8_t> before = Block(PREF_LOCATION_ACCT);
    std::vector<uint8_t> later = {9, 0, 'f', 5, 0, 1, 0x01, 0x01, 0, 0};
    Load(PREF_LOCATION_ACCT, later);
    Load(PREF_LOCATION_ACCT, std::vector<uint8_t>{8});
    Load(PREF_LOCATION_ACCT, std::vector<uint8_t>{8, 0});  // a version and nothing else
    Load(PREF_LOCATION_ACCT, std::vector<uint8_t>{0, 0, 'f', 0, 0});  // version 0 has no upgrade
    EXPECT_EQ(Block(PREF_LOCATION_ACCT), before);
}

TEST_F(PrefTest, DamagedRecordsEndTheReadingKeepingWhatCameBefore) {
    // Flag key 0 (flag 7, "19" for key 19) set; an unknown tag skipped by its length; then a
    // key map entry past the keys, which ends the reading before the flag after it.
    std::vector<uint8_t> block = {8, 0,
                                  'f', 7, 0, 3, 0x00, 0x00, 0x08, 0x00, 0x00, 0x08,   // key 19: flag 7
                                  'x', 3, 0, 1, 2, 3,                                 // unknown, skipped
                                  'K', 6, 0, 1, 0, 117, 0, 5, 0,                      // entry 117: the end
                                  'f', 7, 0, 3, 0x00, 0x00, 0x10, 0x00, 0x00, 0x10};  // key 20: not read
    Load(PREF_LOCATION_ACCT, block);
    EXPECT_EQ(PrefGetFlag(7), 1u);
    EXPECT_EQ(PrefGetFlag(8), 0u);

    // Cut after nine bytes of values, through key 32: the values read before the cut stay.
    SetAccountState();
    std::vector<uint8_t> whole = Block(PREF_LOCATION_ACCT);
    PrefResetServerPrefs();
    PrefSetValue(6, 1);
    std::vector<uint8_t> values = Record(whole, 'v');
    size_t body = size_t(std::search(whole.begin(), whole.end(), values.begin(), values.end()) - whole.begin());
    whole.resize(body + 9 + 9);
    Load(PREF_LOCATION_ACCT, whole);
    EXPECT_EQ(PrefGetValue(6), 128u);
    EXPECT_EQ(PrefGetValue(40), 0u);  // beyond the cut: the default
}

TEST_F(PrefTest, KeyMapEntriesThatNameNoKeyReadAsTheDefault) {
    const struct {
        uint32_t key;
        uint32_t code;
        bool kept;
    } cases[] = {
        {KEY_A, 0, true},
        {KEY_A + 1, KEY_UNKNOWN, true},
        {KEY_A + 2, KEYS, false},
        {KEY_A + 3, CONST_KEY_FIRST - 1, false},
        {KEY_A + 4, CONST_KEY_FIRST, true},
        {KEY_A + 5, CONST_KEY_TERM - 1, true},
        {KEY_A + 6, CONST_KEY_TERM, false},
        {KEY_A + 7, 0xFFFF, false},
    };
    std::vector<uint8_t> block = {8, 0, 'K', 0, 0, uint8_t(std::size(cases)), 0};
    for (const auto& c : cases) {
        for (uint32_t word : {c.key, c.code}) {
            block.push_back(uint8_t(word));
            block.push_back(uint8_t(word >> 8));
        }
    }
    uint32_t length = uint32_t(block.size() - 5);
    block[3] = uint8_t(length);
    block[4] = uint8_t(length >> 8);
    Load(PREF_LOCATION_ACCT, block);
    for (const auto& c : cases) {
        uint32_t expected = c.kept ? c.code : ConstKeyGetDefaultMap()[c.key];
        EXPECT_EQ(PrefGetKeyMap()[c.key], expected) << "key " << c.key << " code " << c.code;
    }
}

TEST_F(PrefTest, OldAccountBlocksAreUpgraded) {
    // Version 1: a flag word whose bits 3 to 5 are keys 3 to 5 and a key map of one pair.
    std::vector<uint8_t> v1 = {1, 0, 'f', 0x28, 0x00, 'k', 1, 10, 200};
    Load(PREF_LOCATION_ACCT, v1);
    EXPECT_EQ(PrefGetFlag(23), 1u);  // key 3
    EXPECT_EQ(PrefGetFlag(47), 0u);  // key 4
    EXPECT_EQ(PrefGetFlag(22), 1u);  // key 5
    EXPECT_EQ(PrefGetKeyMap()[10], 200u);

    // Version 3: records without lengths. Each window entry: open, left and lower, two short pairs.
    PrefResetServerPrefs();
    std::vector<uint8_t> v3 = {3, 0,
                               's', 2, 'a', 0, 0, 0,
                               'w', 3, 0x09, 0x00, 0x80,  // keys 0 (window 7), 3 (window 4), 23 (window 44)
                               0x73, 1, 2, 3, 4,
                               0x73, 5, 6, 7, 8,
                               0x73, 9, 9, 9, 9};
    Load(PREF_LOCATION_ACCT, v3);
    EXPECT_STREQ(PrefGetString(1), L"a");
    PrefWindow window;
    PrefGetWindow(4, &window);
    EXPECT_EQ(window.flags, PREF_WINDOW_OPEN | PREF_WINDOW_LEFT | PREF_WINDOW_LOWER);
    EXPECT_EQ(window.x2, 11.0f);
    EXPECT_EQ(window.y2, 15.0f);
    PrefGetWindow(7, &window);
    EXPECT_EQ(window.x1, 1.0f);
    EXPECT_FALSE(PrefGetWindowShown(44));  // stored open in error before version 4

    // A block written as version 4 knew nothing of windows 18 and 56: they take their defaults.
    std::vector<uint8_t> v4 = {4, 0, 'w', 14, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x73, 1, 2, 3, 4};  // key 57
    Load(PREF_LOCATION_ACCT, v4);
    EXPECT_TRUE(PrefIsWindowDefault(18));
}

TEST_F(PrefTest, OldCharacterBlocksAreUpgradedAndUnknownOnesIgnored) {
    PrefSetFlag(48, 1);
    PrefSetFlag(49, 0);
    // Version 4: flag masks of 16 bits (keys 6 and 7), a key map and windows that moved away.
    std::vector<uint8_t> v4 = {4, 0, 'f', 0xC0, 0x00, 0x80, 0x00, 'k', 1, 3, 4, 'w', 1, 94, 0x60, 1, 2, 3, 4};
    Load(PREF_LOCATION_CHAR, v4);
    EXPECT_EQ(PrefGetFlag(48), 0u);  // key 6 present, clear
    EXPECT_EQ(PrefGetFlag(49), 1u);  // key 7 present, set

    std::vector<uint8_t> before = Block(PREF_LOCATION_CHAR);
    Load(PREF_LOCATION_CHAR, std::vector<uint8_t>{1, 0, 'f'});      // no step from version 1
    Load(PREF_LOCATION_CHAR, std::vector<uint8_t>{4, 0, 'z', 0});   // a record version 4 lacks
    Load(PREF_LOCATION_CHAR, std::vector<uint8_t>{4, 0, 'f', 0xC0});  // cut short
    EXPECT_EQ(Block(PREF_LOCATION_CHAR), before);
}

// --- Outside input ---

TEST_F(PrefTest, MutatedBlocksNeverCrashOrAssert) {
    SetAccountState();
    std::vector<uint8_t> account = Block(PREF_LOCATION_ACCT);
    std::vector<uint8_t> character = Block(PREF_LOCATION_CHAR);
    std::vector<std::string> accountSamples = {
        std::string(account.begin(), account.end()),
        std::string("\x01\x00" "f\x28\x00" "k\x01\x0A\xC8", 9),
        std::string("\x03\x00" "s\x02" "a\x00\x00\x00" "w\x01\x09" "\x73\x01\x02\x03\x04" "\x73\x05\x06\x07\x08",
                    23),
    };
    TestFuzz(accountSamples, 14, 3000, [](const uint8_t* data, size_t bytes) {
        PrefLoadAccountData(uint32_t(bytes), bytes ? data : nullptr);
    });
    std::vector<std::string> characterSamples = {
        std::string(character.begin(), character.end()),
        std::string("\x02\x00\x05\x01\x02\x03\x04", 7),
        std::string("\x04\x00" "f\xC0\x00\x80\x00" "k\x01\x03\x04" "w\x01\x5E\x60\x01\x02\x03\x04", 19),
    };
    TestFuzz(characterSamples, 15, 3000, [](const uint8_t* data, size_t bytes) {
        PrefLoadCharacterData(uint32_t(bytes), bytes ? data : nullptr);
    });
    // What was read still makes a block the servers take.
    EXPECT_LE(Block(PREF_LOCATION_ACCT).size(), 2048u);
    EXPECT_LE(Block(PREF_LOCATION_CHAR).size(), 256u);
}

}  // namespace
