// The credits panel: the people credited for each chapter, category by category. Created by the
// in-game view in one of two forms: a browsable list with a chapter drop-down, or (with
// CREDITS_ROLL_STYLE_ROLL) a roll that scrolls upward by itself and closes once it has passed.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The roll form; chosen at creation.
const uint32_t CREDITS_ROLL_STYLE_ROLL = 0x1000;

// Children of the panel: the browse form's scrolling view of the categories and its chapter
// drop-down; in the roll form child 0 is the list of categories itself.
enum CreditsRollChild : uint32_t {
    CREDITS_ROLL_LIST,
    CREDITS_ROLL_CHAPTERS,
};

// Message 70: data is the chapter (a uintptr_t) to show.
const uint32_t CREDITS_ROLL_MSG_SHOW_CHAPTER = 70;

// How fast the roll moves, in units per second.
const uint32_t CREDITS_ROLL_SPEED = 16;

// The panel's class; it reads no create parameter.
uint32_t CreditsRollProc(const FrameMsgHdr* hdr, void* data, void* result);

// Shows the categories of `chapter` in credits panel `frameId`.
void CreditsRollShowChapter(uint32_t frameId, uint32_t chapter);
