// The faction standings and title pages of the attribute window. Each is a scroll view over a
// frame list of rows; the rows follow the character client's stats, maxima and titles.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of a page: its scroll view, whose page is the frame list of rows.
const uint32_t ATTRIB_PAGE_CHILD_VIEW = 0;

// The faction page: one row per faction (item code and create parameter = the faction, below
// CHAR_FACTION_TYPES), faction 2 first and the others only where they matter.
uint32_t AttribFactionPageProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AttribFactionRowProc(const FrameMsgHdr* hdr, void* data, void* result);
// Children of a faction row.
const uint32_t ATTRIB_FACTION_CHILD_DIVIDER = 0;
const uint32_t ATTRIB_FACTION_CHILD_EMBLEM = 1;
const uint32_t ATTRIB_FACTION_CHILD_BAR = 2;
const uint32_t ATTRIB_FACTION_CHILD_NAME = 3;

// The title page: a row per title with points (item code and create parameter = the title), in
// the order of AttribTitlesSort.
uint32_t AttribTitlesProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AttribTitleRowProc(const FrameMsgHdr* hdr, void* data, void* result);
// Children of a title row.
const uint32_t ATTRIB_TITLE_CHILD_CHECK = 0;
const uint32_t ATTRIB_TITLE_CHILD_DIVIDER = 1;
const uint32_t ATTRIB_TITLE_CHILD_BAR = 2;
const uint32_t ATTRIB_TITLE_CHILD_TIER = 3;

// Nonzero when the row of title `a` goes after the row of title `b`: complete titles first, then
// titles in whole points, in tenths and without a tier value, then by the tier's value and the
// progress toward the next tier, both higher first; titles equal in all these by title index.
// Both titles must be in the character client's table.
uint32_t AttribTitlesCompare(uint32_t a, uint32_t b);
