// The feat board: the leaderboard of one of the game's feats, a page per period with its ranked
// entries, each with a tooltip of its details. The in-game view opens it as the floating dialog
// "FeatBoard" when the server asks to show a board and passes that message on.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/frame/frame.h"

// Shows the board of a feat: sent by the character client, passed on by the in-game view.
const uint32_t UI_MSG_FEAT_BOARD_OPEN = 0x10000042;
struct FeatBoardOpenMsg {
    AgentId agent;  // whose name titles the board, when valid
    uint32_t feat;  // index of the feat
};

// Children of the board: the feat's description and the page control of its periods.
const uint32_t FEAT_BOARD_CHILD_DESCRIPTION = 0;
const uint32_t FEAT_BOARD_CHILD_PAGES = 1;

// Periods of a board, each a page whose code is the period.
const uint32_t FEAT_PERIODS = 3;

// The board's class.
uint32_t FeatBoardProc(const FrameMsgHdr* hdr, void* data, void* result);

// The caption of `period`'s page; 100298 (no text) for a period without a page.
uint32_t FeatPeriodText(uint32_t period);

// The frame list of `period`'s entries in `board`, 0 for a period without a page. Items are the
// entries' rows, keyed by rank.
uint32_t FeatBoardGetEntryList(uint32_t board, uint32_t period);
