// The matrix-card rules of actmatrix.h.
#include "ui/account/actmatrix.h"

#include "base/os/win32/osrandom.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"

namespace {

const uint32_t MATRIX_BODY = 9;
const uint32_t KEYPAD_COLUMNS = 3;
const float KEY_SIZE = 32;
const float KEY_GAP = 32;

// A value from 0 to `bound` - 1 without the bias a plain remainder has.
uint32_t UniformBelow(uint32_t bound) {
    // The highest value accepted, one below the largest multiple of `bound` within 2^32. For 10
    // that is 4294967289; the six values above it are drawn again, as they would favour the
    // remainders 0 to 5. 2^32 itself needs the 64-bit constant.
    const uint32_t limit = uint32_t(0x100000000ull / bound * bound - 1);
    for (;;) {
        uint32_t value = 0;
        if (!OsRandomBytes(&value, sizeof(value))) {
            LogMsg(1, "ActMatrixCard: no system random numbers, the keypad stays in order");
            // In the shuffle `bound` - 1 is the entry's own index, so it swaps with itself and
            // stays in place.
            return bound - 1;
        }
        if (value <= limit)
            return value % bound;
    }
}

// The distance from one key's edge to the same edge of the next: 40 for a font height of 16.
float KeySpacing(float fontHeight) {
    return fontHeight / 2 + KEY_GAP;
}

}  // namespace

bool ActMatrixCardChallengeIsValid(const uint32_t* challenge) {
    for (uint32_t k = 0; k < ACT_MATRIX_CHALLENGES; ++k) {
        if (challenge[k] >= ACT_MATRIX_FIELDS)
            return false;
    }
    return true;
}

// Field 40 has row 40 / 9 + 1 = 5 and column 40 % 9 + 1 = 5, so its code is 55.
uint32_t ActMatrixCardCellCode(uint32_t field) {
    uint32_t row = field / MATRIX_BODY + 1;
    uint32_t column = field % MATRIX_BODY + 1;
    ASSERT_MSG(row < ACT_MATRIX_ROW_COUNT, "row < MATRIX_ROW_COUNT");
    ASSERT_MSG(column < ACT_MATRIX_COLUMN_COUNT, "column < MATRIX_COLUMN_COUNT");
    return row * ACT_MATRIX_COLUMN_COUNT + column;
}

void ActMatrixCardShuffleKeypad(uint32_t order[ACT_MATRIX_KEYS]) {
    for (uint32_t i = 0; i < ACT_MATRIX_KEYS; ++i)
        order[i] = i;
    // Fisher-Yates: each entry swaps with one at or below it, itself included.
    for (uint32_t i = ACT_MATRIX_KEYS - 1; i > 0; --i) {
        uint32_t j = UniformBelow(i + 1);
        uint32_t kept = order[i];
        order[i] = order[j];
        order[j] = kept;
    }
}

ActMatrixKeyPlace ActMatrixCardKeyPlace(uint32_t slot, float fontHeight, float height) {
    ASSERT(slot < ACT_MATRIX_KEYS);
    float s = KeySpacing(fontHeight);
    float column = float(slot % KEYPAD_COLUMNS);
    // One more than the row index, because y is the key's lower edge counted up from the bottom.
    float row = float(slot / KEYPAD_COLUMNS + 1);
    return ActMatrixKeyPlace{s * column, height - s * row, KEY_SIZE, KEY_SIZE};
}

ActMatrixKeyPlace ActMatrixCardClearPlace(float fontHeight, float height) {
    float s = KeySpacing(fontHeight);
    // Fills the fourth row beside slot 9: at font height 16 it runs from 40 to 112, the right edge
    // of the third column.
    return ActMatrixKeyPlace{s, height - 4 * s, KEY_SIZE + s, KEY_SIZE};
}
