/*
 * Answers queries for constant data from tables that live for the whole run, so callers may keep
 * the pointers. Texts are found by their offset from the first embed, while the bit set and the
 * key map are handed out whole.
 */
#include "const/const.h"

#include <iterator>

#include "base/rtl/log.h"

namespace {

const uint32_t CONST_EMBED_FIRST = 27;

// Embeds 27 to 41 are the installer's strings in their order, 42 to 51 the crash dialog's.
const wchar_t* const CONST_EMBEDS[] = {
    L"Kestravel",
    L"Install location:",
    L"Folders:",
    L"Choose an install folder",
    L"Invalid folder",
    L"The folder cannot be created.",
    L"OK",
    L"Cancel",
    L"Program Files",
    L"Kestravel web site",
    L"Kestravel support",
    L"https://www.kestravel.example/",
    L"https://support.kestravel.example/",
    L"Installing needs %u MB of free disk space, and %u MB are free.",
    L"Kestravel has been removed from this computer.",
    L"&Send the report",
    L"Do not send",
    L"Kestravel stopped because of an error it cannot recover from. A report of the error helps us fix it.",
    L"Your e-mail address is used only to answer about this report.",
    L"&Notes that could help us find the problem:",
    L"&Add my e-mail address",
    L"The report has been sent. Thank you!",
    L"The report could not be sent.",
    L"Stop sending:%u",
    L"&Details >>",
};

const uint32_t CONST_KEYS = 117;

// Maps each key to itself; the constructor fills the table during static initialization.
struct DefaultKeyMap {
    uint32_t map[CONST_KEYS];
    DefaultKeyMap() {
        for (uint32_t key = 0; key < CONST_KEYS; ++key)
            map[key] = key;
    }
};

const DefaultKeyMap s_defaultKeyMap;
// Rounded up to whole words: 100298 bits need 3135 words, the last holding only 10 ids. All bits
// are zero, so no string counts as encrypted.
const uint32_t s_secureBits[(CONST_TEXT_STRING_COUNT + 31) / 32] = {};

}  // namespace

const wchar_t* ConstTextEmbGet(uint32_t index) {
    LogMsg(0, "ConstTextEmbGet (interim) %u", index);
    // Index 42 gives entry 15, the first crash dialog text; 52 gives 25, one past the end, and so
    // the empty string.
    if (index < CONST_EMBED_FIRST || index - CONST_EMBED_FIRST >= std::size(CONST_EMBEDS))
        return L"";
    return CONST_EMBEDS[index - CONST_EMBED_FIRST];
}

const uint32_t* ConstTextGetSecureBits() {
    LogMsg(0, "ConstTextGetSecureBits (interim)");
    return s_secureBits;
}

const uint32_t* ConstKeyGetDefaultMap() {
    LogMsg(0, "ConstKeyGetDefaultMap (interim)");
    return s_defaultKeyMap.map;
}
