// The feat board's inner classes (featboard.h): a period's cycle list, the entry rows and their
// detail tooltip.
#pragma once

#include <cstdint>

#include "client/mission/missionstatus.h"
#include "engine/frame/frame.h"

// A period's list under the board's page; its create parameter points at the period.
uint32_t FeatCycleListProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t FEAT_CYCLE_CHILD_HEADER = 0;
const uint32_t FEAT_CYCLE_CHILD_LIST = 1;
// Cycle list messages: 70 adds the row of an entry (data: const MissionCliFeatEntry*), 71 clears.
const uint32_t FEAT_CYCLE_MSG_ADD = 70;
const uint32_t FEAT_CYCLE_MSG_CLEAR = 71;

// An entry's row; its create parameter is the entry, read during creation only.
uint32_t FeatEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t FEAT_ENTRY_CHILD_RANK = 0;
const uint32_t FEAT_ENTRY_CHILD_SCORE = 1;
const uint32_t FEAT_ENTRY_CHILD_NAMES = 2;
const uint32_t FEAT_ENTRY_CHILD_MEDAL = 3;
// Ranks below this show a medal instead of their number.
const uint32_t FEAT_MEDAL_RANKS = 3;
const uint32_t FEAT_TEXT_RANK = 27505;
// A name from the server as a coded text that shows it literally; no text (logged) for a name
// that a literal cannot carry.
const wchar_t* FeatLiteralName(const wchar_t* name);

// The detail tooltip of an entry: which entry it shows, fetched again whenever it is made.
struct FeatDetailCreate {
    uint32_t feat;
    uint32_t period;
    uint32_t rank;
};
uint32_t FeatDetailProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t FEAT_DETAIL_CHILD_MEDAL = 0;
const uint32_t FEAT_DETAIL_CHILD_RANK = 1;
const uint32_t FEAT_DETAIL_CHILD_MAP = 2;
// Name n (from 1) is child n + 2; the bullet before it child n + 10.
const uint32_t FEAT_DETAIL_CHILD_NAME_BASE = 2;
const uint32_t FEAT_DETAIL_CHILD_BULLET_BASE = 10;

// The text style of an entry's texts by rank: large for the first, medium for the next two.
uint32_t FeatRankTextStyle(uint32_t rank);
