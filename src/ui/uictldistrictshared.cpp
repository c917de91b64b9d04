// The entries, names and district numbers of uictldistrictint.h.
#include "ui/uictldistrictint.h"

#include "base/rtl/assertion.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "ui/uidistrictcountscontext.h"

namespace {

// Turns districts into list values, region names and numbers for the district controls. A
// territory leads to its region and to the language shown for it, and those two together make the
// name. Entries travel through lists as one packed 32-bit value that can be unpacked again. Counts
// come from the shared district counts, with a fallback of 1 where no usable record exists.
const uint32_t DISTRICT_TEXT_NAME = 68160;
const uint32_t DISTRICT_TEXT_ENTRY = 68159;
const uint32_t DISTRICT_TEXT_ANY = 68155;
const uint32_t DISTRICT_TEXT_NUMBER = 68157;
// Indexed by region. Regions 1, 2 and 3 share one text, so IUiDistrictName adds the language.
const uint32_t DISTRICT_REGION_TEXTS[DISTRICT_REGIONS] = {68161, 68162, 68162, 68162, 68163, 68164};
const uint32_t DISTRICT_KIND_SHIFT = 12;
const uint32_t DISTRICT_LANGUAGE_SHIFT = 16;
const uint32_t DISTRICT_TERRITORY_SHIFT = 24;

}  // namespace

// Packs territory into bits 24 to 31, language into 16 to 23, kind into 12 to 15 and number below.
// The casts through 8 bits stop a negative language from spilling into the territory. Territory
// -2, language 0, kind 1 and number 5 give 0xFE001005.
uint32_t IUiDistrictEntryValue(const IUiDistrictEntry& entry) {
    return uint32_t(uint8_t(int8_t(entry.territory))) << DISTRICT_TERRITORY_SHIFT |
           uint32_t(uint8_t(int8_t(entry.language))) << DISTRICT_LANGUAGE_SHIFT |
           (entry.kind & 0xF) << DISTRICT_KIND_SHIFT | (entry.number & DISTRICT_INSTANCE_MAX);
}

// Reverse of IUiDistrictEntryValue. The casts to int8_t restore the sign, so 0xFE becomes -2
// again.
IUiDistrictEntry IUiDistrictEntryFromValue(uint32_t value) {
    return {value >> DISTRICT_KIND_SHIFT & 0xF, int8_t(value >> DISTRICT_TERRITORY_SHIFT),
            int8_t(value >> DISTRICT_LANGUAGE_SHIFT), value & DISTRICT_INSTANCE_MAX};
}

// Accepts -2 for international and the plain territories from 0; -1 is refused.
bool IUiDistrictTerritoryIsValid(int32_t territory) {
    return territory == -2 || (territory >= 0 && territory < DISTRICT_TERRITORY_NONE);
}

// Several territories can share a region, so the way back in SelectTerritoryOf also needs the
// language. An unknown territory asserts and counts as international.
uint32_t IUiDistrictRegion(int32_t territory) {
    switch (territory) {
    case -2: return DISTRICT_REGION_INTERNATIONAL;
    case 0: return 0;
    case 1: return 3;
    case 2: return 4;
    case 3: return 3;
    case 4: return 3;
    case 5: return 2;
    case 6: return 1;
    default: ASSERT_NO_SWITCH_CASE(territory); return DISTRICT_REGION_INTERNATIONAL;
    }
}

const wchar_t* IUiDistrictRegionName(uint32_t region) {
    ASSERT(region < DISTRICT_REGIONS);
    return TextEncode(DISTRICT_REGION_TEXTS[region]);
}

// Territories 1 and 3 to 6 have one fixed language whatever is passed in: territory 3 with
// language 0 gives 6. The others show the given language.
int32_t IUiDistrictShownLanguage(int32_t territory, int32_t language) {
    switch (territory) {
    case -2:
    case 0:
    case 2: return language;
    case 1: return 1;
    case 3: return 6;
    case 4: return 8;
    case 5:
    case 6: return 7;
    default: ASSERT_NO_SWITCH_CASE(territory); return language;
    }
}

const wchar_t* IUiDistrictName(int32_t territory, int32_t language) {
    const uint32_t region = IUiDistrictRegion(territory);
    if (region == DISTRICT_REGION_INTERNATIONAL)
        return IUiDistrictRegionName(region);
    const uint32_t shown = uint32_t(IUiDistrictShownLanguage(territory, language));
    return TextEncodeArgs(DISTRICT_TEXT_NAME, TEXT_PARAM_SEG1, IUiDistrictRegionName(region), TEXT_PARAM_SEG2,
                          TextEncode(LangGetName(shown)), TEXT_PARAM_END);
}

// The number is used for numbered entries only; every other kind reads as any district.
const wchar_t* IUiDistrictEntryText(const IUiDistrictEntry& entry, const wchar_t* name) {
    const wchar_t* which = entry.kind == DISTRICT_ENTRY_NUMBERED
                               ? TextEncodeArgs(DISTRICT_TEXT_NUMBER, TEXT_PARAM_NUM1, entry.number, TEXT_PARAM_END)
                               : TextEncode(DISTRICT_TEXT_ANY);
    return TextEncodeArgs(DISTRICT_TEXT_ENTRY, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, which, TEXT_PARAM_END);
}

// The populations count languages 0 to 10 only; districts of the others have no record.
uint32_t IUiDistrictCount(uint32_t map, int32_t territory, int32_t language) {
    if (language < 0 || uint32_t(language) >= DISTRICT_COUNT_LANGUAGES ||
        DistrictCountsFind(map, territory) == DISTRICT_COUNTS_NONE)
        return 1;
    // A record of 0 still yields 1, so there is a district to offer. The upper limit keeps the
    // number within what IUiDistrictEntryValue can pack.
    const int32_t count = DistrictCountsGetRecord(map, territory, uint32_t(language));
    if (count < 1)
        return 1;
    return uint32_t(count) > DISTRICT_INSTANCE_MAX ? DISTRICT_INSTANCE_MAX : uint32_t(count);
}

// True only for a known record of exactly 0. Missing counts or a language without a record give
// false, since unknown is not empty.
bool IUiDistrictIsEmpty(uint32_t map, int32_t territory, int32_t language) {
    return language >= 0 && uint32_t(language) < DISTRICT_COUNT_LANGUAGES &&
           DistrictCountsFind(map, territory) != DISTRICT_COUNTS_NONE &&
           DistrictCountsGetRecord(map, territory, uint32_t(language)) == 0;
}
