// The interim operations of gminterim.h.
#include "ui/game/gminterim.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "char/cli/chcliapi.h"
#include "const/constskill.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "pref/pref.h"
#include "ui/uictltip.h"

void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum) {
    LogMsg(0, "GmPrefGetRange (interim) %u: %u..%u", pref, *minimum, *maximum);
}

const wchar_t* GmSkBuildDescription(uint32_t skillId, uint32_t, uint32_t, uint32_t concise) {
    const ConstSkill* skill = ConstSkillGet(skillId);
    return TextEncode(concise ? skill->shortDescription : skill->description);
}

const wchar_t* GmSkGetAttributeText(uint32_t skillId) {
    const TextId textEmpty = 1;
    uint32_t attribute = ConstSkillGet(skillId)->attribute;
    return TextEncode(attribute < CONST_ATTRIBUTES ? ConstAttribGetName(attribute) : textEmpty);
}

const wchar_t* GmSkGetTypeText(uint32_t skillId) {
    const TextId textNumber = 4;
    return TextEncodeArgs(textNumber, TEXT_PARAM_NUM1, ConstSkillGet(skillId)->type, TEXT_PARAM_END);
}

uint32_t GmInterimPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // An empty panel has nothing to click; some lie over the whole view (the cinematic layer) and
    // would take the clicks meant for the world and the panels under them.
    if (hdr->msgId == FRAME_MSG_CREATE)
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    return FrameDefProc(hdr, data, result);
}

void GmMatchCreate(uint32_t) {}

void GmLabelShowMapName(uint32_t) {}

uint32_t GmStartMenuIsItemEnabled(uint32_t) {
    return 0;
}

uint32_t GmStartMenuHasFloatingIcon(uint32_t) {
    return 0;
}

uint32_t GmStartMenuCreateFloatingIcon(uint32_t, uint32_t, uint32_t) {
    return 0;
}

uint32_t GmDialogShow(uint32_t, uint32_t, bool, void*) {
    return 0;
}

void GmDialogRestore(uint32_t) {}

void GmDialogRefreshKeys(uint32_t) {}

void GmViewGetCustomization(uint32_t, GmViewCustomization* record) {
    record->codeCount = 0;
}

void GmViewApplyCustomization(uint32_t, uint32_t) {}

void GmViewSubscribeUiMessages(uint32_t) {}

void HelpGuideAddMission(uint32_t, uint32_t) {}

void HelpGuideContextCreate() {}

void HelpGuideContextDestroy() {}

void HelpGuideContextReset() {}

void PersonContextCreate() {}

void PersonContextDestroy() {}

void PersonContextReset() {}

void PersonUpdate(float) {}

namespace {

const uint32_t GM_SK_ATTRIBUTE_NONE = 51;
const uint32_t GM_SK_TITLE_NONE = 48;
const uint32_t GM_SK_PREF_CONCISE = 50;
const uint32_t GM_SK_TEXT_EMPTY = 1;
const uint32_t GM_SK_TEXT_NUMBER = 4;
const uint32_t GM_SK_TEXT_LITERAL = 8;

}  // namespace

uint32_t GmSkGetAttributeLevel(uint32_t skillId, uint32_t agent) {
    ASSERT_MSG(skillId, "skillId");
    ASSERT_MSG(agent, "agentId");
    const ConstSkill* skill = ConstSkillGet(skillId);
    if (skill->group != GM_SK_TITLE_NONE || skill->attribute >= GM_SK_ATTRIBUTE_NONE)
        return 0;
    const CharCliAttribEntry* entry = CharCliAgentGetAttrib(agent, skill->attribute);
    return entry ? entry->value : 0;
}

uint32_t GmSkIsUsable(uint32_t) {
    return 1;
}

const wchar_t* GmSkGetDescription(uint32_t skillId) {
    uint32_t top = ConstSkillGet(skillId)->group != GM_SK_TITLE_NONE ? 15 : 12;
    return GmSkBuildDescription(skillId, 0, top, PrefGetFlag(GM_SK_PREF_CONCISE));
}

const wchar_t* GmSkGetDescriptionEx(uint32_t skillId, uint32_t level) {
    return GmSkBuildDescription(skillId, level, level, PrefGetFlag(GM_SK_PREF_CONCISE));
}

const wchar_t* GmSkFormatQuarters(float value) {
    ASSERT_MSG(value >= 0, "value >= 0");
    static const wchar_t* const fractions[] = {L"", L"\u00BC", L"\u00BD", L"\u00BE"};
    uint32_t quarters = MathRoundToUnsigned(value * 4);
    if (value > 0 && !quarters)
        quarters = 1;
    const wchar_t* text = quarters < 4 ? TextEncode(GM_SK_TEXT_EMPTY)
                                       : TextEncodeArgs(GM_SK_TEXT_NUMBER, TEXT_PARAM_NUM1, quarters / 4, TEXT_PARAM_END);
    if (quarters % 4)
        text = TextConcatArgs(text, GM_SK_TEXT_LITERAL, TEXT_PARAM_STR1, fractions[quarters % 4], TEXT_PARAM_END);
    return text;
}

uint32_t GmTipSkillProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

uint8_t AvCharGetComboState(uint32_t) {
    return 0;
}
