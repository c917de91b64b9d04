// Services of the game interface that the shell and other windows call.
#pragma once

#include <cstdint>

#include "pref/pref.h"

// The description of skill `skillId`, concise or full, as coded text: its values from attribute
// level 0 to 15, or to 12 for a skill that is no title's.
const wchar_t* GmGetSkillDescription(uint32_t skillId, uint32_t concise);

// The choices of mapped value preference `kind`: pairs {value the client uses, value stored with
// the server}, the first giving the default. Kind 0 is the tournament's party sort, 16 to 18 the
// skill list's rarity filter, sort method and view mode; other kinds have none (null, 0).
void GmGetPrefChoices(uint32_t kind, const PrefMapping** table, uint32_t* count);
// The skill list's choices of kinds 16 to 18; null and 0 for other kinds.
void GmGetEnumPrefChoices(uint32_t kind, const PrefMapping** table, uint32_t* count);
// The tournament party sort's two choices: the plain list (1), then the opponent pairs (0).
void GmGetDefaultPrefChoices(const PrefMapping** table, uint32_t* count);
