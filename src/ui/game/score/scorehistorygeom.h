// The score chart's arithmetic, in chart units with y upwards: the scroll range a history of
// values needs, the height of a value, the ribbon that draws one team's series and the text of a
// time label. The chart frame builds its models from these; they touch no device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

// The bottom band that holds the time labels; values are drawn above it.
const float SCORE_HISTORY_LABEL_BAND = 12;
// Values run 0 to this; a higher value of the server's is drawn at the top.
const uint32_t SCORE_HISTORY_VALUE_MAX = 255;
// The distance between neighbouring values along x, and half the ribbon's width.
const float SCORE_HISTORY_VALUE_STEP = 32.0f / 15;
const float SCORE_HISTORY_RIBBON_HALF_WIDTH = 1.5f;

// The scroll range the chart reports for `values` values in a plot `plotWidth` wide: 2 units
// per value past the plot's width, 0 when everything fits.
uint32_t ScoreHistoryRange(uint32_t values, float plotWidth);

// The height of `value` in a plot `plotHeight` high, above the label band.
float ScoreHistoryValueHeight(uint32_t value, float plotHeight);

// The number of ribbon vertices for a series of `values` values scrolled to `scroll` in a plot
// `plotWidth` wide: the series drawn from value scroll / 2 on, three vertices per value but two
// at each end, at most 3 x width - 2; 0 when the scroll lies past the series or fewer than 4 result.
uint32_t ScoreHistoryRibbonVertexCount(uint32_t values, uint32_t scroll, float plotWidth);

// Replaces `vertices` and `indices` (a triangle list, 3 x vertices - 6 indices) with the ribbon of
// `count` values scrolled to `scroll` (even) in a plot of size `plot`. Both stay empty when
// ScoreHistoryRibbonVertexCount is 0.
void ScoreHistoryBuildRibbon(const uint32_t* values, uint32_t count, uint32_t scroll, Vec2 plot,
                             TArray<Vec2>* vertices, TArray<uint16_t>* indices);

// The seconds a time label at `x` reads: 32 units make 30 seconds.
uint32_t ScoreHistoryLabelSeconds(uint32_t x);

// Writes the time label of `seconds` into `buf`: "mm:ss", or "h:mm:ss" from an hour on.
void ScoreHistoryFormatTime(uint32_t seconds, wchar_t* buf, size_t count);
