// The shared attribute queries and page rows of attribint.h.
#include "ui/game/attrib/attribint.h"

#include "client/mission/missioncli.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frcontent.h"
#include "ui/uictldivider.h"

namespace {

// Answers the questions the attribute controls share and keeps the gaps and dividers between page
// rows consistent. The queries read the character and mission clients afresh on each call.
// AttribListUpdateEdges tells every row whether it is the first or last shown one; a row stores
// those bits through AttribRowSetEdges, and the placing and measuring functions take them as
// arguments. Placing and measuring must agree on the gaps, or a row's contents would not fit its
// height.
const uint32_t MAP_FLAG_SPENDING_LOCKED = 0x40000;
const uint32_t DIVIDER_STYLE = 0x300;
const float DIVIDER_OPACITY = 0.5f;

}  // namespace

CharCliAttribEntry AttribGetEntry(uint32_t agent, uint32_t attribute) {
    const CharCliAttribEntry* entry = CharCliAgentGetAttrib(agent, attribute);
    // An attribute the agent lacks yields an entry with its id and zeros, so callers need no null
    // check.
    return entry ? *entry : CharCliAttribEntry{attribute, 0, 0, 0, 0};
}

uint32_t AttribShownLevel(const CharCliAttribEntry& entry) {
    // The value is held unsigned but may stand for a negative number: 0xFFFFFFFE reads as -2 and
    // is shown as 0.
    return int32_t(entry.value) < 0 ? 0 : entry.value;
}

bool AttribCanRefund() {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST || MissionCliIsBuildEditable();
}

bool AttribSpendingLocked() {
    // Before any map there are no map flags to read, and nothing to lock.
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return false;
    return (MissionCliGetMapFlags() & MAP_FLAG_SPENDING_LOCKED) != 0;
}

// The first and last rows are taken among the shown items, but the walk covers all items, so a
// hidden row is told 0 and loses edges it had before. A single shown row gets both bits.
void AttribListUpdateEdges(uint32_t list) {
    uint32_t first = 0, last = 0, item = 0, code = 0;
    CtlFrameListGetShownItemRelative(list, CTL_FRAMELIST_FIRST, 0, &first, nullptr);
    CtlFrameListGetShownItemRelative(list, CTL_FRAMELIST_LAST, 0, &last, nullptr);
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
    while (item) {
        uint32_t edges = 0;
        if (CtlFrameListIsItemShown(list, code))
            edges = (item == first ? ATTRIB_EDGE_FIRST : 0) | (item == last ? ATTRIB_EDGE_LAST : 0);
        FrameSendMessage(item, ATTRIB_ROW_MSG_SET_EDGES, reinterpret_cast<void*>(uintptr_t(edges)), nullptr);
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code);
    }
}

void AttribRowCreateDivider(uint32_t row, uint32_t code) {
    uint32_t divider = FrameCreate(row, DIVIDER_STYLE, code, UiCtlDividerProc, nullptr, nullptr);
    FrameSetOpacity(divider, DIVIDER_OPACITY);
}

// The divider exists exactly while the stored bits lack ATTRIB_EDGE_LAST, so a row that starts
// with 0 stored must already have created its divider.
void AttribRowSetEdges(uint32_t row, uint32_t code, uint32_t* stored, uint32_t edges) {
    // Exclusive or leaves just the bits that differ. Going from FIRST to FIRST and LAST leaves
    // LAST, which destroys the divider; the same edges again leave 0 and do nothing.
    const uint32_t changed = *stored ^ edges;
    *stored = edges;
    if (changed & ATTRIB_EDGE_LAST) {
        if (edges & ATTRIB_EDGE_LAST)
            FrameDestroy(FrameGetChild(row, code));
        else
            AttribRowCreateDivider(row, code);
    }
    if (changed & (ATTRIB_EDGE_FIRST | ATTRIB_EDGE_LAST))
        FrameUpdateLayout(row);
}

void AttribRowPlaceTop(uint32_t edges, MathRect* margins) {
    if (!(edges & ATTRIB_EDGE_FIRST))
        FrameMarginsAdjust(ATTRIB_ROW_GAP, FRAME_EDGE_TOP, margins);
}

void AttribRowPlaceDivider(uint32_t row, uint32_t code, uint32_t edges, MathRect* margins) {
    const uint32_t divider = FrameGetChild(row, code);
    if ((edges & ATTRIB_EDGE_LAST) || !divider)
        return;
    FrameMarginsAdjust(ATTRIB_ROW_GAP, FRAME_EDGE_TOP, margins);
    // Placing the divider takes its height from the margins, so what is placed afterwards starts
    // below it.
    FrameMarginsPlace(divider, FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT, margins, nullptr);
}

// The height that AttribRowPlaceTop and AttribRowPlaceDivider use up together. A middle row with a
// divider 2 high needs two gaps plus 2; a row that is both first and last needs 0.
float AttribRowEdgeHeight(uint32_t row, uint32_t code, uint32_t edges, float width) {
    float height = edges & ATTRIB_EDGE_FIRST ? 0 : ATTRIB_ROW_GAP;
    const uint32_t divider = FrameGetChild(row, code);
    if (!(edges & ATTRIB_EDGE_LAST) && divider) {
        Vec2 size;
        FrameMeasure(&size, divider, Vec2{width, 0});
        height += ATTRIB_ROW_GAP + size.y;
    }
    return height;
}
