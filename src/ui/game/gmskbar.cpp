// The skill bar frame of gmskbar.h: its eight slots, their grid, and the border art of the edge
// the bar lies along.
#include "ui/game/gmskbar.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frmodel.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmskbarint.h"

namespace {

// Runs the skill bar as one parent frame with a child slot per hot key. GmSkBarProc receives the
// frame's messages: creation makes the record and the slots, and later messages fetch that record,
// the one state the functions share. A move can change the edge, which is sent on to the slots and
// picks the border art. Layout and measure both go through GmSkBarCalcGrid, so the size the bar
// asks for and the places it gives its slots follow the same rule. Agent changes are passed down
// to the slots, which hold their own copy.
const uint32_t SK_BAR_SLOT_STYLES = SKILL_BAR_STYLE_FORCE_TOOLTIP | SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON |
                                    SKILL_BAR_STYLE_USABLE;
const uint32_t SK_BAR_ART_TEX_OP = 7;
const uint32_t SK_BAR_ART_LAYER_FLAGS = 26;
const uint32_t SK_BAR_ART_LAYER = 0;
const FrameArtDims SK_BAR_ART_DIMS = {64, 64};
const uint32_t SK_BAR_MIRROR_LEFT_RIGHT = 0x1;
const uint32_t SK_BAR_MIRROR_BOTTOM_TOP = 0x2;

// The mode starts at the two counts, which no real mode equals, so the first SkBarSetMode always
// gets past its equality test and reaches the slots. Agent 0 matches the slots' own starting
// value.
struct SkBar {
    uint32_t frameId = 0;
    uint32_t agent = 0;
    uint32_t modeEdge = MODE_EDGES;
    uint32_t modeType = MODE_TYPES;
};

// The border of each edge: its art of the locked and the unlocked type, how far it reaches past
// the bar (left, bottom, right, top) and how the art is mirrored.
struct SkBarBorder {
    const wchar_t* art[MODE_TYPES];
    MathRect margins;
    uint32_t mirror;
};
// Indexed by modeEdge, so the rows must stay in the order of GmSkBarEdge: bottom, left, right,
// top. Opposite edges share their art; the right row swaps the left row's margins 11 and 7 and
// mirrors the picture.
const SkBarBorder SK_BAR_BORDERS[MODE_EDGES] = {
    {{L"/Art/Ui/Game/SkillBar/SkillBarLockedHorz.tga", L"/Art/Ui/Game/SkillBar/SkillBarUnlockedHorz.tga"},
     {16, 11, 16, 7},
     0},
    {{L"/Art/Ui/Game/SkillBar/SkillBarLockedVert.tga", L"/Art/Ui/Game/SkillBar/SkillBarUnlockedVert.tga"},
     {11, 16, 7, 16},
     0},
    {{L"/Art/Ui/Game/SkillBar/SkillBarLockedVert.tga", L"/Art/Ui/Game/SkillBar/SkillBarUnlockedVert.tga"},
     {7, 16, 11, 16},
     SK_BAR_MIRROR_LEFT_RIGHT},
    {{L"/Art/Ui/Game/SkillBar/SkillBarLockedHorz.tga", L"/Art/Ui/Game/SkillBar/SkillBarUnlockedHorz.tga"},
     {16, 7, 16, 11},
     SK_BAR_MIRROR_BOTTOM_TOP},
};

// SkBarCreate uses the hot key as the child code, which is why it finds the slot here.
uint32_t SkBarSlot(const SkBar* bar, uint32_t hotKey) {
    return FrameGetChild(bar->frameId, hotKey);
}

void SkBarSetMode(SkBar* bar, uint32_t edge, uint32_t type) {
    // An unchanged mode costs neither eight messages nor a redraw.
    if (edge == bar->modeEdge && type == bar->modeType)
        return;
    bar->modeEdge = edge;
    bar->modeType = type;
    GmSkSlotMode mode = {edge, type};
    for (uint32_t hotKey = 0; hotKey < CHAR_SKILL_HOTKEYS; ++hotKey)
        FrameSendMessage(SkBarSlot(bar, hotKey), GM_SK_SLOT_MSG_SET_MODE, &mode, nullptr);
    FrameInvalidate(bar->frameId);
}

void SkBarCreate(const FrameMsgHdr* hdr) {
    auto* bar = GmPanelRecordCreate<SkBar>(hdr);
    // The slots must exist before the SkBarSetMode below sends to them. The mask keeps the border
    // and single-row bits from reaching them.
    for (uint32_t hotKey = 0; hotKey < CHAR_SKILL_HOTKEYS; ++hotKey)
        FrameCreate(hdr->frameId, hdr->style & SK_BAR_SLOT_STYLES, hotKey, GmSkSlotProc,
                    reinterpret_cast<void*>(uintptr_t(hotKey)), nullptr);
    bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
    // The bottom edge holds until a move message says otherwise. The type is decided here once;
    // later moves pass the stored one back.
    SkBarSetMode(bar, GM_SK_EDGE_BOTTOM, outpost ? GM_SK_TYPE_UNLOCKED : GM_SK_TYPE_LOCKED);
}

void SkBarDraw(const SkBar* bar, const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    // The mode checks keep both table indexes in range, as the counts lie one past the last row
    // and the last art.
    if (!(hdr->style & SKILL_BAR_STYLE_BORDER) || bar->modeEdge >= MODE_EDGES || bar->modeType >= MODE_TYPES)
        return;
    if (!(draw.invalidLayers & (1u << SK_BAR_ART_LAYER)))
        return;
    const SkBarBorder& border = SK_BAR_BORDERS[bar->modeEdge];
    // Margins push the border outside the bar: a bottom bar drawn at 0, 0 to 400, 50 gets the
    // rectangle -16, -11 to 416, 57.
    MathRect rect = {draw.window.x1 - border.margins.x1, draw.window.y1 - border.margins.y1,
                     draw.window.x2 + border.margins.x2, draw.window.y2 + border.margins.y2};
    // Mirroring is expressed by reversed corners, so after these swaps x1 may exceed x2, or y1
    // exceed y2.
    if (border.mirror & SK_BAR_MIRROR_LEFT_RIGHT)
        std::swap(rect.x1, rect.x2);
    if (border.mirror & SK_BAR_MIRROR_BOTTOM_TOP)
        std::swap(rect.y1, rect.y2);
    FrameContentAddArtBorder(bar->frameId, rect, border.art[bar->modeType], SK_BAR_ART_DIMS, SK_BAR_ART_TEX_OP,
                             SK_BAR_ART_LAYER_FLAGS, SK_BAR_ART_LAYER, nullptr);
}

void SkBarLayout(const SkBar* bar, const FrameMsgHdr* hdr, const FrameMsgLayout& layout) {
    GmSkBarGrid grid =
        GmSkBarCalcGrid(layout.clientWidth, layout.clientHeight, (hdr->style & SKILL_BAR_STYLE_SINGLE_ROW) != 0);
    for (uint32_t hotKey = 0; hotKey < CHAR_SKILL_HOTKEYS; ++hotKey) {
        // GmSkBarCalcGrid returns at least one column, so neither operation divides by zero.
        uint32_t column = hotKey % grid.columns, row = hotKey / grid.columns;
        // y grows upwards, so row 0 is measured down from the top. In a 200 x 200 bar with 2
        // columns and cell 50, hot key 1 lands at 50, 150 and hot key 6 (column 0, row 3) at 0, 0.
        Vec2 position = {column * grid.cell, layout.clientHeight - (row + 1) * grid.cell};
        FrameSetRect(SkBarSlot(bar, hotKey), position, Vec2{grid.cell, grid.cell});
    }
}

void SkBarSetAgent(SkBar* bar, uint32_t agent) {
    if (agent == bar->agent)
        return;
    bar->agent = agent;
    for (uint32_t hotKey = 0; hotKey < CHAR_SKILL_HOTKEYS; ++hotKey)
        FrameSendMessage(SkBarSlot(bar, hotKey), GM_SK_SLOT_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(agent)),
                         nullptr);
}

}  // namespace

