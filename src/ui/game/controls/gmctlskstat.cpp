// The skill statistic of gmctlskstat.h.
#include "ui/game/controls/gmctlskstat.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmskhelpers.h"
#include "ui/uictltip.h"

namespace {

const uint32_t SK_STAT_ICON_ART = 9131;
// Image numbers in the table of looks must stay below this; the highest one used there is 10.
const uint32_t SK_STAT_ICON_IMAGES = 11;
const uint32_t SK_STAT_ICON_STYLE = 0x300;
const uint32_t SK_STAT_VALUE_STYLE = 0x88300;
const int32_t SK_STAT_VALUE_TEXT_STYLE = 1;
// Shared by the icon and the value, which SkStatLayout places one after the other in the same
// margins.
const uint32_t SK_STAT_PLACE_FLAGS = FRAME_PLACE_RIGHT | FRAME_PLACE_CENTER | FRAME_PLACE_TAKE_WIDTH;
const float SK_STAT_ICON_GAP = 16;
// Adrenaline is counted in strikes of 25 points.
const uint32_t SK_STAT_ADRENALINE_PER_STRIKE = 25;

// The same text id stands as the tip text of three entries in SK_STAT_LOOKS.
const uint32_t SK_STAT_TEXT_PLACEHOLDER = 3;
const uint32_t SK_STAT_TEXT_NUMBER = 4;
const uint32_t SK_STAT_TEXT_UPKEEP = 5;
const uint32_t SK_STAT_TEXT_PERCENT = 858;

struct SkStatLook {
    uint32_t iconImage;
    uint32_t tipText;
};
// Indexed directly by statistic type, so the rows have to stay in the order of the type constants.
const SkStatLook SK_STAT_LOOKS[GM_CTL_SKILL_STAT_TYPES] = {
    {8, 3}, {4, 905}, {5, 906}, {1, 907}, {7, 73188}, {2, 910}, {3, 908}, {0, 909}, {6, 3}, {10, 3},
};

// One list for all frames of this class: made at class init, closed at class shutdown, and only
// borrowed by the icons.
HFrameImageList s_iconImageList;

// What a frame shows, fixed at creation. No message changes the skill or type, so showing another
// one takes a new frame.
struct SkStat {
    uint32_t frameId = 0;
    uint32_t skillId = 0;
    uint32_t type = 0;
};

const wchar_t* SkStatNumber(uint32_t value) {
    return TextEncodeArgs(SK_STAT_TEXT_NUMBER, TEXT_PARAM_NUM1, value, TEXT_PARAM_END);
}

// The number is encoded first and then put as a segment into the percent text.
const wchar_t* SkStatPercent(uint32_t value) {
    return TextEncodeArgs(SK_STAT_TEXT_PERCENT, TEXT_PARAM_SEG1, SkStatNumber(value), TEXT_PARAM_END);
}

// The tooltip's record after the factory: which statistic of which skill it names.
struct SkStatTipRecord {
    // Has to stay the first member: SkStatTipFactory receives a pointer to this part and casts it
    // back to the whole record.
    UiTipFactoryRecord base;
    uint32_t skillId;
    uint32_t type;
};

// The tip's content, holding ids only. The value is looked up and encoded again on each call of
// Text, through the same function that fills the frame, so the two agree.
class SkStatTip : public UiTipContent {
public:
    SkStatTip(uint32_t skillId, uint32_t type) : m_skillId(skillId), m_type(type) {}
    const wchar_t* Text() override {
        return TextEncodeArgs(SK_STAT_LOOKS[m_type].tipText, TEXT_PARAM_SEG1, GmCtlSkStatValueText(*ConstSkillGet(m_skillId), m_type),
                              TEXT_PARAM_END);
    }
    bool OnMessage(const FrameMsgHdr*, void*, void*) override { return false; }
    void Messages(TArray<uint32_t>*) override {}

private:
    uint32_t m_skillId;
    uint32_t m_type;
};

UiTipContent* SkStatTipFactory(const UiTipFactoryRecord* record) {
    const auto* own = reinterpret_cast<const SkStatTipRecord*>(record);
    return MemNewObject<SkStatTip>(__FILE__, __LINE__, own->skillId, own->type);
}

// Checks the type before anything else uses it, since it indexes SK_STAT_LOOKS. A caller must
// therefore not pass the GM_CTL_SKILL_STAT_TYPES that GmCtlSkStatColumnsOf writes for an empty
// column.
void SkStatCreate(const FrameMsgHdr* hdr, const GmCtlSkStatCreate* param) {
    ASSERT_MSG(param, "msg.createParam");
    ASSERT_MSG(!*hdr->param, "!obj");
    ASSERT_MSG(param->type < GM_CTL_SKILL_STAT_TYPES, "type < GM_CTL_SKILL_STAT_TYPES");
    auto* stat = MemNewObject<SkStat>(__FILE__, __LINE__);
    *hdr->param = stat;
    stat->frameId = hdr->frameId;
    stat->skillId = param->skillId;
    stat->type = param->type;
    uint32_t icon = FrameCreate(hdr->frameId, SK_STAT_ICON_STYLE, GM_CTL_SK_STAT_CHILD_ICON, CtlImageListProc,
                                nullptr, nullptr);
    // Without the shared list the icon child still exists, just with no image, so layout and
    // measuring work the same.
    if (s_iconImageList)
        CtlImageListSetImage(icon, CtlImageListImage{s_iconImageList, SK_STAT_LOOKS[stat->type].iconImage});
    uint32_t value = FrameCreate(hdr->frameId, SK_STAT_VALUE_STYLE, GM_CTL_SK_STAT_CHILD_VALUE, CtlTextProc,
                                 const_cast<wchar_t*>(GmCtlSkStatValueText(*ConstSkillGet(stat->skillId), stat->type)), nullptr);
    FrameSetTextStyle(value, SK_STAT_VALUE_TEXT_STYLE);
    SkStatTipRecord tip = {{SkStatTipFactory}, stat->skillId, stat->type};
    // The tooltip belongs to the whole statistic and not to the icon or value alone.
    FrameSetTooltip(hdr->frameId, 0, UiTipFactoryProc, &tip, sizeof(tip));
}

// Both children are placed from one set of margins that is passed by address from call to call, so
// the order matters: the icon first, then the value in what remains.
void SkStatLayout(uint32_t frameId, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsPlace(FrameGetChild(frameId, GM_CTL_SK_STAT_CHILD_ICON), SK_STAT_PLACE_FLAGS, &margins, nullptr);
    FrameMarginsAdjust(SK_STAT_ICON_GAP, FRAME_EDGE_LEFT, &margins);
    FrameMarginsPlace(FrameGetChild(frameId, GM_CTL_SK_STAT_CHILD_VALUE), SK_STAT_PLACE_FLAGS, &margins, nullptr);
}

// Widths add up and the larger height counts: an icon of 16 by 16 and a value of 20 by 12 give 36
// by 16.
void SkStatMeasure(uint32_t frameId, const FrameMsgMeasure& measure) {
    Vec2 icon = {0, 0}, value = {0, 0};
    FrameMeasure(&icon, FrameGetChild(frameId, GM_CTL_SK_STAT_CHILD_ICON), Vec2{0, 0});
    FrameMeasure(&value, FrameGetChild(frameId, GM_CTL_SK_STAT_CHILD_VALUE), Vec2{0, 0});
    *measure.result = Vec2{icon.x + value.x, icon.y > value.y ? icon.y : value.y};
}

// Skill words that mean no recharge and an energy upkeep.
const uint32_t SK_STAT_NO_RECHARGE = 0x7FFFFFFF;
const uint32_t SK_STAT_UPKEEP_ENERGY = 0x20000;

}  // namespace

