// The deck builder's own helpers: what the editor's skill list holds for a character.
#pragma once

#include <cstdint>

#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/deck/deckbuilder.h"

// The most entries one skill of the player's pool gets: a bar holds no more copies.
const uint32_t GM_DECK_COPIES_MAX = 8;
// The largest sealed deck dealt, ten times a deal of twenty cards: every card is an entry of the
// skill list, and a size from the preferences or the settings could otherwise ask for any number.
const uint32_t GM_DECK_SEALED_SIZE_MAX = 200;

// The text that stands for no character.
const uint32_t GM_DECK_TEXT_NONE = 3;
// Set: the editor shows the skill list and the bar; clear: the description page.
const uint32_t GM_DECK_PREF_FLAG_LIST_MODE = 12;

// Whether the current map is an outpost, where skills and professions may change.
bool IDeckInOutpost();

// Adds one entry of `skillId` to the skill list `list`, as the current map lists it when
// `substitute`. An id outside the skill table (the server's) is logged and skipped.
void IDeckAddSkill(uint32_t list, uint32_t skillId, bool substitute);
// Fills the emptied skill list `list` with what `agent` (not 0) may put on its bar: the bar itself
// in region-5 mode, the sealed deck or the skill pool of the controlled character, the account's
// unlocked skills that fit a hero. Any other agent is logged and gets nothing.
void IDeckFillList(uint32_t list, uint32_t agent, const GmDeckSealedSettings& settings);
// The word that remembers `agent`'s list position: the controlled character's, or one of the
// first seven heroes'; null for any other agent.
uint32_t* IDeckRememberedWord(uint32_t agent);
