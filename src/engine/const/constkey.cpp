#include "engine/const/constkey.h"

#include "base/os/win32/oskeys.h"
#include "base/rtl/assertion.h"
#include "engine/const/constint.h"
#include "engine/text/text.h"

namespace {

// The text of a string of one literal parameter: a key named by its character.
const TextId TEXT_KEY_CHARACTER = 8;

// Keys with names of their own whatever the layout: the numeric pad.
const uint32_t KEY_NUMPAD_FIRST = 91;
const uint32_t KEY_NUMPAD_LAST = 106;
const uint32_t CHAR_DELETE = 127;
const uint32_t CHAR_SPACE = 32;

// Keys and actions named with a number, by range: numbers count from `number` at `first`.
struct KeyRange {
    uint32_t first;
    uint32_t last;
    uint32_t number;
};

const KeyRange s_keyRanges[] = {{32, 43, 1}, {95, 104, 0}, {107, 111, 1}};
const KeyRange s_actionRanges[] = {{129, 132, 1}, {150, 157, 1}, {198, 201, 9}, {164, 171, 1}, {180, 181, 1}};

// Actions in seven groups of eight: the position in the group and the group's number.
const uint32_t s_groupFirst[] = {229, 237, 245, 262, 270, 278, 286};
const uint32_t GROUP_SIZE = 8;

const wchar_t* Numbered(const KeyRange* ranges, uint32_t count, uint32_t key, TextId text) {
    for (uint32_t i = 0; i < count; ++i) {
        if (key >= ranges[i].first && key <= ranges[i].last)
            return TextEncodeArgs(text, TEXT_PARAM_NUM1, key - ranges[i].first + ranges[i].number, TEXT_PARAM_END);
    }
    return nullptr;
}

const wchar_t* ControlText(uint32_t key, TextId text) {
    const wchar_t* numbered = Numbered(s_actionRanges, sizeof(s_actionRanges) / sizeof(s_actionRanges[0]), key, text);
    if (numbered)
        return numbered;
    for (uint32_t group = 0; group < sizeof(s_groupFirst) / sizeof(s_groupFirst[0]); ++group) {
        uint32_t first = s_groupFirst[group];
        if (key >= first && key < first + GROUP_SIZE)
            return TextEncodeArgs(text, TEXT_PARAM_NUM1, key - first + 1, TEXT_PARAM_NUM2, group + 1, TEXT_PARAM_END);
    }
    return TextEncode(text);
}

}  // namespace

const wchar_t* ConstKeyGetName(uint32_t key) {
    if (key < KEYS) {
        if (key < KEY_NUMPAD_FIRST || key > KEY_NUMPAD_LAST) {
            uint32_t ch = OsInputKeyToChar(key);
            if (ch > CHAR_SPACE && ch != CHAR_DELETE) {
                wchar_t character[2] = {wchar_t(ch), 0};
                return TextEncodeArgs(TEXT_KEY_CHARACTER, TEXT_PARAM_STR1, character, TEXT_PARAM_END);
            }
        }
        const wchar_t* numbered = Numbered(s_keyRanges, sizeof(s_keyRanges) / sizeof(s_keyRanges[0]), key, s_keyName[key]);
        return numbered ? numbered : TextEncode(s_keyName[key]);
    }
    ASSERT_MSG(key >= CONST_KEY_FIRST && key - CONST_KEY_FIRST < CONST_KEY_TERM - CONST_KEY_FIRST,
               "key - CONST_KEY_FIRST < arrsize(s_keyInfo)");
    return ControlText(key, s_keyInfo[key - CONST_KEY_FIRST].keyName);
}

const wchar_t* ConstKeyGetActionName(uint32_t key) {
    ASSERT_MSG(key >= CONST_KEY_FIRST, "key >= CONST_KEY_FIRST");
    ASSERT_MSG(key < CONST_KEY_TERM, "key < CONST_KEY_TERM");
    return ControlText(key, s_keyInfo[key - CONST_KEY_FIRST].actionName);
}

const uint32_t* ConstKeyGetDefaultMap() {
    return s_keyDefaultMap;
}
