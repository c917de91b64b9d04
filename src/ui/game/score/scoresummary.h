// The match score summary: a strip at the top of the game view with one score text per team, each
// in its team's light colour and flashing when it changes, or one white text for a match without
// team colours. The game view makes it on the first summary the character client posts and hands
// it the later ones.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The children of the summary: the two sides' texts, their flashes, and the single text.
const uint32_t SCORE_SUMMARY_SIDE_A = 0;
const uint32_t SCORE_SUMMARY_SIDE_B = 1;
const uint32_t SCORE_SUMMARY_EFFECT_A = 2;
const uint32_t SCORE_SUMMARY_EFFECT_B = 3;
const uint32_t SCORE_SUMMARY_SINGLE = 4;

// The summary's message: data a ScoreSummaryRecord, shown with flashes on the changed sides.
const uint32_t SCORE_SUMMARY_MSG_SET = 70;

// What the character client posts (UI_MSG_GAME_DIALOG_ITEM): per side a team colour id (0 for
// none) and a coded text, and a word the summary does not use.
struct ScoreSummaryRecord {
    uint32_t colorA;
    const wchar_t* textA;
    uint32_t colorB;
    const wchar_t* textB;
    uint32_t unused;
};

// The summary's frame procedure; its create parameter points to the first ScoreSummaryRecord.
uint32_t ScoreSummaryProc(const FrameMsgHdr* hdr, void* data, void* result);
