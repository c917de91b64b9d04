// Languages of text and speech: the language the interface's texts are shown in (use 0) and the
// language of spoken dialogue (use 1), which of them the player may choose where the client is
// installed and for the account's home territory, and the alternate text language the player
// shows while holding a key. Selecting the text language tells every part that depends on it.
#pragma once

#include <cstdint>

const uint32_t UI_LANGUAGE_USE_TEXT = 0;
const uint32_t UI_LANGUAGE_USE_AUDIO = 1;
const uint32_t LANGUAGE_USES = 2;

// Why a language may not be chosen.
const uint32_t UI_LANGUAGE_OK = 0;
const uint32_t UI_LANGUAGE_TERRITORY = 1;     // the account's territory does not allow it
const uint32_t UI_LANGUAGE_NOT_OFFERED = 2;   // not offered for the use
const uint32_t UI_LANGUAGE_HOME_ONLY = 4;     // the home territory allows only its own

// The language shown now: the temporary one while set, else the selected one.
uint32_t UiGetCurrentLanguage(uint32_t use);
// The selected language of `use`.
uint32_t UiGetLanguageForUse(uint32_t use);

// Whether `language` may be chosen for `use`; `*reason` (may be null) says why not.
bool UiCanSelectLanguage(uint32_t language, uint32_t use, uint32_t* reason);
// Selects `language` for `use` when it may be chosen; false otherwise.
bool UiSelectLanguage(uint32_t language, uint32_t use, uint32_t* reason);
// Selects `language` (0 to 17) for `use` and tells the parts that depend on it; selecting the
// selected language again tells nobody.
void UiSetLanguage(uint32_t language, uint32_t use);

// The user's system language when it may be chosen for text, else the first of 0 to 10 that may.
uint32_t UiGetDefaultLanguage();
// Makes the default language the text language and the audio language follow it.
void UiApplyDefaultLanguage();

// While the alternate-language key is held: English, or the default language while English is
// selected, as the temporary text language; the release goes back.
void UiShowAlternateLanguage();
void UiEndAlternateLanguage();
