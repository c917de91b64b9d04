// Services of the game interface that the shell and other windows call.
#pragma once

#include <cstdint>

#include "client/pref/pref.h"

// The description of skill `skillId`, concise or full, as coded text: its values from attribute
// level 0 to 15, or to 12 for a skill that is no title's.
const wchar_t* GmGetSkillDescription(uint32_t skillId, uint32_t concise);

// The icon type of map `mapId` (below MISSIONS): its record's, or 10 for a location the character
// cannot reach yet.
uint32_t GmGetMissionIconType(uint32_t mapId);

// How many seconds `text` stays on screen: a second, and more for every character.
float GmGetTextDisplayTime(const wchar_t* text);

// The text id naming item type `itemType` under `flags`, GM_ITEM_TYPE_NO_TEXT when none does.
const uint32_t GM_ITEM_TYPE_NO_TEXT = 100298;
uint32_t GmGetItemTypeText(uint32_t itemType, uint32_t flags);

// The choices of mapped value preference `kind`: pairs {value the client uses, value stored with
// the server}, the first giving the default. Kind 0 is the tournament's party sort, 16 to 18 the
// skill list's rarity filter, sort method and view mode; other kinds have none (null, 0).
void GmGetPrefChoices(uint32_t kind, const PrefMapping** table, uint32_t* count);
// The skill list's choices of kinds 16 to 18; null and 0 for other kinds.
void GmGetEnumPrefChoices(uint32_t kind, const PrefMapping** table, uint32_t* count);
// The tournament party sort's two choices: the plain list (1), then the opponent pairs (0).
void GmGetDefaultPrefChoices(const PrefMapping** table, uint32_t* count);
