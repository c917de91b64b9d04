// The languages the game offers: for which the client has text, for which spoken dialogue.
// Language numbers are the OS layer's (0 English ... 10 Russian, 17 for none chosen).
//
// Interim: the language module is not built yet; these answer for the languages of the current
// release and log their calls at debug level.
#pragma once

#include <cstdint>

// Whether text is offered in `language`: every language but 7.
bool LangIsTextSupported(uint32_t language);

// Whether spoken dialogue is offered in `language`: 0 to 5 and 7.
bool LangIsAudioSupported(uint32_t language);

// `language` when dialogue is offered in it, else the user's language when it is, else 0.
uint32_t LangGetDefaultAudio(uint32_t language);
