/*
 * Shows the party's redirect prompt, a text with an accept button, and passes a click on the
 * button to the party client. The leader and the other members get different texts, and only the
 * leader sees the button. UpdateRedirect makes that choice once at creation and again whenever the
 * party leader changes.
 */
#include "ui/game/party/ptredirect.h"

#include "base/rtl/assertion.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace {

const uint32_t REDIRECT_CHILD_BUTTON = 0;
const uint32_t REDIRECT_CHILD_TEXT = 1;
const uint32_t REDIRECT_BUTTON_STYLE = 0x220000;
const uint32_t REDIRECT_TEXT_STYLE = 0x24000;
const uint32_t TEXT_REDIRECT_LEADER = 1224;
const uint32_t TEXT_REDIRECT_MEMBER = 1225;
const uint32_t TEXT_REDIRECT_ACCEPT = 1226;

// The text and the button follow who leads the party.
void UpdateRedirect(uint32_t frameId) {
    const uint32_t button = FrameGetChild(frameId, REDIRECT_CHILD_BUTTON);
    ASSERT_MSG(button, "redirBtn");
    const bool leader = PartyCliIsLeader() != 0;
    FrameSendMessage(FrameGetChild(frameId, REDIRECT_CHILD_TEXT), CTLTEXT_MSG_SET_CODED_TEXT,
                     const_cast<wchar_t*>(TextEncode(leader ? TEXT_REDIRECT_LEADER : TEXT_REDIRECT_MEMBER)), nullptr);
    FrameShow(button, leader);
    // Shows the prompt itself on every update, for members as well as for the leader.
    FrameShow(frameId, true);
}

// Both children must exist before UpdateRedirect runs, as it asserts the button and sets the text.
// The leader's text given here is only a start value, replaced at once if the local player does
// not lead.
void CreateRedirect(uint32_t frameId) {
    FrameCreate(frameId, REDIRECT_BUTTON_STYLE, REDIRECT_CHILD_BUTTON, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(TEXT_REDIRECT_ACCEPT)), L"BtnRedirect");
    FrameCreate(frameId, REDIRECT_TEXT_STYLE, REDIRECT_CHILD_TEXT, CtlTextProc,
                const_cast<wchar_t*>(TextEncode(TEXT_REDIRECT_LEADER)), L"TxtRedirect");
    UpdateRedirect(frameId);
    FrameSubscribe(frameId, UI_MSG_PARTY_LEADER_CHANGED);
    FrameLoadForm(frameId, UI_FORM_PT_REDIRECT);
}

}  // namespace

uint32_t PtRedirectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        if (frameId)
            CreateRedirect(frameId);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == REDIRECT_CHILD_BUTTON && note.notifyId == CTLBTN_NOTIFY_CLICK)
            PartyCliAcceptRedirect();
        break;
    }
    // Answered here and not passed on to FrameDefProc, unlike the creation and the button's
    // notification.
    case UI_MSG_PARTY_LEADER_CHANGED: UpdateRedirect(frameId); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
