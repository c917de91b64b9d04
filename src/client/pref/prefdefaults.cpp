// The defaults of prefint.h, applied without marking any place dirty.
#include "base/os/win32/ossysinfo.h"
#include "client/pref/prefint.h"
#include "engine/const/constkey.h"

namespace {

// Puts preferences to their defaults through the IPrefLoad and IPrefDefaultValue calls of the
// store. There is one entry point per place: the account and character ones take flag defaults
// from the rows, and the local one also asks the system for its language and the graphics module
// for recommended settings before it walks a fixed table. The local preference file and the server
// blocks fill in only what they contain, so these defaults have to be applied before either is
// read.
const uint32_t PREF_STRING_SLOT_ORDER = 1;
const uint32_t PREF_VALUE_CLOCK_MODE = 40;
const uint32_t PREF_MAPPED_VALUES[] = {PREF_VALUE_AUTO_TOURN_PARTY_SORT, PREF_VALUE_SKILL_LIST_FILTER_RARITY,
                                       PREF_VALUE_SKILL_LIST_SORT_METHOD, PREF_VALUE_SKILL_LIST_VIEW_MODE};

enum PrefKind : uint8_t { FLAG, ENUM, VALUE };

// A local default: an enumeration's allowed value, a flag's or a value's word. Flags take the
// default of their row.
struct PrefDefault {
    PrefKind kind;
    uint32_t pref;
    uint32_t value;
};

// In the order they have always been applied: a change announced for one may reach a frame that
// reads another. The language, the first flag and the recommended graphics come before them.
const PrefDefault PREF_LOCAL_DEFAULTS[] = {
    {VALUE, 8, 0},
    {FLAG, 65, 0},
    {FLAG, 84, 0},
    {ENUM, 1, 0},
    {ENUM, 3, 3},
    {VALUE, 23, 0},
    {ENUM, 6, 0},
    {ENUM, 7, 0},
    {FLAG, 83, 0},
    {VALUE, 13, 0},
    {VALUE, 14, 1024},
    {VALUE, 15, 768},
    {VALUE, 30, 0},
    {VALUE, 31, 0},
    {VALUE, 32, 1024},
    {VALUE, 33, 768},
    {FLAG, 46, 0},
    {VALUE, 38, 2},
    {VALUE, 39, 100},
    {VALUE, 24, 75},
    {VALUE, 26, 75},
    {VALUE, 27, 75},
    {VALUE, 25, 75},
    {VALUE, 28, 75},
    {VALUE, 36, 75},
    {VALUE, 37, 100},
    {VALUE, 7, 50},
    {VALUE, 9, 1},
    {VALUE, 2, 0},
    {VALUE, 1, 0},
    {VALUE, 3, 18},
    {VALUE, 4, 7},
    {VALUE, 5, 18},
    {VALUE, 6, 7},
    {VALUE, 19, 2},
    {FLAG, 54, 0},
    {FLAG, 55, 0},
    {FLAG, 56, 0},
    {FLAG, 78, 0},
    {FLAG, 67, 0},
    {FLAG, 68, 0},
    {FLAG, 71, 0},
    {FLAG, 72, 0},
    {FLAG, 82, 0},
    {FLAG, 45, 0},
    {VALUE, 34, 0},
    {VALUE, 35, 0},
    {FLAG, 73, 0},
    {FLAG, 74, 0},
    {FLAG, 75, 0},
    {FLAG, 76, 0},
    {FLAG, 77, 0},
    {FLAG, 93, 0},
};

// Looks up the index of an allowed value, since the store keeps the index. With allowed values 1,
// 2 and 4, a default of 4 gives index 2; a value not in the list gives index 0.
void DefaultEnum(uint32_t pref, int32_t value) {
    const PrefEnumInfo& info = IPrefEnumInfo(pref);
    uint32_t index = 0;
    while (index < info.count && info.values[index] != value)
        ++index;
    IPrefLoadEnumIndex(pref, index == info.count ? 0 : index);
}

void DefaultFlagsOf(uint32_t location) {
    for (uint32_t pref = 0; pref < PREF_FLAGS; ++pref) {
        const PrefFlagInfo& info = IPrefFlagInfo(pref);
        // Negative defaults are markers, not flag values, so those flags are left as they are.
        if (info.location == location && info.defaultValue >= 0)
            IPrefLoadFlag(pref, uint32_t(info.defaultValue));
    }
}

}  // namespace

void IPrefApplyAccountDefaults() {
    IPrefLoadString(PREF_STRING_SLOT_ORDER, L"", 0);
    DefaultFlagsOf(PREF_LOCATION_ACCT);
    for (uint32_t pref : PREF_MAPPED_VALUES) {
        uint32_t size;
        const PrefMapping* table = IPrefMappingTable(pref, &size);
        // The default is the client value of the table's first row, so the order of that table
        // matters; without a table it is 0.
        IPrefDefaultValue(pref, table ? table[0].clientValue : 0);
    }
    IPrefDefaultValue(PREF_VALUE_CLOCK_MODE, 0);
    IPrefLoadKeyMap(ConstKeyGetDefaultMap());
}

// Only flags are touched; strings, values and windows of a character keep what they hold.
void IPrefApplyCharacterDefaults() {
    DefaultFlagsOf(PREF_LOCATION_CHAR);
}

void IPrefApplyLocalDefaults() {
    uint32_t language = OsGetUserLanguage();
    IPrefDefaultValue(10, language);
    IPrefDefaultValue(11, language);
    IPrefLoadFlag(19, uint32_t(IPrefFlagInfo(19).defaultValue));
    PrefGraphics recommended;
    PrefGetRecommendedGraphics(false, &recommended);
    // The recommendation is a value, not an index, so it goes through DefaultEnum and falls back
    // to the first allowed value if the list lacks it.
    DefaultEnum(PREF_ENUM_REFLECTIONS, int32_t(recommended.reflections));
    DefaultEnum(PREF_ENUM_TERRAIN_QUALITY, int32_t(recommended.terrain));
    DefaultEnum(PREF_ENUM_SHADOW_QUALITY, int32_t(recommended.shadow));
    IPrefLoadFlag(PREF_FLAG_POST_PROCESS, recommended.postProcess);
    IPrefDefaultValue(PREF_VALUE_TEXTURE_LOD, recommended.textureDetail);
    for (const PrefDefault& entry : PREF_LOCAL_DEFAULTS) {
        switch (entry.kind) {
        // The entry's own value is not used for a flag; changing a flag's default means changing
        // its row.
        case FLAG: IPrefLoadFlag(entry.pref, uint32_t(IPrefFlagInfo(entry.pref).defaultValue)); break;
        case ENUM: DefaultEnum(entry.pref, int32_t(entry.value)); break;
        case VALUE: IPrefDefaultValue(entry.pref, entry.value); break;
        }
    }
}
