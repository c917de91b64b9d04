// The skill tooltip of gmtipskill.h.
#include "ui/game/gmtipskill.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/pref/pref.h"
#include "engine/const/constkey.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskstat.h"
#include "ui/game/gmkeyname.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmskhelpers.h"
#include "ui/uictltip.h"

namespace {

// Runs the tooltip panel of one skill: a header line with the name at the left and the statistics
// at the right, and the description below it. Creation copies the create record and makes a child
// for each statistic the skill's constant data calls for. Measuring and layout then look up which
// of those children exist instead of testing the skill again. The header stays as created; the
// messages the panel subscribes to rewrite only the description, from the stored record.
const uint32_t TIP_SKILL_CHILD_STYLE = 0x300;
const uint32_t TIP_SKILL_HINT_KEY_ACTION = 208;
const uint32_t TIP_SKILL_TEXT_HINT_GAP = 7;
const uint32_t TIP_SKILL_TEXT_DISABLE_AI = 54515;
const uint32_t TIP_SKILL_TEXT_ENABLE_AI = 56680;
const uint32_t TIP_SKILL_RECHARGE_NONE = 0x7FFFFFFF;
const uint32_t TIP_SKILL_SPECIAL_UPKEEP = 0x20000;
const uint32_t TIP_SKILL_FLAG_UPKEEP = 0x1;
const float TIP_SKILL_STAT_MIN_WIDTH = 35;
const float TIP_SKILL_MIN_WIDTH = 200;
const float TIP_SKILL_GAP = 5;
const float TIP_SKILL_STAT_OVERHANG = 4;
// Large enough to act as no limit: the header texts are measured on one line and the description
// at its full height.
const float TIP_SKILL_MEASURE_LIMIT = 10000;
const uint32_t TIP_SKILL_PLACE_NAME = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const uint32_t TIP_SKILL_PLACE_STAT = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_RIGHT;
const uint32_t TIP_SKILL_PLACE_DESCRIPTION = FRAME_PLACE_TOP | FRAME_PLACE_LEFT;

// Statistics from the right edge leftward; the recharge stands rightmost.
enum TipSkillStat : uint32_t {
    // These values serve both as child codes in the panel and as the statistic handed to
    // GmCtlSkStatProc, so they must stay distinct from the codes of the name and the description.
    TIP_SKILL_STAT_ADRENALINE = 1,
    TIP_SKILL_STAT_ENERGY = 3,
    TIP_SKILL_STAT_SACRIFICE = 4,
    TIP_SKILL_STAT_ACTIVATION = 5,
    TIP_SKILL_STAT_RECHARGE = 6,
    TIP_SKILL_STAT_SPECIAL = 7,
    TIP_SKILL_STAT_UPKEEP = 9,
};
// Creation, measuring and layout all walk this list. In layout an earlier entry takes its place at
// the right first, so reordering the list reorders the display.
const uint32_t TIP_SKILL_STAT_ORDER[] = {TIP_SKILL_STAT_RECHARGE,  TIP_SKILL_STAT_ACTIVATION, TIP_SKILL_STAT_ADRENALINE,
                                         TIP_SKILL_STAT_ENERGY,    TIP_SKILL_STAT_UPKEEP,     TIP_SKILL_STAT_SACRIFICE,
                                         TIP_SKILL_STAT_SPECIAL};

struct TipSkill {
    uint32_t frameId;
    TipSkillMsgCreate create;
};

// Decides whether a statistic gets a child at all; one that is left out takes no room in the
// header.
bool TipSkillHasStat(const ConstSkill* skill, uint32_t stat) {
    switch (stat) {
    case TIP_SKILL_STAT_ADRENALINE: return (skill->adrenaline & 0xFFFF) != 0;
    // The field is an index into the energy values, not an amount, so its range is tested before
    // the lookup.
    case TIP_SKILL_STAT_ENERGY: return skill->energy < CONST_ENERGY_VALUES && ConstSkillGetEnergy(skill->energy) != 0;
    case TIP_SKILL_STAT_SACRIFICE: return skill->healthSacrifice != 0;
    case TIP_SKILL_STAT_UPKEEP: return skill->extraCost != 0 && (skill->flags & TIP_SKILL_FLAG_UPKEEP);
    case TIP_SKILL_STAT_RECHARGE: return skill->recharge != 0 && skill->recharge != TIP_SKILL_RECHARGE_NONE;
    case TIP_SKILL_STAT_ACTIVATION: return skill->activation != 0;
    // This tests `upkeep` for one particular value, while TIP_SKILL_STAT_UPKEEP above goes by
    // `extraCost` and a flag.
    case TIP_SKILL_STAT_SPECIAL: return skill->upkeep == TIP_SKILL_SPECIAL_UPKEEP;
    default: return false;
    }
}

const wchar_t* TipSkillHint(uint32_t tipFlags) {
    // The caller asks for a hint only when some flag is set, so without the disable bit the enable
    // text is the one left.
    uint32_t text = (tipFlags & GM_TIP_SKILL_FLAG_SHOW_DISABLE_AI_HINT) ? TIP_SKILL_TEXT_DISABLE_AI : TIP_SKILL_TEXT_ENABLE_AI;
    return TextEncodeArgs(text, TEXT_PARAM_SEG1, GmKeyGetName(TIP_SKILL_HINT_KEY_ACTION), TEXT_PARAM_END);
}

void TipSkillWriteDescription(const TipSkill* tip) {
    const TipSkillMsgCreate& create = tip->create;
    const wchar_t* text = nullptr;
    switch (create.powerType) {
    case GM_TIP_SKILL_POWER_AGENT:
        // The attribute level is fetched at each write and not stored, which is why simply writing
        // again is enough after the agent's attributes change.
        text = GmSkGetDescriptionEx(create.skillId, GmSkGetAttributeLevel(create.skillId, create.agentId));
        break;
    case GM_TIP_SKILL_POWER_RANGE: text = GmSkGetDescription(create.skillId); break;
    case GM_TIP_SKILL_POWER_LEVEL: text = GmSkGetDescriptionEx(create.skillId, create.level); break;
    default: ASSERT_NO_SWITCH_CASE(m_powerType); return;
    }
    // The hint is joined to the description as one text, so it has to be added again on every
    // rewrite.
    if (create.tipFlags) {
        text = TextConcat(text, TIP_SKILL_TEXT_HINT_GAP);
        text = TextConcatCoded(text, TipSkillHint(create.tipFlags));
    }
    CtlTextMlSetCodedText(FrameGetChild(tip->frameId, GM_TIP_SKILL_CHILD_DESCRIPTION), text);
}

void TipSkillCreateChild(const TipSkill* tip, uint32_t code, FrameProc proc, void* param) {
    uint32_t child = FrameCreate(tip->frameId, TIP_SKILL_CHILD_STYLE, code, proc, param, nullptr);
    FrameSetMouseFlags(child, 0, ~0u);
}

void TipSkillCreate(const FrameMsgHdr* hdr, const void* param) {
    ASSERT_MSG(param, "msg.createParam");
    auto* tip = GmPanelRecordCreate<TipSkill>(hdr);
    // The record is copied because later rewrites still need the skill, the agent and the flags.
    tip->create = *static_cast<const TipSkillMsgCreate*>(param);
    const TipSkillMsgCreate& create = tip->create;
    ASSERT_MSG(create.skillId, "m_skillId");
    // The two hints exclude each other; having neither is fine.
    ASSERT_MSG(create.tipFlags != (GM_TIP_SKILL_FLAG_SHOW_DISABLE_AI_HINT | GM_TIP_SKILL_FLAG_SHOW_ENABLE_AI_HINT),
               "!(m_tipSkillFlags & FLAG_SHOW_DISABLE_AI_HINT) || !(m_tipSkillFlags & FLAG_SHOW_ENABLE_AI_HINT)");
    const ConstSkill* skill = ConstSkillGet(create.skillId);
    for (uint32_t stat : TIP_SKILL_STAT_ORDER) {
        if (!TipSkillHasStat(skill, stat))
            continue;
        // This record lives for one pass of the loop, so the child has to read it while it is
        // being created.
        GmCtlSkStatCreate record = {create.skillId, stat};
        TipSkillCreateChild(tip, stat, GmCtlSkStatProc, &record);
    }
    TipSkillCreateChild(tip, GM_TIP_SKILL_CHILD_NAME, CtlTextMlProc, const_cast<wchar_t*>(TextEncode(skill->name)));
    TipSkillCreateChild(tip, GM_TIP_SKILL_CHILD_DESCRIPTION, CtlTextMlProc, nullptr);
    TipSkillWriteDescription(tip);
    // Only this power type looks up the agent's level when writing; with a range or a given level
    // these changes would not alter the text.
    if (create.powerType == GM_TIP_SKILL_POWER_AGENT) {
        FrameSubscribe(tip->frameId, UI_MSG_CHAR_ATTRIB_CHANGED);
        FrameSubscribe(tip->frameId, UI_MSG_TITLE_CHANGED);
    }
    // Every power type listens for this, since the concise preference affects the description in
    // all of them.
    FrameSubscribe(tip->frameId, PREF_MSG_FLAG_CHANGED);
}

Vec2 TipSkillMeasureChild(uint32_t child, float width) {
    Vec2 size = {0, 0};
    if (child)
        FrameMeasure(&size, child, Vec2{width, TIP_SKILL_MEASURE_LIMIT});
    return size;
}

// The header's height (name and statistics) and the sum of its widths.
Vec2 TipSkillHeader(const TipSkill* tip) {
    Vec2 name = TipSkillMeasureChild(FrameGetChild(tip->frameId, GM_TIP_SKILL_CHILD_NAME), TIP_SKILL_MEASURE_LIMIT);
    float width = name.x + 2, tallestStat = 0;
    for (uint32_t stat : TIP_SKILL_STAT_ORDER) {
        uint32_t child = FrameGetChild(tip->frameId, stat);
        if (!child)
            continue;
        Vec2 size = TipSkillMeasureChild(child, TIP_SKILL_MEASURE_LIMIT);
        // Each statistic counts as at least 35 wide, the same minimum TipSkillLayout gives it. A
        // name 100 wide with statistics of 20 and 50 makes 102 + 35 + 50 = 187.
        width += std::max(TIP_SKILL_STAT_MIN_WIDTH, size.x);
        tallestStat = std::max(tallestStat, size.y);
    }
    // Statistics may reach 4 units past the header: a name 16 high beside statistics 18 high gives
    // 16, since 18 - 4 is only 14.
    return Vec2{width, std::max({name.y, tallestStat - TIP_SKILL_STAT_OVERHANG, 0.0f})};
}

void TipSkillMeasure(const TipSkill* tip, const FrameMsgMeasure& measure) {
    uint32_t description = FrameGetChild(tip->frameId, GM_TIP_SKILL_CHILD_DESCRIPTION);
    Vec2 header = TipSkillHeader(tip);
    float width = header.x;
    // A narrow header lets the description widen the panel up to 200. With a header of 187, a
    // description that needs 160 leaves the width at 187 and one that fills 200 makes it 200. From
    // 200 on the header alone sets the width. The height is measured last because wrapping depends
    // on the final width.
    if (width < TIP_SKILL_MIN_WIDTH)
        width = std::max(width, TipSkillMeasureChild(description, TIP_SKILL_MIN_WIDTH).x);
    *measure.result = Vec2{width, header.y + TIP_SKILL_GAP + TipSkillMeasureChild(description, width).y};
}

void TipSkillLayout(const TipSkill* tip, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    // The name takes its width from the left first; the statistics then share what remains, from
    // the right edge inward.
    FrameMarginsPlace(FrameGetChild(tip->frameId, GM_TIP_SKILL_CHILD_NAME), TIP_SKILL_PLACE_NAME, &margins, nullptr);
    for (uint32_t stat : TIP_SKILL_STAT_ORDER) {
        uint32_t child = FrameGetChild(tip->frameId, stat);
        if (!child)
            continue;
        FrameMarginsParams params = {};
        params.inputMask = FRAME_MARGINS_WIDTH_MIN;
        params.width = TIP_SKILL_STAT_MIN_WIDTH;
        FrameMarginsPlace(child, TIP_SKILL_PLACE_STAT, &margins, &params);
    }
    uint32_t description = FrameGetChild(tip->frameId, GM_TIP_SKILL_CHILD_DESCRIPTION);
    Vec2 size = TipSkillMeasureChild(description, layout.clientWidth);
    // The description gets a fresh rectangle because the header has used up the width of
    // `margins`. Its top edge is lowered by the header and the gap: in a client area 100 high with
    // a header of 16, it stands at 79.
    MathRect below = {0, 0, layout.clientWidth, layout.clientHeight - TipSkillHeader(tip).y - TIP_SKILL_GAP};
    FrameMarginsParams params = {};
    params.inputMask = FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT;
    params.width = size.x;
    params.height = size.y;
    FrameMarginsPlace(description, TIP_SKILL_PLACE_DESCRIPTION, &below, &params);
}

void TipSkillOnUiMessage(const TipSkill* tip, uint32_t msgId, const void* data, uintptr_t value) {
    const ConstSkill* skill = ConstSkillGet(tip->create.skillId);
    switch (msgId) {
    case UI_MSG_CHAR_ATTRIB_CHANGED: {
        const auto* change = static_cast<const CharCliAttribChange*>(data);
        // Attribute changes arrive for other agents and other attributes too. The entry can be
        // null and is tested before its id is read.
        if (change->agent == tip->create.agentId && change->entry && change->entry->id == skill->attribute)
            TipSkillWriteDescription(tip);
        return;
    }
    case UI_MSG_TITLE_CHANGED:
        // This message's number comes in `value`, not behind `data`.
        if (value == skill->group)
            TipSkillWriteDescription(tip);
        return;
    // Only the preference message is left here, because GmTipSkillProc passes on just these three.
    // A further message would have its data read as a PrefChange.
    default:
        if (static_cast<const PrefChange*>(data)->pref == GM_SK_PREF_FLAG_CONCISE)
            TipSkillWriteDescription(tip);
        return;
    }
}

}  // namespace

uint32_t GmTipSkillProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc;
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CREATE:
        TipSkillCreate(hdr, *static_cast<void**>(data));
        return FrameDefProc(hdr, data, result);
    default: break;
    }
    auto* tip = GmPanelRecordGet<TipSkill>(hdr);
    if (!tip)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<TipSkill>(hdr);
        break;
    case FRAME_MSG_MEASURE: TipSkillMeasure(tip, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case FRAME_MSG_LAYOUT: TipSkillLayout(tip, *static_cast<const FrameMsgLayout*>(data)); break;
    case UI_MSG_CHAR_ATTRIB_CHANGED:
    case UI_MSG_TITLE_CHANGED:
    // The result argument is passed on as a plain number, which is how the title message delivers
    // its value; it is not used as a pointer here.
    case PREF_MSG_FLAG_CHANGED: TipSkillOnUiMessage(tip, hdr->msgId, data, uintptr_t(result)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
