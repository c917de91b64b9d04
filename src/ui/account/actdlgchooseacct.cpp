// The choose-account dialog of actdlgchooseacct.h.
#include "ui/account/actdlgchooseacct.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/game/vendor/vnacctname.h"
#include "ui/uiapi.h"
#include "ui/uictlanimselection.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"

namespace {

enum ChooseChild : uint32_t {
    CHOOSE_CHILD_TEXT = 0,
    CHOOSE_CHILD_LIST = 1,
    CHOOSE_CHILD_CANCEL = 2,
    CHOOSE_CHILD_LOGIN = 3,
};

enum ItemChild : uint32_t {
    ITEM_HIGHLIGHT = 0,
    ITEM_NAME = 1,
};

// Set by Choose and never cleared, so one dialog reports one choice.
const uint32_t FLAG_TRANSACTION_ISSUED = 0x2;
const uint32_t CHOOSE_INFO_TEXT = 88097;
const uint32_t URL_ACCOUNTS = 10;
const uint32_t CHOOSE_LIST_STYLE = 0x20000 | CTL_FRAMELIST_STYLE_KEEP_SELECTION | CTL_FRAMELIST_STYLE_SELECT_FIRST;
const uint32_t ITEM_NAME_STYLE = 0x20300;
const uint32_t ITEM_HEIGHT = 32;
const uint32_t SELECTED_COLOR = 0xFFFFEAB8;
const uint32_t UNSELECTED_COLOR = 0xFFF0F0F0;
const uint32_t NAME_GROWTH = 128;
const uint32_t NOTIFY_CHOSEN = 6;
const uint32_t ITEM_NOTIFY_PRESS = 7;
const uint32_t ITEM_NOTIFY_DOUBLE_PRESS = 8;
const uint32_t ITEM_MSG_GET_NAME = 72;
const uint32_t HIGHLIGHT_MSG_MOUSE_OVER = 70;

// Read when a dialog is created; tests can put their own list in its place.
ActGameAccountListFunc s_accountList = GcGetGameAccountList;

// m_name has to outlive the chosen notice, which hands the parent a pointer into it instead of a
// copy.
struct ActDlgChooseAcct {
    uint32_t m_flags = 0;
    TArray<wchar_t> m_name{NAME_GROWTH};
};

ActDlgChooseAcct* ChooseDialogOf(const FrameMsgHdr* hdr) {
    return static_cast<ActDlgChooseAcct*>(*hdr->param);
}

// --- The list's items: one game account each ---

void ItemSelect(uint32_t item, bool selected) {
    CtlTextSetColor(FrameGetChild(item, ITEM_NAME), selected ? SELECTED_COLOR : UNSELECTED_COLOR);
    FrameShow(FrameGetChild(item, ITEM_HIGHLIGHT), selected);
}

// An item keeps its own copy of the account name in its param slot, freed on destruction, and
// gives it out through ITEM_MSG_GET_NAME. The list tells it when it is selected; the item reports
// mouse presses and leaves their meaning to others.
uint32_t ActDlgChooseAcctItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t item = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        const wchar_t* name = *static_cast<const wchar_t* const*>(data);
        ASSERT_MSG(name, "name");
        // Counts the terminator: "Ann" takes 4 characters.
        size_t chars = StrLen(name) + 1;
        auto* copy = static_cast<wchar_t*>(MemAlloc(chars * sizeof(wchar_t), 0, __FILE__, __LINE__));
        StrCopy(copy, name, chars);
        *hdr->param = copy;
        uint32_t highlight = FrameCreate(item, FRAME_STYLE_FILL_PARENT | FRAME_STYLE_HIDDEN, ITEM_HIGHLIGHT,
                                         UiCtlAnimSelectionProc, nullptr, nullptr);
        FrameSetDepth(highlight, -1);
        uint32_t text = FrameCreate(item, ITEM_NAME_STYLE | FRAME_STYLE_FILL_PARENT, ITEM_NAME, CtlTextProc, nullptr,
                                    nullptr);
        CtlTextSetText(text, name);
        // The highlight is already hidden at creation, but the name still needs its unselected
        // color.
        ItemSelect(item, false);
        break;
    }
    case FRAME_MSG_DESTROY:
        MemFree(*hdr->param);
        *hdr->param = nullptr;
        break;
    case CTL_FRAMELIST_ITEM_DESELECTED: ItemSelect(item, false); return 0;
    case CTL_FRAMELIST_ITEM_SELECTED: ItemSelect(item, true); return 0;
    case ITEM_MSG_GET_NAME: {
        auto* name = static_cast<TArray<wchar_t>*>(result);
        const auto* own = static_cast<const wchar_t*>(*hdr->param);
        ASSERT_MSG(name && own, "name");
        // Replaces what the array held. The terminator is added too, so the receiver can use Ptr()
        // as a string, and Count() is at least 1 even for an empty name.
        name->Clear();
        name->AddRange(own, uint32_t(StrLen(own)) + 1);
        return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        // Bit 0 of doubleClick tells the second press of a double click from a single one.
        FrameNotify(item, (mouse.doubleClick & 1) ? ITEM_NOTIFY_DOUBLE_PRESS : ITEM_NOTIFY_PRESS, 0, nullptr);
        return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
        // The highlight gets a copy of the hover message, and the item's default handling still
        // follows.
        FrameSendMessage(FrameGetChild(item, ITEM_HIGHLIGHT), HIGHLIGHT_MSG_MOUSE_OVER, data, nullptr);
        break;
    // Takes the full width offered, or 0 if that is negative, at a fixed height of 32.
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{std::max(measure.availWidth, 0.0f), float(ITEM_HEIGHT)};
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// --- The dialog ---

uint32_t SelectedItem(uint32_t dialog) {
    uint32_t list = FrameGetChild(dialog, CHOOSE_CHILD_LIST);
    CtlFrameListSelection selection = CtlFrameListGetSelection(list);
    return selection.hasSelection ? CtlFrameListGetItemFrameId(list, selection.code) : 0;
}

// Login is open when no choice has been issued, an item is selected, and its name differs from the
// account in use. If "Ann" is in use, selecting "Ann" disables the button and "Bob" enables it.
// Without account information any selected item will do.
void UpdateLogin(uint32_t dialog, const ActDlgChooseAcct& choose) {
    bool enabled = false;
    if (!(choose.m_flags & FLAG_TRANSACTION_ISSUED)) {
        if (uint32_t item = SelectedItem(dialog)) {
            TArray<wchar_t> name;
            FrameSendMessage(item, ITEM_MSG_GET_NAME, nullptr, &name);
            const CharCliAcctNameData* account = CharCliGetAccountInfo();
            enabled = !account || (name.Count() && StrCmp(name.Ptr(), account->name));
        }
    }
    FrameEnable(FrameGetChild(dialog, CHOOSE_CHILD_LOGIN), enabled);
}

void ChooseCreate(uint32_t dialog, ActDlgChooseAcct* choose) {
    FrameCreate(dialog, ACT_TEXT_STYLE, CHOOSE_CHILD_TEXT, CtlTextMlProc,
                const_cast<wchar_t*>(TextEncode(CHOOSE_INFO_TEXT)), nullptr);
    IActCreateButton(dialog, CHOOSE_CHILD_LOGIN, ACT_TEXT_LOG_IN);
    IActCreateButton(dialog, CHOOSE_CHILD_CANCEL, ACT_TEXT_CANCEL);
    uint32_t list = FrameCreate(dialog, CHOOSE_LIST_STYLE, CHOOSE_CHILD_LIST, CtlFrameListSelectProc, nullptr, nullptr);
    FramePushClass(list, UiCtlBorderProc, 0);
    const wchar_t* const* names = nullptr;
    uint32_t count = 0;
    s_accountList(&names, &count);
    // Null names are skipped, but the index stays the item's code: a list of A, null, B gives the
    // codes 0 and 2.
    for (uint32_t i = 0; names && i < count; ++i) {
        if (names[i])
            CtlFrameListAddItem(list, 0, i, ActDlgChooseAcctItemProc, const_cast<wchar_t*>(names[i]));
    }
    CtlFrameListSetSortHandler(list, VnAcctNameCompare);
    // The first item is looked up after the sort handler is set, rather than taken to be code 0,
    // because another account may sort to the front. An empty list leaves first at 0 and nothing
    // selected.
    uint32_t first = 0, firstCode = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &first, &firstCode);
    if (first)
        CtlFrameListSelect(list, firstCode);
    // Also settles the button for an empty list, where nothing gets selected.
    UpdateLogin(dialog, *choose);
}

