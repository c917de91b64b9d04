// The languages of uilanguage.h.
#include "ui/uilanguage.h"

#include "base/os/win32/installreg.h"
#include "base/os/win32/ossysinfo.h"
#include "base/rtl/assertion.h"
#include "base/rtl/url.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionmsg.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "engine/frame/frtext.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uiint.h"

namespace {

// Territories whose accounts read only their own language.
const int32_t UI_TERRITORY_OWN_LANGUAGE_A = 5;
const int32_t UI_TERRITORY_OWN_LANGUAGE_B = 6;
const uint32_t UI_URL_LANGUAGE_LAST = LANGUAGE_RUSSIAN;
// Marks "no temporary language". Zero could not do this, because 0 is itself a valid language;
// hence the explicit initialiser of s_temporary.
const uint32_t UI_LANGUAGE_NONE = 0xFFFFFFFF;

uint32_t s_selected[LANGUAGE_USES];
uint32_t s_temporary[LANGUAGE_USES] = {UI_LANGUAGE_NONE, UI_LANGUAGE_NONE};

bool IsValid(uint32_t language) {
    return language < LANGUAGES;
}

bool OwnLanguageTerritory(int32_t territory) {
    return territory == UI_TERRITORY_OWN_LANGUAGE_A || territory == UI_TERRITORY_OWN_LANGUAGE_B;
}

// The range test comes first, so the support queries see only valid languages. Every use other
// than text is answered as audio.
bool IsOffered(uint32_t language, uint32_t use) {
    if (!IsValid(language))
        return false;
    return use == UI_LANGUAGE_USE_TEXT ? LangIsTextSupported(language) : LangIsAudioSupported(language);
}

// Returns false in every case, so a caller can store the reason and refuse in one expression.
bool Refuse(uint32_t* reason, uint32_t why) {
    if (reason)
        *reason = why;
    return false;
}

void SelectText(uint32_t language) {
    s_selected[UI_LANGUAGE_USE_TEXT] = language;
    // A new selection ends a temporary language; otherwise UiGetCurrentLanguage would go on
    // reporting the old temporary one.
    s_temporary[UI_LANGUAGE_USE_TEXT] = UI_LANGUAGE_NONE;
    PrefSetValue(UI_PREF_VALUE_LANGUAGE, language);
    TextSetLanguage(language);
    GcSetLanguage(language);
    MissionMsgSendTextLanguage(language);
    // Languages above UI_URL_LANGUAGE_LAST are passed on as English, for the URLs only; the other
    // receivers get the real language.
    UrlSetLanguage(int32_t(language > UI_URL_LANGUAGE_LAST ? LANGUAGE_ENGLISH : language));
    FrameSetTextLanguage(language, 0);
}

void SelectAudio(uint32_t language) {
    s_selected[UI_LANGUAGE_USE_AUDIO] = language;
    s_temporary[UI_LANGUAGE_USE_AUDIO] = UI_LANGUAGE_NONE;
    PrefSetValue(UI_PREF_VALUE_LANGUAGE_AUDIO, language);
    // Outside a game there is nobody to tell; the next stay reads the preference.
    MissionMsgSendAudioLanguage(language);
}

}  // namespace

uint32_t UiGetCurrentLanguage(uint32_t use) {
    ASSERT(use < LANGUAGE_USES);
    return s_temporary[use] != UI_LANGUAGE_NONE ? s_temporary[use] : s_selected[use];
}

uint32_t UiGetLanguageForUse(uint32_t use) {
    ASSERT(use < LANGUAGE_USES);
    return s_selected[use];
}

