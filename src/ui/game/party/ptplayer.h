// The roster item of a player: the player's status bar with, below it, an entry for every hero the
// player controls; for the local player in an outpost also the ready menu and the hero selector;
// and the assist button beside the entry while the player has called a target.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The player's heroes an entry shows at most.
const uint32_t PT_PLAYER_HEROES = 7;

// The entry; its create parameter is the party client's UI payload (PartyCliUiEntry) of the player.
uint32_t PtPlayerProc(const FrameMsgHdr* hdr, void* data, void* result);

// Messages of the assist button: answers whether it sits on the entry's right side (data: uint32_t*
// out); puts it there or not (data: flag by value); marks it the latest call or not (data: flag by
// value).
const uint32_t PT_ASSIST_MSG_IS_RIGHT = 81;
const uint32_t PT_ASSIST_MSG_SET_RIGHT = 82;
const uint32_t PT_ASSIST_MSG_SET_LATEST = 83;
// The button that selects the player's called target; its caption is the assist key's name.
uint32_t PtAssistButtonProc(const FrameMsgHdr* hdr, void* data, void* result);

// The hero selector: a drop list of the account's heroes not in the party, which adds the one
// chosen.
uint32_t PtHeroSelectProc(const FrameMsgHdr* hdr, void* data, void* result);
// Whether the local player may add a hero now: the own party is below the map's party size and
// holds fewer heroes than PT_PLAYER_HEROES.
bool PtHeroSelectIsOffered();