// Needs a selected item and no earlier choice; the disabled login button keeps presses away
// otherwise.
void Choose(uint32_t dialog, ActDlgChooseAcct* choose) {
    ASSERT_MSG(!(choose->m_flags & FLAG_TRANSACTION_ISSUED), "!(m_flags & FLAG_TRANSACTION_ISSUED)");
    uint32_t item = SelectedItem(dialog);
    ASSERT_MSG(item, "selected");
    choose->m_name.Clear();
    FrameSendMessage(item, ITEM_MSG_GET_NAME, nullptr, &choose->m_name);
    ASSERT_MSG(choose->m_name.Count(), "nameFrame");
    // The flag is set before UpdateLogin, which reads it and disables the button, so the button is
    // closed by the time the parent hears of the choice.
    choose->m_flags |= FLAG_TRANSACTION_ISSUED;
    UpdateLogin(dialog, *choose);
    // The value is the address of the name, which stays owned by the dialog and is gone once the
    // dialog is destroyed.
    FrameNotify(dialog, NOTIFY_CHOSEN, reinterpret_cast<uintptr_t>(choose->m_name.Ptr()), nullptr);
}

void ChooseOnNotify(uint32_t dialog, ActDlgChooseAcct* choose, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CHOOSE_CHILD_TEXT:
        if (note.notifyId == CTLTEXTML_NOTIFY_ANCHOR && note.value == 1)
            UiOpenUrlId(URL_ACCOUNTS);
        break;
    case CHOOSE_CHILD_LIST:
        // The list wraps an item's notice: value is the address of the item's own record, so it is
        // checked for null before its id is read.
        if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && note.value &&
            reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == ITEM_NOTIFY_DOUBLE_PRESS) {
            uint32_t login = FrameGetChild(dialog, CHOOSE_CHILD_LOGIN);
            // A double click goes through the login button instead of calling Choose, so the
            // account in use or a second choice is stopped here and not by Choose's assertions.
            if (FrameIsEnabled(login))
                CtlBtnPress(login);
        } else if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            UpdateLogin(dialog, *choose);
        }
        break;
    case CHOOSE_CHILD_CANCEL:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            FrameNotify(dialog, ACT_NOTIFY_CANCELLED, 0, nullptr);
        break;
    case CHOOSE_CHILD_LOGIN:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            Choose(dialog, choose);
        break;
    default: break;
    }
}

