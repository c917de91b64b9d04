// The fields of the packed appearance word that player composites read.
#pragma once

#include <cstdint>

const uint32_t APPEARANCE_FACE = 0;
const uint32_t APPEARANCE_HAIR_COLOR = 1;
const uint32_t APPEARANCE_HAIR_STYLE = 2;
const uint32_t APPEARANCE_PROFESSION = 3;
const uint32_t APPEARANCE_RACE = 4;
const uint32_t APPEARANCE_HEIGHT = 5;  // signed, -8..7
const uint32_t APPEARANCE_SEX = 6;
const uint32_t APPEARANCE_SKIN_COLOR = 7;
const uint32_t APPEARANCE_SLOTS = 8;
// Races with composite parts; the race field has room for one more.
const uint32_t COMPOSITE_APPEARANCE_RACES = 3;

// Field `slot` of a packed appearance word, the height sign-extended.
int32_t ICompositeAppearanceField(uint32_t slot, uint32_t appearance);
