// The slot order of crslotorder.h.
#include "ui/game/charcreate/crslotorder.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "ui/char/uichlist.h"

namespace {

// Adds one byte to the saved slot order: it reads the listed characters and the preference, finds
// the new name's place in name order, and writes the order back with the byte put in there.
const uint32_t PREF_STRING_SLOT_ORDER = 1;
const uint32_t ORDER_BYTES = 256;

}  // namespace

void CharCreateInsertSlotOrder(const wchar_t* newName, uint32_t slot) {
    TArray<GcCharacterEntry> kept;
    UiCharReadList(&kept);
    // Slot 0 gives 1; slot 255 wraps to 0, the end mark, and is turned away below.
    uint8_t slotByte = uint8_t(slot + 1);
    if (kept.Count() > CHAR_CREATE_SLOT_ORDER_MAX_RECORDS || !slotByte) {
        LogMsg(1, "CharCreate: the slot order of %u characters keeps no slot %u", kept.Count(), slot);
        return;
    }
    uint8_t old[ORDER_BYTES] = {};
    if (const wchar_t* saved = PrefGetString(PREF_STRING_SLOT_ORDER))
        std::memcpy(old, saved, std::min<size_t>(StrLen(saved) * sizeof(wchar_t), ORDER_BYTES));
    // The saved bytes follow name order, so an index in the sorted list is also an index into
    // them.
    std::sort(kept.begin(), kept.end(),
              [](const GcCharacterEntry& a, const GcCharacterEntry& b) { return StrCmp(a.name, b.name) < 0; });
    // Only a strictly greater name stops the search: a namesake goes after its equal.
    uint32_t position = 0;
    while (position < kept.Count() && StrCmp(kept[position].name, newName) <= 0)
        ++position;
    alignas(wchar_t) uint8_t order[ORDER_BYTES] = {};
    std::memcpy(order, old, position);
    order[position] = slotByte;
    // Bytes 1 2 3 with slot 4 inserted at position 1 become 1 5 2 3.
    std::memcpy(order + position + 1, old + position, kept.Count() - position);
    PrefSetString(PREF_STRING_SLOT_ORDER, reinterpret_cast<const wchar_t*>(order));
}
