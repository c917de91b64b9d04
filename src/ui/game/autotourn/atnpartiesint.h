// Inside the parties page (atnparties.h): its classes, the records it hands them and the
// tournament and party fields it reads.
#pragma once

#include <cstdint>

#include "client/mission/missiontourn.h"
#include "engine/frame/frame.h"

// The text that shows nothing.
const uint32_t ATN_TEXT_NONE = 100298;

// Children of the page.
const uint32_t ATN_PARTIES_CHILD_DETAIL = 0;
const uint32_t ATN_PARTIES_CHILD_BACK = 1;
const uint32_t ATN_PARTIES_CHILD_CLOSE = 2;
const uint32_t ATN_PARTIES_CHILD_TITLE = 3;
const uint32_t ATN_PARTIES_CHILD_INSTANCES = 4;
const uint32_t ATN_PARTIES_CHILD_VIEW_MODE = 5;
const uint32_t ATN_PARTIES_CHILD_LIST = 6;

// Children of the party list: the categories' view and the view of the message shown instead.
const uint32_t ATN_PARTY_LIST_CHILD_CATEGORIES = 0;
const uint32_t ATN_PARTY_LIST_CHILD_MESSAGE = 1;

// Messages of the party list.
const uint32_t ATN_PARTY_LIST_MSG_REFRESH = 70;
const uint32_t ATN_PARTY_LIST_MSG_SET_INSTANCE = 71;  // data: const uint32_t[2] {tournament, instance}
const uint32_t ATN_PARTY_LIST_MSG_SET_PLAIN = 72;     // value: the plain-list flag

// Message of the column header: value: the tournament's type.
const uint32_t ATN_PARTY_HEADER_MSG_SET_TYPE = 70;

// Children and messages of a category.
const uint32_t ATN_PARTY_CATEGORY_CHILD_HEADER = 0;
const uint32_t ATN_PARTY_CATEGORY_CHILD_ROWS = 1;
const uint32_t ATN_PARTY_CATEGORY_MSG_ADD_ROW = 71;  // data: AtnPartyRowRecord
const uint32_t ATN_PARTY_CATEGORY_MSG_CLEAR = 72;
const uint32_t ATN_PARTY_CATEGORY_MSG_SET = 73;  // data: AtnPartyCategoryRecord

// Children and message of a row.
const uint32_t ATN_PARTY_ROW_CHILD_NAME = 0;
const uint32_t ATN_PARTY_ROW_CHILD_POSITION = 1;
const uint32_t ATN_PARTY_ROW_CHILD_RECORD = 2;
const uint32_t ATN_PARTY_ROW_CHILD_SCORE = 3;
const uint32_t ATN_PARTY_ROW_CHILD_STATUS = 4;
const uint32_t ATN_PARTY_ROW_MSG_SET = 70;  // data: AtnPartyRowRecord

// Categories: the registration list without header, the parties in play, all parties.
const uint32_t ATN_CATEGORY_REGISTERED = 0;
const uint32_t ATN_CATEGORY_IN_PLAY = 1;
const uint32_t ATN_CATEGORY_ALL = 2;

// Row states: upper and lower row of a strongly, then of a weakly banded pair; a single row.
const uint32_t ATN_ROW_PAIR_STRONG_UPPER = 0;
const uint32_t ATN_ROW_PAIR_STRONG_LOWER = 1;
const uint32_t ATN_ROW_PAIR_WEAK_UPPER = 2;
const uint32_t ATN_ROW_PAIR_WEAK_LOWER = 3;
const uint32_t ATN_ROW_SINGLE = 4;

struct AtnPartyCategoryRecord {
    uint32_t category;
    uint32_t stage;
};

struct AtnPartyRowRecord {
    uint32_t category;
    uint32_t stage;
    uint32_t state;
    const MissionCliTournMatch* party;
};

uint32_t AtnPartyListProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AtnPartyListHeaderProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AtnPartyCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AtnPartyRowProc(const FrameMsgHdr* hdr, void* data, void* result);
// The view-mode menu's button and entry painter; its draw value is the view mode.
uint32_t AtnViewModeImageProc(const FrameMsgHdr* hdr, void* data, void* result);

uint32_t AtnCategoryHeaderText(uint32_t stage, uint32_t category);

// The child codes of a line of columns.
struct AtnPartyColumns {
    uint32_t name, position, record, score, status;
};
// Places the shown columns of `parent` in `rest`: the position at the left, the status, record and
// score from the right, the name in what is left; `vertical` holds the placement's vertical flags.
void AtnPartyColumnsPlace(uint32_t parent, const AtnPartyColumns& codes, uint32_t vertical, MathRect* rest);

// --- The parties' fields (atnpartiesfields.cpp) ---

const uint32_t ATN_COUNTERS = 6;

// Six counters of a set, x1 to x6 at 0 to 5.
struct AtnPartyCounters {
    uint32_t x[ATN_COUNTERS];
};


// The party's opponent index, -1 without one.
int32_t AtnPartyGetOpponent(const MissionCliTournMatch& party);
// Set A (`setB` false) or set B.
AtnPartyCounters AtnPartyGetCounters(const MissionCliTournMatch& party, bool setB);
uint32_t AtnPartyGetRank(const MissionCliTournMatch& party);
uint32_t AtnPartyGetPosition(const MissionCliTournMatch& party);
uint32_t AtnPartyGetStatus(const MissionCliTournMatch& party);
// 2 when the party is out of play, 1 while it plays.
uint32_t AtnPartyIsOut(const MissionCliTournMatch& party);
const uint32_t ATN_PARTY_IN_PLAY = 1;
const uint32_t ATN_PARTY_OUT = 2;
