// The mercenary roster's dismissal confirmation of gmmercenaryroster.h: OK waits until the player
// has typed the mercenary's name.
#include <algorithm>
#include <cwchar>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/services/gamename.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmmercenaryroster.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"

namespace gmmercenaryrosterconfirm {

// All four children carry these parent flags, so a child whose size changes can bring the dialog
// to lay itself out again.
const uint32_t SIZED_CHILD = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t TEXT_STYLE = SIZED_CHILD;
const uint32_t NAME_STYLE =
    CTL_EDIT_STYLE_ENABLE_IME | CTL_EDIT_STYLE_UPPER_CASE | CTL_EDIT_STYLE_LOWER_CASE | SIZED_CHILD;
const uint32_t OK_STYLE = UI_CTL_BTN_STYLE_ART | CTLBTN_STYLE_DEFAULT | SIZED_CHILD;
const uint32_t CANCEL_STYLE = UI_CTL_BTN_STYLE_ART | CTLBTN_STYLE_ESCAPE | SIZED_CHILD;
const int32_t DIALOG_TEXT_STYLE = 8;

const uint32_t TEXT_PROMPT = 93646;
const uint32_t TEXT_OK = 448;
const uint32_t TEXT_CANCEL = 24;

// Measure and LayOut both use this width, so the two buttons side by side need 240 and fit the
// measured size.
const float BUTTON_WIDTH = 120;
const float TEXT_MEASURE_WIDTH = 300;
const float NAME_MEASURE_WIDTH = 240;
// Room for a typed name longer than any hero name.
const uint32_t TYPED_CHARS = 64;

// OnCreate copies the name and builds the children with OK disabled. Each change in the name box
// then runs OnTyped, which sets OK by comparing the box with the copy, and a click on either
// button tells the parent and ends the dialog.
class Confirm : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const wchar_t* name = static_cast<const wchar_t*>(createParam);
        ASSERT_MSG(name, "msg.createParam");
        // The extra element is the terminator: a name of 6 letters takes 7. The prompt and the
        // comparison in OnTyped both read the array as a terminated string.
        m_name.Set(name, uint32_t(StrLen(name)) + 1);
        FrameSetTextStyle(m_frameId, DIALOG_TEXT_STYLE);
        FrameCreate(m_frameId, TEXT_STYLE, GM_MERC_CONFIRM_CHILD_TEXT, CtlTextProc,
                    const_cast<wchar_t*>(TextEncodeArgs(TEXT_PROMPT, TEXT_PARAM_STR1, m_name.Ptr(), TEXT_PARAM_END)),
                    nullptr);
        const uint32_t box = FrameCreate(m_frameId, NAME_STYLE, GM_MERC_CONFIRM_CHILD_NAME, UiCtlEditProc, nullptr,
                                         nullptr);
        const uint32_t ok = FrameCreate(m_frameId, OK_STYLE, GM_MERC_CONFIRM_CHILD_OK, UiCtlBtnProc,
                                        const_cast<wchar_t*>(TextEncode(TEXT_OK)), nullptr);
        // The box starts empty, so OK starts disabled; OnTyped is the one place that enables it.
        FrameEnable(ok, false);
        FrameCreate(m_frameId, CANCEL_STYLE, GM_MERC_CONFIRM_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
        FrameSetFocus(box);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        // OnNotify may destroy this object, so nothing after the call may touch a member.
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: LayOut(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE:
            *static_cast<const FrameMsgMeasure*>(data)->result = Measure();
            *answer = 0;
            return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    Vec2 Measured(uint32_t code, float width) const { return GmDlgMeasureChild(m_frameId, code, width); }

    // The name as a character name is written; a mercenary's name is the character's.
    void OnTyped() const {
        wchar_t typed[TYPED_CHARS];
        CtlEditGetText(Child(GM_MERC_CONFIRM_CHILD_NAME), typed, TYPED_CHARS);
        // Only this local copy is normalized, neither the box's contents nor m_name. The
        // comparison below is exact, so the name given at creation must already be in normalized
        // form for OK to become enabled.
        GameNameNormalize(typed);
        // This runs on every change, so OK is disabled again as soon as the text stops matching.
        FrameEnable(Child(GM_MERC_CONFIRM_CHILD_OK), !std::wcscmp(typed, m_name.Ptr()));
    }

    // The parent hears of the click before the dialog is destroyed, because the OK notification
    // carries a pointer into m_name. That pointer ends with the dialog, so a parent that needs the
    // name longer has to copy it.
    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == GM_MERC_CONFIRM_CHILD_NAME && note.notifyId == CTLEDIT_NOTIFY_CHANGED) {
            OnTyped();
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        // Kept in a local because m_frameId can't be read once the parent has ended the dialog.
        const uint32_t frameId = m_frameId;
        if (note.childCode == GM_MERC_CONFIRM_CHILD_OK)
            FrameNotify(frameId, GM_MERC_CONFIRM_NOTIFY_OK, uintptr_t(m_name.Ptr()), nullptr);
        else if (note.childCode == GM_MERC_CONFIRM_CHILD_CANCEL)
            FrameNotify(frameId, GM_MERC_CONFIRM_NOTIFY_CANCEL, 0, nullptr);
        else
            return;
        // The parent may have ended the dialog already; then the object is gone too.
        if (FrameIsValid(frameId))
            FrameDestroy(frameId);
    }

    // The question on top, the name box a line under it, the buttons at the bottom right.
    void LayOut(const FrameMsgLayout& layout) const {
        const float line = FrameGetFontHeight(m_frameId);
        const float height = layout.clientHeight;
        // The text is measured again at the real client width, which may differ from the width
        // Measure assumed and so wrap to another height.
        const Vec2 text = Measured(GM_MERC_CONFIRM_CHILD_TEXT, layout.clientWidth);
        GmDlgPlaceFromTop(Child(GM_MERC_CONFIRM_CHILD_TEXT), height, 0, 0, Vec2{layout.clientWidth, text.y});
        // With a text 40 high and a font height of 16 the box starts 56 below the top.
        const float boxTop = text.y + line;
        const Vec2 box = Measured(GM_MERC_CONFIRM_CHILD_NAME, layout.clientWidth);
        GmDlgPlaceFromTop(Child(GM_MERC_CONFIRM_CHILD_NAME), height, 0, boxTop, Vec2{layout.clientWidth, box.y});
        const Vec2 cancel = Measured(GM_MERC_CONFIRM_CHILD_CANCEL, BUTTON_WIDTH);
        const Vec2 ok = Measured(GM_MERC_CONFIRM_CHILD_OK, BUTTON_WIDTH);
        const float buttonHeight = std::max(cancel.y, ok.y);
        // Rectangles count upward from the bottom edge, so y 0 puts the buttons at the bottom. In
        // a client area 300 wide Cancel starts at 180 and OK at 60, both as high as the taller of
        // the two.
        FrameSetRect(Child(GM_MERC_CONFIRM_CHILD_CANCEL), Vec2{layout.clientWidth - BUTTON_WIDTH, 0},
                     Vec2{BUTTON_WIDTH, buttonHeight});
        FrameSetRect(Child(GM_MERC_CONFIRM_CHILD_OK), Vec2{layout.clientWidth - 2 * BUTTON_WIDTH, 0},
                     Vec2{BUTTON_WIDTH, buttonHeight});
    }

    // One of the two extra lines is the gap between text and box, the other parts the box from the
    // buttons. A text of 280 by 40, a box of 240 by 20, a font height of 16 and buttons 24 high
    // give 280 by 116.
    Vec2 Measure() const {
        const float line = FrameGetFontHeight(m_frameId);
        const Vec2 text = Measured(GM_MERC_CONFIRM_CHILD_TEXT, TEXT_MEASURE_WIDTH);
        const Vec2 box = Measured(GM_MERC_CONFIRM_CHILD_NAME, NAME_MEASURE_WIDTH);
        const float buttons = std::max(Measured(GM_MERC_CONFIRM_CHILD_OK, BUTTON_WIDTH).y,
                                       Measured(GM_MERC_CONFIRM_CHILD_CANCEL, BUTTON_WIDTH).y);
        return Vec2{std::max({text.x, box.x, 2 * BUTTON_WIDTH}), text.y + box.y + 2 * line + buttons};
    }

    TArray<wchar_t> m_name;
};

}  // namespace gmmercenaryrosterconfirm

uint32_t GmMercDismissConfirmProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmmercenaryrosterconfirm::Confirm, CtlDefDlgProc>(hdr, data, result);
}
