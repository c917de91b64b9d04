/*
 * Answers which languages can be chosen, which text ids name them and which of them have dialogue.
 * A constant table supplies the names, and a start-up order derived from it puts the user's
 * language first. That order is fixed during static initialisation, whereas the audio fallback
 * asks the system for the user's language when it needs it.
 */
#include "engine/lang/lang.h"

#include "base/os/win32/ossysinfo.h"
#include "base/rtl/assertion.h"

namespace {

struct LangEnum {
    uint32_t language;
    uint32_t name;
    uint32_t altName;
};

// The row order is the order in which languages are listed after the user's own. LANG_SELECTABLE
// must match the number of rows: a missing row would be zero-filled and read as a second English
// entry with text id 0.
const LangEnum s_langEnumLUT[LANG_SELECTABLE] = {
    {LANGUAGE_ENGLISH, 2563, 57796},
    {LANGUAGE_KOREAN, 2564, 57797},
    {LANGUAGE_FRENCH, 2565, 57798},
    {LANGUAGE_GERMAN, 2566, 57799},
    {LANGUAGE_ITALIAN, 2567, 57800},
    {LANGUAGE_SPANISH, 2568, 57801},
    {LANGUAGE_CHINESE_TRADITIONAL, 2569, 57802},
    {LANGUAGE_CHINESE_SIMPLIFIED, 2570, 57803},
    {LANGUAGE_JAPANESE, 57795, 57804},
    {LANGUAGE_POLISH, 44179, 57805},
    {LANGUAGE_RUSSIAN, 58781, 58782},
    {LANGUAGE_EXTRA, 2572, 57806},
};

// The start-up order, so that lists built from it offer the user's language first.
struct LangOrder {
    uint32_t language[LANG_SELECTABLE];

    LangOrder() {
        uint32_t user = OsGetUserLanguage();
        // Stays 0, the English row, when the user's language is not in the table.
        uint32_t first = 0;
        for (uint32_t i = 0; i < LANG_SELECTABLE; ++i) {
            if (s_langEnumLUT[i].language == user)
                first = i;
        }
        uint32_t count = 0;
        Append(&count, first);
        for (uint32_t i = 0; i < LANG_SELECTABLE; ++i) {
            // The row already placed in front is skipped, so each language appears once and the
            // array is exactly filled: with German first the order is 3, 0, 1, 2, 4 and so on.
            if (i != first)
                Append(&count, i);
        }
    }

    void Append(uint32_t* count, uint32_t index) {
        language[*count] = s_langEnumLUT[index].language;
        ++*count;
    }
};

const LangOrder s_order;

const LangEnum* Find(uint32_t language) {
    for (const LangEnum& entry : s_langEnumLUT) {
        if (entry.language == language)
            return &entry;
    }
    return nullptr;
}

// The range test relies on English to Spanish being numbered 0 to 5; renumbering the enum would
// change which languages pass.
bool HasAudio(uint32_t language) {
    return language <= LANGUAGE_SPANISH || language == LANGUAGE_CHINESE_SIMPLIFIED;
}

}  // namespace

uint32_t LangGetEnum(uint32_t index) {
    ASSERT_MSG(index < LANG_SELECTABLE, "index < arrsize(s_langEnumLUT)");
    return s_order.language[index];
}

uint32_t LangGetName(uint32_t language) {
    const LangEnum* entry = Find(language);
    return entry ? entry->name : LANG_TEXT_NONE;
}

uint32_t LangGetAltName(uint32_t language) {
    const LangEnum* entry = Find(language);
    return entry ? entry->altName : LANG_TEXT_NONE;
}

bool LangIsTextSupported(uint32_t language) {
    return language != LANGUAGE_CHINESE_SIMPLIFIED;
}

bool LangIsAudioSupported(uint32_t language) {
    return HasAudio(language);
}

uint32_t LangGetAudioFallback(uint32_t language) {
    if (HasAudio(language))
        return language;
    uint32_t user = OsGetUserLanguage();
    return HasAudio(user) ? user : LANGUAGE_ENGLISH;
}

uint32_t LangGetEnumCount() {
    return LANG_SELECTABLE;
}
