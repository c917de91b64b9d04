// The character list order of uichorder.h.
#include "ui/char/uichorder.h"

#include <algorithm>

#include "base/rtl/str.h"

namespace {

const uint32_t SLOT_BASE = 2;
const uint32_t SLOT_VALUE_MASK = 0xFFFF;

// A strict order: every pair compares one way, so the result does not depend on where the
// entries started.
bool PvpFirstBefore(const UiCharListEntry& a, const UiCharListEntry& b) {
    if (!a.name != !b.name)
        return a.name != nullptr;
    // Two empty places are equivalent, and the answer here keeps their null names away from the
    // comparison below.
    if (!a.name)
        return false;
    if (a.decodable != b.decodable)
        return a.decodable;
    if (a.pvp != b.pvp)
        return a.pvp;
    return StrCmp(a.name, b.name) < 0;
}

}  // namespace

uint32_t UiCharSlotCount(uint32_t value) {
    // The mask comes before the sum, so it cannot overflow: 0x10001 counts as 1 and gives 3 slots,
    // 253 gives 255, and anything larger stays at 255.
    return std::min(SLOT_BASE + (value & SLOT_VALUE_MASK), UI_CHAR_MAX_SLOTS);
}

bool UiCharApplySlotOrder(UiCharListEntry* entries, uint32_t count, const uint8_t* saved, uint32_t length) {
    TArray<bool> used;
    used.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        used[i] = false;
        entries[i].slot = -1;
    }
    bool incomplete = false;
    // Byte k belongs to entry k, so the entries must still be in the order the saved bytes were
    // written for. A rejected byte leaves its entry at -1 for the second pass.
    for (uint32_t k = 0; k < count && k < length && saved[k]; ++k) {
        uint32_t slot = saved[k] - 1u;
        if (slot < count && !used[slot]) {
            entries[k].slot = int32_t(slot);
            used[slot] = true;
        } else {
            incomplete = true;
        }
    }
    uint32_t position = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (entries[k].slot >= 0)
            continue;
        // As many slots as entries exist, so an entry without one proves that a free slot is left
        // and the search ends inside the list. Saved {2, 2, 1} over five entries gives 1, none, 0
        // first, then 2, 3 and 4 fill the rest.
        while (used[position])
            ++position;
        entries[k].slot = int32_t(position);
        used[position++] = true;
    }
    return incomplete;
}

void UiCharWriteSlotOrder(const UiCharListEntry* entries, uint32_t count, TArray<uint8_t>* bytes) {
    bytes->SetCount(0);
    // Five entries take 5 + 1 + 2 = 8 bytes, four take 4 + 0 + 2 = 6.
    bytes->SetCount(count + count % 2 + 2);
    bytes->ZeroRange(0, bytes->Count());
    // A slot past the last a byte can name ends the saved order like an empty place.
    for (uint32_t k = 0; k < count && entries[k].name && uint32_t(entries[k].slot) < UI_CHAR_MAX_SLOTS; ++k)
        (*bytes)[k] = uint8_t(entries[k].slot + 1);
}

void UiCharSortBySlot(UiCharListEntry* entries, uint32_t count) {
    // The sort is not stable, which does not matter once UiCharApplySlotOrder has made the slots
    // distinct.
    std::sort(entries, entries + count,
              [](const UiCharListEntry& a, const UiCharListEntry& b) { return a.slot < b.slot; });
}

void UiCharSortPvpFirst(UiCharListEntry* entries, uint32_t count) {
    std::sort(entries, entries + count, PvpFirstBefore);
}
