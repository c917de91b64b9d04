// ScoreHistoryProc of scorehistory.h: the plot's messages, its series from the character client's
// score table, and when its models are rebuilt.
#include "ui/game/score/scorehistory.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constcolor.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcache.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/score/scorehistorygeom.h"
#include "ui/game/score/scorehistoryint.h"

namespace {

const int HISTORY_LOG_WARNING = 2;
const uint32_t HISTORY_SERIES_ALPHA = 0xC0000000;
const uint32_t HISTORY_RGB = 0x00FFFFFF;
// Score row 0 belongs to no team (team colour 0 is no colour), and the client's enumeration
// answers 0 when no row is left: the teams are enumerated from 1, so that a 0 always ends it.
const uint32_t HISTORY_FIRST_TEAM = 1;

// The values of `team` for `type`; the series list follows every replacement of the table, so
// its teams are the table's.
void HistoryValues(uint32_t team, uint32_t type, TArray<uint32_t>* values) {
    // HistoryRebuildSeries passes the same array for each series, so it is emptied before it is
    // filled.
    values->SetCount(0);
    CharCliScoreFill(team, type, values);
}

// Builds every ribbon again from the table with the current type and scroll. Most changes only set
// `dirty`, so several of them between two renders cost one rebuild.
void HistoryRebuildSeries(ScoreHistoryRecord* record) {
    TArray<uint32_t> values;
    for (uint32_t i = 0; i < record->series.Count(); ++i) {
        HistoryValues(record->series[i]->team, record->scoreType, &values);
        ScoreHistoryBuildSeries(record, i, values);
    }
    record->dirty = false;
}

// Used when the set of teams may have changed: the old series go, the teams are listed anew, and
// the ribbons are built at once without waiting for a render.
void HistoryLoadSeries(ScoreHistoryRecord* record) {
    ScoreHistoryReleaseSeries(record);
    uint32_t index = HISTORY_FIRST_TEAM;
    // The call moves `index` on through its pointer. The colour's own alpha is replaced:
    // 0xFF3366CC becomes 0xC03366CC.
    for (uint32_t team; (team = CharCliScoreGet(&index)) != 0;)
        ScoreHistoryAddSeries(record, team, (ConstColorGetArgb(team) & HISTORY_RGB) | HISTORY_SERIES_ALPHA);
    HistoryRebuildSeries(record);
}

// The range depends on the plot's width as well as on the number of values: 300 values need 88
// units at a width of 512.
void HistoryReportRange(const ScoreHistoryRecord* record, uint32_t values) {
    FrameNotify(record->frameId, SCORE_HISTORY_NOTIFY_RANGE, ScoreHistoryRange(values, record->plot.x), nullptr);
}

// The first series stands for the length of the history. Without a series it is 0.
uint32_t HistoryFirstSeriesLength(const ScoreHistoryRecord* record) {
    if (!record->series.Count())
        return 0;
    TArray<uint32_t> values;
    HistoryValues(record->series[0]->team, record->scoreType, &values);
    return values.Count();
}

// A new scroll or size: the labels in view change and the ribbons start elsewhere.
void HistoryApplyScroll(ScoreHistoryRecord* record) {
    // The labels are built at once, the ribbons only at the next render.
    ScoreHistoryBuildLabels(record);
    record->dirty = true;
}

void HistoryLayout(ScoreHistoryRecord* record, const FrameMsgLayout& layout) {
    const Vec2 size = {layout.clientWidth, layout.clientHeight};
    // A layout that leaves the size as it was rebuilds nothing.
    if (size.x != record->plot.x || size.y != record->plot.y) {
        record->plot = size;
        ScoreHistoryBuildFrameModels(record);
        HistoryApplyScroll(record);
    }
    // The first report waits for a layout because the range needs the width, which has just been
    // stored above.
    if (record->firstLayout) {
        record->firstLayout = false;
        HistoryReportRange(record, HistoryFirstSeriesLength(record));
    }
}

void HistoryEnableSeries(ScoreHistoryRecord* record, const ScoreHistorySeriesEnable& message) {
    // The series list follows the server's teams: an index past it is logged, not trusted.
    if (message.series >= record->m_teamEnable.Count()) {
        LogMsg(HISTORY_LOG_WARNING, "ScoreHistory: series %u of %u; ignored", message.series,
               record->m_teamEnable.Count());
        return;
    }
    // Only the switch is stored; no ribbon or label is rebuilt for it.
    record->m_teamEnable[message.series] = message.enable;
}

void HistorySetType(ScoreHistoryRecord* record, uint32_t type) {
    ASSERT_MSG(type < CHAR_SCORES_TEAM, "scoreType < CHAR_SCORES_TEAM");
    record->scoreType = type;
    // The scroll and the labels stay, as neither depends on the type.
    record->dirty = true;
}

void HistoryScroll(ScoreHistoryRecord* record, uint32_t scroll) {
    // The window's offsets grow with the server's slice counts: one past the signed range is
    // logged and the view stays.
    if (int32_t(scroll) < 0) {
        LogMsg(HISTORY_LOG_WARNING, "ScoreHistory: scroll %u out of range; ignored", scroll);
        return;
    }
    // Values stand two units apart, so an even offset starts the view on a value: 601 becomes 600,
    // where value 300 stands.
    record->scroll = scroll & ~1u;
    HistoryApplyScroll(record);
}

void HistoryCreate(const FrameMsgHdr* hdr, void* data) {
    // `data` points to the create parameter, which is itself a pointer to the type.
    const auto* type = static_cast<const uint32_t*>(*static_cast<void* const*>(data));
    ASSERT_MSG(type, "msg.createParam");
    ScoreHistoryRecord* record = GmPanelRecordCreate<ScoreHistoryRecord>(hdr);
    HistorySetType(record, *type);
    ScoreHistoryCreateFont(record);
    ScoreHistoryBuildFrameModels(record);
    ScoreHistoryBuildLabels(record);
    // Without these subscriptions the plot would miss the table's changes and the render message
    // that rebuilds its ribbons.
    for (uint32_t msgId : {FRAME_MSG_RENDER, UI_MSG_SCORE_TABLE_REPLACED, UI_MSG_SCORE_TABLE_UPDATED})
        FrameSubscribe(hdr->frameId, msgId);
    // Comes after the type is set, since the ribbons are filled with that type's values.
    HistoryLoadSeries(record);
}

// Returns 1 when the message ends here and 0 when the default procedure must see it too, as with
// render and layout.
uint32_t HistoryMessage(ScoreHistoryRecord* record, uint32_t msgId, void* data) {
    switch (msgId) {
    case SCORE_HISTORY_MSG_ENABLE_SERIES:
        if (data)
            HistoryEnableSeries(record, *static_cast<const ScoreHistorySeriesEnable*>(data));
        return 1;
    case SCORE_HISTORY_MSG_SET_TYPE:
        HistorySetType(record, GmPanelWord(data));
        return 1;
    case SCORE_HISTORY_MSG_SCROLL:
        HistoryScroll(record, GmPanelWord(data));
        return 1;
    case UI_MSG_SCORE_TABLE_REPLACED:
        // A replaced table may hold other teams, so the series list is made anew.
        HistoryLoadSeries(record);
        return 1;
    case UI_MSG_SCORE_TABLE_UPDATED:
        // An update keeps the series list: the ribbons wait for the next render, but the owner
        // hears of the new length at once.
        record->dirty = true;
        HistoryReportRange(record, GmPanelWord(data));
        return 1;
    case FRAME_MSG_RENDER:
        if (record->dirty)
            HistoryRebuildSeries(record);
        return 0;
    case FRAME_MSG_VIEWPORT_RENDER:
        // A plot that has no area yet is not drawn.
        if (record->plot.x > 0 && record->plot.y > 0)
            ScoreHistoryDraw(record);
        return 1;
    case FRAME_MSG_LAYOUT:
        HistoryLayout(record, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    default:
        return 0;
    }
}

const ScoreHistoryRecord* HistoryTestRecord(uint32_t frameId) {
    const Frame* frame = IFrameGet(frameId);
    if (!frame)
        return nullptr;
    // A frame can carry several classes, so the record is taken from the one whose procedure is
    // the plot's; a frame without it gives null.
    for (const FrameClass& frameClass : frame->msg.classes) {
        if (frameClass.proc == ScoreHistoryProc)
            return static_cast<const ScoreHistoryRecord*>(frameClass.param);
    }
    return nullptr;
}

}  // namespace

uint32_t ScoreHistoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Answered before the record is looked up, as it needs none.
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS;
        return FrameDefProc(hdr, data, result);
    }
    if (hdr->msgId == FRAME_MSG_CREATE) {
        HistoryCreate(hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    ScoreHistoryRecord* record = GmPanelRecordGet<ScoreHistoryRecord>(hdr);
    // Messages that come while there is no record go to the default procedure.
    if (!record)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_DESTROY) {
        // The models are reached through the record, so they are released before it is destroyed.
        ScoreHistoryReleaseModels(record);
        GmPanelRecordDestroy<ScoreHistoryRecord>(hdr);
        return FrameDefProc(hdr, data, result);
    }
    if (HistoryMessage(record, hdr->msgId, data))
        return 0;
    return FrameDefProc(hdr, data, result);
}

void ScoreHistoryTestGetLabels(uint32_t frameId, TArray<ScoreHistoryTestLabel>* labels) {
    // Emptied first, so an unknown frame gives an empty list and not the caller's old labels.
    labels->SetCount(0);
    const ScoreHistoryRecord* record = HistoryTestRecord(frameId);
    if (!record)
        return;
    for (const ScoreHistoryLabel* label : record->labels) {
        ScoreHistoryTestLabel shown = {label->x, {}};
        StrCopy(shown.text, label->text, sizeof(shown.text) / sizeof(shown.text[0]));
        labels->Add(shown);
    }
}

uint32_t ScoreHistoryTestGetSeriesCount(uint32_t frameId) {
    const ScoreHistoryRecord* record = HistoryTestRecord(frameId);
    return record ? record->series.Count() : 0;
}

const TArray<Vec2>* ScoreHistoryTestGetRibbon(uint32_t frameId, uint32_t series) {
    const ScoreHistoryRecord* record = HistoryTestRecord(frameId);
    // Points into the series itself, so it must not be kept across a reload of the table, which
    // releases the series.
    return record && series < record->series.Count() ? &record->series[series]->vertices : nullptr;
}
