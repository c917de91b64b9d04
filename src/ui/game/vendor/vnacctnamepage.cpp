// The account name page of vnacctname.h.
#include "ui/game/vendor/vnacctname.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnacctnamerow.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace vnacctname {

const TextId TEXT_EXPLANATION = 58767, TEXT_EXIT = 967, TEXT_SET = 58766, TEXT_DONE = 58769;
const uint32_t COMM_TYPE_VENDOR = 10;
const uint32_t NAMES_PAGE_STYLE = 0x18000;
const uint32_t CONFIRM_STYLE = 48;
const float LINE = 24, BUTTON_WIDTH = 110, TEXT_HEIGHT = 48;
const float WIDTH = 400, HEIGHT = 480;

// The account's display name, empty when it has none.
const wchar_t* AccountName() {
    // Either the account record or its name can be missing; both come back as the empty string, so
    // callers never test for null.
    const CharCliAcctNameData* account = CharCliGetAccountInfo();
    return account && account->name ? account->name : L"";
}

// Names are compared whole: a name that starts the account's name is another name.
bool IsAccountName(const wchar_t* name) {
    // An account without a name matches nothing, not even an empty name. The compare limit counts
    // the terminator, so "Ann" against "Anna" differs at the fourth character instead of passing
    // as a prefix.
    const wchar_t* account = AccountName();
    return account[0] && StrCmp(name, account, VN_ACCT_NAME_CHARS + 1) == 0;
}

// A selection in the list drives UpdateSet, and a press of the set button goes to Choose, which
// opens the confirmation. Its answer comes back through OnChildNotify to Answered, which sends the
// request, and OnRequestDone ends the page. m_confirming spans the time the dialog is open, and
// the base class tracks the request after that, so neither a second dialog nor a second request
// starts meanwhile.
class VnAcctName : public VnPage {
public:
    VnAcctName()
        : VnPage(CHAR_TRANSACTION_ACCT_NAME_SET, VN_ACCT_NAME_CHILD_ERROR, VN_ACCT_NAME_CHILD_SET, 0) {}

