// AtnViewTournamentsProc of atnwindow.h: the list page, its caption, the tournament list and the
// open and close buttons.
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "ui/game/autotourn/atnlist.h"
#include "ui/game/autotourn/atnwindow.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace atnwindowpage {

const uint32_t BUTTON_STYLE = CTLBTN_STYLE_NO_GLYPH | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t CAPTION_STYLE = FRAME_STYLE_PARENT_RELAYOUT;

// Control passes both ways through this page. Notifications from the children arrive in OnNotify
// and leave as the page's own open or close notifications to its parent, while the list messages
// sent to the page are handed down to the list child. The only state is m_selected, which the
// list's notifications set and which gates the open button.
class TournamentsPage : public CtlInstance {
public:
    void OnCreate(void*) override {
        CreateButton(ATN_PAGE_CHILD_OPEN);
        CreateButton(ATN_PAGE_CHILD_CLOSE);
        FrameCreate(m_frameId, CAPTION_STYLE, ATN_PAGE_CHILD_CAPTION, CtlTextProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, ATN_PAGE_CHILD_LIST, AtnTournamentListProc, nullptr, nullptr);
        // Nothing is selected yet, as m_selected starts at 0, so the open button stays disabled
        // until the list reports a selection.
        FrameEnable(Child(ATN_PAGE_CHILD_OPEN), false);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        // Passed on with the same id, data and result pointer, so what the list writes to result
        // reaches the sender directly.
        case ATN_LIST_MSG_REFRESH:
        case ATN_LIST_MSG_MARK_REGISTERED:
            FrameSendMessage(Child(ATN_PAGE_CHILD_LIST), hdr->msgId, data, result);
            return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateButton(uint32_t code) const {
        const uint32_t button = FrameCreate(m_frameId, BUTTON_STYLE, code, UiCtlBtnProc, nullptr, nullptr);
        FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_120, 0);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        // Notifications that children still send while the page is being torn down are dropped
        // here, before a child is looked up or the parent is told.
        if (FrameIsDestroying(m_frameId))
            return;
        switch (note.childCode) {
        case ATN_PAGE_CHILD_CLOSE:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, ATN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            return;
        case ATN_PAGE_CHILD_OPEN:
            // The selection is tested here as well as through the button's enabled state, so the
            // parent is not sent an open notification with value 0.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK && m_selected)
                FrameNotify(m_frameId, ATN_PAGE_NOTIFY_OPEN, m_selected, nullptr);
            return;
        case ATN_PAGE_CHILD_LIST:
            if (note.notifyId == ATN_LIST_NOTIFY_ACTIVATED) {
                // Activating a row does not notify the parent itself. It presses the open button,
                // so opening keeps one way out, the click case above with its test of m_selected.
                FrameSendMessage(Child(ATN_PAGE_CHILD_OPEN), CTLBTN_MSG_PRESS, nullptr, nullptr);
            } else if (note.notifyId == ATN_LIST_NOTIFY_SELECTED) {
                // Zero stands for no selection and disables the open button again.
                m_selected = uint32_t(note.value);
                FrameEnable(Child(ATN_PAGE_CHILD_OPEN), m_selected != 0);
            }
            return;
        default: return;
        }
    }

    // The caption across the top, the buttons from the bottom right, a font height of gap after
    // the caption and above the buttons, and the list between.
    void Place(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        const float gap = FrameGetFontHeight(m_frameId);
        const uint32_t caption = Child(ATN_PAGE_CHILD_CAPTION);
        Vec2 captionSize = {0, 0};
        // The height has to be measured first, because y runs upward from the bottom edge and the
        // caption's lower edge is the client height less its own.
        FrameMeasure(&captionSize, caption, Vec2{width, 0});
        FrameSetRect(caption, Vec2{0, height - captionSize.y}, Vec2{width, captionSize.y});
        float right = width, row = 0;
        // Close is placed first and so ends up rightmost, with open to its left. In a width of 400
        // with two buttons 120 wide, close starts at 280 and open at 160. The row takes the height
        // of the taller button.
        for (uint32_t code : {ATN_PAGE_CHILD_CLOSE, ATN_PAGE_CHILD_OPEN}) {
            const uint32_t button = Child(code);
            Vec2 size = {0, 0};
            FrameMeasure(&size, button, Vec2{width, 0});
            right -= size.x;
            FrameSetRect(button, Vec2{right, 0}, size);
            row = size.y > row ? size.y : row;
        }
        const float bottom = row + gap;
        const float top = height - captionSize.y - gap;
        // The list gets what is left, but not a negative height. With height 100, caption 20, gap
        // 15 and row 30, it runs from 45 to 65 and is 20 high; with height 70 the top would be 35,
        // below the bottom at 45, so the height becomes 0.
        FrameSetRect(Child(ATN_PAGE_CHILD_LIST), Vec2{0, bottom}, Vec2{width, top > bottom ? top - bottom : 0});
    }

    uint32_t m_selected = 0;
};

}  // namespace atnwindowpage

uint32_t AtnViewTournamentsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<atnwindowpage::TournamentsPage>(hdr, data, result);
}
