// The decoded character summary: what the login server keeps per character for the character
// screens (appearance, campaign, level, last place, player-versus-player mark, second profession
// and the items the model shows). Character select, the card selector, the pre-game scene and
// entering the world read and update it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t UI_CHAR_SUMMARY_KEY_BYTES = 16;
const uint32_t UI_CHAR_SUMMARY_MAX_ITEMS = 5;
const uint32_t UI_CHAR_SUMMARY_DEFAULT_VALUE = 0x6E657762;

struct UiCharSummaryItem {
    uint32_t compositeId;
    uint32_t color;
    uint32_t flags;
};

struct UiCharSummary {
    uint32_t appearance = 0;
    uint32_t chapter = 1;
    uint8_t instanceKey[UI_CHAR_SUMMARY_KEY_BYTES] = {};
    TArray<UiCharSummaryItem> equipment;
    uint32_t level = 0;
    uint32_t map = 0;
    uint32_t value = UI_CHAR_SUMMARY_DEFAULT_VALUE;
    uint32_t pvp = 0;
    uint32_t secondary = 0;
    uint32_t flag = 0;
};

// Decodes `count` bytes: 8 bytes hold the appearance alone, one zero byte an empty summary, and
// anything else the full block. False when the block does not decode; the summary then holds the
// defaults. `*valid` (may be null) says whether it decoded without a conversion error.
bool UiCharSummaryDecode(UiCharSummary* summary, uint32_t count, const uint8_t* bytes, bool* valid);
// Writes the full block of the summary into `out`.
void UiCharSummaryEncode(const UiCharSummary& summary, TArray<uint8_t>* out);
// Copies `source` into `summary`, the equipment included.
void UiCharSummaryCopy(UiCharSummary* summary, const UiCharSummary& source);

uint32_t UiCharSummaryGetPrimaryProfession(const UiCharSummary& summary);
// The sex of the appearance (slot 6).
uint32_t UiCharSummaryGetSex(const UiCharSummary& summary);
// The race of the appearance (slot 4 of the appearance word).
uint32_t UiCharSummaryGetRace(const UiCharSummary& summary);
bool UiCharSummaryHasInstanceKey(const UiCharSummary& summary);
// Equipment entry `index`: false, with zeros, past the last.
bool UiCharSummaryGetItem(const UiCharSummary& summary, uint32_t index, uint32_t* compositeId, uint32_t* color);

// What the world tells the summary when the character enters or leaves it.
struct UiCharSummaryUpdate {
    uint32_t pvp;
    bool setLocation;
    uint32_t map;
    uint32_t value;
    const uint8_t* instanceKey;  // UI_CHAR_SUMMARY_KEY_BYTES
    uint32_t appearance;
    uint32_t chapter;
    uint32_t itemCount;
    const uint32_t* compositeIds;
    const uint32_t* colors;
    const uint32_t* flags;
    uint32_t secondary;
    uint32_t level;
    uint32_t flag;
};
// Stores what differs and answers whether anything did (the final flag alone is no change).
bool UiCharSummaryApplyUpdate(UiCharSummary* summary, const UiCharSummaryUpdate& update);
