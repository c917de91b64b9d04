// The skill list's grouping strategies of gmctlsklistint.h: the group value, place and name of a
// skill under each sort method.
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constchar.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklistcontext.h"
#include "ui/game/controls/gmctlsklistint.h"
#include "ui/game/gmskhelpers.h"

namespace {

// Sorts a skill into a group for the list's headers. GmCtlSkListGroupOf fetches the skill's
// constant record and hands it to the one function for the sort method, which returns the group's
// value, its place among the groups and its encoded name. Skills with equal values belong
// together, and a lower place comes first. Where the value itself gives the order, SkSortSame uses
// it for both; the attribute, profession and type groupings set the place separately. Nothing is
// kept between calls.
const uint8_t SK_SORT_TITLE_NONE = '0';
const uint32_t SK_SORT_ATTRIBUTE_NONE = CONST_ATTRIBUTES;
// Title groups are numbered after the attributes and the "no attribute" value, so the three kinds
// cannot collide in one value.
const uint32_t SK_SORT_TITLE_BASE = SK_SORT_ATTRIBUTE_NONE + 1;
const uint32_t SK_SORT_NO_RECHARGE = 0x7FFFFFFF;
const uint32_t SK_SORT_ADRENALINE_STRIKE = 25;
// The two bases keep energy and adrenaline costs apart and set their order: no cost is 0, then
// adrenaline, then energy. 4 strikes give 0x10004 and 10 energy gives 0x2000A.
const uint32_t SK_SORT_ENERGY_GROUP = 0x20000;
const uint32_t SK_SORT_ADRENALINE_GROUP = 0x10000;
// Skill types the type grouping splits further.
const uint32_t SK_SORT_TYPE_FOLDED = 16;
const uint32_t SK_SORT_TYPE_FOLDED_INTO = 10;
const uint32_t SK_SORT_TYPE_BY_WEAPON = 14;
const uint32_t SK_SORT_TYPE_BY_FLAG = 6;
const uint32_t SK_SORT_TYPE_BY_PROFESSION = 22;
const uint32_t SK_SORT_TYPE_FLAG_BIT = 23;

enum SkSortText : TextId {
    SK_SORT_TEXT_NO_ATTRIBUTE = 886,
    SK_SORT_TEXT_NO_CHAPTER = 888,
    SK_SORT_TEXT_NO_COST = 892,
    SK_SORT_TEXT_ADRENALINE = 58915,
    SK_SORT_TEXT_ENERGY = 58916,
    SK_SORT_TEXT_NO_RECHARGE = 58917,
    SK_SORT_TEXT_NEVER_RECHARGES = 58918,
    SK_SORT_TEXT_RECHARGE = 58919,
    SK_SORT_TEXT_INSTANT = 58920,
    SK_SORT_TEXT_ACTIVATION = 58921,
    SK_SORT_TEXT_ELITE = 59869,
    SK_SORT_TEXT_NOT_ELITE = 59870,
    SK_SORT_TEXT_NO_PROFESSION = 57818,
    SK_SORT_TEXT_OTHER_PROFESSION = 57819,
    SK_SORT_TEXT_PRIMARY = 57820,
    SK_SORT_TEXT_PROFESSION = 57821,
    SK_SORT_TEXT_SECONDARY = 57822,
};

// The codes serve as places and, up to OTHER, as indexes into the names in SkSortByProfession, so
// their order matters twice.
enum SkSortProfessionCode : uint32_t {
    SK_SORT_PROFESSION_NONE,
    SK_SORT_PROFESSION_PRIMARY,
    SK_SORT_PROFESSION_SECONDARY,
    SK_SORT_PROFESSION_OTHER,
    SK_SORT_PROFESSION_NO_AGENT,
};

// The argument list is variadic and has to end with TEXT_PARAM_END.
const wchar_t* SkSortNumbered(TextId id, uint32_t number) {
    return TextEncodeArgs(id, TEXT_PARAM_NUM1, number, TEXT_PARAM_END);
}

GmCtlSkListGrouping SkSortSame(uint32_t value, const wchar_t* name) {
    return GmCtlSkListGrouping{value, value, name};
}

// Places only the three kinds: attributes at 0, titles at 1 and the rest at 2. Groups of the same
// kind share a place, so it does not order them among themselves.
GmCtlSkListGrouping SkSortByAttribute(const ConstSkill& skill) {
    if (skill.attribute != SK_SORT_ATTRIBUTE_NONE)
        return GmCtlSkListGrouping{skill.attribute, 0, GmSkGetAttributeText(skill.id)};
    // The upper bound keeps the title lookup within its range; a number beyond it falls through to
    // "no attribute".
    if (skill.group != SK_SORT_TITLE_NONE && skill.group < CONST_TITLES)
        return GmCtlSkListGrouping{SK_SORT_TITLE_BASE + skill.group, 1,
                                   TextEncode(ConstTitleGetClientData(skill.group)->name)};
    return GmCtlSkListGrouping{SK_SORT_ATTRIBUTE_NONE, 2, TextEncode(SK_SORT_TEXT_NO_ATTRIBUTE)};
}

GmCtlSkListGrouping SkSortByChapter(const ConstSkill& skill) {
    ASSERT_MSG(skill.campaign < CHAPTERS, "groupIndex < CHAPTER_GROUPING_CHAPTER_TERM");
    // An out-of-range campaign is reported and then counted as 0, the group named "no chapter", so
    // the name lookup stays in range.
    uint32_t chapter = skill.campaign < CHAPTERS ? skill.campaign : 0;
    return SkSortSame(chapter, TextEncode(chapter ? ConstChapterGetName(chapter) : SK_SORT_TEXT_NO_CHAPTER));
}

GmCtlSkListGrouping SkSortByCost(const ConstSkill& skill) {
    // Energy is tested first, so a skill with both costs is grouped by energy. The group uses the
    // converted cost, not the stored field.
    if (uint32_t energy = ConstSkillGetEnergy(skill.energy))
        return SkSortSame(SK_SORT_ENERGY_GROUP + energy, SkSortNumbered(SK_SORT_TEXT_ENERGY, energy));
    if (skill.adrenaline) {
        // Rounds up to whole strikes of 25: 80 gives (80 + 24) / 25 = 4, while 75 gives exactly 3.
        uint32_t strikes = (skill.adrenaline + SK_SORT_ADRENALINE_STRIKE - 1) / SK_SORT_ADRENALINE_STRIKE;
        return SkSortSame(SK_SORT_ADRENALINE_GROUP + strikes, SkSortNumbered(SK_SORT_TEXT_ADRENALINE, strikes));
    }
    return SkSortSame(0, TextEncode(SK_SORT_TEXT_NO_COST));
}

GmCtlSkListGrouping SkSortByElite(const ConstSkill& skill) {
    bool elite = (skill.flags & SKILL_FLAG_ELITE) != 0;
    return SkSortSame(elite ? 0 : 1, TextEncode(elite ? SK_SORT_TEXT_ELITE : SK_SORT_TEXT_NOT_ELITE));
}

// The value is the profession and the place is its relation to the agent, so different professions
// with the same relation stay separate groups. Without an agent (0) there is no relation, and the
// group is named after the profession.
GmCtlSkListGrouping SkSortByProfession(const ConstSkill& skill, uint32_t agent) {
    const TextId names[] = {SK_SORT_TEXT_NO_PROFESSION, SK_SORT_TEXT_PRIMARY, SK_SORT_TEXT_SECONDARY,
                            SK_SORT_TEXT_OTHER_PROFESSION};
    uint32_t code = SK_SORT_PROFESSION_NO_AGENT;
    // Tested before the agent's professions, so a skill without a profession cannot match an agent
    // whose secondary profession is also none.
    if (skill.profession == CHAR_PROFESSION_NONE)
        code = SK_SORT_PROFESSION_NONE;
    else if (agent && skill.profession == CharCliAgentGetPrimaryProfession(agent))
        code = SK_SORT_PROFESSION_PRIMARY;
    else if (agent && skill.profession == CharCliAgentGetSecondaryProfession(agent))
        code = SK_SORT_PROFESSION_SECONDARY;
    else if (agent)
        code = SK_SORT_PROFESSION_OTHER;
    // NO_AGENT lies one past the end of `names`, so it must be handled before the array is
    // indexed.
    const wchar_t* name =
        code == SK_SORT_PROFESSION_NO_AGENT
            ? TextEncodeArgs(SK_SORT_TEXT_PROFESSION, TEXT_PARAM_SEG1,
                             TextEncode(ConstCharGetProfessionName(skill.profession)), TEXT_PARAM_END)
            : TextEncode(names[code]);
    return GmCtlSkListGrouping{skill.profession, code, name};
}

// The raw recharge is value and place at once: 0 comes first, and the "never" marker 0x7FFFFFFF
// comes after every smaller recharge.
GmCtlSkListGrouping SkSortByRecharge(const ConstSkill& skill) {
    const wchar_t* name = skill.recharge == 0                     ? TextEncode(SK_SORT_TEXT_NO_RECHARGE)
                          : skill.recharge == SK_SORT_NO_RECHARGE ? TextEncode(SK_SORT_TEXT_NEVER_RECHARGES)
                                                                  : SkSortNumbered(SK_SORT_TEXT_RECHARGE, skill.recharge);
    return SkSortSame(skill.recharge, name);
}

// Type t (16 counted as 10) split by the provided combination and weapon of type 14, by a flag of
// type 6 and by the profession of type 22.
GmCtlSkListGrouping SkSortByType(const ConstSkill& skill) {
    uint32_t type = skill.type == SK_SORT_TYPE_FOLDED ? SK_SORT_TYPE_FOLDED_INTO : skill.type;
    // Other types get CHAR_PROFESSIONS here and a combination of 4 below, so these fields do not
    // split them.
    uint32_t profession = skill.type == SK_SORT_TYPE_BY_PROFESSION ? skill.profession : CHAR_PROFESSIONS;
    uint32_t combo = skill.type == SK_SORT_TYPE_BY_WEAPON ? (skill.data48 & 0xFF) : 4;
    uint32_t split = skill.type == SK_SORT_TYPE_BY_WEAPON ? skill.weapon
                     : skill.type == SK_SORT_TYPE_BY_FLAG ? (skill.flags >> SK_SORT_TYPE_FLAG_BIT) & 1
                                                          : 0;
    // Packs the profession into bits 0 to 7, the type from 8, the split from 16 and the
    // combination from 28. Type 14 with combination 1 and weapon 8 gives 0x10080E00 plus the
    // profession field. The fields stay apart only while profession and type are below 256, the
    // split below 4096 and the combination below 16.
    uint32_t value = (combo << 28) + (split << 16) + (type << 8) + profession;
    return GmCtlSkListGrouping{value, 0, GmSkGetTypeText(skill.id)};
}

GmCtlSkListGrouping SkSortByActivation(const ConstSkill& skill) {
    // Groups by whole thousandths, so fractions stay distinct as integers: 0.75 gives 750 and 2
    // gives 2000. Rounding absorbs small floating-point errors that truncation would turn into a
    // neighbouring group.
    uint32_t value = uint32_t(std::lround(1000.0 * double(skill.activation)));
    const wchar_t* name = skill.activation > 0 ? TextEncodeArgs(SK_SORT_TEXT_ACTIVATION, TEXT_PARAM_SEG1,
                                                                GmSkFormatQuarters(skill.activation), TEXT_PARAM_END)
                                               : TextEncode(SK_SORT_TEXT_INSTANT);
    return SkSortSame(value, name);
}

}  // namespace

// `agent` matters only to method 4 and may be 0. The record is dereferenced at once, so `skillId`
// must have one. An unknown method asserts and then puts every skill into group 0.
GmCtlSkListGrouping GmCtlSkListGroupOf(uint32_t sortMethod, uint32_t skillId, uint32_t agent) {
    const ConstSkill& skill = *ConstSkillGet(skillId);
    switch (sortMethod) {
    case 0: return SkSortByAttribute(skill);
    case 1: return SkSortByChapter(skill);
    case 2: return SkSortByCost(skill);
    case 3: return SkSortByElite(skill);
    case 4: return SkSortByProfession(skill, agent);
    case 5: return SkSortByRecharge(skill);
    case 6: return SkSortByType(skill);
    case 7: return SkSortByActivation(skill);
    default: ASSERT_NO_SWITCH_CASE(sortMethod); return SkSortSame(0, TextEncode(SK_SORT_TEXT_NO_COST));
    }
}
