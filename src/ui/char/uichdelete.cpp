// The delete confirmation and the typed-name check of uichdelete.h.
#include "ui/char/uichdelete.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/services/gamename.h"
#include "engine/text/text.h"
#include "ui/char/uichint.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictledit.h"

namespace {

enum DeleteChild : uint32_t {
    CHILD_TEXT = 0,
    CHILD_EDIT = 1,
    CHILD_DELETE = 2,
    CHILD_CANCEL = 3,
};

const uint32_t DELETE_TEXT = 469;
const uint32_t DELETE_BUTTON_TEXT = 448;
const uint32_t CANCEL_BUTTON_TEXT = 24;
const uint32_t DELETE_STYLE = 0x24300;
const uint32_t CANCEL_STYLE = 0x22300;
const uint32_t DIALOG_TEXT_STYLE = 8;
const uint32_t NOTIFY_CONFIRMED = 6;
const uint32_t NOTIFY_CANCELLED = 7;
// Room for a typed name with spaces to spare; anything longer is no name.
const uint32_t TYPED_CHARS = 64;
const float TEXT_MEASURE_WIDTH = 300;
const float BUTTON_WIDTH = 120;
const float MIN_WIDTH = 240;

const wchar_t* Name(const FrameMsgHdr* hdr) {
    // The slot holds the dialog's own copy of the name, allocated in DeleteCreate and freed when
    // the dialog is destroyed.
    return static_cast<const wchar_t*>(*hdr->param);
}

// Keeps the delete button enabled exactly while the edit box holds the name. It runs once at
// creation and after each change of the text.
void Check(uint32_t dialog, const wchar_t* name) {
    FrameEnable(FrameGetChild(dialog, CHILD_DELETE), UiCharEditHoldsName(FrameGetChild(dialog, CHILD_EDIT), name));
}

void DeleteCreate(const FrameMsgHdr* hdr, void* data) {
    // The message data points at the create parameter, which in turn points at the caller's name
    // pointer, so it takes two steps to reach the string.
    const wchar_t* const* nameParam = *static_cast<const wchar_t* const* const*>(data);
    ASSERT_MSG(nameParam && *nameParam, "msg.createParam");
    uint32_t dialog = hdr->frameId;
    // One more for the terminator: "Aster Vale" has 10 characters and needs room for 11.
    size_t chars = StrLen(*nameParam) + 1;
    // The name is needed by later notifications, when the caller's string may be gone, so the
    // dialog keeps a copy.
    wchar_t* name = static_cast<wchar_t*>(MemAlloc(chars * sizeof(wchar_t), 0, __FILE__, __LINE__));
    StrCopy(name, *nameParam, chars);
    *hdr->param = name;
    FrameSetTextStyle(dialog, DIALOG_TEXT_STYLE);
    uint32_t text = FrameCreate(dialog, UI_CHAR_TEXT_STYLE, CHILD_TEXT, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(text, TextEncodeArgs(DELETE_TEXT, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
    uint32_t edit = FrameCreate(dialog, UI_CHAR_EDIT_STYLE, CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
    uint32_t remove = FrameCreate(dialog, DELETE_STYLE, CHILD_DELETE, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(remove, TextEncode(DELETE_BUTTON_TEXT));
    uint32_t cancel = FrameCreate(dialog, CANCEL_STYLE, CHILD_CANCEL, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(cancel, TextEncode(CANCEL_BUTTON_TEXT));
    FramePushClass(dialog, UiCtlDlgProc, 0);
    // Needs both the edit box and the button to exist. The box is still empty, so the button
    // starts disabled.
    Check(dialog, name);
    FrameSetFocus(edit);
}

void DeleteOnNotify(const FrameMsgHdr* hdr, const FrameNotifyRecord& note) {
    uint32_t dialog = hdr->frameId;
    if (note.childCode == CHILD_EDIT && note.notifyId == CTLEDIT_NOTIFY_CHANGED) {
        Check(dialog, Name(hdr));
    } else if (note.childCode == CHILD_DELETE && note.notifyId == UI_CHAR_NOTIFY_CLICKED) {
        // The parent receives a pointer to the dialog's own copy, which is freed with the dialog.
        // A parent that needs the name for longer must copy it while handling this notification.
        FrameNotify(dialog, NOTIFY_CONFIRMED, reinterpret_cast<uintptr_t>(Name(hdr)), nullptr);
        // The parent may have destroyed the dialog while handling the notification, so it is
        // checked before it is destroyed here.
        if (FrameIsValid(dialog))
            FrameDestroy(dialog);
    } else if (note.childCode == CHILD_CANCEL && note.notifyId == UI_CHAR_NOTIFY_CLICKED) {
        FrameNotify(dialog, NOTIFY_CANCELLED, 0, nullptr);
        if (FrameIsValid(dialog))
            FrameDestroy(dialog);
    }
}

Vec2 Measured(uint32_t dialog, uint32_t code, float width) {
    Vec2 size;
    FrameMeasure(&size, FrameGetChild(dialog, code), Vec2{width, 0});
    return size;
}

Vec2 ButtonSize(uint32_t dialog, uint32_t code) {
    Vec2 size = Measured(dialog, code, BUTTON_WIDTH);
    // A caption that needs more than 120 widens its button; a shorter one still gets 120.
    size.x = std::max(size.x, BUTTON_WIDTH);
    return size;
}

// From the top: the text, the edit box and the two buttons side by side, a font height apart.
void DeleteLayout(uint32_t dialog, float width, float height) {
    float gap = FrameGetFontHeight(dialog);
    // The y axis points up, so the layout starts at the full height and works down. With height
    // 300, a text 40 high and a gap of 16, the text sits at y 260 and `top` becomes 244 for the
    // edit box.
    float top = height;
    for (uint32_t code : {CHILD_TEXT, CHILD_EDIT}) {
        Vec2 size = Measured(dialog, code, width);
        top -= size.y;
        FrameSetRect(FrameGetChild(dialog, code), Vec2{0, top}, Vec2{width, size.y});
        top -= gap;
    }
    Vec2 remove = ButtonSize(dialog, CHILD_DELETE), cancel = ButtonSize(dialog, CHILD_CANCEL);
    // Both buttons stand on the same bottom line, which the taller one sets. If they are 24 and 30
    // high, both start at `top` - 30.
    float row = std::max(remove.y, cancel.y);
    FrameSetRect(FrameGetChild(dialog, CHILD_DELETE), Vec2{0, top - row}, remove);
    // The cancel button begins where the delete button ends, with no gap between them.
    FrameSetRect(FrameGetChild(dialog, CHILD_CANCEL), Vec2{remove.x, top - row}, cancel);
}

// Adds up the same pieces as DeleteLayout, so a change to one needs the matching change in the
// other. Heights of 40, 20 and 24 with a gap of 16 give 40 + 16 + 20 + 16 + 24 = 116.
Vec2 DeleteMeasure(uint32_t dialog) {
    float gap = FrameGetFontHeight(dialog);
    Vec2 text = Measured(dialog, CHILD_TEXT, TEXT_MEASURE_WIDTH);
    Vec2 edit = Measured(dialog, CHILD_EDIT, TEXT_MEASURE_WIDTH);
    Vec2 remove = ButtonSize(dialog, CHILD_DELETE), cancel = ButtonSize(dialog, CHILD_CANCEL);
    // Two buttons of the least width make 240, the same as MIN_WIDTH; a wider text, edit box or
    // pair of buttons widens the dialog.
    float width = std::max({MIN_WIDTH, text.x, edit.x, remove.x + cancel.x});
    return Vec2{width, text.y + gap + edit.y + gap + std::max(remove.y, cancel.y)};
}

}  // namespace

bool UiCharTypedNameMatches(const wchar_t* typed, const wchar_t* name) {
    wchar_t normal[TYPED_CHARS];
    // Normalising changes the text in place, so it works on a copy and leaves the caller's string
    // alone.
    StrCopy(normal, typed, TYPED_CHARS);
    // A non-zero result means the text cannot be a character name, so there is nothing to compare.
    if (GameNameNormalize(normal))
        return false;
    // Only the typed text is normalised. `name` must already be in normal form: a stored "aster
    // vale" would not match even when typed exactly.
    return !StrCmp(normal, name);
}

bool UiCharEditHoldsName(uint32_t edit, const wchar_t* name) {
    wchar_t typed[TYPED_CHARS];
    CtlEditGetText(edit, typed, TYPED_CHARS);
    return UiCharTypedNameMatches(typed, name);
}

uint32_t UiCharDeleteProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        DeleteCreate(hdr, data);
        break;
    case FRAME_MSG_DESTROY:
        // Both notifications are sent before the dialog destroys itself, so the name is still
        // there while the parent handles them.
        MemFree(*hdr->param);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        DeleteOnNotify(hdr, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        DeleteLayout(hdr->frameId, layout.clientWidth, layout.clientHeight);
        break;
    }
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = DeleteMeasure(hdr->frameId);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