// Turns one statistic of a skill into encoded text, for both the frame and its tooltip. A type
// with no case of its own gets the placeholder text.
const wchar_t* GmCtlSkStatValueText(const ConstSkill& skill, uint32_t type) {
    switch (type) {
    case GM_CTL_SKILL_STAT_ADRENALINE:
        // Rounds up to whole strikes: 100 points give 124 / 25 = 4, and 80 give 104 / 25 = 4 as
        // well, because a part of a strike costs a full one.
        return SkStatNumber((skill.adrenaline + SK_STAT_ADRENALINE_PER_STRIKE - 1) / SK_STAT_ADRENALINE_PER_STRIKE);
    // Does not depend on the skill: always 5 percent.
    case GM_CTL_SKILL_STAT_FIVE_PERCENT: return SkStatPercent(5);
    case GM_CTL_SKILL_STAT_ENERGY: return SkStatNumber(ConstSkillGetEnergy(skill.energy));
    case GM_CTL_SKILL_STAT_SACRIFICE: return SkStatPercent(skill.healthSacrifice);
    case GM_CTL_SKILL_STAT_ACTIVATION: return GmSkFormatQuarters(skill.activation);
    case GM_CTL_SKILL_STAT_RECHARGE: return SkStatNumber(skill.recharge);
    // The amount is fixed at 1; the skill's upkeep word is not read here.
    case GM_CTL_SKILL_STAT_UPKEEP: return TextEncodeArgs(SK_STAT_TEXT_UPKEEP, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END);
    case GM_CTL_SKILL_STAT_EXTRA_COST: return SkStatNumber(skill.extraCost);
    default: return TextEncode(SK_STAT_TEXT_PLACEHOLDER);
    }
}

