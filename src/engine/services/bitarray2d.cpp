// Chained word arrays of bitarray2d.h.
#include "engine/services/bitarray2d.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

CBitArray2d::~CBitArray2d() {
    // Freed level by level rather than by recursion, however long the chain.
    CBitArray2d* level = next;
    next = nullptr;
    while (level) {
        CBitArray2d* following = level->next;
        // Cut the link first: the deleted level's own destructor would otherwise free the rest of
        // the chain, which `following` still points into.
        level->next = nullptr;
        MemDeleteObject(level);
        level = following;
    }
}

uint32_t* BitArray2dGetLevel(CBitArray2d* array, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        ASSERT_MSG(array, "array");
        array = array->next;
    }
    ASSERT_MSG(array, "array");
    return array->words.Ptr();
}

void BitArray2dCreateLevels(CBitArray2d* array, uint32_t n) {
    uint32_t count = array->words.Count();
    CBitArray2d* level = array;
    for (uint32_t i = 1; i <= n; ++i) {
        // Levels that exist are kept with their contents and length; only the gaps at the end of
        // the chain are filled.
        if (!level->next) {
            CBitArray2d* added = MemNewObject<CBitArray2d>(__FILE__, __LINE__);
            added->words.SetAlloc(count, count);
            if (count)
                added->words.ZeroRange(0, count);
            level->next = added;
        }
        level = level->next;
    }
}

void BitArray2dResize(CBitArray2d* array, uint32_t index) {
    // Computed in 64 bits so that index 0xFFFFFFFF trips the assertion instead of wrapping to a
    // length of 0.
    uint64_t wanted = uint64_t(index) + 1;
    ASSERT(wanted <= 0xFFFFFFFFu);
    for (CBitArray2d* level = array; level; level = level->next) {
        uint32_t old = level->words.Count();
        // Each level is compared by its own length, and none ever shrinks.
        if (old >= wanted)
            continue;
        level->words.SetCount(uint32_t(wanted));
        level->words.ZeroRange(old, uint32_t(wanted) - old);
    }
}
