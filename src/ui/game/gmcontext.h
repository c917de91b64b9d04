// The game context: what the in-game windows remember while the player stays signed in, across
// the destruction of their frames and across maps (the deck builder's pages, the hero commanders,
// the world map's zoom, the battle guide's choices, the party search's tab). The UI context makes,
// resets (when another account signs in) and ends it; with it live the memories of the
// automated-tournament, guild, help-guide, observer and friend-notification windows, and the quest
// log's groups, which keep their expanded states for the next account too.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t GM_DECK_BUILDER_PAGES = 8;
// The battle guide's battle kind when none was chosen.
const uint32_t GM_BATTLE_KIND_NONE = 11;

// The hero command panels' rows: each of the local player's heroes keeps one while it is commanded.
const uint32_t GM_HERO_COMMANDER_SLOTS = 7;
// No roster position known yet.
const uint32_t GM_HERO_ROSTER_UNKNOWN = 0xFFFFFFFF;

// A commanded hero. The roster index is the hero's place among the local player's own heroes in
// the party and numbers its panel; the slot never changes while the record lives, so the hero
// keeps its dialog row.
struct GmHeroCommander {
    uint32_t rosterIndex;
    uint32_t slotIndex;
    uint32_t heroId;
};

struct GmContext {
    // Entry 0 for the controlled character, 1..7 for the heroes in roster order.
    uint32_t deckBuilderPages[GM_DECK_BUILDER_PAGES];
    // Sorted by hero id; the operations of gmherocommander.h keep it.
    TArray<GmHeroCommander> heroCommanders;
    // The hero id in each commander slot, 0 for a free slot.
    uint32_t heroCommanderSlot[GM_HERO_COMMANDER_SLOTS];
    float worldMapZoom;
    uint32_t battleKind;
    // The battle guide's name filters of map types 15 and 4, each at least its terminating 0.
    TArray<wchar_t> nameFilterA;
    TArray<wchar_t> nameFilterB;
    uint32_t partySearchTab;
};

// Makes the context and the windows' memories that live with it; a second one is a fatal error.
void GmContextCreate();
// Ends them.
void GmContextDestroy();
// Forgets what they remember (and the skill lists' groups) for the next account.
void GmContextReset();
// The context; a fatal error before its creation.
GmContext* GmContextGet();
