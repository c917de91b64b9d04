// The interaction dialog of gmnpc.h: the speaker's name, the scrolled body, and the bottom buttons.
#include "ui/game/dialog/gmnpc.h"
#include "ui/game/dialog/gmnpcint.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/gadget/gadgetcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace {

// Stacks the speaker's name, a scrolled view holding the body, and a line of buttons along the
// bottom edge. The record given at creation supplies the name and is handed on through the view to
// the body. After that the body drives the dialog by notifications, which arrive here under the
// view's child code: one asks for a bottom button, one closes the dialog. A click goes the other
// way, as a message with the button's value, so the body alone decides what is sent to the server.
const uint32_t NPC_VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | GM_NPC_SIZED_STYLE;
const uint32_t NPC_BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | GM_NPC_SIZED_STYLE;
const int32_t NAME_TEXT_STYLE = 8;

const float MIN_WIDTH = 272;
const float BUTTON_MIN_WIDTH = 100;
// A body taller than this scrolls inside the view instead of making the dialog grow.
const float VIEW_MAX_HEIGHT = 350;

// The name of the speaker, null when there is none to show.
const wchar_t* SpeakerName(const GmNpcInteractRecord& record) {
    // Agent 0 and an agent that is no longer valid both give a dialog without a name; the rest of
    // it works unchanged.
    if (!record.agent || !AvValidate(record.agent))
        return nullptr;
    // The two kinds of speaker keep their names in different client modules.
    const wchar_t* name = record.kind == GM_NPC_KIND_GADGET ? GadgetCliAgentGetName(record.agent)
                                                            : CharCliAgentGetName(record.agent);
    if (!name || !name[0])
        return nullptr;
    if (!TextValidateCoded(name)) {
        LogMsg(GM_NPC_WARNING, "GmNpcInteract: the name of agent %u cannot be shown", record.agent);
        return nullptr;
    }
    return name;
}

class Interact : public CGmNpcPanel {
public:
    void OnCreate(void* createParam) override {
        const GmNpcInteractRecord* record = static_cast<const GmNpcInteractRecord*>(createParam);
        ASSERT_MSG(record, "msg.createParam");
        // No flag records whether the name was made: NameHeight and Layout look for the child
        // itself.
        if (const wchar_t* name = SpeakerName(*record)) {
            const uint32_t text =
                FrameCreate(m_frameId, GM_NPC_SIZED_STYLE, GM_NPC_CHILD_NAME, CtlTextProc, const_cast<wchar_t*>(name), nullptr);
            FrameSetTextStyle(text, NAME_TEXT_STYLE);
        }
        // Body::OnCreate gets the record as its own createParam and asserts that its text is not
        // empty. The page description is a local that ends with this method.
        CtlViewChild page = {0, GmNpcInteractBodyProc, const_cast<GmNpcInteractRecord*>(record)};
        FrameCreate(m_frameId, NPC_VIEW_STYLE, GM_NPC_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FrameSetGamepadFlags(m_frameId, FRAME_GAMEPAD_ENABLE_FOCUS, 0);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY:
            return OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        default:
            return OnSizeMessage(hdr, data, answer);
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // Notifications other than these three return false and stay unhandled.
    bool OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == GM_NPC_CHILD_VIEW && note.notifyId == GM_NPC_BODY_NOTIFY_CLOSE) {
            // The notification comes from inside the body that goes down with the dialog, so
            // nothing is done after this but return.
            FrameClose(m_frameId);
            return true;
        }
        if (note.childCode == GM_NPC_CHILD_VIEW && note.notifyId == GM_NPC_BODY_NOTIFY_BUTTON) {
            AddButton(*reinterpret_cast<const CharCliNpcButton*>(note.value));
            return true;
        }
        if (note.childCode == GM_NPC_CHILD_BUTTON && note.notifyId == CTLBTN_NOTIFY_CLICK) {
            // The value is packed into the data pointer and unpacked by the body, whose Answer
            // also guards against a second click.
            FrameSendMessage(Child(GM_NPC_CHILD_VIEW), GM_NPC_BODY_MSG_ANSWER,
                             reinterpret_cast<void*>(FrameGetUserData(note.childId)), nullptr);
            return true;
        }
        return false;
    }