GmSkBarGrid GmSkBarCalcGrid(float width, float height, bool singleRow) {
    // Without height there is no aspect to compute; the cell of 0 collapses the slots but the
    // column count stays usable.
    if (height <= 0)
        return {CHAR_SKILL_HOTKEYS, 1, 0};
    if (singleRow)
        return {CHAR_SKILL_HOTKEYS, 1, std::min(height, width / CHAR_SKILL_HOTKEYS)};
    // The column count whose grid's shape (c / rows = c * c / 8) is nearest the bar's; ties keep
    // the fewer columns.
    float aspect = width / height;
    uint32_t columns = 1;
    float nearest = INFINITY;
    for (uint32_t c : {1u, 2u, 4u, 8u}) {
        float distance = std::fabs(float(c * c) / CHAR_SKILL_HOTKEYS - aspect);
        // The strict comparison is what keeps the fewer columns. For 100 x 320 the aspect is
        // 0.3125, and one column (0.125) and two (0.5) are both 0.1875 away, so one stays.
        if (distance < nearest) {
            nearest = distance;
            columns = c;
        }
    }
    // The candidates all divide eight, so no slot is lost to rounding.
    uint32_t rows = CHAR_SKILL_HOTKEYS / columns;
    return {columns, rows, std::min(height / rows, width / columns)};
}

