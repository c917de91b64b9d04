// What the attribute list, the tooltips and the pages of the attribute window share: an attribute
// as the character client holds it, the map's rules on spending points, and the rows of the
// faction and title pages, which stack with a gap above and a divider below each but the ends.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/char/cli/chcliapi.h"

// The attribute `attribute` (below CHAR_ATTRIBS) of `agent`; zeros but its id while the client
// keeps no attribute state of the agent.
CharCliAttribEntry AttribGetEntry(uint32_t agent, uint32_t attribute);
// The level shown: the effective level, 0 when a penalty makes it negative.
uint32_t AttribShownLevel(const CharCliAttribEntry& entry);
// Whether points can be taken back here: in an outpost, or while the map lets builds be edited.
bool AttribCanRefund();
// Whether the map forbids spending points: a map of flag 0x40000 that is not an outpost.
bool AttribSpendingLocked();

// Edge flags of a page row and the control message that sets them (data: the flags).
const uint32_t ATTRIB_EDGE_FIRST = 0x1;
const uint32_t ATTRIB_EDGE_LAST = 0x2;
const uint32_t ATTRIB_ROW_MSG_SET_EDGES = 70;
// The gap above a row that is not the first and below one that is not the last.
const float ATTRIB_ROW_GAP = 6;

// Sends every item of frame list `list` its edge flags: 0 when hidden, else the first and last
// shown items their flags.
void AttribListUpdateEdges(uint32_t list);
// Makes the divider under a row, child `code`.
void AttribRowCreateDivider(uint32_t row, uint32_t code);
// Stores `edges` in `*stored`: the divider (child `code`) comes or goes with the last flag, and a
// change of either flag lays the row out again at once.
void AttribRowSetEdges(uint32_t row, uint32_t code, uint32_t* stored, uint32_t edges);
// Layout: the gap at the top of `margins` unless the row is the first.
void AttribRowPlaceTop(uint32_t edges, MathRect* margins);
// Layout: unless the row is the last, the gap and the divider across the row's full width.
void AttribRowPlaceDivider(uint32_t row, uint32_t code, uint32_t edges, MathRect* margins);
// Measure: the height the gaps and the divider of a row of `width` add.
float AttribRowEdgeHeight(uint32_t row, uint32_t code, uint32_t edges, float width);
