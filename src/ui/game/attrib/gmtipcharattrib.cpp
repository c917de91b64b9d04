// The attribute tooltip of gmtipcharattrib.h.
#include "ui/game/attrib/gmtipcharattrib.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictltip.h"

namespace {

// Builds the text of an attribute tooltip and replaces it whole whenever the client reports a
// relevant change. TipCreate keeps the agent and attribute in the frame's AttribTip record, makes
// the text child and fills it; later messages that match the record run the same TipUpdate. The
// record holds no levels or costs: TipBuildText reads them from the client each time, and picks
// the sections by the style in the message header.
const uint32_t TIP_CHILD_TEXT = 0;
const uint32_t TIP_TEXT_STYLE = 0x280;
const float TIP_WIDTH_MAX = 400;
// The coded text grows in steps of 128 words.
const uint32_t TIP_TEXT_CHUNK = 128;

const uint32_t TIP_TEXT_LINE_BREAK = 2;
const uint32_t TIP_TEXT_LEVEL = 707;
const uint32_t TIP_TEXT_LEVEL_CHANGED = 708;
const uint32_t TIP_TEXT_DECREASE = 709;
const uint32_t TIP_TEXT_DECREASE_LOCKED = 710;
const uint32_t TIP_TEXT_INCREASE = 711;
const uint32_t TIP_TEXT_INCREASE_SHORT = 712;

struct AttribTip {
    uint32_t frameId;
    uint32_t agent;
    uint32_t attribute;
};

void TipBeginSection(TArray<wchar_t>* text) {
    // A text of one element has room for a terminator at most, so it counts as empty and the first
    // section gets no breaks above it.
    if (text->Count() > 1) {
        TextAppendTo(text, TIP_TEXT_LINE_BREAK);
        TextAppendTo(text, TIP_TEXT_LINE_BREAK);
    }
}

void TipBuildText(const AttribTip& tip, uint32_t style, TArray<wchar_t>* text) {
    const CharCliAttribEntry entry = AttribGetEntry(tip.agent, tip.attribute);
    const uint32_t base = entry.baseValue;
    const uint32_t shown = AttribShownLevel(entry);
    TArray<wchar_t> name;
    TextEncodeTo(&name, ConstAttribGetName(tip.attribute));
    // Just these three bits decide; other style bits on the frame do not prevent the explanation.
    if (!(style & (GM_TIP_CHAR_ATTRIB_LEVEL | GM_TIP_CHAR_ATTRIB_DECREASE | GM_TIP_CHAR_ATTRIB_INCREASE))) {
        TextAppendCodedTo(text, name.Ptr());
        TextAppendTo(text, TIP_TEXT_LINE_BREAK);
        TextAppendTo(text, ConstAttribGetDescription(tip.attribute));
        return;
    }
    if (style & GM_TIP_CHAR_ATTRIB_LEVEL) {
        TipBeginSection(text);
        // A shown level that differs from the base selects the other text: base 2 shown as 5 uses
        // 708, base 3 shown as 3 uses 707.
        TextAppendArgsTo(text, shown == base ? TIP_TEXT_LEVEL : TIP_TEXT_LEVEL_CHANGED, TEXT_PARAM_NUM1, base, TEXT_PARAM_NUM2,
                         shown, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_END);
    }
    if (style & GM_TIP_CHAR_ATTRIB_DECREASE) {
        TipBeginSection(text);
        TextAppendArgsTo(text, TIP_TEXT_DECREASE, TEXT_PARAM_NUM1, entry.refund, TEXT_PARAM_NUM2, base, TEXT_PARAM_NUM3,
                         base - 1, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_END);
        // The warning continues the decrease section, so no break goes before it.
        if (!AttribCanRefund())
            TextAppendTo(text, TIP_TEXT_DECREASE_LOCKED);
    }
    if (style & GM_TIP_CHAR_ATTRIB_INCREASE) {
        TipBeginSection(text);
        TextAppendArgsTo(text, TIP_TEXT_INCREASE, TEXT_PARAM_NUM1, entry.nextCost, TEXT_PARAM_NUM2, base, TEXT_PARAM_NUM3,
                         base + 1, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_END);
        // The comparison and the difference are made in signed 64 bits. With a cost of 3 and 1
        // point unspent the text tells 2 missing; with points equal to the cost nothing is added.
        const int64_t unspent = CharCliAgentGetAttribPoints(tip.agent);
        if (unspent < int64_t(entry.nextCost))
            TextAppendArgsTo(text, TIP_TEXT_INCREASE_SHORT, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_NUM1,
                             uint32_t(int64_t(entry.nextCost) - unspent), TEXT_PARAM_END);
    }
}

void TipUpdate(const AttribTip& tip, uint32_t style) {
    // Each update starts from a new array, since TipBuildText appends and would otherwise repeat
    // the old sections.
    TArray<wchar_t> text(TIP_TEXT_CHUNK);
    TipBuildText(tip, style, &text);
    FrameSendMessage(FrameGetChild(tip.frameId, TIP_CHILD_TEXT), CTLTEXTML_MSG_SET_CODED_TEXT,
                     const_cast<wchar_t*>(text.Ptr()), nullptr);
}

void TipCreate(const FrameMsgHdr* hdr, const void* data) {
    // The data points to the create parameter, which is itself a pointer. Its fields go into the
    // record because updates run long after this call, when the caller's struct may be gone.
    const auto* param = *static_cast<const GmTipCharAttribParam* const*>(data);
    ASSERT_MSG(param, "data.createParam");
    ASSERT_MSG(param->attribute < CHAR_ATTRIBS, "m_attrib < CHAR_ATTRIBS");
    AttribTip* tip = GmPanelRecordCreate<AttribTip>(hdr);
    tip->agent = param->agent;
    tip->attribute = param->attribute;
    uint32_t text = FrameCreate(tip->frameId, TIP_TEXT_STYLE, TIP_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
    FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
    // The record's fields and the text child must exist by now: TipUpdate reads the former and
    // finds the latter by its child code.
    TipUpdate(*tip, hdr->style);
    FrameSubscribe(tip->frameId, UI_MSG_CHAR_ATTRIB_POINTS_CHANGED);
    FrameSubscribe(tip->frameId, UI_MSG_CHAR_ATTRIB_CHANGED);
}

}  // namespace

uint32_t GmTipCharAttribProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // The base query and the creation are answered before the record lookup, as neither can count
    // on a record being there.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc; return 0;
    case FRAME_MSG_CREATE: TipCreate(hdr, data); return 0;
    default: break;
    }
    AttribTip* tip = GmPanelRecordGet<AttribTip>(hdr);
    if (!tip)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<AttribTip>(hdr); return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The width is capped, not fixed: 1000 available gives the text 400, while 120 available
        // stays 120.
        FrameMeasure(measure.result, FrameGetChild(tip->frameId, TIP_CHILD_TEXT),
                     Vec2{std::min(TIP_WIDTH_MAX, measure.availWidth), measure.availHeight});
        return 0;
    }
    case UI_MSG_CHAR_ATTRIB_POINTS_CHANGED:
        // The first word of the data is the agent whose points changed; other agents' changes are
        // ignored.
        if (static_cast<const uint32_t*>(data)[0] == tip->agent)
            TipUpdate(*tip, hdr->style);
        return 0;
    case UI_MSG_CHAR_ATTRIB_CHANGED: {
        const auto& change = *static_cast<const CharCliAttribChange*>(data);
        // Both must match, since the message also tells of other attributes of the same agent.
        if (change.agent == tip->agent && change.entry->id == tip->attribute)
            TipUpdate(*tip, hdr->style);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
