// The deck builder's attribute panel of deckbuilder.h: the points left as a collapsible header
// over the attribute list.
#include <algorithm>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attriblist.h"
#include "ui/game/deck/deckbuilder.h"
#include "ui/game/deck/deckint.h"
#include "ui/uictlgroupheader.h"

namespace {

const uint32_t ATTRIB_LIST_STYLE = 0x1300;
const uint32_t HEADER_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
// Whether the attribute list is open.
const uint32_t PREF_FLAG_ATTRIB_OPEN = 11;
const uint32_t TEXT_POINTS = 57737;

// The attribute point messages name their agent first.
const uint32_t ATTRIB_UI_MESSAGES[] = {UI_MSG_CHAR_ATTRIB_POINTS_CHANGED, UI_MSG_CHAR_ATTRIB_EXTRA_CHANGED,
                                       PREF_MSG_FLAG_CHANGED};

// Whether the list is open is kept in a preference, not in the panel. A click on the header only
// writes the preference; the change message that follows shows or hides the list and has the panel
// laid out again. The header's text is built anew when the agent changes or its points do.
class AttribPanel : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t list =
            FrameCreate(m_frameId, ATTRIB_LIST_STYLE, GM_DECK_ATTRIB_CHILD_LIST, AttribListProc, nullptr, nullptr);
        FrameShow(list, PrefGetFlag(PREF_FLAG_ATTRIB_OPEN) != 0);
        // No agent is set yet, so the header starts with the text for none until
        // GM_DECK_MSG_SET_AGENT arrives.
        const uint32_t header = FrameCreate(m_frameId, HEADER_STYLE, GM_DECK_ATTRIB_CHILD_HEADER, UiCtlGroupHeaderProc,
                                            const_cast<wchar_t*>(HeaderText()), nullptr);
        // The header has to be told the stored state, so that it agrees with the list shown or
        // hidden above.
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN,
                         reinterpret_cast<void*>(uintptr_t(PrefGetFlag(PREF_FLAG_ATTRIB_OPEN) ? 1 : 0)), nullptr);
        for (uint32_t msgId : ATTRIB_UI_MESSAGES)
            FrameSubscribe(m_frameId, msgId);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case GM_DECK_MSG_SET_AGENT:
            // The agent's id is the data pointer's own value and is passed on to the list
            // unchanged. It is stored before the header is refreshed, because HeaderText reads it.
            m_agent = uint32_t(reinterpret_cast<uintptr_t>(data));
            FrameSendMessage(Child(GM_DECK_ATTRIB_CHILD_LIST), ATTRIB_LIST_MSG_SHOW_AGENT, data, nullptr);
            RefreshHeader();
            return true;
        case UI_MSG_CHAR_ATTRIB_POINTS_CHANGED:
        case UI_MSG_CHAR_ATTRIB_EXTRA_CHANGED:
            // The message goes out for any agent, and its data starts with the id; one without
            // data or for another agent changes nothing here.
            if (data && *static_cast<const uint32_t*>(data) == m_agent)
                RefreshHeader();
            return false;
        case PREF_MSG_FLAG_CHANGED:
            // Acting on the preference and not on the click means that a change made elsewhere
            // opens or closes this list too.
            if (static_cast<const PrefChange*>(data)->pref == PREF_FLAG_ATTRIB_OPEN) {
                FrameShow(Child(GM_DECK_ATTRIB_CHILD_LIST), static_cast<const PrefChange*>(data)->value != 0);
                // Measure counts the list only while it is shown, so the panel's height has just
                // changed and the old layout no longer fits.
                FrameUpdateLayout(m_frameId);
                FrameInvalidateLayout(m_frameId);
            }
            return false;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            if (note.childCode == GM_DECK_ATTRIB_CHILD_HEADER && note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN)
                PrefSetFlag(PREF_FLAG_ATTRIB_OPEN, note.value ? 1 : 0);
            return false;
        }
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Measure(measure.availWidth);
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    const wchar_t* HeaderText() const {
        // Agent 0 stands for none, and is caught before its points are asked for.
        if (!m_agent)
            return TextEncode(GM_DECK_TEXT_NONE);
        return TextEncodeArgs(TEXT_POINTS, TEXT_PARAM_NUM1, uint32_t(CharCliAgentGetAttribPoints(m_agent)),
                              TEXT_PARAM_NUM2, CharCliAgentGetAttribExtra(m_agent), TEXT_PARAM_END);
    }
    void RefreshHeader() const {
        FrameSendMessage(Child(GM_DECK_ATTRIB_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_NAME,
                         const_cast<wchar_t*>(HeaderText()), nullptr);
    }

    // The height that a child wants at the given width; the available height is passed as 0.
    float HeightOf(uint32_t code, float width) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, Child(code), {width, 0});
        return size.y;
    }
    Vec2 Measure(float width) const {
        float height = HeightOf(GM_DECK_ATTRIB_CHILD_HEADER, width);
        // A closed panel is only as tall as its header: with a header of 20 and a list of 150 it
        // measures 170 open and 20 closed.
        if (FrameIsShown(Child(GM_DECK_ATTRIB_CHILD_LIST)))
            height += HeightOf(GM_DECK_ATTRIB_CHILD_LIST, width);
        return {width, height};
    }

    // The header at the top, the list below it (y grows upward).
    void Layout(const FrameMsgLayout& layout) const {
        // The header is cut to the panel's height so that the rest cannot become negative: 15
        // units for a header of 20 give it 15 and leave the list 0.
        const float header = std::min(HeightOf(GM_DECK_ATTRIB_CHILD_HEADER, layout.clientWidth), layout.clientHeight);
        const float below = layout.clientHeight - header;
        // In a panel 200 high, a header of 20 sits at y 180 and the list covers 0 to 180. The list
        // gets its place even while hidden.
        FrameSetRect(Child(GM_DECK_ATTRIB_CHILD_HEADER), {0, below}, {layout.clientWidth, header});
        FrameSetRect(Child(GM_DECK_ATTRIB_CHILD_LIST), {0, 0}, {layout.clientWidth, below});
    }

    uint32_t m_agent = 0;
};

}  // namespace

uint32_t GmDeckAttribPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AttribPanel>(hdr, data, result);
}
