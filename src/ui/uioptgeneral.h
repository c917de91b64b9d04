// The general page of the options dialog: interface and audio language, chat filter, clock
// format, the on/off settings of play and interface, and the sizes of combat texts and the
// camera's field of view and rotation speed. Each control writes its preference the moment the
// player changes it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the page that others name.
const uint32_t UI_OPT_GENERAL_LANGUAGES = 30;
const uint32_t UI_OPT_GENERAL_AUDIO_LANGUAGES = 31;
const uint32_t UI_OPT_GENERAL_FILTER = 32;
const uint32_t UI_OPT_GENERAL_CLOCK = 4;

// The audio list's first item: spoken dialogue follows the text language.
const uint32_t UI_OPT_GENERAL_AUDIO_MATCHES_TEXT = 0xFFFF;

// The page's class (a page of the dialog's scrolling view); it reads no create parameter.
uint32_t DlgOptGeneralProc(const FrameMsgHdr* hdr, void* data, void* result);
