// The vendor list pages of vnlistpage.h.
#include "ui/game/vendor/vnlistpage.h"

#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace vnlistpage {

// Builds and runs a page that lists a vendor's items and offers one action on the selected one.
// BuildListPage makes the children and the rows; a selection in the list then reaches
// OnListNotify, which hands the item to the detail row and shows it. The detail row reports
// whether the action is possible, and AllowAction passes that on to the button. The page keeps no
// copy of the selection: DetailItem and DetailQuantity ask the detail row each time.
const TextId TEXT_EXIT = 967, TEXT_GOLD = 1043;
const uint32_t ACTION_STYLE = 0x20002;
const uint32_t LIST_PAGE_STYLE = 0x18000;
const uint32_t GOLD_STYLE = GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_NO_DRAG;
const float LINE = 24, BUTTON_WIDTH = 110, DETAIL_HEIGHT = 155, WIDTH = 400, HEIGHT = 480;

uint32_t CreateText(uint32_t parent, uint32_t style, uint32_t code, const wchar_t* name, TextId text) {
    const uint32_t frame = FrameCreate(parent, style, code, CtlTextProc, nullptr, name);
    CtlTextSetCodedText(frame, TextEncode(text));
    return frame;
}

}  // namespace vnlistpage

// The child codes used here must match those the constructor gave VnPage, because EnableAction
// finds the button by VN_LIST_PAGE_CHILD_ACTION.
void VnListPage::BuildListPage(const VnListPageLook& look, uint32_t count, const uint32_t* items) {
    using namespace vnlistpage;
    const uint32_t frame = ThisFrame();
    FrameCreate(frame, ACTION_STYLE, VN_LIST_PAGE_CHILD_ACTION, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(look.actionText)), L"BtnAction");
    FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_LIST_PAGE_CHILD_EXIT, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(TEXT_EXIT)), L"BtnExit");
    CtlViewChild page = {LIST_PAGE_STYLE, CtlFrameListSelectProc, nullptr};
    const uint32_t view = FrameCreate(frame, 0, VN_LIST_PAGE_CHILD_LIST, UiCtlViewProc, &page, L"ListItems");
    FramePushClass(view, UiCtlBorderProc, 0);
    FrameCreate(frame, GOLD_STYLE, VN_LIST_PAGE_CHILD_GOLD, GmGoldProc, nullptr, L"GoldInv");
    // The detail row runs the same procedure as the list's rows and differs by its style. It stays
    // hidden until the list reports a selection.
    const uint32_t detail = FrameCreate(frame, VN_PAGE_DETAIL_STYLE, VN_LIST_PAGE_CHILD_DETAIL, look.rowProc, nullptr,
                                        L"Detail");
    FrameShow(detail, false);
    CreateText(frame, look.helpStyle, VN_LIST_PAGE_CHILD_HELP, L"TxtHelp", look.helpText);
    CtlTextSetColor(CreateText(frame, 0, VN_LIST_PAGE_CHILD_GOLD_LABEL, L"TxtGold", TEXT_GOLD), GM_GOLD_COLOR);
    // Needs the action button to exist already, since the state is applied to the child frame at
    // once.
    AllowAction(false);
    // Rows are keyed by item id: the server's list may name an item twice, or none.
    for (uint32_t i = 0; i < count; ++i) {
        // A local copy, because the row's create parameter is passed as a writable pointer and
        // `items` is const.
        uint32_t itemId = items[i];
        // An offer of 5, 0, 5, 9 gives the rows 5 and 9 and two warnings.
        if (!itemId || CtlFrameListGetItemFrameId(List(), itemId)) {
            LogMsg(VN_LOG_WARNING, "VnListPage: item %u offered twice or none; listed once", itemId);
            continue;
        }
        CtlFrameListAddItem(List(), 0, itemId, look.rowProc, &itemId);
    }
    FrameLoadForm(frame, look.form);
}

void VnListPage::OnChildNotify(void* data) {
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    switch (note.childCode) {
    case VN_LIST_PAGE_CHILD_ACTION:
        // OnAction can count on a selected item and on no request being outstanding; both are
        // checked here, whatever state the button is in.
        if (note.notifyId == CTLBTN_NOTIFY_CLICK && DetailItem() && !IsRequestPending())
            OnAction();
        break;
    case VN_LIST_PAGE_CHILD_EXIT:
        // The window closes with this page.
        if (note.notifyId == CTLBTN_NOTIFY_CLICK)
            FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
        break;
    case VN_LIST_PAGE_CHILD_LIST: OnListNotify(note); break;
    // What the page does not know goes to OnRowQuery, from the detail row here and from the list's
    // rows in OnListNotify, so a derived page answers both in one place.
    case VN_LIST_PAGE_CHILD_DETAIL:
        if (note.notifyId == VN_ITEM_NOTIFY_ACTION_ALLOWED)
            AllowAction(note.value != 0);
        else
            OnRowQuery(note.notifyId, note.value2);
        break;
    default: break;
    }
}

