// The match introduction: when a team match begins, one card per team (its name, territory, rank
// and rating, the leader's figure in the team colour) stands on a circle around the centre of the
// view and fades away again. The in-game view offers it once the map's opening cut-scene ended.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The team card's children.
const uint32_t GM_MATCH_TEAM_CHILD_NAME = 0;
const uint32_t GM_MATCH_TEAM_CHILD_TERRITORY = 1;
const uint32_t GM_MATCH_TEAM_CHILD_RECORD = 2;
const uint32_t GM_MATCH_TEAM_CHILD_FIGURE = 3;

// Makes the introduction as child 0 of `parent` on a team match of more than one team; nothing
// on any other map.
void GmMatchCreate(uint32_t parent);

// The panel; its create parameter is the TArray<uint32_t> of the teams, at least one. It ends
// itself when its last card has gone.
uint32_t GmMatchProc(const FrameMsgHdr* hdr, void* data, void* result);
// A team's card, its child code the team id; its create parameter points to the seconds (float)
// before it fades in.
uint32_t GmMatchTeamProc(const FrameMsgHdr* hdr, void* data, void* result);
