// The forced rename dialog of uichrename.h and what both rename dialogs share (uichrenameint.h).
#include "ui/char/uichrename.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/char/uichint.h"
#include "ui/char/uichrenameint.h"
#include "ui/uictlbtn.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uinamecreator.h"

namespace {

const uint32_t RENAME_CANCEL_STYLE = 0x222300;
const uint32_t ACCEPT_STYLE = 0x224300;
const uint32_t CANCEL_TEXT = 444;
const uint32_t ACCEPT_TEXT = 445;
// This and the next number go from the dialog to its parent; the three after them are used between
// the dialog and its own children. Equal numbers do not clash, since a notification is told apart
// by its child code as well.
const uint32_t NOTIFY_RENAMED = 6;
const uint32_t RENAME_NOTIFY_CANCELLED = 7;
const uint32_t WAIT_NOTIFY_CANCEL = 7;
const uint32_t ENTRY_NOTIFY_CHANGED = 6;
const uint32_t ENTRY_MSG_GET_TEXT = 70;
// The rename request's type, by which the wait box's button cancels it.
const uint32_t REQUEST_RENAME = 19;
const float BUTTON_MIN_WIDTH = 100;
const float MEASURE_MAX_WIDTH = 450;
// A height no dialog reaches, for a measure offered no height limit.
const float UNLIMITED = 1.0e6f;
// Children go to the top left of what is left of the margins; a row moves down because Take cuts
// the rows before it off the top.
const uint32_t STACK_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT;

// The forced rename's own children.
const uint32_t FORCED_CHILD_ENTRY = 4;
const uint32_t FORCED_CHILD_TEXT = 5;
const uint32_t FORCED_TEXT = 446;

// The awaited reply event also picks the request, so that what is sent and what CharRenameOnApp
// waits for cannot drift apart. An event other than the service one sends the forced rename.
void SendToServer(uint32_t replyEvent, const wchar_t* newName, const wchar_t* oldName) {
    if (replyEvent == GC_EVENT_RENAME_CHARACTER_SERVICE)
        GcRenameCharacterService(newName, oldName);
    else
        GcRenameCharacter(newName, oldName);
}

const UiCharRenameRequests SERVER_REQUESTS = {SendToServer, GcCancelRequest};
// Shared by all rename dialogs; UiCharRenameTestSetRequests swaps it.
UiCharRenameRequests s_requests = SERVER_REQUESTS;

void EnableChild(uint32_t dialog, uint32_t code, bool enabled) {
    // A code without a child is skipped, so this may run before the children exist.
    if (uint32_t child = FrameGetChild(dialog, code))
        FrameEnable(child, enabled);
}

// For use after a notification: the parent's handler may have destroyed the frame already, and it
// must not be destroyed twice.
void DestroyIfAlive(uint32_t frameId) {
    if (FrameIsValid(frameId) && !FrameIsDestroying(frameId))
        FrameDestroy(frameId);
}

void ForcedUpdate(uint32_t dialog, const CharRenameDialog& rename) {
    CharRenameEnableControls(dialog, rename, CharRenameHasNewName(dialog, rename));
}

void ForcedCreate(const FrameMsgHdr* hdr, void* data) {
    uint32_t dialog = hdr->frameId;
    // The state comes first, because the text below shows the old name from it and ForcedUpdate
    // reads it.
    CharRenameCreate(hdr, data, FORCED_CHILD_ENTRY, GC_EVENT_RENAME_CHARACTER);
    CharRenameDialog* rename = CharRenameGet(hdr);
    CharRenameCreateButtons(dialog);
    uint32_t entry = CharRenameCreateEntry(dialog, FORCED_CHILD_ENTRY);
    uint32_t text = FrameCreate(dialog, RENAME_CONTROL_STYLE, FORCED_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(text, TextEncodeArgs(FORCED_TEXT, TEXT_PARAM_STR1, rename->m_oldCharacterName, TEXT_PARAM_END));
    ForcedUpdate(dialog, *rename);
    FrameSetFocus(entry);
}

// Measuring and layout both run this one sequence, so the size the dialog asks for matches the
// places its children get. The order of the calls is the order from top to bottom.
void ForcedStack(CCharRenameStack* stack) {
    stack->Child(FORCED_CHILD_TEXT);
    stack->Gap(1);
    stack->Child(FORCED_CHILD_ENTRY);
    stack->Buttons();
}

}  // namespace

void CharRenameCreate(const FrameMsgHdr* hdr, void* data, uint32_t entryCode, uint32_t replyEvent) {
    // The message data points at the create parameter, which points at the caller's name pointer.
    // Neither that pointer nor the name may be null. The name is copied below, so the dialog does
    // not depend on the caller's string later.
    const wchar_t* const* nameParam = *static_cast<const wchar_t* const* const*>(data);
    ASSERT_MSG(nameParam && *nameParam, "msg.createParam");
    auto* rename = MemNewObject<CharRenameDialog>(__FILE__, __LINE__);
    // Clears the whole object bytewise, so its type must stay plain: a member with a constructor
    // or a virtual method would be overwritten.
    std::memset(rename, 0, sizeof(*rename));
    StrCopy(rename->m_oldCharacterName, *nameParam, GC_CHARACTER_NAME_CHARS);
    rename->m_entryCode = entryCode;
    rename->m_replyEvent = replyEvent;
    *hdr->param = rename;
    // The server's reply arrives as an application message, so without this the wait box would
    // stay open.
    FrameSubscribe(hdr->frameId, FRAME_MSG_APP);
}

void CharRenameDestroy(const FrameMsgHdr* hdr) {
    // The frame's slot is nulled after the delete, so that a later message finds no state instead
    // of a dangling pointer; the enable case of UiCharRenameProc tests for that.
    MemDeleteObject(CharRenameGet(hdr));
    *hdr->param = nullptr;
}

CharRenameDialog* CharRenameGet(const FrameMsgHdr* hdr) {
    return static_cast<CharRenameDialog*>(*hdr->param);
}

void CharRenameCreateButtons(uint32_t dialog) {
    uint32_t cancel = FrameCreate(dialog, RENAME_CANCEL_STYLE, RENAME_CHILD_CANCEL, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(cancel, TextEncode(CANCEL_TEXT));
    uint32_t accept = FrameCreate(dialog, ACCEPT_STYLE, RENAME_CHILD_ACCEPT, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(accept, TextEncode(ACCEPT_TEXT));
}

uint32_t CharRenameCreateEntry(uint32_t dialog, uint32_t code) {
    return FrameCreate(dialog, RENAME_CONTROL_STYLE, code, UiNameCreatorProc, nullptr, nullptr);
}

bool CharRenameHasNewName(uint32_t dialog, const CharRenameDialog& rename) {
    wchar_t name[GC_CHARACTER_NAME_CHARS] = {};
    // The entry takes the buffer size in characters through the data pointer and writes the name
    // to the result pointer.
    FrameSendMessage(FrameGetChild(dialog, rename.m_entryCode), ENTRY_MSG_GET_TEXT,
                     reinterpret_cast<void*>(uintptr_t(GC_CHARACTER_NAME_CHARS)), name);
    // An empty name and the old name both answer false: for "Aster Vale", typing the same is no
    // rename, while "Aster Valen" is one.
    return name[0] && StrCmp(name, rename.m_oldCharacterName, GC_CHARACTER_NAME_CHARS);
}

// A disabled dialog disables the entry and both buttons, whatever was typed. Enabling the dialog
// runs this again through its enable message, so accept comes back only when the caller still
// finds the input acceptable.
void CharRenameEnableControls(uint32_t dialog, const CharRenameDialog& rename, bool acceptable) {
    bool enabled = FrameIsEnabled(dialog);
    EnableChild(dialog, rename.m_entryCode, enabled);
    EnableChild(dialog, RENAME_CHILD_CANCEL, enabled);
    EnableChild(dialog, RENAME_CHILD_ACCEPT, enabled && acceptable);
}

void CharRenameSend(uint32_t dialog, CharRenameDialog* rename) {
    // `m_renamed` holds two names back to back, the old one first. The new name goes to the second
    // half here; the first half is filled when the server agrees.
    wchar_t* newName = rename->m_renamed + GC_CHARACTER_NAME_CHARS;
    std::memset(newName, 0, GC_CHARACTER_NAME_CHARS * sizeof(wchar_t));
    FrameSendMessage(FrameGetChild(dialog, rename->m_entryCode), ENTRY_MSG_GET_TEXT,
                     reinterpret_cast<void*>(uintptr_t(GC_CHARACTER_NAME_CHARS)), newName);
    // The wait box must exist before the request goes out, because CharRenameOnApp drops a reply
    // that finds no box. Disabling the dialog first keeps a second accept from being clicked
    // meanwhile.
    FrameEnable(dialog, false);
    FrameCreate(dialog, 0, RENAME_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    s_requests.send(rename->m_replyEvent, newName, rename->m_oldCharacterName);
}

// Handles the notifications both dialogs treat alike and answers true for those; the caller deals
// with the rest. The parent hears of a cancel while the dialog still exists.
bool CharRenameOnNotify(uint32_t dialog, const FrameNotifyRecord& note) {
    if (note.childCode == RENAME_CHILD_CANCEL && note.notifyId == UI_CHAR_NOTIFY_CLICKED) {
        FrameNotify(dialog, RENAME_NOTIFY_CANCELLED, 0, nullptr);
        DestroyIfAlive(dialog);
        return true;
    }
    // The request is cancelled; its reply, cancelled, closes the wait box.
    if (note.childCode == RENAME_CHILD_WAIT && note.notifyId == WAIT_NOTIFY_CANCEL) {
        s_requests.cancel(REQUEST_RENAME);
        return true;
    }
    return false;
}

// Takes a reply only if its event, an open wait box, its size and the old name all fit. A reply
// that fails one of these leaves the box and the dialog as they are, so the right one can still
// arrive.
void CharRenameOnApp(uint32_t dialog, CharRenameDialog* rename, const FrameMsgApp& app) {
    if (app.code != rename->m_replyEvent)
        return;
    // The wait box doubles as the mark that a request is out.
    uint32_t wait = FrameGetChild(dialog, RENAME_CHILD_WAIT);
    if (!wait) {
        LogMsg(1, "UiCharRename: a reply to no rename of ours ignored");
        return;
    }
    UiCharRenameReply reply;
    // A longer reply is accepted and its tail ignored here, though the error dialog gets all the
    // bytes.
    if (app.bytes < sizeof(reply) || !app.data) {
        LogMsg(1, "UiCharRename: a reply of %u bytes ignored", app.bytes);
        return;
    }
    // Copied out, so that nothing is assumed about the alignment of the data.
    std::memcpy(&reply, app.data, sizeof(reply));
    wchar_t* newName = rename->m_renamed + GC_CHARACTER_NAME_CHARS;
    // On a match the server's spelling replaces the typed name in the second half of `m_renamed`.
    if (!UiCharRenameReplyFor(reply, rename->m_oldCharacterName, newName))
        return;
    FrameDestroy(wait);
    // Enabling the dialog also refreshes its controls. For a cancelled request this is all that
    // happens, and the player can try again with the name still typed.
    FrameEnable(dialog, true);
    if (reply.result == GC_ERROR_NONE) {
        // With the old name in front the pair is complete. The parent gets a pointer into the
        // dialog's state, which goes with the dialog, so it must copy the names while it handles
        // the notification.
        StrCopy(rename->m_renamed, rename->m_oldCharacterName, GC_CHARACTER_NAME_CHARS);
        FrameNotify(dialog, NOTIFY_RENAMED, reinterpret_cast<uintptr_t>(rename->m_renamed), nullptr);
        DestroyIfAlive(dialog);
    } else if (reply.result != GC_ERROR_CANCELLED) {
        // The dialog stays open beneath the error, ready for another name.
        UiErrorDialogCreate(dialog, RENAME_CHILD_ERROR, rename->m_replyEvent, app.data, app.bytes);
    }
}

CCharRenameStack::CCharRenameStack(uint32_t dialog, const FrameMsgMeasure& measure)
    : m_dialog(dialog), m_measuring(true), m_fontHeight(FrameGetFontHeight(dialog)) {
    // An offer of zero or less means no limit. Offered 2000 the stack measures within 450, offered
    // 300 within 300.
    float width = measure.availWidth > 0 ? std::min(measure.availWidth, MEASURE_MAX_WIDTH) : MEASURE_MAX_WIDTH;
    float height = measure.availHeight > 0 ? measure.availHeight : UNLIMITED;
    m_margins = MathRect{0, 0, width, height};
}

CCharRenameStack::CCharRenameStack(uint32_t dialog, const FrameMsgLayout& layout)
    : m_dialog(dialog), m_measuring(false), m_fontHeight(FrameGetFontHeight(dialog)) {
    // A client area with a negative size counts as empty, so the margins are not inverted.
    m_margins = MathRect{0, 0, std::max(layout.clientWidth, 0.0f), std::max(layout.clientHeight, 0.0f)};
}

// Places or measures one child and answers its height without using up the row, which is what lets
// two children stand side by side; the caller ends the row with Take. A missing child answers 0
// and leaves the recorded widths alone.
float CCharRenameStack::Put(uint32_t code, float indent, uint32_t widthRule, float width) {
    uint32_t child = FrameGetChild(m_dialog, code);
    if (!child)
        return 0;
    // The indent changes a copy, and it is cut at the right edge, so that the members' margins
    // still describe the whole row for the next child.
    MathRect rect = m_margins;
    rect.x1 = std::min(rect.x1 + indent, rect.x2);
    FrameMarginsParams params = {};
    params.inputMask = widthRule;
    params.width = width;
    if (m_measuring) {
        Vec2 unused = {0, 0};
        FrameMarginsAdd(child, STACK_PLACE, &rect, &unused, &params);
    } else {
        FrameMarginsPlace(child, STACK_PLACE, &rect, &params);
    }
    m_lastWidth = params.resultWidth;
    // The width needed is that of the widest row, indent included, while Take adds the heights up.
    m_occupied.x = std::max(m_occupied.x, indent + params.resultWidth);
    return params.resultHeight;
}

void CCharRenameStack::Take(float height) {
    FrameMarginsAdjust(height, FRAME_EDGE_TOP, &m_margins);
    m_occupied.y += height;
}

void CCharRenameStack::Buttons() {
    // Accept goes first, since its resulting width is the indent of cancel: with accept 120 wide,
    // cancel starts at 120. The row is as high as the taller of the two.
    float accept = Put(RENAME_CHILD_ACCEPT, 0, FRAME_MARGINS_WIDTH_MIN, BUTTON_MIN_WIDTH);
    float cancel = Put(RENAME_CHILD_CANCEL, m_lastWidth, FRAME_MARGINS_WIDTH_MIN, BUTTON_MIN_WIDTH);
    Take(std::max(accept, cancel));
}

bool UiCharRenameReplyFor(const UiCharRenameReply& reply, const wchar_t* oldName, wchar_t* newName) {
    // The comparison is bounded because a name may fill its field without a terminator. On a
    // mismatch `newName` is left untouched.
    if (StrCmp(reply.oldName, oldName, GC_CHARACTER_NAME_CHARS)) {
        LogMsg(1, "UiCharRename: a reply for another character ignored");
        return false;
    }
    StrCopy(newName, reply.newName, GC_CHARACTER_NAME_CHARS);
    return true;
}

void UiCharRenameTestSetRequests(const UiCharRenameRequests* requests) {
    s_requests = requests ? *requests : SERVER_REQUESTS;
}

uint32_t UiCharRenameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: ForcedCreate(hdr, data); break;
    case FRAME_MSG_DESTROY: CharRenameDestroy(hdr); break;
    case FRAME_MSG_ENABLE:
        // The message may come while the dialog has no state, and then there is nothing to
        // refresh.
        if (CharRenameGet(hdr))
            ForcedUpdate(dialog, *CharRenameGet(hdr));
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        CharRenameDialog* rename = CharRenameGet(hdr);
        // The shared notifications come first; what is left is a changed name, which refreshes
        // accept, or a click on accept, which sends the request.
        if (CharRenameOnNotify(dialog, note))
            return 0;
        if (note.childCode == FORCED_CHILD_ENTRY && note.notifyId == ENTRY_NOTIFY_CHANGED)
            ForcedUpdate(dialog, *rename);
        else if (note.childCode == RENAME_CHILD_ACCEPT && note.notifyId == UI_CHAR_NOTIFY_CLICKED)
            CharRenameSend(dialog, rename);
        return 0;
    }
    case FRAME_MSG_APP: CharRenameOnApp(dialog, CharRenameGet(hdr), *static_cast<const FrameMsgApp*>(data)); return 0;
    case FRAME_MSG_LAYOUT: {
        CCharRenameStack stack(dialog, *static_cast<const FrameMsgLayout*>(data));
        ForcedStack(&stack);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The same stack as for layout, but no child is moved: it adds up the space used and
        // answers with that.
        CCharRenameStack stack(dialog, measure);
        ForcedStack(&stack);
        stack.Answer(measure);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
