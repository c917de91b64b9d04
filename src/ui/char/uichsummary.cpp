// The character summary of uichsummary.h.
#include "ui/char/uichsummary.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missionsummary.h"
#include "engine/const/constmission.h"

namespace {

// Where the fields lie in the codec's record of 28 words.
enum SummaryWord {
    // The key takes words 2 to 5. Ids, colors and flags are three parallel arrays of five words
    // each, starting at 7, 12 and 17, so item 2 has its id in word 9, its color in 14 and its
    // flags in 19.
    WORD_APPEARANCE = 0,
    WORD_CHAPTER = 1,
    WORD_KEY = 2,
    WORD_ITEM_COUNT = 6,
    WORD_ITEM_IDS = 7,
    WORD_ITEM_COLORS = 12,
    WORD_ITEM_FLAGS = 17,
    WORD_LEVEL = 22,
    WORD_MAP = 23,
    WORD_VALUE = 24,
    WORD_PVP = 25,
    WORD_SECONDARY = 26,
    WORD_FLAG = 27,
};
// This checks only the end of the layout. A wrong offset in the middle would still compile.
static_assert(WORD_FLAG + 1 == MISSION_SUMMARY_WORDS, "one word per field");

const uint32_t SUMMARY_APPEARANCE_ONLY_BYTES = 8;
// Maps up to here have records; those with this flag keep no place in the summary.
const uint32_t SUMMARY_LAST_RECORDED_MAP = 876;
const uint32_t SUMMARY_MAP_NO_PLACE = 0x400;

void ClearPlace(UiCharSummary* summary) {
    std::memset(summary->instanceKey, 0, sizeof(summary->instanceKey));
    summary->map = 0;
    summary->value = UI_CHAR_SUMMARY_DEFAULT_VALUE;
}

// Replaces the whole list from three parallel arrays. The count is not checked here, so callers
// must limit it to what the arrays hold.
void SetEquipment(UiCharSummary* summary, uint32_t count, const uint32_t* ids, const uint32_t* colors,
                  const uint32_t* flags) {
    summary->equipment.SetCount(0);
    for (uint32_t i = 0; i < count; ++i)
        summary->equipment.Add(UiCharSummaryItem{ids[i], colors[i], flags[i]});
}

// The comparison goes by position: the same items in another order count as different equipment.
bool SameEquipment(const UiCharSummary& summary, const UiCharSummaryUpdate& update) {
    if (summary.equipment.Count() != update.itemCount)
        return false;
    for (uint32_t i = 0; i < update.itemCount; ++i) {
        const UiCharSummaryItem& item = summary.equipment[i];
        if (item.compositeId != update.compositeIds[i] || item.color != update.colors[i] ||
            item.flags != update.flags[i])
            return false;
    }
    return true;
}

bool MapKeepsPlace(uint32_t map) {
    // Maps above 876 return before the lookup, so no record is requested for them, and they keep
    // their place.
    if (map > SUMMARY_LAST_RECORDED_MAP)
        return true;
    return !(ConstMissionGetClientData(map)->flags & SUMMARY_MAP_NO_PLACE);
}

}  // namespace

// The return value tells whether the summary could be read. `valid`, which may be null, is
// stricter: it stays false on failure and also for a record that was read but had to be converted.
bool UiCharSummaryDecode(UiCharSummary* summary, uint32_t count, const uint8_t* bytes, bool* valid) {
    if (valid)
        *valid = false;
    // Two short forms bypass the codec: eight bytes, of which the first four are the appearance,
    // and a single zero byte, which gives appearance 0. Only the appearance and the place are
    // written in this branch. The byte is read only when the count is 1, so an empty input goes on
    // to the codec.
    if (count == SUMMARY_APPEARANCE_ONLY_BYTES || (count == 1 && bytes[0] == 0)) {
        uint32_t appearance = 0;
        if (count == SUMMARY_APPEARANCE_ONLY_BYTES)
            std::memcpy(&appearance, bytes, sizeof(appearance));
        summary->appearance = appearance;
        ClearPlace(summary);
        if (valid)
            *valid = true;
        return true;
    }
    MissionCliCharSummary decoded;
    const uint32_t* record = decoded.words;
    uint32_t converted = 0;
    if (!MissionCliCharSummaryDecode(count, bytes, &decoded, &converted)) {
        // A failed decode still leaves usable defaults for appearance, chapter, level, secondary,
        // equipment and place, so callers can show the summary without the partly filled record.
        summary->appearance = 0;
        summary->chapter = 1;
        summary->level = 0;
        summary->secondary = 0;
        summary->equipment.SetCount(0);
        ClearPlace(summary);
        return false;
    }
    summary->appearance = record[WORD_APPEARANCE];
    summary->chapter = record[WORD_CHAPTER];
    std::memcpy(summary->instanceKey, &record[WORD_KEY], sizeof(summary->instanceKey));
    uint32_t items = record[WORD_ITEM_COUNT];
    // The count comes from the decoded data. Without this limit a large one would run past the id
    // array into the colors that follow it.
    if (items > UI_CHAR_SUMMARY_MAX_ITEMS)
        items = UI_CHAR_SUMMARY_MAX_ITEMS;
    SetEquipment(summary, items, &record[WORD_ITEM_IDS], &record[WORD_ITEM_COLORS], &record[WORD_ITEM_FLAGS]);
    summary->level = record[WORD_LEVEL];
    summary->map = record[WORD_MAP];
    summary->value = record[WORD_VALUE];
    summary->pvp = record[WORD_PVP];
    summary->secondary = record[WORD_SECONDARY];
    summary->flag = record[WORD_FLAG];
    // A converted record returns true with `valid` false: its fields are filled in, but the bytes
    // were not in the form the codec takes without conversion.
    if (valid)
        *valid = !converted;
    return true;
}

