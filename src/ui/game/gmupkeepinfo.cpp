// The upkeep tooltip of gmupkeepinfo.h.
#include "ui/game/gmupkeepinfo.h"

#include "base/rtl/assertion.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avview.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/uictltip.h"

namespace {

// Fills and lays out a three-line tooltip on top of the product tooltip panel. The create message
// makes the three text children and then fills them from the create record; the measure and layout
// messages walk the same list of child codes with the same placement flags, so the size asked for
// matches the way the lines are later placed. No state is kept between messages: each step finds
// the lines again by child code.
const uint32_t UPKEEP_INFO_CLASS_FLAGS = 0x20;
const uint32_t UPKEEP_INFO_TEXT_STYLE = 0x300;
const uint32_t UPKEEP_INFO_SKILL_COLOR = 0xFFFFFF80;
const uint32_t UPKEEP_INFO_COLOR = 0xFFFFFFFF;
// Shown for an agent that is no character, and the hint line.
const uint32_t UPKEEP_INFO_TEXT_NOT_CHARACTER = 704;
const uint32_t UPKEEP_INFO_TEXT_HINT = 1114;
// Each line at the left edge of what is left, taken off its top.
const uint32_t UPKEEP_INFO_PLACEMENT = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_HEIGHT;
const uint32_t UPKEEP_INFO_LINES[] = {GM_UPKEEP_INFO_CHILD_SKILL, GM_UPKEEP_INFO_CHILD_TARGET,
                                      GM_UPKEEP_INFO_CHILD_HINT};

uint32_t UpkeepInfoLine(uint32_t frameId, uint32_t code, uint32_t color) {
    uint32_t line = FrameGetChild(frameId, code);
    CtlTextSetColor(line, color);
    CtlTextSetTextStyle(line, 0);
    return line;
}

// The lines are created before the record is checked, so with a null record the tooltip still has
// its three children, left without text, and measure and layout find them by code.
void UpkeepInfoCreate(uint32_t frameId, const GmUpkeepInfoCreate* create) {
    for (uint32_t code : UPKEEP_INFO_LINES)
        FrameCreate(frameId, UPKEEP_INFO_TEXT_STYLE, code, CtlTextProc, nullptr, nullptr);
    ASSERT_MSG(create, "msg.createParam");
    if (!create)
        return;
    uint32_t skill = UpkeepInfoLine(frameId, GM_UPKEEP_INFO_CHILD_SKILL, UPKEEP_INFO_SKILL_COLOR);
    CtlTextSetCodedText(skill, TextEncode(ConstSkillGet(create->skill)->name));
    uint32_t target = UpkeepInfoLine(frameId, GM_UPKEEP_INFO_CHILD_TARGET, UPKEEP_INFO_COLOR);
    // The name lookup is made only for an agent of the character kind; an agent of another kind
    // gets text 704 instead.
    if (AvAgentGetKind(create->targetAgent) == AV_KIND_CHAR)
        CtlTextSetCodedText(target, CharCliAgentGetName(create->targetAgent));
    else
        CtlTextSetCodedText(target, TextEncode(UPKEEP_INFO_TEXT_NOT_CHARACTER));
    uint32_t hint = UpkeepInfoLine(frameId, GM_UPKEEP_INFO_CHILD_HINT, UPKEEP_INFO_COLOR);
    CtlTextSetCodedText(hint, TextEncode(UPKEEP_INFO_TEXT_HINT));
    FrameSetMouseFlags(frameId, 0, ~0u);
}

// One rectangle is shared by the three calls. Each line takes its height off the top, so the order
// of UPKEEP_INFO_LINES is the order on screen from top to bottom.
void UpkeepInfoLayout(uint32_t frameId, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    for (uint32_t code : UPKEEP_INFO_LINES)
        FrameMarginsPlace(FrameGetChild(frameId, code), UPKEEP_INFO_PLACEMENT, &margins, nullptr);
}

// Must keep the order and flags of UpkeepInfoLayout: it stacks the lines the same way, but in the
// available size, and gathers the space they need in measure.result.
void UpkeepInfoMeasure(uint32_t frameId, const FrameMsgMeasure& measure) {
    MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
    for (uint32_t code : UPKEEP_INFO_LINES)
        FrameMarginsAdd(FrameGetChild(frameId, code), UPKEEP_INFO_PLACEMENT, &margins, measure.result, nullptr);
}

}  // namespace

uint32_t GmUpkeepInfoProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlTipProc;
        query->baseFlags |= UPKEEP_INFO_CLASS_FLAGS;
        break;
    }
    case FRAME_MSG_CREATE:
        // The data points at the create parameter, which is itself a pointer, hence the double
        // indirection.
        UpkeepInfoCreate(hdr->frameId, *static_cast<const GmUpkeepInfoCreate* const*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        UpkeepInfoLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_MEASURE:
        UpkeepInfoMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data));
        break;
    default:
        break;
    }
    // Handled messages go on to the default procedure as well; none of the cases returns early.
    return FrameDefProc(hdr, data, result);
}