// The bar's shape picks the axis, then its centre picks the side. A square bar counts as
// horizontal, and an exactly centred one goes left or bottom. At y 700 with height 50 in a parent
// 768 high, the centre 725 is above 384: top.
uint32_t GmSkBarCalcEdge(float x, float y, float width, float height, float parentWidth, float parentHeight) {
    if (height > width)
        return x + width * 0.5f > parentWidth * 0.5f ? GM_SK_EDGE_RIGHT : GM_SK_EDGE_LEFT;
    return y + height * 0.5f > parentHeight * 0.5f ? GM_SK_EDGE_TOP : GM_SK_EDGE_BOTTOM;
}

uint32_t GmSkBarProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation comes before the lookup because the record doesn't exist yet.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        SkBarCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    auto* bar = GmPanelRecordGet<SkBar>(hdr);
    if (!bar)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // `bar` must not be used after this; the default handling below takes the header and not the
    // record.
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<SkBar>(hdr);
        break;
    case FRAME_MSG_DRAWN: SkBarDraw(bar, hdr, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_MOVED: {
        const auto& moved = *static_cast<const FrameMsgMoved*>(data);
        uint32_t edge =
            GmSkBarCalcEdge(moved.x, moved.y, moved.width, moved.height, moved.parentWidth, moved.parentHeight);
        if (edge != bar->modeEdge)
            SkBarSetMode(bar, edge, bar->modeType);
        break;
    }
    case FRAME_MSG_LAYOUT: SkBarLayout(bar, hdr, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        GmSkBarGrid grid = GmSkBarCalcGrid(measure.availWidth, measure.availHeight,
                                           (hdr->style & SKILL_BAR_STYLE_SINGLE_ROW) != 0);
        *measure.result = Vec2{grid.columns * grid.cell, grid.rows * grid.cell};
        return 0;
    }
    case GM_SK_BAR_MSG_GET_ICON_SIZE: {
        ASSERT_MSG(result, "iconDims");
        Vec2 position, size, parentSize;
        // The size is read from the slot frame, so it reflects the last layout and not a fresh
        // calculation.
        FrameGetRects(SkBarSlot(bar, 0), &position, &size, &parentSize, nullptr);
        *static_cast<Vec2*>(result) = size;
        return 0;
    }
    case GM_SK_BAR_MSG_SET_AGENT: SkBarSetAgent(bar, uint32_t(uintptr_t(data))); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
