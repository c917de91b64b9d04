// The rename the player asks for, of uichrename.h: the current name typed again, the new name,
// and a confirmation before the request goes out.
#include "ui/char/uichrename.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/char/uichdelete.h"
#include "ui/char/uichint.h"
#include "ui/char/uichrenameint.h"
#include "ui/uictldlg.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"

namespace {

// Runs the dialog in which the player types the current name again and then a new one. A change in
// either edit, or an enable message, leads to Update, which sets the mark, the match text and the
// buttons from what the edits hold at that moment. Accept sends nothing itself: it opens a message
// box, and the box's button 6 leads to CharRenameSend, whose reply arrives as an app message.
// Layout and measure run the same Stack, so the measured size and the placing follow one order.
enum ServiceChild : uint32_t {
    CHILD_CURRENT = 4,
    CHILD_ENTRY = 5,
    CHILD_CURRENT_LABEL = 7,
    CHILD_ENTRY_LABEL = 8,
    CHILD_MARK = 11,
    CHILD_MATCH_TEXT = 12,
    CHILD_CONFIRM = 13,
};

const uint32_t MATCH_TEXT_STYLE = 0x20300;
const uint32_t CONFIRM_STYLE = 0x254000;
const uint32_t CURRENT_LABEL_TEXT = 87531;
const uint32_t ENTRY_LABEL_TEXT = 87532;
const uint32_t MATCHES_TEXT = 87736;
const uint32_t DIFFERS_TEXT = 87735;
const uint32_t CONFIRM_TEXT = 87755;
const uint32_t CONFIRM_YES_TEXT = 25;
const uint32_t CONFIRM_NO_TEXT = 26;
const uint32_t MATCHES_IMAGE = 1;
const uint32_t DIFFERS_IMAGE = 3;
const uint32_t MARK_ART = 157942;
const uint32_t MARK_IMAGES = 4;
const float CURRENT_WIDTH = 250;
const float MATCH_INDENT = 32;
const uint32_t NOTIFY_CHANGED = 6;

// Shared by the dialogs of this class: made at class init, closed at class shutdown, and null
// outside that span, which both asserts check.
HFrameImageList s_imageList;

// Accept needs both conditions. If the current name is retyped correctly and the same name stands
// in the new entry, the mark shows a match but accept stays disabled, because CharRenameHasNewName
// refuses the old name.
void Update(uint32_t dialog, const CharRenameDialog& rename) {
    bool matches = UiCharEditHoldsName(FrameGetChild(dialog, CHILD_CURRENT), rename.m_oldCharacterName);
    CtlImageListSetImageIndex(FrameGetChild(dialog, CHILD_MARK), matches ? MATCHES_IMAGE : DIFFERS_IMAGE);
    CtlTextSetCodedText(FrameGetChild(dialog, CHILD_MATCH_TEXT), TextEncode(matches ? MATCHES_TEXT : DIFFERS_TEXT));
    CharRenameEnableControls(dialog, rename, matches && CharRenameHasNewName(dialog, rename));
}

void CreateText(uint32_t dialog, uint32_t style, uint32_t code, uint32_t text) {
    uint32_t id = FrameCreate(dialog, style, code, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(id, TextEncode(text));
}

void ServiceCreate(const FrameMsgHdr* hdr, void* data) {
    uint32_t dialog = hdr->frameId;
    // Comes first because it makes the record that Update reads at the end of this method.
    CharRenameCreate(hdr, data, CHILD_ENTRY, GC_EVENT_RENAME_CHARACTER_SERVICE);
    CharRenameCreateButtons(dialog);
    CreateText(dialog, RENAME_CONTROL_STYLE, CHILD_CURRENT_LABEL, CURRENT_LABEL_TEXT);
    uint32_t current = FrameCreate(dialog, UI_CHAR_EDIT_STYLE, CHILD_CURRENT, UiCtlEditProc, nullptr, nullptr);
    CtlImageListImage mark = {s_imageList, DIFFERS_IMAGE};
    FrameCreate(dialog, RENAME_CONTROL_STYLE, CHILD_MARK, CtlImageListProc, &mark, nullptr);
    // The text given here is a placeholder: Update replaces it with the match or differ text
    // before this method returns.
    CreateText(dialog, MATCH_TEXT_STYLE, CHILD_MATCH_TEXT, ENTRY_LABEL_TEXT);
    CreateText(dialog, RENAME_CONTROL_STYLE, CHILD_ENTRY_LABEL, ENTRY_LABEL_TEXT);
    CharRenameCreateEntry(dialog, CHILD_ENTRY);
    // Update finds its controls by child code, so it has to follow the creation of all of them.
    Update(dialog, *CharRenameGet(hdr));
    FrameSetFocus(current);
}

// A box left from an earlier accept is destroyed first, so that CHILD_CONFIRM names a single
// child.
void Confirm(uint32_t dialog) {
    if (uint32_t old = FrameGetChild(dialog, CHILD_CONFIRM))
        FrameDestroy(old);
    DlgMsgCreate create = {TextEncode(CONFIRM_TEXT)};
    uint32_t box = FrameCreate(dialog, CONFIRM_STYLE, CHILD_CONFIRM, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(CONFIRM_YES_TEXT)), nullptr);
    // ServiceOnNotify has no branch for button 4, so answering no sends no request.
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(CONFIRM_NO_TEXT)), nullptr);
}

