// The mission's score boxes. ScoreBoxProc is the container the mission status panel hosts: it
// keeps one box per score entry of the mission client (child code = score id), made on the entry's
// first update and destroyed on its removal, and arranges them in rows at the screen edge it lies
// nearest. A box shows an icon in its team's colour, a label, a text and, for a timed score, the
// score's clock; a change of its label flashes.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The container's box slots: score ids at or above this have no place and are refused.
const uint32_t SCORE_BOX_SLOTS = 6;

// The children of a box.
const uint32_t SCORE_BOX_EFFECT = 0;
const uint32_t SCORE_BOX_ICON = 1;
const uint32_t SCORE_BOX_TIMER = 2;
const uint32_t SCORE_BOX_LABEL = 3;
const uint32_t SCORE_BOX_TEXT = 4;

// The side of a box's icon, in interface units.
const float SCORE_BOX_ICON_SIDE = 52;

// A box's message: data a MissionCliScoreUpdate; shows its record and flashes a changed label.
const uint32_t SCORE_BOX_MSG_UPDATE = 70;

// The container, hosted by the mission status panel; it takes no mouse input.
uint32_t ScoreBoxProc(const FrameMsgHdr* hdr, void* data, void* result);

// A box; its create parameter points to the MissionCliScoreUpdate it first shows, without a
// flash. Takes no mouse input.
uint32_t ScoreBoxItemProc(const FrameMsgHdr* hdr, void* data, void* result);
