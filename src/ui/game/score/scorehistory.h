// The score chart's plot: how each team's score of one type developed over the match, one ribbon
// per team in its colour over a dark background with a dashed grid and time labels, scrolled
// along the time axis. The score chart window (scorecharttop.h) owns it and drives its scroll bar
// from the range the plot reports. It reads the character client's score table and follows its
// replacements and appended slices.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Messages: switch a series on or off (data: ScoreHistorySeriesEnable); show another score type
// (data: a word below CHAR_SCORES_TEAM); scroll to an offset (data: a word, even; an odd one loses
// its lowest bit).
const uint32_t SCORE_HISTORY_MSG_ENABLE_SERIES = 70;
const uint32_t SCORE_HISTORY_MSG_SET_TYPE = 71;
const uint32_t SCORE_HISTORY_MSG_SCROLL = 72;

// Notification to the owner: the scroll range (value) the shown history needs.
const uint32_t SCORE_HISTORY_NOTIFY_RANGE = 6;

struct ScoreHistorySeriesEnable {
    uint32_t series;  // the index in the plot's series list
    uint32_t enable;
};

// The plot's frame procedure; its create parameter points to the score type to show.
uint32_t ScoreHistoryProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- For tests ---

struct ScoreHistoryTestLabel {
    uint32_t x;
    wchar_t text[16];
};

// The time labels in view of the plot `frameId`, left to right.
void ScoreHistoryTestGetLabels(uint32_t frameId, TArray<ScoreHistoryTestLabel>* labels);
// The number of series of the plot, and the ribbon's vertices of series `series` as last built
// (chart units); null past the list.
uint32_t ScoreHistoryTestGetSeriesCount(uint32_t frameId);
const TArray<Vec2>* ScoreHistoryTestGetRibbon(uint32_t frameId, uint32_t series);