void ServiceOnNotify(uint32_t dialog, CharRenameDialog* rename, const FrameNotifyRecord& note) {
    if (CharRenameOnNotify(dialog, note))
        return;
    if ((note.childCode == CHILD_CURRENT || note.childCode == CHILD_ENTRY) && note.notifyId == NOTIFY_CHANGED)
        Update(dialog, *rename);
    else if (note.childCode == RENAME_CHILD_ACCEPT && note.notifyId == UI_CHAR_NOTIFY_CLICKED)
        Confirm(dialog);
    else if (note.childCode == CHILD_CONFIRM && note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
        CharRenameSend(dialog, rename);
}

// The mark stands at the left of the match text, which is indented past it.
void Stack(CCharRenameStack* stack) {
    stack->Child(CHILD_CURRENT_LABEL);
    stack->Child(CHILD_CURRENT, CURRENT_WIDTH);
    stack->Gap(1);
    // Put places without moving the top down, so the mark and the text start at the same height.
    // The taller one is then taken off once: a mark of 32 beside a text of 20 takes 32.
    float mark = stack->Put(CHILD_MARK, 0, 0, 0);
    float text = stack->Put(CHILD_MATCH_TEXT, MATCH_INDENT, 0, 0);
    stack->Take(mark > text ? mark : text);
    stack->Child(CHILD_ENTRY_LABEL);
    stack->Child(CHILD_ENTRY);
    stack->Buttons();
}

}  // namespace

uint32_t UiCharRenameServiceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!s_imageList, "!sm_imageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(MARK_ART, art);
        s_imageList = FrameImageListCreate(0, 7, 26, Coord2u(32, 32), Coord2u(64, 64), art, MARK_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        ASSERT_MSG(s_imageList, "sm_imageList");
        HandleClose(s_imageList);
        s_imageList = nullptr;
        return 0;
    case FRAME_MSG_CREATE:
        ServiceCreate(hdr, data);
        break;
    case FRAME_MSG_DESTROY: CharRenameDestroy(hdr); break;
    case FRAME_MSG_ENABLE:
        // Update needs the record by reference, so an enable message that finds none goes straight
        // to the default handling.
        if (CharRenameGet(hdr))
            Update(dialog, *CharRenameGet(hdr));
        break;
    case FRAME_MSG_NOTIFY:
        ServiceOnNotify(dialog, CharRenameGet(hdr), *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_APP: CharRenameOnApp(dialog, CharRenameGet(hdr), *static_cast<const FrameMsgApp*>(data)); return 0;
    case FRAME_MSG_LAYOUT: {
        CCharRenameStack stack(dialog, *static_cast<const FrameMsgLayout*>(data));
        Stack(&stack);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        CCharRenameStack stack(dialog, measure);
        Stack(&stack);
        stack.Answer(measure);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