void VnListPage::OnListNotify(const FrameNotifyRecord& note) {
    const uint32_t detail = Child(VN_LIST_PAGE_CHILD_DETAIL);
    switch (note.notifyId) {
    case CTL_FRAMELIST_NOTIFY_DESELECTED:
        // The item is forgotten before the button is turned off, so AllowAction(false) has the
        // last word over anything the detail row reports meanwhile.
        FrameSendMessage(detail, VN_ITEM_MSG_FORGET_ITEM, nullptr, nullptr);
        FrameShow(detail, false);
        AllowAction(false);
        break;
    case CTL_FRAMELIST_NOTIFY_SELECTED: {
        // Stays 0 when the list has no such row, and the detail row is then set to item 0.
        uint32_t itemId = 0;
        if (const uint32_t row = CtlFrameListGetItemFrameId(List(), uint32_t(note.value)))
            FrameSendMessage(row, VN_ITEM_MSG_GET_ITEM_INFO, nullptr, &itemId);
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
        FrameShow(detail, true);
        break;
    }
    case CTL_FRAMELIST_NOTIFY_ITEM: {
        // The list wraps the row's own notification: `note.value` holds the address of the inner
        // record.
        const auto& row = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        // A double click acts as the button does, and not while it is off.
        if (row.notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICKED)
            FrameSendMessage(Child(VN_LIST_PAGE_CHILD_ACTION), CTLBTN_MSG_PRESS, nullptr, nullptr);
        else
            OnRowQuery(row.notifyId, row.value2);
        break;
    }
    default: break;
    }
}

void VnListPage::OnLayout(void* data) {
    using namespace vnlistpage;
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    const float width = layout.clientWidth, height = layout.clientHeight;
    FrameSetRect(Child(VN_LIST_PAGE_CHILD_EXIT), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
    FrameSetRect(Child(VN_LIST_PAGE_CHILD_ACTION), Vec2{width - BUTTON_WIDTH, 0}, Vec2{BUTTON_WIDTH, LINE});
    FrameSetRect(Child(VN_LIST_PAGE_CHILD_GOLD_LABEL), Vec2{0, LINE * 1.25f}, Vec2{width / 2, LINE});
    FrameSetRect(Child(VN_LIST_PAGE_CHILD_GOLD), Vec2{width / 2, LINE * 1.25f}, Vec2{width / 2, LINE});
    FrameSetRect(Child(VN_LIST_PAGE_CHILD_DETAIL), Vec2{0, LINE * 2.5f}, Vec2{width, DETAIL_HEIGHT});
    FrameSetRect(Child(VN_LIST_PAGE_CHILD_HELP), Vec2{0, height - LINE}, Vec2{width, LINE});
    // At a client height of 480 the list starts at 60 + 155 = 215 and gets 480 - 24 - 215 = 241;
    // on a page too low for it the height is held at 0.
    const float listBottom = LINE * 2.5f + DETAIL_HEIGHT;
    const float listHeight = height - LINE - listBottom;
    FrameSetRect(Child(VN_LIST_PAGE_CHILD_LIST), Vec2{0, listBottom}, Vec2{width, listHeight > 0 ? listHeight : 0});
}

void VnListPage::OnMeasure(void* data) {
    *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{vnlistpage::WIDTH, vnlistpage::HEIGHT};
}

uint32_t VnListPage::List() const {
    return CtlViewGetPageFrame(Child(VN_LIST_PAGE_CHILD_LIST));
}

uint32_t VnListPage::DetailItem() const {
    uint32_t itemId = 0;
    FrameSendMessage(Child(VN_LIST_PAGE_CHILD_DETAIL), VN_ITEM_MSG_GET_ITEM, nullptr, &itemId);
    return itemId;
}

uint32_t VnListPage::DetailQuantity() const {
    // One is the quantity when the detail row leaves the result untouched.
    uint32_t quantity = 1;
    FrameSendMessage(Child(VN_LIST_PAGE_CHILD_DETAIL), VN_ITEM_MSG_GET_QUANTITY, nullptr, &quantity);
    return quantity;
}