void UiCharSummaryEncode(const UiCharSummary& summary, TArray<uint8_t>* out) {
    // Zeroing the record first leaves the unused item words at 0 instead of stack contents.
    MissionCliCharSummary encoded = {};
    uint32_t* record = encoded.words;
    record[WORD_APPEARANCE] = summary.appearance;
    record[WORD_CHAPTER] = summary.chapter;
    std::memcpy(&record[WORD_KEY], summary.instanceKey, sizeof(summary.instanceKey));
    uint32_t items = summary.equipment.Count();
    // One item too many would overwrite its neighbours: a sixth id would land in word 12, the
    // first color.
    ASSERT(items <= UI_CHAR_SUMMARY_MAX_ITEMS);
    record[WORD_ITEM_COUNT] = items;
    for (uint32_t i = 0; i < items; ++i) {
        record[WORD_ITEM_IDS + i] = summary.equipment[i].compositeId;
        record[WORD_ITEM_COLORS + i] = summary.equipment[i].color;
        record[WORD_ITEM_FLAGS + i] = summary.equipment[i].flags;
    }
    record[WORD_LEVEL] = summary.level;
    record[WORD_MAP] = summary.map;
    record[WORD_VALUE] = summary.value;
    record[WORD_PVP] = summary.pvp;
    record[WORD_SECONDARY] = summary.secondary;
    record[WORD_FLAG] = summary.flag;
    MissionCliCharSummaryEncode(encoded, out);
}

// The target's equipment is emptied before the source's is read, so the two must be different
// objects.
void UiCharSummaryCopy(UiCharSummary* summary, const UiCharSummary& source) {
    summary->appearance = source.appearance;
    summary->chapter = source.chapter;
    std::memcpy(summary->instanceKey, source.instanceKey, sizeof(summary->instanceKey));
    summary->equipment.SetCount(0);
    summary->equipment.AddRange(source.equipment.Ptr(), source.equipment.Count());
    summary->level = source.level;
    summary->map = source.map;
    summary->value = source.value;
    summary->pvp = source.pvp;
    summary->secondary = source.secondary;
    summary->flag = source.flag;
}

uint32_t UiCharSummaryGetPrimaryProfession(const UiCharSummary& summary) {
    return CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, summary.appearance);
}

uint32_t UiCharSummaryGetSex(const UiCharSummary& summary) {
    return CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, summary.appearance);
}

uint32_t UiCharSummaryGetRace(const UiCharSummary& summary) {
    return CharCliAppearanceUnpack(CHAR_APPEARANCE_RACE, summary.appearance);
}

bool UiCharSummaryHasInstanceKey(const UiCharSummary& summary) {
    for (uint8_t byte : summary.instanceKey) {
        if (byte)
            return true;
    }
    return false;
}

// Both outputs are written on either path, so they must not be null. An index past the equipment
// gives zeros and false.
bool UiCharSummaryGetItem(const UiCharSummary& summary, uint32_t index, uint32_t* compositeId, uint32_t* color) {
    if (index >= summary.equipment.Count()) {
        *compositeId = 0;
        *color = 0;
        return false;
    }
    *compositeId = summary.equipment[index].compositeId;
    *color = summary.equipment[index].color;
    return true;
}

// Compares first and writes afterwards. False means that the compared fields already matched and
// the summary was left untouched; true means that the update was written.
bool UiCharSummaryApplyUpdate(UiCharSummary* summary, const UiCharSummaryUpdate& update) {
    ASSERT(update.itemCount <= UI_CHAR_SUMMARY_MAX_ITEMS);
    // An update without a location counts as being in the same place, so its map, value and key
    // are neither compared nor stored.
    bool samePlace = !update.setLocation ||
                     (summary->map == update.map && summary->value == update.value &&
                      !std::memcmp(summary->instanceKey, update.instanceKey, UI_CHAR_SUMMARY_KEY_BYTES));
    if (samePlace && summary->pvp == update.pvp && summary->appearance == update.appearance &&
        summary->chapter == update.chapter && summary->secondary == update.secondary &&
        summary->level == update.level && SameEquipment(*summary, update))
        return false;
    // On a map that keeps no place, the summary holds on to its previous key, map and value, while
    // the level, equipment and other fields below are still updated.
    if (update.setLocation && MapKeepsPlace(update.map)) {
        std::memcpy(summary->instanceKey, update.instanceKey, UI_CHAR_SUMMARY_KEY_BYTES);
        summary->map = update.map;
        summary->value = update.value;
    }
    summary->appearance = update.appearance;
    summary->level = update.level;
    summary->secondary = update.secondary;
    // Player-versus-player characters of the first campaign belong to none.
    summary->chapter = update.pvp && update.chapter == 1 ? 0 : update.chapter;
    summary->pvp = update.pvp;
    summary->flag = update.flag;
    // The count was asserted at the top, which SetEquipment relies on when it reads the three
    // arrays.
    SetEquipment(summary, update.itemCount, update.compositeIds, update.colors, update.flags);
    return true;
}
