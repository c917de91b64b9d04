// The skill statistic: one cost or time of a skill (energy, adrenaline, activation, recharge and
// the like) as a small icon beside its value, with a tooltip naming the statistic. Skill cards,
// detailed skill list rows and skill tooltips show them. The value is read once, at creation:
// owners make a new statistic when the skill changes.
#pragma once

#include <cstdint>

#include "engine/const/constskill.h"
#include "engine/frame/frame.h"

// Statistic types; the ones without a name show a placeholder or a fixed value.
enum GmCtlSkStatType : uint32_t {
    GM_CTL_SKILL_STAT_PLACEHOLDER,
    GM_CTL_SKILL_STAT_ADRENALINE,
    GM_CTL_SKILL_STAT_FIVE_PERCENT,
    GM_CTL_SKILL_STAT_ENERGY,
    GM_CTL_SKILL_STAT_SACRIFICE,
    GM_CTL_SKILL_STAT_ACTIVATION,
    GM_CTL_SKILL_STAT_RECHARGE,
    GM_CTL_SKILL_STAT_UPKEEP,
    GM_CTL_SKILL_STAT_BLANK,
    GM_CTL_SKILL_STAT_EXTRA_COST,
    GM_CTL_SKILL_STAT_TYPES
};

// The create parameter: a skill below CONST_SKILLS and a type below GM_CTL_SKILL_STAT_TYPES.
struct GmCtlSkStatCreate {
    uint32_t skillId;
    uint32_t type;
};

// Children by child code.
const uint32_t GM_CTL_SK_STAT_CHILD_ICON = 0;
const uint32_t GM_CTL_SK_STAT_CHILD_VALUE = 1;

uint32_t GmCtlSkStatProc(const FrameMsgHdr* hdr, void* data, void* result);

// The statistics a skill shows, by column: its cost (energy or adrenaline), activation, recharge
// and the one extra it may carry (upkeep, sacrifice or extra cost); GM_CTL_SKILL_STAT_TYPES where
// it has none. Skill cards and detailed skill list rows show them.
enum GmCtlSkStatColumn : uint32_t {
    GM_CTL_SK_STAT_COLUMN_COST,
    GM_CTL_SK_STAT_COLUMN_ACTIVATION,
    GM_CTL_SK_STAT_COLUMN_RECHARGE,
    GM_CTL_SK_STAT_COLUMN_EXTRA,
    GM_CTL_SK_STAT_COLUMNS
};
void GmCtlSkStatColumnsOf(const ConstSkill& skill, uint32_t types[GM_CTL_SK_STAT_COLUMNS]);

// The coded value text of statistic `type` of `skill`, a temporary text.
const wchar_t* GmCtlSkStatValueText(const ConstSkill& skill, uint32_t type);
