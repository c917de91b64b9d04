// The attribute window, the character sheet of the controlled character: a small doll, the
// player's name and the character's professions, the experience bar with the level and skill
// points, and three pages: faction standings, titles and the account. The in-game view opens it
// as its floating dialog "Attributes". It keeps no game data: it reads the character client, the
// agent views and the mission client, and follows their UI messages. The page last shown is
// shown again when the window opens again.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the window.
const uint32_t ATTRIB_FRAME_CHILD_STATS = 0;
const uint32_t ATTRIB_FRAME_CHILD_DOLL = 1;
const uint32_t ATTRIB_FRAME_CHILD_PAGES = 2;
const uint32_t ATTRIB_FRAME_CHILD_NAME = 3;
const uint32_t ATTRIB_FRAME_CHILD_PROFESSIONS = 4;

// Page codes.
const uint32_t ATTRIB_PAGE_ACCOUNT = 0;
const uint32_t ATTRIB_PAGE_FACTIONS = 1;
const uint32_t ATTRIB_PAGE_TITLES = 2;

uint32_t AttribFrameProc(const FrameMsgHdr* hdr, void* data, void* result);

// The stats panel: the experience bar and the level and skill-point lines.
const uint32_t ATTRIB_STATS_CHILD_BAR = 0;
const uint32_t ATTRIB_STATS_CHILD_LEFT = 1;
const uint32_t ATTRIB_STATS_CHILD_RIGHT = 2;
uint32_t AttribStatsProc(const FrameMsgHdr* hdr, void* data, void* result);

// The account page: the account's name, a line of information and a section of statistics.
const uint32_t ATTRIB_ACCOUNT_CHILD_NAME = 1;
const uint32_t ATTRIB_ACCOUNT_CHILD_INFO = 2;
const uint32_t ATTRIB_ACCOUNT_CHILD_SECTION = 4;
uint32_t AttribAccountPageProc(const FrameMsgHdr* hdr, void* data, void* result);
// The statistics section: a header over a list that holds the statistic row (item code 2).
const uint32_t ATTRIB_SECTION_CHILD_HEADER = 0;
const uint32_t ATTRIB_SECTION_CHILD_LIST = 1;
const uint32_t ATTRIB_SECTION_ROW_STAT = 2;
uint32_t AttribAccountSectionProc(const FrameMsgHdr* hdr, void* data, void* result);
// The statistic row: one stat text, the account's sixth counter.
const uint32_t ATTRIB_STAT_ROW_CHILD_STAT = 0;
uint32_t AttribAccountStatProc(const FrameMsgHdr* hdr, void* data, void* result);

// The page code the window opens with; for tests, which start from the first opening.
uint32_t AttribFrameTestGetRememberedPage();
void AttribFrameTestSetRememberedPage(uint32_t page);
