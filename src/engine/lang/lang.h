// Languages of the text system: their numbers, the languages the player can choose (the user's
// own first) and the text ids that name them. The text context, the fix-up pass, the constant
// tables and the UI's language lists read them.
#pragma once

#include <cstdint>

// Language numbers. 11 to 16 have no text and are never chosen; 17 is a further text language.
enum Language : uint32_t {
    LANGUAGE_ENGLISH = 0,
    LANGUAGE_KOREAN = 1,
    LANGUAGE_FRENCH = 2,
    LANGUAGE_GERMAN = 3,
    LANGUAGE_ITALIAN = 4,
    LANGUAGE_SPANISH = 5,
    LANGUAGE_CHINESE_TRADITIONAL = 6,
    LANGUAGE_CHINESE_SIMPLIFIED = 7,
    LANGUAGE_JAPANESE = 8,
    LANGUAGE_POLISH = 9,
    LANGUAGE_RUSSIAN = 10,
    LANGUAGE_EXTRA = 17,
    LANGUAGES = 18
};

// How many languages the player can choose.
const uint32_t LANG_SELECTABLE = 12;

// The text id that getters answer when there is no text.
const uint32_t LANG_TEXT_NONE = 100298;

// The selectable language at `index` (below LANG_SELECTABLE) of the start-up order: the user's
// own language first, then the others in their table order.
uint32_t LangGetEnum(uint32_t index);

// The text id of the language's name, respectively of its second name (the party search's);
// LANG_TEXT_NONE for a language that is not selectable.
uint32_t LangGetName(uint32_t language);
uint32_t LangGetAltName(uint32_t language);

// --- Languages offered ---

// Whether text is offered in `language`: every language but LANGUAGE_CHINESE_SIMPLIFIED.
bool LangIsTextSupported(uint32_t language);

// Whether spoken dialogue is offered in `language`: English to Spanish, and
// LANGUAGE_CHINESE_SIMPLIFIED.
bool LangIsAudioSupported(uint32_t language);

// `language` when dialogue is offered in it, else the user's language when it is, else English.
uint32_t LangGetAudioFallback(uint32_t language);

// The number of entries of the selectable languages, for loops over LangGetEnum.
uint32_t LangGetEnumCount();
