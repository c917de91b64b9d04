// The Game frame's two message boxes for texts the server sends: a notice with OK, and the
// party's question about a journey with a choice of two answers. Each is a product message box
// in a product dialog frame; its create parameter is the coded text.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The notice: one button, which closes it.
uint32_t UiGameNoticeProc(const FrameMsgHdr* hdr, void* data, void* result);

// The question: its left button tells the parent UI_GAME_QUESTION_GIVE_UP, its right one
// UI_GAME_QUESTION_REPEAT; either closes it.
uint32_t UiGameQuestionProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t UI_GAME_QUESTION_GIVE_UP = 9;
const uint32_t UI_GAME_QUESTION_REPEAT = 11;
