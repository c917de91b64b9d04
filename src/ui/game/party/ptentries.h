// The roster items of party members that are agents: a hero inside its owner's player entry, a
// henchman, and a team agent (a pet or another allied agent); and the commander button that heroes
// and pets carry. Each shows its agent as a status bar, asks its roster to select it when clicked
// (PT_ITEM_NOTIFY_SELECT) and highlights itself when the roster's selection names it
// (PT_ITEM_MSG_SELECTION).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// A hero's slot among its owner's heroes (data: the index by value); its commander button shows
// the index + 1.
const uint32_t PT_HERO_MSG_SET_SLOT = 72;
// A team agent's notification that it may have become a pet (value: the agent id).
const uint32_t PT_TEAM_AGENT_NOTIFY_CHANGED = 6;

// The items; the create parameter of each is the party client's UI payload (PartyCliUiEntry) of
// its hero, henchman or minion. A hero whose ids make no member key, or a payload without an
// entry, makes an item that shows nothing and asks for nothing.
uint32_t PtHeroProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtHenchmanProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtTeamAgentProc(const FrameMsgHdr* hdr, void* data, void* result);

// The 20-unit check button that commands a hero or pet; its caption is the number of its command.
uint32_t PtAgentCommanderBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
