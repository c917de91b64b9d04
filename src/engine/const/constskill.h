// Skills, their attributes and the sealed decks: the skill table with its energy values, value
// scaling and the rule of which skill-bar slots conflict, the attribute table, and the decks that
// maps of sealed play deal from a seed. The skill bar, the skill cards and the deck builder read
// them.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t CONST_SKILLS = 3433;       // also the id that stands for no skill
const uint32_t CONST_ATTRIBUTES = 51;     // also the attribute that stands for none
const uint32_t CONST_ENERGY_VALUES = 19;
const uint32_t CONST_SKILL_BAR = 8;
const uint32_t CHAR_PROFESSION_NONE = 0;
const uint32_t CHAR_PROFESSIONS = 11;
const uint32_t CONST_PROFESSION_ALL = 11;  // ConstSealedDeckBuild: every profession's deck

// Skill flags.
const uint32_t SKILL_FLAG_EXTRA_COST = 1u << 0;
const uint32_t SKILL_FLAG_ELITE = 1u << 2;
const uint32_t SKILL_FLAG_REPEATABLE = 1u << 4;
const uint32_t SKILL_FLAG_LIMITED = 1u << 19;

// A skill; fields without a name here are read by the skill code of other modules.
struct ConstSkill {
    uint32_t id;
    uint32_t value4;
    uint32_t campaign;
    uint32_t type;
    uint32_t flags;
    uint32_t combo;  // bits 0 to 4: the conditions of the target the skill asks for
    uint32_t data24[3];
    uint32_t weapon;  // the weapon types it needs, 0 for none
    uint8_t profession;
    uint8_t attribute;
    uint8_t group;  // groups 5 and 6 exclude each other in a bar
    uint8_t byte43;
    uint32_t related;
    uint32_t data48;
    uint8_t extraCost;
    uint8_t energy;  // index into the energy values
    uint8_t healthSacrifice;
    uint8_t byte55;
    uint32_t adrenaline;
    float activation;  // seconds
    float time2;
    uint32_t upkeep;  // 0x20000 for an energy upkeep
    uint32_t data72;
    uint32_t recharge;  // seconds; 0 or 0x7FFFFFFF for none
    uint32_t data80[3];
    uint32_t param[3][2];  // values at attribute rank 0 and 15
    uint32_t effect[6];    // 2077 for none
    uint32_t fileId;
    uint32_t data144;
    uint32_t name;
    uint32_t shortDescription;
    uint32_t description;
};
static_assert(sizeof(ConstSkill) == 160, "a skill record is 160 bytes");

struct ConstAttrib {
    uint32_t profession;  // 11 for attributes of several professions
    uint32_t id;
    uint32_t name;
    uint32_t description;
    uint32_t primary;
};

// Skill `id` (below CONST_SKILLS) and energy value `index` (below CONST_ENERGY_VALUES).
const ConstSkill* ConstSkillGet(uint32_t id);
uint32_t ConstSkillGetEnergy(uint32_t index);
// Tests put CONST_SKILLS skill records of their own in place of the generated ones (to give a
// skill the type, flags or title a case needs); null gives the generated records back.
void ConstSkillTestSetSkills(const ConstSkill* skills);

// `low` + (`high` - `low`) x `rank` / 15, to the nearest integer (ties to even), never below 0.
int32_t ConstSkillCalcValue(int32_t rank, int32_t low, int32_t high);

// The slots of the skill bar `bar` (eight skill ids, each below CONST_SKILLS) that conflict with
// placing `skill` in `slot`: bit i for slot i.
uint32_t ConstSkillGetBarConflicts(uint32_t skill, uint32_t slot, const uint32_t* bar);

// 1 for the skill types 3, 15, 16 and 20, else 0.
uint32_t ConstSkillTypeCheck(uint32_t type);

// All CONST_SKILLS skills sorted by their attribute, respectively by their profession, for listing
// the skills of one attribute or profession; skills with equal keys come in no set order.
const ConstSkill* const* ConstSkillGetSortedByAttribute();
const ConstSkill* const* ConstSkillGetSortedByProfession();

// The fields of attribute `id` (below CONST_ATTRIBUTES).
uint32_t ConstAttribGetProfession(uint32_t id);
uint32_t ConstAttribGetName(uint32_t id);
uint32_t ConstAttribGetDescription(uint32_t id);
uint32_t ConstAttribIsPrimary(uint32_t id);

// The next attribute of `profession` after `*cursor` (0 to start), moving the cursor;
// CONST_ATTRIBUTES when there is none.
uint32_t ConstAttribGetNextOfProfession(uint32_t profession, uint32_t* cursor);

// Appends to `deck` the sealed deck of `size` cards dealt from `seed` for `profession` (0 none,
// 1 to 10, CONST_PROFESSION_ALL every one), without elites when `noElites`; a seed of 0 deals
// nothing. Decks of profession 0 or all hold the common skills too.
void ConstSealedDeckBuild(TArray<uint32_t>* deck, uint32_t seed, uint32_t size, uint32_t profession, bool noElites);

// Whether the 20-card deck of `seed` for `profession` holds `skill`, among its elites when `elite`;
// 1 for a seed of 0; profession 0 holds only the common skills, others beyond 10 nothing.
uint32_t ConstSealedDeckHasSkill(uint32_t skill, uint32_t seed, uint32_t profession, bool elite);

// The elite, respectively main, card count of a deck of `size` for `profession` (1 to 10).
uint32_t ConstSealedDeckGetEliteCount(uint32_t size, uint32_t profession);
uint32_t ConstSealedDeckGetMainCount(uint32_t size, uint32_t profession);

// Whether players on `mapId` play from sealed decks, respectively have every skill.
uint32_t ConstMapIsSealedDeck(uint32_t mapId);
uint32_t ConstMapIsSpecialSkillMap(uint32_t mapId);