bool UiCanSelectLanguage(uint32_t language, uint32_t use, uint32_t* reason) {
    if (reason)
        *reason = UI_LANGUAGE_OK;
    if (!IsOffered(language, use))
        return Refuse(reason, UI_LANGUAGE_NOT_OFFERED);
    UiState state = UiGetState();
    // In these two states the territory of the installation decides; in the others it is the
    // account's home territory.
    if (state == UI_STATE_LOGIN || state == UI_STATE_NONE) {
        if (!OwnLanguageTerritory(InstallGetTerritory()))
            return true;
        return use == UI_LANGUAGE_USE_AUDIO && (language == LANGUAGE_ENGLISH || language == LANGUAGE_CHINESE_SIMPLIFIED);
    }
    // A game master skips the territory rules, but not the test above that the language is offered
    // for the use.
    if (MissionCliIsGameMaster())
        return true;
    // Outside the two own-language territories, Simplified Chinese is the one offered language
    // that is refused.
    if (!OwnLanguageTerritory(GcGetHomeTerritory()))
        return language != LANGUAGE_CHINESE_SIMPLIFIED || Refuse(reason, UI_LANGUAGE_TERRITORY);
    // In an own-language territory English speech passes here, while English text and German for
    // either use end in UI_LANGUAGE_HOME_ONLY.
    if (language == LANGUAGE_CHINESE_SIMPLIFIED || (use == UI_LANGUAGE_USE_AUDIO && language == LANGUAGE_ENGLISH))
        return true;
    return Refuse(reason, UI_LANGUAGE_HOME_ONLY);
}

bool UiSelectLanguage(uint32_t language, uint32_t use, uint32_t* reason) {
    if (!UiCanSelectLanguage(language, use, reason))
        return false;
    UiSetLanguage(language, use);
    return true;
}

void UiSetLanguage(uint32_t language, uint32_t use) {
    ASSERT(IsValid(language));
    ASSERT(use < LANGUAGE_USES);
    // Returning here also leaves a temporary language in place, since only SelectText and
    // SelectAudio clear it.
    if (s_selected[use] == language)
        return;
    if (use == UI_LANGUAGE_USE_TEXT)
        SelectText(language);
    else
        SelectAudio(language);
}

uint32_t UiGetDefaultLanguage() {
    uint32_t user = OsGetUserLanguage();
    if (UiCanSelectLanguage(user, UI_LANGUAGE_USE_TEXT, nullptr))
        return user;
    for (uint32_t language = LANGUAGE_ENGLISH; language <= LANGUAGE_RUSSIAN; ++language) {
        if (UiCanSelectLanguage(language, UI_LANGUAGE_USE_TEXT, nullptr))
            return language;
    }
    // Nothing was permitted, so the system language comes back unchecked. Both callers in this
    // file assert its range before using it.
    return user;
}

void UiApplyDefaultLanguage() {
    uint32_t language = UiGetDefaultLanguage();
    ASSERT(IsValid(language));
    // Goes past the comparison in UiSetLanguage, so the text language is stored and announced even
    // when it equals the selected one. Audio is announced only on a change.
    SelectText(language);
    uint32_t audio = LangGetAudioFallback(language);
    if (audio != s_selected[UI_LANGUAGE_USE_AUDIO])
        SelectAudio(audio);
}

void UiShowAlternateLanguage() {
    uint32_t current = UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT);
    uint32_t alternate =
        s_selected[UI_LANGUAGE_USE_TEXT] != LANGUAGE_ENGLISH ? uint32_t(LANGUAGE_ENGLISH) : UiGetDefaultLanguage();
    ASSERT(IsValid(alternate));
    // A repeated call while the key is held stops here: with German selected, the first call shows
    // English, and on the second the alternate equals the current language.
    if (alternate == current || !UiCanSelectLanguage(alternate, UI_LANGUAGE_USE_TEXT, nullptr))
        return;
    // s_selected, the preference and the network side stay untouched, so the release can return to
    // the selection.
    s_temporary[UI_LANGUAGE_USE_TEXT] = alternate;
    TextSetLanguage(alternate);
    FrameSetTextLanguage(alternate, FRAME_LANGUAGE_FLAG |
                                        (alternate == LANGUAGE_ENGLISH ? FRAME_LANGUAGE_MESSAGE_ONLY : 0));
}

void UiEndAlternateLanguage() {
    uint32_t selected = s_selected[UI_LANGUAGE_USE_TEXT];
    // Without a temporary language there is nothing to undo, so a release with no preceding show
    // announces nothing.
    if (s_temporary[UI_LANGUAGE_USE_TEXT] != UI_LANGUAGE_NONE &&
        UiCanSelectLanguage(selected, UI_LANGUAGE_USE_TEXT, nullptr)) {
        s_temporary[UI_LANGUAGE_USE_TEXT] = UI_LANGUAGE_NONE;
        TextSetLanguage(selected);
        FrameSetTextLanguage(selected, FRAME_LANGUAGE_FLAG);
    }
    s_temporary[UI_LANGUAGE_USE_AUDIO] = UI_LANGUAGE_NONE;
}
