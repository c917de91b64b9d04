// The level text of the attribute list's rows (attriblist.h).
#include "base/rtl/assertion.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribint.h"
#include "ui/game/attrib/attriblist.h"
#include "ui/game/attrib/gmtipcharattrib.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlborder.h"

namespace {

// Shows one attribute's effective level as coloured text inside a bordered frame and keeps it
// current. AttribLevelProc receives the frame's messages; creation makes a record holding the
// agent and attribute, then the text child, the tooltip and the subscription. LevelFill does the
// drawing, both at creation and whenever a change message names the same agent and attribute. It
// reads the entry afresh each time, so no level is kept in the record.
const uint32_t LEVEL_TEXT_STYLE = 0xA4000;
const uint32_t LEVEL_TEXT_FLAGS = 64;
const uint32_t LEVEL_TEXT_NUMBER = 4;
const MathRect LEVEL_MARGINS = {0, 1, 0, 1};

struct AttribLevel {
    uint32_t frameId;
    uint32_t agent;
    uint32_t attribute;
};

// The colour compares the shown level, not the raw value, with the base. With base 3 and value
// 0xFFFFFFFE the shown level is 0, which is below 3 and takes the lower colour; base 10 and value
// 12 takes the higher one. An agent without the attribute gives a zeroed entry, so 0 appears in
// the base colour.
void LevelFill(const AttribLevel& level) {
    const CharCliAttribEntry entry = AttribGetEntry(level.agent, level.attribute);
    const uint32_t shown = AttribShownLevel(entry);
    const uint32_t text = FrameGetChild(level.frameId, ATTRIB_LEVEL_CHILD_TEXT);
    CtlTextSetCodedText(text, TextEncodeArgs(LEVEL_TEXT_NUMBER, TEXT_PARAM_NUM1, shown, TEXT_PARAM_END));
    CtlTextSetColor(text, shown < entry.baseValue   ? ATTRIB_LEVEL_COLOR_LOWER
                          : shown > entry.baseValue ? ATTRIB_LEVEL_COLOR_HIGHER
                                                    : ATTRIB_LEVEL_COLOR_BASE);
}

void LevelCreate(const FrameMsgHdr* hdr, const void* data) {
    // The message data points to the create parameter, which is itself a pointer, hence the double
    // indirection.
    const auto* param = *static_cast<const AttribRowParam* const*>(data);
    ASSERT_MSG(param, "msg.createParam");
    AttribLevel* level = GmPanelRecordCreate<AttribLevel>(hdr);
    // Agent and attribute are copied because the row's parameter is a local of the code that adds
    // the row and is gone once creation ends.
    level->agent = param->agent;
    level->attribute = param->attribute;
    const uint32_t text = FrameCreate(level->frameId, LEVEL_TEXT_STYLE, ATTRIB_LEVEL_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
    CtlTextSetTextStyle(text, LEVEL_TEXT_FLAGS);
    // Needs the text child and both record fields, so it comes after them.
    LevelFill(*level);
    const GmTipCharAttribParam tip = {level->agent, level->attribute};
    FrameSetTooltip(level->frameId, GM_TIP_CHAR_ATTRIB_LEVEL, GmTipCharAttribProc, &tip, sizeof(tip));
    FrameUpdateTooltip(level->frameId, FRAME_TIP_UPPER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_RIGHT,
                       Vec2{-79, 0});
    FrameSubscribe(level->frameId, UI_MSG_CHAR_ATTRIB_CHANGED);
}

}  // namespace

uint32_t AttribLevelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlBorderProc; return 0;
    case FRAME_MSG_CREATE: LevelCreate(hdr, data); return 0;
    default: break;
    }
    // Creation and the base query are answered above because there is no record to find at that
    // point.
    AttribLevel* level = GmPanelRecordGet<AttribLevel>(hdr);
    if (!level)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<AttribLevel>(hdr); return 0;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = LEVEL_MARGINS; return 0;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        FrameSetRect(FrameGetChild(level->frameId, ATTRIB_LEVEL_CHILD_TEXT), Vec2{0, -1},
                     Vec2{layout.clientWidth, layout.clientHeight});
        // Goes on to FrameDefProc, so the default layout still runs after the text is placed.
        break;
    }
    case UI_MSG_CHAR_ATTRIB_CHANGED: {
        const auto& change = *static_cast<const CharCliAttribChange*>(data);
        // Every level text hears every change, so both the agent and the attribute must match.
        if (change.agent == level->agent && change.entry->id == level->attribute)
            LevelFill(*level);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
