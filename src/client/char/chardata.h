// Pure helpers of the character data: the packed appearance word, attribute point costs, the
// experience curve and the skill trainer's prices. The character client, the composite models,
// character creation, the skill trainer and the progress bars call them; none keeps state.
#pragma once

#include <cstdint>

#include "engine/const/constchar.h"  // CHAR_APPEARANCES, CHAR_PROFESSIONS

// The slots of the appearance word.
const uint32_t CHAR_APPEARANCE_PROFESSION = 3;
const uint32_t CHAR_APPEARANCE_RACE = 4;
const uint32_t CHAR_APPEARANCE_SEX = 6;

const uint32_t CHAR_APPEARANCE_RACES = 3;
const uint32_t CHAR_APPEARANCE_SEXES = 2;

// Attribute levels run from 0 to CHAR_ATTRIB_LEVELS - 1.
const uint32_t CHAR_ATTRIB_LEVELS = 13;

// --- Appearance word ---

// `value` masked to the bits of `slot` (below CHAR_APPEARANCES) and shifted into place; value
// 0xFFFFFFFF gives the slot's mask.
uint32_t CharDataAppearancePack(uint32_t slot, uint32_t value);

// The bits of `slot` in `appearance`, shifted down.
uint32_t CharDataAppearanceUnpack(uint32_t slot, uint32_t appearance);

// --- Attribute points ---

// The points given back when an attribute goes down from `level` (below CHAR_ATTRIB_LEVELS) to
// the level below; 0 for level 0.
uint32_t CharDataAttribGetPointsPrev(uint32_t level);

// The points that raise an attribute from `level` (below CHAR_ATTRIB_LEVELS) to the next;
// 0xFFFFFFFF at the top level.
uint32_t CharDataAttribGetPointsNext(uint32_t level);

// --- Experience ---

// The experience that step `step` of the curve requires, saturated at 0xFFFFFFFF.
uint32_t CharDataExperienceGetSkillRequirement(uint32_t step);

// Writes the bounds of the curve's step that holds `experience`: *low <= experience < *high,
// except at the top of the 32-bit range, where *high saturates at 0xFFFFFFFF.
void CharDataExperienceGetRange(uint32_t experience, uint32_t* low, uint32_t* high);

// --- Skill trainer ---

// The trainer's price at `index`; an index past the table gives its last price.
uint32_t CharDataGetSkillPrice(uint32_t index);
