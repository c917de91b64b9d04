// What the district control and its selection dialog share: the drop-list entries, the district
// names, the regions and the number of districts.
#pragma once

#include <cstdint>

#include "ui/uictldistrict.h"

const int32_t DISTRICT_TERRITORY_NONE = 7;
const int32_t DISTRICT_LANGUAGE_NONE = 18;
const uint32_t DISTRICT_INSTANCE_NONE = 0xFFFFFFFF;
// A district number fills the 12 bits of an entry.
const uint32_t DISTRICT_INSTANCE_MAX = 0xFFF;
const uint32_t DISTRICT_REGIONS = 6;
const uint32_t DISTRICT_REGION_INTERNATIONAL = 5;

// Kinds of a drop-list entry.
const uint32_t DISTRICT_ENTRY_LANGUAGE = 0;  // a territory and language, any district
const uint32_t DISTRICT_ENTRY_MORE = 2;      // opens the selection dialog
const uint32_t DISTRICT_ENTRY_NUMBERED = 3;
const uint32_t DISTRICT_ENTRY_NONE = 4;

// A drop-list entry's value: territory and language (signed bytes), kind, district number.
struct IUiDistrictEntry {
    uint32_t kind;
    int32_t territory;
    int32_t language;
    uint32_t number;
};
uint32_t IUiDistrictEntryValue(const IUiDistrictEntry& entry);
IUiDistrictEntry IUiDistrictEntryFromValue(uint32_t value);

// Whether the territory is one of the table's or the international one.
bool IUiDistrictTerritoryIsValid(int32_t territory);
// The region of a territory (-2, 0..6).
uint32_t IUiDistrictRegion(int32_t territory);
// The coded name of a region.
const wchar_t* IUiDistrictRegionName(uint32_t region);
// The language a territory's districts are named after: its own, or `language` where it has several.
int32_t IUiDistrictShownLanguage(int32_t territory, int32_t language);
// The coded name of the districts of a territory and language.
const wchar_t* IUiDistrictName(int32_t territory, int32_t language);
// The coded text of an entry of the kinds that name a district, with the district name of its
// territory and language (IUiDistrictName), which a run of entries shares.
const wchar_t* IUiDistrictEntryText(const IUiDistrictEntry& entry, const wchar_t* name);

// The districts of a map's territory and language the populations know of: at least 1 (also
// without a record, or for a language they do not count), at most DISTRICT_INSTANCE_MAX.
uint32_t IUiDistrictCount(uint32_t map, int32_t territory, int32_t language);
// Whether the populations know the language to have no district open: then any will do.
bool IUiDistrictIsEmpty(uint32_t map, int32_t territory, int32_t language);

