// The name rows and the confirmation dialog of the account name page of vnacctname.h.
#include "ui/game/vendor/vnacctnamerow.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/vendor/vnacctname.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictledit.h"

namespace vnacctnamerow {

// Runs two frame procedures, each keeping its own heap state in the frame's param slot from create
// to destroy. A row copies its name, recolours itself when the list selects or deselects it, and
// turns mouse presses into notifications for its parent. The dialog copies the chosen name,
// compares it with the typed text after each change and enables its confirm button by the result.
// It only reports confirm and cancel; acting on them is left to whoever receives the notification.
const uint32_t NAME_COLOR = 0xFFF0F0F0, SELECTED_NAME_COLOR = 0xFFFFEAB8;
const TextId TEXT_CURRENT = 63278, TEXT_QUESTION = 58768, TEXT_CONFIRM = 58766, TEXT_CANCEL = 24;
const uint32_t CURRENT_TEXT_STYLE = 2;
const float ROW_HEIGHT = 32, MARKER_WIDTH = 120;
const uint32_t ROW_NOTIFY_PRESSED = 7, ROW_NOTIFY_DOUBLE_PRESSED = 8;
const float CONFIRM_WIDTH = 300, LINE = 24, BUTTON_WIDTH = 110;

// State of one row: allocated by RowCreate, deleted on FRAME_MSG_DESTROY. The extra character
// holds the terminator, so the buffer is 20 + 1 = 21 long.
struct NameRow {
    wchar_t name[VN_ACCT_NAME_CHARS + 1];
    bool current;
};

// Shows the selection in two places, the text colour and the highlight child, so both children
// must exist before the first call.
void RowSelect(uint32_t row, bool selected) {
    CtlTextSetColor(FrameGetChild(row, VN_ACCT_NAME_ROW_CHILD_NAME), selected ? SELECTED_NAME_COLOR : NAME_COLOR);
    // The flag travels in the data pointer itself, as 0 or 1, not as an address.
    FrameSendMessage(FrameGetChild(row, VN_ACCT_NAME_ROW_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_PRESSED,
                     reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
}

void RowCreate(uint32_t row, const VnAcctNameRowCreate& create, void** param) {
    auto* own = new NameRow{};
    // The row keeps its own copy, so the caller's string need not outlive the create message.
    StrCopy(own->name, create.name, VN_ACCT_NAME_CHARS + 1);
    own->current = create.current;
    *param = own;
    const uint32_t highlight = FrameCreate(row, 0, VN_ACCT_NAME_ROW_CHILD_HIGHLIGHT, GmCtlSelectionProc, nullptr,
                                           nullptr);
    // The highlight fills the same area as the name, so its depth is what sets the two apart.
    FrameSetDepth(highlight, -1);
    CtlTextSetText(FrameCreate(row, 0, VN_ACCT_NAME_ROW_CHILD_NAME, CtlTextProc, nullptr, nullptr), own->name);
    // The marker child exists only on the current name's row; RowLayout tells such a row by that
    // child, not by the flag.
    if (own->current) {
        const uint32_t marker = FrameCreate(row, 0, VN_ACCT_NAME_ROW_CHILD_CURRENT, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(marker, TextEncode(TEXT_CURRENT));
        CtlTextSetTextStyle(marker, CURRENT_TEXT_STYLE);
    }
    // Gives a new row the unselected look; it comes last because RowSelect looks up the children
    // made above.
    RowSelect(row, false);
}

void RowLayout(uint32_t row, const FrameMsgLayout& layout) {
    const Vec2 size = {layout.clientWidth, layout.clientHeight};
    FrameSetRect(FrameGetChild(row, VN_ACCT_NAME_ROW_CHILD_HIGHLIGHT), Vec2{0, 0}, size);
    const uint32_t marker = FrameGetChild(row, VN_ACCT_NAME_ROW_CHILD_CURRENT);
    // The marker never takes more than half the row: at width 400 it gets 120 and the name 280, at
    // width 200 each gets 100. Without a marker the name has the full width.
    const float markerWidth = marker ? std::min(MARKER_WIDTH, size.x / 2) : 0;
    FrameSetRect(FrameGetChild(row, VN_ACCT_NAME_ROW_CHILD_NAME), Vec2{0, 0}, Vec2{size.x - markerWidth, size.y});
    if (marker)
        FrameSetRect(marker, Vec2{size.x - markerWidth, 0}, Vec2{markerWidth, size.y});
}

// State of the dialog: the name to be matched, kept because ConfirmEdited needs it long after the
// create parameter was passed.
struct Confirm {
    wchar_t name[VN_ACCT_NAME_CHARS + 1];
};

void ConfirmCreate(uint32_t dialog, const wchar_t* name, void** param) {
    auto* own = new Confirm{};
    StrCopy(own->name, name, VN_ACCT_NAME_CHARS + 1);
    *param = own;
    const uint32_t question = FrameCreate(dialog, 0, VN_ACCT_NAME_CONFIRM_CHILD_QUESTION, CtlTextMlProc, nullptr,
                                          nullptr);
    CtlTextMlSetCodedText(question, TextEncodeArgs(TEXT_QUESTION, TEXT_PARAM_STR1, own->name, TEXT_PARAM_END));
    const uint32_t edit = FrameCreate(dialog, 0, VN_ACCT_NAME_CONFIRM_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
    // Keeps the typed text within the 21-character buffer of ConfirmEdited, terminator included.
    CtlEditSetMaxCharCount(edit, VN_ACCT_NAME_CHARS);
    const uint32_t ok = FrameCreate(dialog, UI_CTL_BTN_STYLE_ART, VN_ACCT_NAME_CONFIRM_CHILD_OK, UiCtlBtnProc,
                                    const_cast<wchar_t*>(TextEncode(TEXT_CONFIRM)), nullptr);
    // Off from the start, since nothing is typed yet; ConfirmEdited switches it from then on.
    FrameEnable(ok, false);
    FrameCreate(dialog, UI_CTL_BTN_STYLE_ART, VN_ACCT_NAME_CONFIRM_CHILD_CANCEL, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
    FrameSetFocus(edit);
}

// Only the name typed exactly, letter case included, confirms it.
void ConfirmEdited(uint32_t dialog, const Confirm& confirm) {
    wchar_t typed[VN_ACCT_NAME_CHARS + 1] = {};
    CtlEditGetText(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_EDIT), typed, VN_ACCT_NAME_CHARS + 1);
    // Set anew on every change, so one more character after a match turns the button off again.
    FrameEnable(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_OK),
                StrCmp(typed, confirm.name, VN_ACCT_NAME_CHARS + 1) == 0);
}

// Stacks the children from offset 0: the buttons cover 0 to 24, the edit field 36 to 60, and the
// question takes what is left from 72 on.
void ConfirmLayout(uint32_t dialog, const FrameMsgLayout& layout) {
    const float width = layout.clientWidth, height = layout.clientHeight;
    FrameSetRect(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_OK), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
    FrameSetRect(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_CANCEL), Vec2{width - BUTTON_WIDTH, 0},
                 Vec2{BUTTON_WIDTH, LINE});
    FrameSetRect(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_EDIT), Vec2{0, LINE * 1.5f}, Vec2{width, LINE});
    const float top = LINE * 3;
    // In a dialog lower than 72 the question gets height 0 rather than a negative one.
    FrameSetRect(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_QUESTION), Vec2{0, top},
                 Vec2{width, height > top ? height - top : 0});
}

// Cases that return 0 end the message here; those that break go on to FrameDefProc as well, as
// create and destroy do.
uint32_t RowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t row = hdr->frameId;
    switch (hdr->msgId) {
    // The data points to the create parameter, itself a pointer, hence the double dereference.
    case FRAME_MSG_CREATE: RowCreate(row, **static_cast<const VnAcctNameRowCreate* const*>(data), hdr->param); break;
    case FRAME_MSG_DESTROY:
        delete static_cast<NameRow*>(*hdr->param);
        *hdr->param = nullptr;
        break;
    case CTL_FRAMELIST_ITEM_DESELECTED: RowSelect(row, false); return 0;
    case CTL_FRAMELIST_ITEM_SELECTED: RowSelect(row, true); return 0;
    // Replaces the contents of the caller's array with the name and its terminator: a name of
    // three characters gives four elements.
    case VN_ACCT_NAME_ROW_MSG_GET_NAME: {
        auto* name = static_cast<TArray<wchar_t>*>(result);
        ASSERT_MSG(name, "name");
        const wchar_t* own = static_cast<const NameRow*>(*hdr->param)->name;
        name->Clear();
        name->AddRange(own, uint32_t(StrLen(own)) + 1);
        return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        // Bit 0 of doubleClick tells the second press of a double click from a single one.
        FrameNotify(row, (mouse.doubleClick & 1) ? ROW_NOTIFY_DOUBLE_PRESSED : ROW_NOTIFY_PRESSED, 0, nullptr);
        return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
        FrameSendMessage(FrameGetChild(row, VN_ACCT_NAME_ROW_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_HIGHLIGHT, data,
                         nullptr);
        break;
    case FRAME_MSG_LAYOUT: RowLayout(row, *static_cast<const FrameMsgLayout*>(data)); return 0;
    case FRAME_MSG_MEASURE: {
        // Takes the whole width offered, with a negative one counted as 0, at a fixed height.
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{std::max(measure.availWidth, 0.0f), ROW_HEIGHT};
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t ConfirmProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    // Names CtlDefDlgProc as the base procedure, so the dialog's common behaviour comes from
    // there.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefDlgProc; return 0;
    case FRAME_MSG_CREATE: ConfirmCreate(dialog, *static_cast<const wchar_t* const*>(data), hdr->param); break;
    case FRAME_MSG_DESTROY:
        delete static_cast<Confirm*>(*hdr->param);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Child code and notification must both match. A text change is handled here, the two
        // clicks are passed on under the dialog's own codes, and any other notification is
        // dropped.
        if (note.childCode == VN_ACCT_NAME_CONFIRM_CHILD_EDIT && note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            ConfirmEdited(dialog, *static_cast<const Confirm*>(*hdr->param));
        else if (note.childCode == VN_ACCT_NAME_CONFIRM_CHILD_OK && note.notifyId == CTLBTN_NOTIFY_CLICK)
            FrameNotify(dialog, VN_ACCT_NAME_CONFIRM_NOTIFY_OK, 0, nullptr);
        else if (note.childCode == VN_ACCT_NAME_CONFIRM_CHILD_CANCEL && note.notifyId == CTLBTN_NOTIFY_CLICK)
            FrameNotify(dialog, VN_ACCT_NAME_CONFIRM_NOTIFY_CANCEL, 0, nullptr);
        return 0;
    }
    case FRAME_MSG_LAYOUT: ConfirmLayout(dialog, *static_cast<const FrameMsgLayout*>(data)); return 0;
    case FRAME_MSG_MEASURE: {
        // Asks for 300 by 144 whatever is available; a client area of that height leaves the
        // question 144 - 72 = 72, three lines.
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{CONFIRM_WIDTH, LINE * 6};
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace vnacctnamerow

uint32_t VnAcctNameRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return vnacctnamerow::RowProc(hdr, data, result);
}

uint32_t VnAcctNameConfirmProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return vnacctnamerow::ConfirmProc(hdr, data, result);
}
