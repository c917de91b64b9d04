// The battle guide: the floating dialog "PartyBattle" of the in-game view, in which the leader of a
// party waiting in an outpost of map type 4 or 15 chooses the party battle or tournament to enter
// from the battles the party client offers. Entering a battle, or closing the guide, ends the wait.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the guide by their child codes.
const uint32_t PT_BATTLE_GUIDE_CHILD_ENTER = 0;
const uint32_t PT_BATTLE_GUIDE_CHILD_CANCEL = 1;
const uint32_t PT_BATTLE_GUIDE_CHILD_INFO = 2;
const uint32_t PT_BATTLE_GUIDE_CHILD_CONFIRM = 3;  // only while a tournament entry is asked
const uint32_t PT_BATTLE_GUIDE_CHILD_NAME = 4;
const uint32_t PT_BATTLE_GUIDE_CHILD_LIST = 5;     // a scroll view; its page lists the battles by id
const uint32_t PT_BATTLE_GUIDE_CHILD_LABEL = 6;

// Children of an entry of the list.
const uint32_t PT_BATTLE_ENTRY_CHILD_ICON = 0;
const uint32_t PT_BATTLE_ENTRY_CHILD_SELECTION = 1;
const uint32_t PT_BATTLE_ENTRY_CHILD_DESCRIPTION = 2;
const uint32_t PT_BATTLE_ENTRY_CHILD_TITLE = 3;
// An entry notifies the list 7 (select me) on a press, then this on a double click.
const uint32_t PT_BATTLE_ENTRY_NOTIFY_DOUBLE_CLICK = 8;

// The guide; it expects the current map to be an outpost of map type 4 or 15 and closes itself in
// any other.
uint32_t PtBattleGuideProc(const FrameMsgHdr* hdr, void* data, void* result);
// An entry of the guide's list; its create parameter is the battle id (not 0) as a pointer value.
uint32_t PtBattleGuideEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
