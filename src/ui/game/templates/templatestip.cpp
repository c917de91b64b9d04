// TemplatesTipProc and TemplatesWaitProc of templatessummary.h.
#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatessummary.h"
#include "ui/uictltip.h"

namespace templatestip {

// Both windows here are thin shells around one child that fills their client area, and both are
// layered on the common tip class. The tip hands its agent and template id to a summary, while the
// wait notice shows one line of text chosen by template type. Each passes layout and measuring on
// to its child, so the size of the window comes from its content. Neither keeps state of its own
// beyond the child frame, which it looks up by code when a message arrives.
const uint32_t TIP_SUMMARY_STYLE = TEMPLATES_SUMMARY_STYLE_PASSIVE | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t WAIT_CHILD_TEXT = 0;

// Shows one stored template for one target; both are fixed when the tip is created.
class Tip : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const TemplatesTipCreate* create = static_cast<const TemplatesTipCreate*>(createParam);
        // Id 0 would tell the summary to show no template, so it is refused here along with a
        // missing parameter.
        ASSERT_MSG(create && create->templateId, "createParam.templateId");
        FrameSetMouseFlags(m_frameId, 0, ~0u);
        const uint32_t summary =
            FrameCreate(m_frameId, TIP_SUMMARY_STYLE, TEMPLATES_TIP_CHILD_SUMMARY, TemplatesSummaryProc, nullptr, nullptr);
        // The agent goes before the template, so the summary already knows whom to judge the build
        // against when it is told what to show.
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(create->targetAgent)),
                         nullptr);
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE,
                         reinterpret_cast<void*>(uintptr_t(create->templateId)), nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        const uint32_t summary = FrameGetChild(m_frameId, TEMPLATES_TIP_CHILD_SUMMARY);
        if (hdr->msgId == FRAME_MSG_LAYOUT) {
            const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(summary, Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
            // Placing the child does not use up the message: false lets the base class do its own
            // layout work too.
            return false;
        }
        if (hdr->msgId == FRAME_MSG_MEASURE) {
            // A preview spreads its skills over the width it is offered: a tooltip offers no more
            // than a tooltip's width, so that it stands beside its row rather than over the screen.
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            // The height is passed on unchanged, and the child writes its size straight into the
            // caller's result.
            FrameMeasure(measure.result, summary,
                         Vec2{UiTipWidthLimit(hdr->style, measure.availWidth), measure.availHeight});
            *answer = 0;
            // True ends the handling with the answer set above, so the base class does not measure
            // again.
            return true;
        }
        return false;
    }
};

// The notice names the type whose templates it waits for.
class Wait : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const TemplatesWaitCreate* create = static_cast<const TemplatesWaitCreate*>(createParam);
        // The null check comes first, as this and the next check read the parameter. The type must
        // be in range because it picks the text below.
        ASSERT_MSG(create && create->templateType < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        // With TEMPLATES_WAIT_TYPES at 1, the one value that passes is 0.
        ASSERT_MSG(create->waitType < TEMPLATES_WAIT_TYPES, "m_waitType < TEMPLATES_WAIT_TYPES");
        // The text is looked up for the local store, whichever store the caller's list shows.
        const wchar_t* text = TextEncode(TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, create->templateType));
        FrameCreate(m_frameId, 0, WAIT_CHILD_TEXT, CtlTextProc, const_cast<wchar_t*>(text), nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        const uint32_t text = FrameGetChild(m_frameId, WAIT_CHILD_TEXT);
        if (hdr->msgId == FRAME_MSG_LAYOUT) {
            const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(text, Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
            return false;
        }
        if (hdr->msgId == FRAME_MSG_MEASURE) {
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            // Unlike the tip, the notice offers its text the full available width.
            FrameMeasure(measure.result, text, Vec2{measure.availWidth, measure.availHeight});
            *answer = 0;
            return true;
        }
        return false;
    }
};

}  // namespace templatestip

// CtlInstanceProc ties a Tip object to the frame, with UiCtlTipProc as the class beneath it.
uint32_t TemplatesTipProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<templatestip::Tip, UiCtlTipProc>(hdr, data, result);
}

uint32_t TemplatesWaitProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<templatestip::Wait, UiCtlTipProc>(hdr, data, result);
}
