// The hero commander slots: which of the seven agent command panels shows each of the local
// player's heroes, and the number each panel shows. The in-game view keeps them in step with the
// party; the commander keys and the panels read them. Records live in the game context.
#pragma once

#include <cstdint>

#include "ui/game/gmcontext.h"

// Published to close politely, to open, and to close when open or else open the commander panel
// of a hero {hero id}.
const uint32_t UI_MSG_HERO_COMMANDER_CLOSE = 0x10000197;
const uint32_t UI_MSG_HERO_COMMANDER_OPEN = 0x10000198;
const uint32_t UI_MSG_HERO_COMMANDER_TOGGLE = 0x10000199;
// Published to retitle the panel of an agent {agent} whose number changed. Interim: numbered past
// the published range until the panels' messages are numbered by the server side.
const uint32_t UI_MSG_AGENT_COMMANDER_REFRESH = 0x100001BD;

// The first three slots' keys and window preferences form a block of their own; the other slots'
// follow in a second block.
const uint32_t GM_HERO_COMMANDER_SLOTS_LOW = 3;

// The record of `heroId`, made in the first free slot with an unknown roster index when there is
// none. Null, logged, for a hero id out of range or when all seven slots are taken.
GmHeroCommander* GmHeroCommanderAdd(uint32_t heroId);
// As GmHeroCommanderAdd, then numbers the record by the hero's place among the local player's own
// heroes in the party; a hero the party does not list keeps its number, logged.
GmHeroCommander* GmHeroCommanderAddFromParty(uint32_t heroId);
// The record of the first occupied slot at `*slot` or after it, with `*slot` moved past that
// slot; null when no slot up to the last is occupied.
GmHeroCommander* GmHeroCommanderNext(uint32_t* slot);
// The record of `heroId`; null when the hero is not commanded.
GmHeroCommander* GmHeroCommanderFind(uint32_t heroId);
// The record of exactly slot `slot`; null when the slot is free or beyond the last.
GmHeroCommander* GmHeroCommanderBySlot(uint32_t slot);
// Takes the local player's heroes from the party: drops the records of heroes no longer there,
// gives each listed hero a record numbered in party order, and asks for the panels of the slots
// the player left open.
void GmHeroCommanderSync();
// Drops the record of `heroId` (nothing when it has none) and moves the heroes numbered after it
// one number down, asking their panels to retitle.
void GmHeroCommanderRemove(uint32_t heroId);
