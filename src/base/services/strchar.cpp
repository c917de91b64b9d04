/*
 * Classifies characters with two constant tables of inclusive ranges. A script index comes from a
 * binary search, a letter verdict from a plain scan, and neither lookup needs setup or shared
 * state.
 */
#include "base/services/strchar.h"

namespace {

struct CharRange {
    wchar_t first;
    wchar_t last;
};

// In order: the chat rules name these ranges by index.
const CharRange SCRIPT_RANGES[STR_CHAR_RANGES] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5}, {0x2100, 0x266A},
    {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129}, {0x3131, 0x318E}, {0x4E00, 0x9FA5},
    {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64}, {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

// Not in ascending order (0x3131 stands before 0x3105), so this table suits only a linear scan.
const CharRange LETTER_RANGES[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00C0, 0x017F}, {0x0391, 0x045F}, {0x3131, 0x318E},
    {0xAC00, 0xD7A3}, {0x3105, 0x3129}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x4E00, 0x9FA5},
    {0xF900, 0xFA6A}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

}  // namespace

int StrCharRange(wchar_t ch) {
    // The first range whose last character is not below `ch`.
    int low = 0;
    int high = STR_CHAR_RANGES;
    while (low < high) {
        int middle = (low + high) / 2;
        if (SCRIPT_RANGES[middle].last < ch)
            low = middle + 1;
        else
            high = middle;
    }
    // The end test comes first because `low` may be one past the table, as for 0xFFE7. For 0x3040
    // the search stops at index 7, whose first character is 0x3041, so the answer is -1.
    if (low == STR_CHAR_RANGES || ch < SCRIPT_RANGES[low].first)
        return -1;
    return low;
}

bool StrCharIsLetter(wchar_t ch) {
    for (const CharRange& range : LETTER_RANGES) {
        if (ch >= range.first && ch <= range.last)
            return true;
    }
    return false;
}