uint32_t GmCtlSkStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        // Class init and shutdown must alternate: a second init without a shutdown between them
        // would trip this assertion.
        ASSERT_MSG(!s_iconImageList, "!s_iconImageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(SK_STAT_ICON_ART, art);
        // Images of 16 by 16 in art of 128 by 32 make 8 columns and 2 rows, 16 places of which 11
        // are used.
        s_iconImageList = FrameImageListCreate(19, 7, 18, Coord2u(16, 16), Coord2u(128, 32), art, SK_STAT_ICON_IMAGES);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        ASSERT_MSG(s_iconImageList, "s_iconImageList");
        HandleCloseSafe(s_iconImageList);
        // Cleared so that a later class init passes its check and SkStatCreate does not use a
        // closed list.
        s_iconImageList = nullptr;
        break;
    case FRAME_MSG_CREATE: SkStatCreate(hdr, *static_cast<const GmCtlSkStatCreate* const*>(data)); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(static_cast<SkStat*>(*hdr->param));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_LAYOUT: SkStatLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: SkStatMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data)); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Chooses which statistic each column shows for a skill. GM_CTL_SKILL_STAT_TYPES, one past the
// last type, marks a column with nothing to show; all the columns are written, so the caller need
// not clear the array.
void GmCtlSkStatColumnsOf(const ConstSkill& skill, uint32_t types[GM_CTL_SK_STAT_COLUMNS]) {
    // The stored energy word goes through ConstSkillGetEnergy, as it does for the value text, so
    // the column and its number rest on the same cost.
    uint32_t energyCost = ConstSkillGetEnergy(skill.energy);
    // The cost column has room for one kind of cost, so a skill must not have both energy and
    // adrenaline.
    ASSERT_MSG(!(energyCost && skill.adrenaline), "!(energyCost && skillData.adrenaline)");
    types[GM_CTL_SK_STAT_COLUMN_COST] = energyCost       ? GM_CTL_SKILL_STAT_ENERGY
                                        : skill.adrenaline ? GM_CTL_SKILL_STAT_ADRENALINE
                                                           : GM_CTL_SKILL_STAT_TYPES;
    types[GM_CTL_SK_STAT_COLUMN_ACTIVATION] = skill.activation != 0 ? GM_CTL_SKILL_STAT_ACTIVATION : GM_CTL_SKILL_STAT_TYPES;
    // Both 0 and the special word 0x7FFFFFFF leave the column empty; without the second test that
    // word would be shown as a huge number.
    bool recharges = skill.recharge && skill.recharge != SK_STAT_NO_RECHARGE;
    types[GM_CTL_SK_STAT_COLUMN_RECHARGE] = recharges ? GM_CTL_SKILL_STAT_RECHARGE : GM_CTL_SKILL_STAT_TYPES;
    // Compares the whole word, so an upkeep with other or further bits does not count as energy
    // upkeep.
    bool hasEnergyUpkeep = skill.upkeep == SK_STAT_UPKEEP_ENERGY;
    ASSERT_MSG(!(hasEnergyUpkeep && skill.healthSacrifice), "!(hasEnergyUpkeep && skillData.healthSacrifice)");
    // Needs both a nonzero amount and the flag; an amount without the flag is not shown.
    bool extraCost = skill.extraCost && (skill.flags & SKILL_FLAG_EXTRA_COST);
    // One column for three statistics, with the first match winning. A skill with both a sacrifice
    // and an extra cost shows the sacrifice alone.
    types[GM_CTL_SK_STAT_COLUMN_EXTRA] = hasEnergyUpkeep         ? GM_CTL_SKILL_STAT_UPKEEP
                                         : skill.healthSacrifice ? GM_CTL_SKILL_STAT_SACRIFICE
                                         : extraCost             ? GM_CTL_SKILL_STAT_EXTRA_COST
                                                                 : GM_CTL_SKILL_STAT_TYPES;
}
