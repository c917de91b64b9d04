// The shared options page of uioptpage.h.
#include "ui/uioptpage.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace {

// The page's only timer: the message handler relayouts on any timer message without looking at the
// id, so a second timer would need a check there.
const uint32_t RELAYOUT_TIMER = 0;

}  // namespace

// The children are built before the layout that describes them, and m_layout needs no clearing
// because it is still empty.
void UiOptPage::OnCreate(void*) {
    m_layout.SetFrame(m_frameId);
    Build();
    BuildLayout();
    FrameSubscribe(m_frameId, FRAME_MSG_TEXT_LANGUAGE);
}

// OnPageMessage sees each message first but cannot stop it. Only a measure request is answered
// with true; the rest return false.
bool UiOptPage::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) {
    OnPageMessage(hdr, data);
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // If three children report in a row, the first sets the flag and the timer, and the other
        // two find the flag set.
        if (note.childCode < m_relayoutCodeLimit && note.notifyId == FRAME_NOTIFY_LAYOUT && !m_relayoutPending) {
            // Children report their sizes one by one while text arrives: one relayout serves them all.
            m_relayoutPending = true;
            FrameSetTimer(m_frameId, RELAYOUT_TIMER, 0);
        }
        // Layout notifications come through here as well, so a page's OnChange has to tell them
        // apart by notifyId.
        OnChange(note);
        return false;
    }
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        m_layout.Place({0, 0, layout.clientWidth, layout.clientHeight});
        return false;
    }
    case FRAME_MSG_MEASURE: return Measure(*static_cast<FrameMsgMeasure*>(data), answer);
    case FRAME_MSG_TIMER:
        // Cleared before the relayout, so that a size change reported during it can still schedule
        // another.
        m_relayoutPending = false;
        Relayout();
        return false;
    case FRAME_MSG_TEXT_LANGUAGE: Relayout(); return false;
    default: return false;
    }
}

// BuildLayout adds to m_layout, so without the Clear the children would be described twice.
void UiOptPage::Relayout() {
    m_layout.Clear();
    BuildLayout();
    FrameUpdateLayout(m_frameId);
    FrameInvalidateLayout(m_frameId);
}

bool UiOptPage::Measure(const FrameMsgMeasure& measure, uint32_t* answer) {
    *measure.result = m_layout.Measure({measure.availWidth, measure.availHeight});
    *answer = 0;
    return true;
}

uint32_t UiOptPage::AddText(uint32_t code, uint32_t style, const wchar_t* codedText, const wchar_t* name) {
    return FrameCreate(m_frameId, style, code, CtlTextProc, const_cast<wchar_t*>(codedText), name);
}

uint32_t UiOptPage::AddLabel(uint32_t code, uint32_t style, uint32_t textId, const wchar_t* name) {
    return AddText(code, style, TextEncode(textId), name);
}

uint32_t UiOptPage::AddCheck(uint32_t code, uint32_t style, uint32_t textId, bool checked, const wchar_t* name) {
    uint32_t check = FrameCreate(m_frameId, style | CTLBTN_STYLE_CHECKBOX, code, UiCtlBtnProc,
                                 const_cast<wchar_t*>(TextEncode(textId)), name);
    // The create parameter is taken up by the text, so the state is set once the frame exists.
    CtlBtnSetChecked(check, checked);
    return check;
}

uint32_t UiOptPage::AddSlider(uint32_t code, int32_t min, int32_t max, const wchar_t* name) {
    // The range lives on this stack frame, so the slider class may read it only while it is being
    // created.
    CtlSliderRange range = {min, max};
    return FrameCreate(m_frameId, 0, code, UiCtlSliderProc, &range, name);
}

uint32_t UiOptPage::AddDropList(uint32_t code, const wchar_t* name) {
    return FrameCreate(m_frameId, 0, code, UiCtlDropListProc, nullptr, name);
}

// With duplicate values the first match is selected; an empty list answers false.
bool UiOptPage::SelectByValue(uint32_t dropList, uint32_t value) {
    uint32_t count = CtlDropListGetCount(dropList);
    for (uint32_t index = 0; index < count; ++index) {
        if (CtlDropListGetItemValue(dropList, index) == value) {
            CtlDropListSetSelection(dropList, index);
            return true;
        }
    }
    return false;
}