    // The newest button stands at the right end: it leads the child order the layout walks.
    void AddButton(const CharCliNpcButton& record) {
        const uint32_t button = FrameCreate(m_frameId, NPC_BUTTON_STYLE, GM_NPC_CHILD_BUTTON, UiCtlBtnProc,
                                            const_cast<wchar_t*>(record.label), nullptr);
        // The value is all a click needs later; the record's type and extra are not kept.
        FrameSetUserData(button, record.value);
        // With A added before B the order is B, A. At width 272 and 100 per button, Layout puts B
        // at 172 and A at 72.
        FrameMoveRelative(button, 0, 0);
    }

    // A missing child measures as 0 by 0.
    Vec2 Measured(uint32_t frame, Vec2 maximum) const {
        Vec2 size = {0, 0};
        if (frame)
            FrameMeasure(&size, frame, maximum);
        return size;
    }

    // The buttons' widths, each at least the minimum, and the tallest one's height.
    Vec2 ButtonsSize() const {
        // Buttons measuring 80 and 130 wide count as 100 + 130 = 230, with no gap between them.
        Vec2 total = {0, 0};
        ForEachButton([&](uint32_t button) {
            const Vec2 size = Measured(button, Vec2{0, 0});
            total.x += std::max(size.x, BUTTON_MIN_WIDTH);
            total.y = std::max(total.y, size.y);
        });
        return total;
    }

    // The next sibling is read after the callback returns, so the callback must not destroy or
    // move the button it is given.
    template <typename F>
    void ForEachButton(F each) const {
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child)) {
            if (FrameGetChildCode(child) == GM_NPC_CHILD_BUTTON)
                each(child);
        }
    }

    // The name's height with the line below it, 0 without a name.
    float NameHeight(float width) const {
        const uint32_t name = Child(GM_NPC_CHILD_NAME);
        return name ? Measured(name, Vec2{width, 0}).y + FrameGetFontHeight(m_frameId) : 0;
    }

    Vec2 Measure(float availWidth, float availHeight) const override {
        const Vec2 buttons = ButtonsSize();
        // Two buttons of 100 leave the width at 272; three widen the dialog to 300.
        const float width = std::max(MIN_WIDTH, buttons.x);
        const float fixed = buttons.y + NameHeight(width);
        // With 400 available and 48 taken by name and buttons, 352 remain, which the next step
        // cuts to 350. An available height of 0 means no limit and gives 350 directly.
        const float remaining = availHeight > 0 ? std::max(availHeight - fixed, 0.0f) : VIEW_MAX_HEIGHT;
        const Vec2 view = Measured(Child(GM_NPC_CHILD_VIEW), Vec2{availWidth > 0 ? std::min(availWidth, width) : width,
                                                                   std::min(remaining, VIEW_MAX_HEIGHT)});
        return Vec2{width, fixed + view.y};
    }

    // The name is placed from the top down and the buttons on the bottom edge at 0; the view takes
    // what is left, which Measure allowed for.
    void Layout(float width, float height) override {
        float top = height;
        if (uint32_t name = Child(GM_NPC_CHILD_NAME)) {
            const Vec2 size = Measured(name, Vec2{width, 0});
            FrameSetRect(name, Vec2{0, top - size.y}, Vec2{width, size.y});
            top -= size.y + FrameGetFontHeight(m_frameId);
        }
        // Every button gets the tallest one's height, so the line is even.
        const float buttonHeight = ButtonsSize().y;
        float right = width;
        ForEachButton([&](uint32_t button) {
            const float buttonWidth = std::max(Measured(button, Vec2{0, 0}).x, BUTTON_MIN_WIDTH);
            right -= buttonWidth;
            FrameSetRect(button, Vec2{right, 0}, Vec2{buttonWidth, buttonHeight});
        });
        // In a dialog too low for name and buttons the view shrinks to height 0, never below.
        FrameSetRect(Child(GM_NPC_CHILD_VIEW), Vec2{0, buttonHeight}, Vec2{width, std::max(top - buttonHeight, 0.0f)});
    }
};

}  // namespace

// Names CtlDefDlgProc beside its class, which the body and row procs do not.
uint32_t GmNpcInteractProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Interact, CtlDefDlgProc>(hdr, data, result);
}
