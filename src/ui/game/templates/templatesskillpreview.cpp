// TemplatesSkillPreviewProc of templatesint.h: a skill template's professions, attributes and the
// eight skills as the current map would show them.
#include <utility>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmskhelpers.h"
#include "ui/game/gmtipskill.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templatespreview.h"
#include "ui/game/templates/templatessummary.h"

namespace templatesskillpreview {

// Shows one skill template as a line of professions, a line of attributes and a row of skill
// images. OnCreate makes the children empty; Fill then sets their content from m_data, and
// m_agent, if there is one, decides which professions are marked as refused. Profession, skill and
// attribute ids are checked against their tables before use, since a template may hold values
// outside them. Measure and Place get their heights from the same two helpers, LineHeight and
// ImageSide, and must go on doing so for the content to fit the size asked for.
const uint32_t TEXT_NO_PROFESSION = 3;
const uint32_t TEXT_JOIN_PROFESSIONS = 767;
const uint32_t TEXT_ATTRIBUTE = 47348;
const uint32_t TEXT_JOIN_ATTRIBUTES = 9;
// Sealed decks deal the bar alias of the build's skill.
const uint32_t SKILL_BUILD_ALIAS = 411;
const uint32_t SKILL_BAR_ALIAS = 3068;
// The skill tooltip at the template's attribute value, none above the highest rank.
const uint32_t TIP_POWER_AT_LEVEL = 2;
// Compared with the skill's attribute id in FillSkill, not with a rank: an id above 50 gets level
// 0 without a lookup.
const uint32_t TIP_ATTRIBUTE_MAX = 50;
const float CODE_BUTTON_IMAGE_SIDE = 32;

class SkillPreview : public TemplatesPreview<AccountTemplateDataSkill> {
public:
    void OnCreate(void*) override {
        for (uint32_t slot = 0; slot < ACCOUNT_TEMPLATE_SKILLS; ++slot)
            FrameCreate(m_frameId, 0, TEMPLATES_SKILL_CHILD_SKILL_FIRST + slot, GmCtlSkImageProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, TEMPLATES_SKILL_CHILD_ATTRIBUTES, CtlTextMlProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, TEMPLATES_SKILL_CHILD_PROFESSIONS, CtlTextMlProc, nullptr, nullptr);
        // Hidden until FillAttributes has something to show; LineHeight counts a hidden line as 0,
        // so it takes no room.
        FrameShow(Child(TEMPLATES_SKILL_CHILD_ATTRIBUTES), false);
    }

private:
    bool CodeButton() const { return FrameTestStyles(m_frameId, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON) != 0; }

    void Fill() override {
        FillProfessions();
        // The test comes before the decrement, so the unsigned slot runs from the last one down to
        // 0 and the loop ends without using a wrapped value.
        for (uint32_t slot = ACCOUNT_TEMPLATE_SKILLS; slot-- > 0;)
            FillSkill(slot);
        FillAttributes();
    }

    static const wchar_t* ProfessionName(uint32_t profession) {
        return TextEncode(ConstCharGetProfessionName(profession));
    }

    void FillProfessions() {
        uint32_t flags = 0;
        // Only the flags are wanted, not the verdict. Without an agent they stay 0 and no name is
        // marked.
        if (m_agent)
            TemplatesSkillsCanApply(m_agent, m_data, &flags);
        TArray<wchar_t> line;
        const uint32_t primary = m_data.profPrimary, secondary = m_data.profSecondary;
        // Without a valid primary profession the secondary is not looked at, even if it is set.
        if (primary == CHAR_PROFESSION_NONE || primary >= CHAR_PROFESSIONS) {
            TextEncodeTo(&line, TEXT_NO_PROFESSION);
        } else if (secondary == CHAR_PROFESSION_NONE || secondary >= CHAR_PROFESSIONS) {
            TemplatesAppendMarked(&line, ProfessionName(primary), (flags & TEMPLATES_REFUSED_PROFESSION) != 0);
        } else {
            // Each name is built on its own so that a mark covers just that name: a locked
            // secondary leaves the primary unmarked.
            TArray<wchar_t> first, second;
            TemplatesAppendMarked(&first, ProfessionName(primary), (flags & TEMPLATES_REFUSED_PROFESSION) != 0);
            TemplatesAppendMarked(&second, ProfessionName(secondary), (flags & TEMPLATES_REFUSED_SECONDARY_LOCKED) != 0);
            TextEncodeArgsTo(&line, TEXT_JOIN_PROFESSIONS, TEXT_PARAM_SEG1, first.Ptr(), TEXT_PARAM_SEG2, second.Ptr(),
                             TEXT_PARAM_END);
        }
        CtlTextMlSetCodedText(Child(TEMPLATES_SKILL_CHILD_PROFESSIONS), line.Ptr());
    }

    // The skill the current map shows for the stored one.
    static uint32_t ShownSkill(uint32_t skillId) {
        skillId = GmSkGetMapLinkedSkill(skillId);
        const uint32_t map = MissionCliGetMapId();
        // The comparison uses the id after map linking, and the range check has to precede the
        // lookup by map. In a sealed deck map 411 becomes 3068; elsewhere it stays.
        if (skillId == SKILL_BUILD_ALIAS && map < MISSIONS && ConstMapIsSealedDeck(map))
            skillId = SKILL_BAR_ALIAS;
        return skillId;
    }

    uint32_t AttributeValue(uint32_t attribute) const {
        // Bounded by the array as well as by attribCount, which comes from the template and could
        // be larger. The first match counts; an attribute not listed gives 0.
        for (uint32_t i = 0; i < m_data.attribCount && i < ACCOUNT_TEMPLATE_ATTRIBS; ++i)
            if (m_data.attrib[i] == attribute)
                return m_data.attribValue[i];
        return 0;
    }

