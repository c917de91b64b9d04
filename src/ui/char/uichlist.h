// The account's characters as character select takes them from the login server's list: which
// records it lists, and the record it hands on to play one.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/net/gamelib/gc.h"

// The online statuses a character may enter the game with.
const uint32_t UI_CHAR_ONLINE_STATUSES = 4;

// What character select hands on to play a character.
struct UiCharPlayRecord {
    uint8_t id[GC_ID_BYTES];
    wchar_t name[GC_CHARACTER_NAME_CHARS];
    uint32_t summaryBytes;
    uint8_t summary[64];
    uint32_t status;
};
static_assert(sizeof(UiCharPlayRecord) == 128, "a play record is 128 bytes");

// Whether the list shows `entry`: a character of status 0 whose name ends within its field; a
// name without its end is logged and the record left out.
bool UiCharIsListed(const GcCharacterEntry& entry);
// Appends the listed characters of the login server's list, in its order.
void UiCharReadList(TArray<GcCharacterEntry>* list);

// The play record of `entry` with online status `status` (below UI_CHAR_ONLINE_STATUSES). A
// summary byte count beyond the summary field carries no summary.
void UiCharMakePlayRecord(const GcCharacterEntry& entry, uint32_t status, UiCharPlayRecord* record);
