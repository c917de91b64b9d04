// The score chart window: a drop list of the three team score types, the plot of how each team's
// score of the chosen type developed (scorehistory.h) and a scroll bar along its time axis. The
// in-game view opens it as a floating dialog; the chosen type is kept for the whole run.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The window's children.
const uint32_t SCORE_CHART_CHILD_HISTORY = 0;
const uint32_t SCORE_CHART_CHILD_TYPES = 1;
const uint32_t SCORE_CHART_CHILD_SCROLL = 2;

// Message: switch a series of the plot on or off; data a ScoreHistorySeriesEnable, passed on.
const uint32_t SCORE_CHART_MSG_ENABLE_SERIES = 70;

// The window's frame procedure; it reads no create parameter.
uint32_t ScoreChartProc(const FrameMsgHdr* hdr, void* data, void* result);
