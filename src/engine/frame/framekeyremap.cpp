// The key remap table of frame.h: entry k is the key value that a press of physical key k also
// counts as.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"

namespace {

// The table starts as the identity, so until FrameSetKeyRemap replaces it each key counts as
// itself.
struct FrameKeyRemap {
    uint32_t table[KEYS];
    FrameKeyRemap() {
        for (uint32_t key = 0; key < KEYS; ++key)
            table[key] = key;
    }
};

FrameKeyRemap s_remap;

}  // namespace

void FrameGetKeyRemap(uint32_t count, uint32_t* table) {
    ASSERT_MSG(count == KEYS, "count == arrsize(s_remapTable)");
    MemCopy(table, s_remap.table, sizeof(s_remap.table));
}

void FrameSetKeyRemap(uint32_t count, const uint32_t* table) {
    ASSERT_MSG(count == KEYS, "count == arrsize(s_remapTable)");
    MemCopy(s_remap.table, table, sizeof(s_remap.table));
    // Published after the copy, so a receiver that looks up a key already gets the new table.
    IFramePublish(FRAME_MSG_KEY_REMAP, nullptr, 0);
}

// Values at or past KEYS have no entry and come back unchanged.
uint32_t IFrameKeyRemap(uint32_t key) {
    return key < KEYS ? s_remap.table[key] : key;
}

// Walks the physical keys that count as `key`. `*enumIndex` is the cursor: start it at 0 and pass
// it back untouched. If entries 3 and 7 both hold 7, successive calls for key 7 give 3, then 7,
// then false. After false, `*osKey` is not a match.
bool FrameKeyEnum(uint32_t key, uint32_t* enumIndex, uint32_t* osKey) {
    ASSERT_MSG(enumIndex, "enumIndex");
    ASSERT_MSG(osKey, "osKey");
    if (!enumIndex || !osKey)
        return false;
    for (uint32_t index = *enumIndex; index < KEYS; ++index) {
        *osKey = index;
        *enumIndex = index + 1;
        if (s_remap.table[index] == key)
            return true;
    }
    return false;
}