// The text across the top, the buttons in a row at the bottom, the list between.
Vec2 ChooseArrange(uint32_t dialog, float width, float height, bool place) {
    // Serves both layout and measuring: the sizes are worked out either way, and the rectangles
    // are set only when place is true. Vertical positions count from the bottom. At a height of
    // 300 with text of 40 and buttons of 30, the text starts at 260 and the list fills 230 from 30
    // up.
    uint32_t text = FrameGetChild(dialog, CHOOSE_CHILD_TEXT);
    Vec2 textSize, loginSize, cancelSize, listSize;
    FrameMeasure(&textSize, text, Vec2{width, 0});
    FrameMeasure(&loginSize, FrameGetChild(dialog, CHOOSE_CHILD_LOGIN), Vec2{0, 0});
    FrameMeasure(&cancelSize, FrameGetChild(dialog, CHOOSE_CHILD_CANCEL), Vec2{0, 0});
    FrameMeasure(&listSize, FrameGetChild(dialog, CHOOSE_CHILD_LIST), Vec2{width, 0});
    float buttons = std::max(loginSize.y, cancelSize.y);
    if (place) {
        FrameSetRect(text, Vec2{0, height - textSize.y}, Vec2{width, textSize.y});
        FrameSetRect(FrameGetChild(dialog, CHOOSE_CHILD_LOGIN), Vec2{0, 0}, loginSize);
        FrameSetRect(FrameGetChild(dialog, CHOOSE_CHILD_CANCEL), Vec2{width - cancelSize.x, 0}, cancelSize);
        // If text and buttons use up the height, the list shrinks to 0 instead of going negative.
        FrameSetRect(FrameGetChild(dialog, CHOOSE_CHILD_LIST), Vec2{0, buttons},
                     Vec2{width, std::max(height - textSize.y - buttons, 0.0f)});
    }
    // The width is that of the widest row, the two buttons counting together; the height is the
    // sum of the three rows and does not depend on the height passed in.
    return Vec2{std::max({textSize.x, listSize.x, loginSize.x + cancelSize.x}), textSize.y + listSize.y + buttons};
}

}  // namespace

uint32_t ActDlgChooseAcctProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        *hdr->param = MemNewObject<ActDlgChooseAcct>(__FILE__, __LINE__);
        // ChooseCreate needs the state already in the slot, as do the notices that selecting the
        // first item can raise.
        ChooseCreate(dialog, ChooseDialogOf(hdr));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(ChooseDialogOf(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        ChooseOnNotify(dialog, ChooseDialogOf(hdr), *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        ChooseArrange(dialog, layout.clientWidth, layout.clientHeight, true);
        break;
    }
    // Passes a height of 0, which goes unused when nothing is placed.
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = ChooseArrange(dialog, std::max(measure.availWidth, 0.0f), 0, false);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Null brings back GcGetGameAccountList. Dialogs already open keep the items they were created
// with.
void ActDlgChooseAcctTestSetAccountList(ActGameAccountListFunc list) {
    s_accountList = list ? list : GcGetGameAccountList;
}