    void OnCreate(void*) override {
        const uint32_t frame = ThisFrame();
        FrameSubscribe(frame, UI_MSG_VENDOR_TRANSACT_FAILED);
        FrameSubscribe(frame, UI_MSG_VENDOR_TRANSACT_DONE);
        const uint32_t text = FrameCreate(frame, 0, VN_ACCT_NAME_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(text, TextEncode(TEXT_EXPLANATION));
        CtlViewChild page = {NAMES_PAGE_STYLE, CtlFrameListSelectProc, nullptr};
        const uint32_t view = FrameCreate(frame, 0, VN_ACCT_NAME_CHILD_NAMES, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_ACCT_NAME_CHILD_EXIT, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_EXIT)), nullptr);
        FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_ACCT_NAME_CHILD_SET, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_SET)), nullptr);
        // The names go in once the set button exists, because selecting the first row can lead to
        // UpdateSet. The call after it also covers an empty list, where nothing gets selected and
        // the button has to be off.
        FillNames();
        UpdateSet();
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_ACCT_NAME_CHILD_NAMES:
            // A row's own notification arrives wrapped: the list's record carries a pointer to the
            // row's record as its value. A double click presses the set button instead of calling
            // Choose, so it takes the same path as a click.
            if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED || note.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED)
                UpdateSet();
            else if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM &&
                     reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICKED)
                FrameSendMessage(Child(VN_ACCT_NAME_CHILD_SET), CTLBTN_MSG_PRESS, nullptr, nullptr);
            break;
        case VN_ACCT_NAME_CHILD_EXIT:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        case VN_ACCT_NAME_CHILD_SET:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Choose();
            break;
        case VN_ACCT_NAME_CHILD_CONFIRM:
            if (note.notifyId == VN_ACCT_NAME_CONFIRM_NOTIFY_OK || note.notifyId == VN_ACCT_NAME_CONFIRM_NOTIFY_CANCEL)
                Answered(note.notifyId == VN_ACCT_NAME_CONFIRM_NOTIFY_OK);
            break;
        default: break;
        }
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // Heights count from the bottom edge. At 400 by 480 the text starts at 432, the buttons
        // fill 0 to 24 and the list runs from 30 up to 432, 402 high. At a height of 78 or less
        // the list gets no height rather than a negative one.
        const float width = layout.clientWidth, top = layout.clientHeight - TEXT_HEIGHT;
        FrameSetRect(Child(VN_ACCT_NAME_CHILD_TEXT), Vec2{0, top}, Vec2{width, TEXT_HEIGHT});
        FrameSetRect(Child(VN_ACCT_NAME_CHILD_EXIT), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
        FrameSetRect(Child(VN_ACCT_NAME_CHILD_SET), Vec2{width - BUTTON_WIDTH, 0}, Vec2{BUTTON_WIDTH, LINE});
        const float listBottom = LINE * 1.25f;
        FrameSetRect(Child(VN_ACCT_NAME_CHILD_NAMES), Vec2{0, listBottom},
                     Vec2{width, top > listBottom ? top - listBottom : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    uint32_t Names() const { return CtlViewGetPageFrame(Child(VN_ACCT_NAME_CHILD_NAMES)); }

    void AddName(uint32_t code, const wchar_t* name) {
        // The current-name marker is decided here, once, when the row is added.
        VnAcctNameRowCreate row = {name, IsAccountName(name)};
        CtlFrameListAddItem(Names(), 0, code, VnAcctNameRowProc, &row);
    }

    // The account's characters, and the player's own even when the list lacks it.
    void FillNames() {
        wchar_t own[VN_ACCT_NAME_CHARS + 1] = {};
        if (const wchar_t* player = CharCliGetPlayerName())
            ChatCliStripNameSuffix(own, player, VN_ACCT_NAME_CHARS + 1);
        // With no player name there is nothing to add, so it counts as listed and no blank row
        // appears.
        bool ownListed = !own[0];
        uint32_t index = 0;
        GcCharacterEntry entry;
        for (; GcGetCharacter(index, &entry); ++index) {
            entry.name[GC_CHARACTER_NAME_CHARS - 1] = 0;
            // Skipped characters still use up their index, so row codes may have gaps but stay
            // unique: with the third of four characters requested, the codes are 0, 1 and 3, and
            // an added own name gets 4.
            if (entry.requested || !entry.name[0])
                continue;
            AddName(index, entry.name);
            ownListed = ownListed || StrCmp(entry.name, own, VN_ACCT_NAME_CHARS + 1) == 0;
        }
        if (!ownListed)
            AddName(index, own);
        // Sorting comes before the first row is asked for, so the selection falls on the first
        // name in sorted order, not on the first one added.
        CtlFrameListSetSortHandler(Names(), VnAcctNameCompare);
        uint32_t first = 0, code = 0;
        CtlFrameListGetItemRelative(Names(), CTL_FRAMELIST_FIRST, 0, &first, &code);
        if (first)
            CtlFrameListSelect(Names(), code);
    }

    // The selected name into `name`; false when nothing is selected.
    bool Selected(wchar_t (&name)[VN_ACCT_NAME_CHARS + 1]) const {
        // On false the buffer is left as it was, so callers must not read it then.
        const CtlFrameListSelection selection = CtlFrameListGetSelection(Names());
        const uint32_t row = selection.hasSelection ? CtlFrameListGetItemFrameId(Names(), selection.code) : 0;
        if (!row)
            return false;
        TArray<wchar_t> selected;
        FrameSendMessage(row, VN_ACCT_NAME_ROW_MSG_GET_NAME, nullptr, &selected);
        StrCopy(name, selected.Ptr(), VN_ACCT_NAME_CHARS + 1);
        return true;
    }

    void UpdateSet() {
        wchar_t name[VN_ACCT_NAME_CHARS + 1];
        // The order matters: name is uninitialised until Selected has filled it, and the && keeps
        // IsAccountName from reading it otherwise.
        AllowAction(!m_confirming && Selected(name) && !IsAccountName(name));
    }

    void Choose() {
        wchar_t name[VN_ACCT_NAME_CHARS + 1];
        if (m_confirming || IsRequestPending() || !Selected(name))
            return;
        // Set before UpdateSet, which reads it to turn the button off while the dialog is open.
        m_confirming = true;
        UpdateSet();
        const uint32_t dialog = FrameCreate(ThisFrame(), CONFIRM_STYLE, VN_ACCT_NAME_CHILD_CONFIRM,
                                            VnAcctNameConfirmProc, name, nullptr);
        FramePushClass(dialog, UiCtlDlgProc, 0);
    }

    void Answered(bool confirmed) {
        FrameDestroy(Child(VN_ACCT_NAME_CHILD_CONFIRM));
        m_confirming = false;
        // The pending check stands before Selected so that m_issued, the name of a request still
        // under way, is not overwritten.
        if (!confirmed || IsRequestPending() || !Selected(m_issued)) {
            UpdateSet();
            return;
        }
        // The request is marked as sent before the server is asked, so the page is already waiting
        // when an answer comes.
        RequestSent();
        UpdateSet();
        CharCliVendorSetAccountName(CHAR_TRANSACTION_ACCT_NAME_SET, m_issued);
    }

    // The account shows the name now: the chat says so and the window closes.
    void OnRequestDone() override {
        // Printed before the close notification, since closing takes down the window and this
        // page, which owns m_issued.
        CommCliPrint(COMM_TYPE_VENDOR, TextEncodeArgs(TEXT_DONE, TEXT_PARAM_STR1, m_issued, TEXT_PARAM_END));
        FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
    }

    bool m_confirming = false;
    // The name last sent to the server, kept because the list's selection may have changed by the
    // time the answer arrives.
    wchar_t m_issued[VN_ACCT_NAME_CHARS + 1] = {};
};

}  // namespace vnacctname

uint32_t VnAcctNameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnacctname::VnAcctName>(hdr, data, result);
}
