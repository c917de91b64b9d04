// The information rows of every preference, of prefint.h: names, storage keys, places, ranges
// and defaults. The servers keep the account and character blocks by these storage keys, so they
// must never change.
#include <iterator>

#include "base/rtl/assertion.h"
#include "client/pref/prefint.h"

namespace {

// The largest 32-bit unsigned number, used as an upper bound that excludes nothing. Rows marked
// NONE carry it beside a lower bound of 0. ScreenSizeX pairs it with 640 under RANGE, which leaves
// a lower limit only: 600 is below the range, 5000 is inside it.
const uint32_t PREF_ANY = 0xFFFFFFFF;

// The value lists that the rows of s_enumInfo point at, shared by preferences with the same number
// of choices. A change to one list reaches every preference that uses it: PREF_ENUM_5 serves
// MultiSample, ShadowQuality and TerrainQuality alike.
const int32_t PREF_ENUM_3[] = {0, 1, 2};
const int32_t PREF_ENUM_4[] = {0, 1, 2, 3};
const int32_t PREF_ENUM_5[] = {0, 1, 2, 3, 4};
// The one list where a value differs from its position: -1 stands at position 0 and 2 at position
// 3. Code that takes a position for a value gets by with the other lists but is off by one here.
const int32_t PREF_ENUM_UI_SCALE[] = {-1, 0, 1, 2};

// The number after the name is the length of the list beside it. The row holds only a pointer to
// the list, which carries no length, so the two must be changed together: a 5 next to PREF_ENUM_4
// would let a reader run past the end. The row number is the preference's index, and it is
// unrelated to the key: CharSortOrder is row 0 with key 7.
const PrefEnumInfo s_enumInfo[] = {
    {L"CharSortOrder", 3, PREF_ENUM_3, 7, PREF_LOCATION_LOCAL},
    {L"MultiSample", 5, PREF_ENUM_5, 3, PREF_LOCATION_LOCAL},
    {L"Reflections", 4, PREF_ENUM_4, 0, PREF_LOCATION_LOCAL},
    {L"ShaderQuality", 4, PREF_ENUM_4, 6, PREF_LOCATION_LOCAL},
    {L"ShadowQuality", 5, PREF_ENUM_5, 2, PREF_LOCATION_LOCAL},
    {L"TerrainQuality", 5, PREF_ENUM_5, 1, PREF_LOCATION_LOCAL},
    {L"UiScale", 4, PREF_ENUM_UI_SCALE, 5, PREF_LOCATION_LOCAL},
    {L"FpsLimit", 4, PREF_ENUM_4, 8, PREF_LOCATION_LOCAL},
};

// A flag has a name exactly when it is stored locally; the account and character rows have a null
// name and are known by key alone, so code that uses the name must look at the location first.
// Keys are unique across all three locations, not just within one, and FindByKey relies on that.
// The last column is the default: 0, 1, or one of the special PREF_DEFAULT values, of which
// PREF_DEFAULT_RECOMMENDED occurs only for PostProcess.
const PrefFlagInfo s_flagInfo[] = {
    {nullptr, 72, PREF_LOCATION_ACCT, 0},
    {nullptr, 73, PREF_LOCATION_ACCT, 0},
    {nullptr, 17, PREF_LOCATION_ACCT, 0},
    {nullptr, 16, PREF_LOCATION_ACCT, 0},
    {nullptr, 31, PREF_LOCATION_ACCT, 0},
    {nullptr, 35, PREF_LOCATION_ACCT, 0},
    {nullptr, 18, PREF_LOCATION_ACCT, 0},
    {nullptr, 19, PREF_LOCATION_ACCT, 0},
    {nullptr, 20, PREF_LOCATION_ACCT, 0},
    {nullptr, 21, PREF_LOCATION_ACCT, 0},
    {nullptr, 22, PREF_LOCATION_ACCT, 0},
    {nullptr, 36, PREF_LOCATION_CHAR, 1},
    {nullptr, 58, PREF_LOCATION_CHAR, 1},
    {nullptr, 10, PREF_LOCATION_CHAR, 1},
    {nullptr, 11, PREF_LOCATION_CHAR, 1},
    {nullptr, 12, PREF_LOCATION_CHAR, 1},
    {nullptr, 13, PREF_LOCATION_CHAR, 1},
    {nullptr, 48, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 76, PREF_LOCATION_ACCT, 1},
    {L"LanguageAudioMatchText", 49, PREF_LOCATION_LOCAL, 1},
    {L"AutoHideUi", 40, PREF_LOCATION_LOCAL, PREF_DEFAULT_KEEP},
    {nullptr, 9, PREF_LOCATION_ACCT, 1},
    {nullptr, 5, PREF_LOCATION_ACCT, 0},
    {nullptr, 3, PREF_LOCATION_ACCT, 1},
    {nullptr, 47, PREF_LOCATION_ACCT, 1},
    {nullptr, 38, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 37, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 63, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 64, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 65, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 66, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 67, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 68, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 69, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 70, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 71, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 30, PREF_LOCATION_ACCT, 0},
    {nullptr, 79, PREF_LOCATION_ACCT, 0},
    {nullptr, 53, PREF_LOCATION_ACCT, 0},
    {nullptr, 54, PREF_LOCATION_ACCT, 0},
    {nullptr, 55, PREF_LOCATION_ACCT, 0},
    {nullptr, 56, PREF_LOCATION_ACCT, 0},
    {nullptr, 57, PREF_LOCATION_ACCT, 0},
    {nullptr, 52, PREF_LOCATION_ACCT, 0},
    {L"PostProcess", 1, PREF_LOCATION_LOCAL, PREF_DEFAULT_RECOMMENDED},
    {L"EmailAddress", 15, PREF_LOCATION_LOCAL, 1},
    {L"Windowed", 2, PREF_LOCATION_LOCAL, 1},
    {nullptr, 4, PREF_LOCATION_ACCT, 1},
    {nullptr, 6, PREF_LOCATION_CHAR, 1},
    {nullptr, 7, PREF_LOCATION_CHAR, 0},
    {nullptr, 77, PREF_LOCATION_ACCT, 1},
    {nullptr, 43, PREF_LOCATION_ACCT, 0},
    {nullptr, 42, PREF_LOCATION_ACCT, 0},
    {nullptr, 50, PREF_LOCATION_ACCT, 0},
    {L"SoundEax", 34, PREF_LOCATION_LOCAL, 0},
    {L"SoundGlobalFocus", 39, PREF_LOCATION_LOCAL, 0},
    {L"SoundHardware3d", 33, PREF_LOCATION_LOCAL, 0},
    {nullptr, 60, PREF_LOCATION_ACCT, 1},
    {nullptr, 75, PREF_LOCATION_ACCT, 1},
    {nullptr, 14, PREF_LOCATION_ACCT, 1},
    {nullptr, 78, PREF_LOCATION_ACCT, 0},
    {nullptr, 25, PREF_LOCATION_ACCT, 1},
    {nullptr, 26, PREF_LOCATION_ACCT, 1},
    {nullptr, 27, PREF_LOCATION_ACCT, 1},
    {nullptr, 28, PREF_LOCATION_ACCT, 1},
    {L"VerticalSync", 29, PREF_LOCATION_LOCAL, 1},
    {nullptr, 8, PREF_LOCATION_ACCT, 0},
    {L"WarnOnUrlLaunchGeneric", 61, PREF_LOCATION_LOCAL, 1},
    {L"WarnOnUrlLaunchWiki", 62, PREF_LOCATION_LOCAL, 1},
    {nullptr, 41, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {nullptr, 74, PREF_LOCATION_ACCT, 1},
    {L"MarketplaceDelistWarning", 80, PREF_LOCATION_LOCAL, 1},
    {L"MarketplaceOverdraftWarning", 81, PREF_LOCATION_LOCAL, 1},
    {L"SealedC0", 82, PREF_LOCATION_LOCAL, 1},
    {L"SealedC1", 83, PREF_LOCATION_LOCAL, 1},
    {L"SealedC2", 84, PREF_LOCATION_LOCAL, 1},
    {L"SealedC3", 85, PREF_LOCATION_LOCAL, 1},
    {L"SealedC4", 86, PREF_LOCATION_LOCAL, 1},
    {L"SoundOptimizeStereo", 87, PREF_LOCATION_LOCAL, 0},
    {nullptr, 88, PREF_LOCATION_ACCT, 1},
    {L"PortalAuth", 89, PREF_LOCATION_LOCAL, PREF_DEFAULT_KEEP},
    {L"DisablePortal", 90, PREF_LOCATION_LOCAL, PREF_DEFAULT_KEEP},
    {L"PlayerResolution", 91, PREF_LOCATION_LOCAL, 0},
    {L"WindowedFullscreen", 92, PREF_LOCATION_LOCAL, 0},
    {L"NoLod", 93, PREF_LOCATION_LOCAL, 0},
    {nullptr, 94, PREF_LOCATION_ACCT, 0},
    {nullptr, 95, PREF_LOCATION_ACCT, 0},
    {nullptr, 96, PREF_LOCATION_ACCT, 0},
    {nullptr, 97, PREF_LOCATION_ACCT, 0},
    {nullptr, 98, PREF_LOCATION_ACCT, 0},
    {nullptr, 99, PREF_LOCATION_ACCT, 0},
    {nullptr, 100, PREF_LOCATION_ACCT, 0},
    {nullptr, 101, PREF_LOCATION_ACCT, PREF_DEFAULT_KEEP},
    {L"EnableGamepad", 102, PREF_LOCATION_LOCAL, 0},
};

// The columns are name, option bits, key and location. Email is the one row without
// PREF_STRING_CASE_SENSITIVE. There is no lookup by key for strings here, unlike flags, values and
// windows.
const PrefStringInfo s_stringInfo[] = {
    {L"Email", 0, 0, PREF_LOCATION_LOCAL},
    {L"SlotOrder", PREF_STRING_CASE_SENSITIVE, 1, PREF_LOCATION_ACCT},
    {L"SecurityCharacterName", PREF_STRING_CASE_SENSITIVE, 2, PREF_LOCATION_LOCAL},
};

// Short forms that keep the rows of s_valueInfo on one line. RC and the clamp are separate
// settings: every row with RC also has a clamp other than NONE, but ScreenSizeX and CameraFov are
// clamped without RC.
const uint32_t RC = PREF_VALUE_RANGE_CHECK;
const PrefClamp NONE = PREF_CLAMP_NONE;
// Only with this clamp do the two numbers after it act as bounds, lowest then highest, as in 50
// and 100 for CameraFov. The two language rows use clamps of their own and leave both numbers at
// 0, which must not be read as a range holding just 0.
const PrefClamp RANGE = PREF_CLAMP_RANGE;

// Values 3 and 4, and 5 and 6, share their names: they live on the server, found by key.
const PrefValueInfo s_valueInfo[] = {
    {L"AutoTournPartySort", 0, 27, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, true},
    {L"ChatState", 0, 16, PREF_LOCATION_LOCAL, NONE, 0, PREF_ANY, false},
    {L"ChatTab", 0, 14, PREF_LOCATION_LOCAL, NONE, 0, PREF_ANY, false},
    {L"DistrictLastVisitedLanguage", 0, 29, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, false},
    {L"DistrictLastVisitedLanguage", 0, 30, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, false},
    {L"DistrictLastVisitedNonInternationalLanguage", 0, 31, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, false},
    {L"DistrictLastVisitedNonInternationalLanguage", 0, 32, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, false},
    {L"FloaterScale", RC, 21, PREF_LOCATION_LOCAL, RANGE, 0, 100, false},
    {L"FullscreenGamma", 0, 15, PREF_LOCATION_LOCAL, RANGE, 0, 229376, false},
    {L"InventoryBag", RC, 12, PREF_LOCATION_LOCAL, RANGE, 0, 5, false},
    {L"Language", RC, 0, PREF_LOCATION_LOCAL, PREF_CLAMP_TEXT_LANGUAGE, 0, 0, false},
    {L"LanguageAudio", RC, 20, PREF_LOCATION_LOCAL, PREF_CLAMP_AUDIO_LANGUAGE, 0, 0, false},
    {L"LastDevice", RC, 13, PREF_LOCATION_LOCAL, RANGE, 0, 65535, false},
    {L"Refresh", 0, 1, PREF_LOCATION_LOCAL, NONE, 0, PREF_ANY, false},
    {L"ScreenSizeX", 0, 2, PREF_LOCATION_LOCAL, RANGE, 640, PREF_ANY, false},
    {L"ScreenSizeY", 0, 3, PREF_LOCATION_LOCAL, RANGE, 480, PREF_ANY, false},
    {L"SkillListFilterRarity", 0, 24, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, true},
    {L"SkillListSortMethod", 0, 25, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, true},
    {L"SkillListViewMode", 0, 26, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, true},
    {L"SoundQuality", RC, 17, PREF_LOCATION_LOCAL, RANGE, 0, 4, false},
    // The storage window's pages: fourteen storage bags, then the material storage.
    {L"StorageBagPage", 0, 23, PREF_LOCATION_LOCAL, RANGE, 0, 14, false},
    {L"Territory", 0, 22, PREF_LOCATION_LOCAL, RANGE, 0, 6, false},
    {L"TextureLod", 0, 4, PREF_LOCATION_LOCAL, RANGE, 0, 2, false},
    {L"TexFilterMode", 0, 28, PREF_LOCATION_LOCAL, NONE, 0, PREF_ANY, false},
    {L"VolBackground", RC, 9, PREF_LOCATION_LOCAL, RANGE, 0, 100, false},
    {L"VolDialog", RC, 18, PREF_LOCATION_LOCAL, RANGE, 0, 100, false},
    {L"VolEffect", RC, 10, PREF_LOCATION_LOCAL, RANGE, 0, 100, false},
    {L"VolMusic", RC, 11, PREF_LOCATION_LOCAL, RANGE, 0, 100, false},
    {L"VolUi", RC, 19, PREF_LOCATION_LOCAL, RANGE, 0, 100, false},
    {L"Vote", 0, 33, PREF_LOCATION_ACCT, NONE, 0, PREF_ANY, false},
    {L"WindowPosX", 0, 5, PREF_LOCATION_LOCAL, RANGE, 0, 2147483647, false},
    {L"WindowPosY", 0, 6, PREF_LOCATION_LOCAL, RANGE, 0, 2147483647, false},
    {L"WindowSizeX", 0, 7, PREF_LOCATION_LOCAL, RANGE, 20, PREF_ANY, false},
    {L"WindowSizeY", 0, 8, PREF_LOCATION_LOCAL, RANGE, 20, PREF_ANY, false},
    {L"SealedSeed", 0, 34, PREF_LOCATION_LOCAL, NONE, 0, PREF_ANY, false},
    {L"SealedCount", 0, 35, PREF_LOCATION_LOCAL, NONE, 0, PREF_ANY, false},
    {L"CameraFov", 0, 36, PREF_LOCATION_LOCAL, RANGE, 50, 100, false},
    {L"CameraRotationSpeed", 0, 37, PREF_LOCATION_LOCAL, RANGE, 25, 175, false},
    {L"ScreenBorderless", 0, 38, PREF_LOCATION_LOCAL, NONE, 0, PREF_ANY, false},
    // Kept within the slider's range like the other volumes: the file is outside input, and the
    // sound page's slider asserts on a value past its end.
    {L"VolMaster", RC, 39, PREF_LOCATION_LOCAL, RANGE, 0, 100, false},
    {L"ClockMode", RC, 40, PREF_LOCATION_ACCT, RANGE, 0, 2, false},
};

// Row order matters here beyond the index itself. The account upgrade from version 3 looks a
// window up by key and then compares its row number with 44 to 72, which are the rows from key 23
// to key 30. A row inserted or moved ahead of them would make that step close the wrong windows.
// Row numbers and keys are easy to confuse: key 44 is row 3, while row 44 has key 23. Keys 2 and
// 41 have no row, so looking them up gives -1.
const PrefWindowInfo s_windowInfo[] = {
    {49, PREF_LOCATION_ACCT, 1}, {50, PREF_LOCATION_ACCT, 1}, {55, PREF_LOCATION_ACCT, 1},
    {44, PREF_LOCATION_ACCT, 1}, {3, PREF_LOCATION_ACCT, 1}, {58, PREF_LOCATION_ACCT, 1},
    {103, PREF_LOCATION_ACCT, 1}, {0, PREF_LOCATION_ACCT, 1}, {77, PREF_LOCATION_ACCT, 1},
    {78, PREF_LOCATION_ACCT, 1}, {7, PREF_LOCATION_ACCT, 1}, {82, PREF_LOCATION_ACCT, 1},
    {5, PREF_LOCATION_ACCT, 1}, {48, PREF_LOCATION_ACCT, 1}, {56, PREF_LOCATION_ACCT, 1},
    {76, PREF_LOCATION_ACCT, 1}, {54, PREF_LOCATION_ACCT, 1}, {53, PREF_LOCATION_ACCT, 1},
    {57, PREF_LOCATION_ACCT, 1}, {59, PREF_LOCATION_ACCT, 1}, {10, PREF_LOCATION_ACCT, 1},
    {6, PREF_LOCATION_ACCT, 1}, {60, PREF_LOCATION_ACCT, 1}, {4, PREF_LOCATION_ACCT, 1},
    {45, PREF_LOCATION_ACCT, 1}, {61, PREF_LOCATION_ACCT, 1}, {29, PREF_LOCATION_ACCT, 1},
    {62, PREF_LOCATION_ACCT, 1}, {11, PREF_LOCATION_ACCT, 1}, {13, PREF_LOCATION_ACCT, 1},
    {12, PREF_LOCATION_ACCT, 1}, {8, PREF_LOCATION_ACCT, 1}, {63, PREF_LOCATION_ACCT, 1},
    {9, PREF_LOCATION_ACCT, 1}, {1, PREF_LOCATION_ACCT, 1}, {14, PREF_LOCATION_ACCT, 1},
    {15, PREF_LOCATION_ACCT, 1}, {28, PREF_LOCATION_ACCT, 1}, {18, PREF_LOCATION_ACCT, 1},
    {19, PREF_LOCATION_ACCT, 1}, {20, PREF_LOCATION_ACCT, 1}, {90, PREF_LOCATION_ACCT, 1},
    {21, PREF_LOCATION_ACCT, 1}, {22, PREF_LOCATION_ACCT, 1}, {23, PREF_LOCATION_ACCT, 1},
    {47, PREF_LOCATION_ACCT, 1}, {24, PREF_LOCATION_ACCT, 1}, {25, PREF_LOCATION_ACCT, 1},
    {80, PREF_LOCATION_ACCT, 1}, {26, PREF_LOCATION_ACCT, 1}, {27, PREF_LOCATION_ACCT, 1},
    {68, PREF_LOCATION_ACCT, 0}, {69, PREF_LOCATION_ACCT, 0}, {70, PREF_LOCATION_ACCT, 0},
    {31, PREF_LOCATION_ACCT, 0}, {17, PREF_LOCATION_ACCT, 0}, {39, PREF_LOCATION_ACCT, 0},
    {81, PREF_LOCATION_ACCT, 0}, {32, PREF_LOCATION_ACCT, 0}, {33, PREF_LOCATION_ACCT, 0},
    {93, PREF_LOCATION_ACCT, 0}, {89, PREF_LOCATION_ACCT, 0}, {34, PREF_LOCATION_ACCT, 0},
    {42, PREF_LOCATION_ACCT, 0}, {35, PREF_LOCATION_ACCT, 0}, {46, PREF_LOCATION_ACCT, 0},
    {36, PREF_LOCATION_ACCT, 0}, {91, PREF_LOCATION_ACCT, 0}, {51, PREF_LOCATION_ACCT, 0},
    {65, PREF_LOCATION_ACCT, 0}, {66, PREF_LOCATION_LOCAL, 0}, {85, PREF_LOCATION_ACCT, 0},
    {30, PREF_LOCATION_ACCT, 0}, {16, PREF_LOCATION_ACCT, 0}, {84, PREF_LOCATION_ACCT, 0},
    {86, PREF_LOCATION_ACCT, 0}, {87, PREF_LOCATION_ACCT, 0}, {88, PREF_LOCATION_ACCT, 0},
    {79, PREF_LOCATION_ACCT, 0}, {37, PREF_LOCATION_ACCT, 0}, {64, PREF_LOCATION_ACCT, 0},
    {38, PREF_LOCATION_ACCT, 0}, {92, PREF_LOCATION_ACCT, 0}, {52, PREF_LOCATION_ACCT, 0},
    {83, PREF_LOCATION_ACCT, 0}, {71, PREF_LOCATION_ACCT, 0}, {72, PREF_LOCATION_ACCT, 0},
    {73, PREF_LOCATION_ACCT, 0}, {74, PREF_LOCATION_ACCT, 0}, {75, PREF_LOCATION_ACCT, 0},
    {40, PREF_LOCATION_ACCT, 0}, {67, PREF_LOCATION_ACCT, 0}, {43, PREF_LOCATION_ACCT, 0},
    {94, PREF_LOCATION_CHAR, 0}, {95, PREF_LOCATION_ACCT, 0}, {96, PREF_LOCATION_ACCT, 0},
    {97, PREF_LOCATION_ACCT, 0}, {98, PREF_LOCATION_ACCT, 0}, {99, PREF_LOCATION_ACCT, 0},
    {100, PREF_LOCATION_ACCT, 0}, {101, PREF_LOCATION_ACCT, 0}, {102, PREF_LOCATION_ACCT, 0},
};

// The tables take their length from their rows, so a forgotten row makes a table shorter and stops
// the build here. With the length written in the declaration, it would instead leave a zeroed row
// at the end. These checks compare counts only: two swapped rows still compile, and each
// preference would then use the other's key.
static_assert(std::size(s_enumInfo) == PREF_ENUMS, "a row for every enumerated preference");
static_assert(std::size(s_flagInfo) == PREF_FLAGS, "a row for every flag");
static_assert(std::size(s_stringInfo) == PREF_STRINGS, "a row for every string");
static_assert(std::size(s_valueInfo) == PREF_VALUES, "a row for every value");
static_assert(std::size(s_windowInfo) == PREF_WINDOWS, "a row for every window");

// The shared body of the IPref...Info functions. Taking the table by reference to an array lets
// the compiler deduce N, so the bound cannot drift from the table. The result refers to a constant
// table that lives as long as the program, so callers may hold on to it.
template <class T, uint32_t N>
const T& Row(const T (&rows)[N], uint32_t pref, const char* check) {
    // Tested before the row is read. With the three strings, 2 passes and 3 fails. A -1 from
    // FindByKey handed on unchecked turns into 4294967295 as an unsigned index and fails here too.
    ASSERT_MSG(pref < N, check);
    return rows[pref];
}

// Finds the row number for a storage key by a linear search, or -1 when no row fits. Row 0 is a
// valid result, so callers must test for a negative number and not for zero.
template <class T, uint32_t N>
int32_t FindByKey(const T (&rows)[N], uint32_t location, uint32_t key) {
    for (uint32_t pref = 0; pref < N; ++pref) {
        // The first row with the key decides, even when its location is the wrong one, which is
        // why a key may not be used twice in a table. Flag key 36 is row 11 and belongs to the
        // character: asking for it there gives 11, asking for it in the account gives -1. If a
        // second row reused key 36 for the account, it would never be found.
        if (rows[pref].key == key)
            return rows[pref].location == location ? int32_t(pref) : -1;
    }
    return -1;
}

}  // namespace

// Each of these wrappers passes a text naming its own table, because the assertion inside Row is
// shared and could not tell by itself which table was overrun.
const PrefEnumInfo& IPrefEnumInfo(uint32_t pref) {
    return Row(s_enumInfo, pref, "pref < arrsize(s_enumInfo)");
}

const PrefFlagInfo& IPrefFlagInfo(uint32_t pref) {
    return Row(s_flagInfo, pref, "pref < arrsize(s_flagInfo)");
}

const PrefStringInfo& IPrefStringInfo(uint32_t pref) {
    return Row(s_stringInfo, pref, "pref < arrsize(s_stringInfo)");
}

const PrefValueInfo& IPrefValueInfo(uint32_t pref) {
    return Row(s_valueInfo, pref, "pref < arrsize(s_valueInfo)");
}

const PrefWindowInfo& IPrefWindowInfo(uint32_t pref) {
    return Row(s_windowInfo, pref, "pref < arrsize(s_windowInfo)");
}

// Turns a key into the row number that IPrefFlagInfo takes. Some keys have no row, 0 and 23 among
// them, so a -1 has to be expected for stored data.
int32_t IPrefFlagByKey(uint32_t location, uint32_t key) {
    return FindByKey(s_flagInfo, location, key);
}

// The key also separates values that share a name: 29 gives row 3 and 30 gives row 4, both called
// DistrictLastVisitedLanguage.
int32_t IPrefValueByKey(uint32_t location, uint32_t key) {
    return FindByKey(s_valueInfo, location, key);
}

// The location has to match as well: key 66 is the one local window, so asking for it in the
// account gives -1. The account upgrade depends on -1 lying below its range of rows, which leaves
// the flags of such a window as they were.
int32_t IPrefWindowByKey(uint32_t location, uint32_t key) {
    return FindByKey(s_windowInfo, location, key);
}
