/*
 * Answers from fixed language numbers which languages have text and speech, and picks a speech
 * language by falling back from the one asked for to the user's, then to 0.
 */
#include "lang/lang.h"

#include "base/os/win32/ossysinfo.h"
#include "base/rtl/log.h"

namespace {

// The language whose text is not offered.
const uint32_t LANG_NO_TEXT = 7;

bool HasAudio(uint32_t language) {
    // 6 is refused, and so is 8 and above, which covers 17 for none chosen.
    return language <= 5 || language == 7;
}

}  // namespace

bool LangIsTextSupported(uint32_t language) {
    LogMsg(0, "LangIsTextSupported (interim) %u", language);
    return language != LANG_NO_TEXT;
}

bool LangIsAudioSupported(uint32_t language) {
    LogMsg(0, "LangIsAudioSupported (interim) %u", language);
    return HasAudio(language);
}

uint32_t LangGetDefaultAudio(uint32_t language) {
    LogMsg(0, "LangGetDefaultAudio (interim) %u", language);
    if (HasAudio(language))
        return language;
    // Asked only when `language` has no dialogue: for 10, a user language of 2 gives 2, while 9
    // gives 0.
    uint32_t user = OsGetUserLanguage();
    return HasAudio(user) ? user : 0;
}