    void FillSkill(uint32_t slot) {
        const uint32_t image = Child(TEMPLATES_SKILL_CHILD_SKILL_FIRST + slot);
        uint32_t skillId = m_data.skill[slot];
        if (skillId >= CONST_SKILLS) {
            LogMsg(TEMPLATES_LOG_WARNING, "Templates: skill %u of slot %u is past the skill table; left out", skillId,
                   slot);
            // From here an id past the table is treated like an empty slot.
            skillId = 0;
        }
        if (skillId)
            skillId = ShownSkill(skillId);
        // Sent for 0 too, so that a slot filled by an earlier template is emptied.
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skillId)), nullptr);
        if (CodeButton())
            return;
        if (!skillId) {
            // Takes away the tooltip an earlier template may have left on this image.
            FrameClearTooltip(image);
            return;
        }
        // Uses the skill shown, not the one stored, so after an alias the level follows the shown
        // skill's attribute. The lookup needs a nonzero id, which the return above ensures.
        const uint32_t attribute = ConstSkillGet(skillId)->attribute;
        const uint32_t level = attribute > TIP_ATTRIBUTE_MAX ? 0 : AttributeValue(attribute);
        const TipSkillMsgCreate tip = {skillId, 0, TIP_POWER_AT_LEVEL, 0, level};
        FrameSetTooltip(image, 0, GmTipSkillProc, &tip, sizeof(tip));
    }

    // Highest value first.
    void FillAttributes() {
        // Holds indexes into m_data, so sorting leaves the template itself untouched and keeps
        // each attribute with its value.
        uint32_t order[ACCOUNT_TEMPLATE_ATTRIBS] = {};
        uint32_t count = 0;
        for (uint32_t i = 0; i < m_data.attribCount && i < ACCOUNT_TEMPLATE_ATTRIBS; ++i)
            if (m_data.attrib[i] < CONST_ATTRIBUTES)
                order[count++] = i;
        // Passes repeat until one makes no swap. The strict comparison keeps equal values in
        // template order: values 9, 12, 12 start as indexes 0, 1, 2 and end as 1, 2, 0.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (uint32_t i = 1; i < count; ++i) {
                if (m_data.attribValue[order[i - 1]] < m_data.attribValue[order[i]]) {
                    std::swap(order[i - 1], order[i]);
                    swapped = true;
                }
            }
        }
        TArray<wchar_t> line;
        for (uint32_t i = 0; i < count; ++i) {
            if (i)
                TextAppendTo(&line, TEXT_JOIN_ATTRIBUTES);
            const uint32_t index = order[i];
            const wchar_t* name = TextEncode(ConstAttribGetName(m_data.attrib[index]));
            TextAppendArgsTo(&line, TEXT_ATTRIBUTE, TEXT_PARAM_NUM1, m_data.attribValue[index], TEXT_PARAM_SEG1, name,
                             TEXT_PARAM_END);
        }
        const uint32_t attributes = Child(TEMPLATES_SKILL_CHILD_ATTRIBUTES);
        // With no known attribute the line is hidden, and whatever text it had before is simply
        // left in it.
        FrameShow(attributes, count != 0);
        if (count)
            CtlTextMlSetCodedText(attributes, line.Ptr());
    }

    // With the code button the side is fixed; otherwise the row shares the width, so 400 gives
    // eight images of 50.
    float ImageSide(float width) const { return CodeButton() ? CODE_BUTTON_IMAGE_SIDE : width / ACCOUNT_TEMPLATE_SKILLS; }

    float LineHeight(uint32_t code, float width) const {
        Vec2 size = {0, 0};
        if (FrameIsShown(Child(code)))
            FrameMeasure(&size, Child(code), Vec2{width, 0});
        return size.y;
    }

    // Frame coordinates grow upwards: the lines at the top, the skills in a row under them.
    void Place(const FrameMsgLayout& layout) const override {
        const float width = layout.clientWidth;
        // Rectangles are placed by their lower edge. With a height of 100 and lines of 20 and 16,
        // the lines sit at 80 and 64, and images of side 32 at 32.
        float top = layout.clientHeight;
        for (uint32_t code : {TEMPLATES_SKILL_CHILD_PROFESSIONS, TEMPLATES_SKILL_CHILD_ATTRIBUTES}) {
            const float height = LineHeight(code, width);
            FrameSetRect(Child(code), Vec2{0, top - height}, Vec2{width, height});
            top -= height;
        }
        const float side = ImageSide(width);
        for (uint32_t slot = 0; slot < ACCOUNT_TEMPLATE_SKILLS; ++slot)
            FrameSetRect(Child(TEMPLATES_SKILL_CHILD_SKILL_FIRST + slot), Vec2{side * slot, top - side},
                         Vec2{side, side});
    }

    void Measure(const FrameMsgMeasure& measure) const override {
        // With the code button the available width is ignored and the row asks for 32 * 8 = 256.
        // The lines are measured at the chosen width because their height may depend on it.
        const float width = CodeButton() ? CODE_BUTTON_IMAGE_SIDE * ACCOUNT_TEMPLATE_SKILLS : measure.availWidth;
        const float lines =
            LineHeight(TEMPLATES_SKILL_CHILD_PROFESSIONS, width) + LineHeight(TEMPLATES_SKILL_CHILD_ATTRIBUTES, width);
        *measure.result = Vec2{width, lines + ImageSide(width)};
    }
};

}  // namespace templatesskillpreview

uint32_t TemplatesSkillPreviewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<templatesskillpreview::SkillPreview>(hdr, data, result);
}
