// The score chart plot's record and the layer its files share: the frame, its messages and its
// series (scorehistory.cpp), and the models it draws (scorehistorymodels.cpp).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/math.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grmodel.h"
#include "ui/game/score/scorehistory.h"

// A time label's text model, kept for the life of the plot under the seconds it reads.
struct ScoreHistoryLabel {
    THashKeyVal<uint32_t> seconds;
    THashLink<ScoreHistoryLabel> hashLink;
    uint32_t x;
    HGrModel model;  // null when the device cannot make one
    wchar_t text[16];
};

// One team's ribbon: its vertices as last built, kept beside the dynamic set they went into; the
// set's model is the record's m_seriesModel entry.
struct ScoreHistorySeries {
    uint32_t team;
    uint32_t color;
    HGrDynaset set;
    TArray<Vec2> vertices;
    TArray<uint16_t> indices;
};

struct ScoreHistoryRecord {
    ScoreHistoryRecord();

    uint32_t frameId = 0;
    Vec2 plot = {512, 256};
    HGrModel background = nullptr;
    HGrModel grid = nullptr;
    HGrFont font = nullptr;
    TArray<ScoreHistoryLabel*> labels;  // in view
    THashTable<ScoreHistoryLabel, THashKeyVal<uint32_t>> labelCache;
    TArray<ScoreHistorySeries*> series;
    TArray<uint32_t> m_teamEnable;
    TArray<HGrModel> m_seriesModel;
    uint32_t scoreType = 0;
    uint32_t scroll = 0;  // even
    bool dirty = false;
    bool firstLayout = true;
};

// --- Models (scorehistorymodels.cpp) ---

// Makes the label font; ScoreHistoryReleaseModels frees it with every other model.
void ScoreHistoryCreateFont(ScoreHistoryRecord* record);
void ScoreHistoryReleaseModels(ScoreHistoryRecord* record);
// Rebuilds the background and the grid for the plot's size.
void ScoreHistoryBuildFrameModels(ScoreHistoryRecord* record);
// Puts the labels of the scroll's view into `labels`, making those not cached yet.
void ScoreHistoryBuildLabels(ScoreHistoryRecord* record);
// A new series of `team` in `color` with its set and model (null when the device cannot make
// them), appended to the record's lists.
void ScoreHistoryAddSeries(ScoreHistoryRecord* record, uint32_t team, uint32_t color);
// Releases every series with its set and model.
void ScoreHistoryReleaseSeries(ScoreHistoryRecord* record);
// Builds series `index`'s ribbon from `values` at the record's scroll and fills its set.
void ScoreHistoryBuildSeries(ScoreHistoryRecord* record, uint32_t index, const TArray<uint32_t>& values);
// Draws background, grid, labels, then the enabled series, in an orthographic view of the
// scroll's part of the chart.
void ScoreHistoryDraw(const ScoreHistoryRecord* record);
