// The vendor pages of vninventorypage.h.
#include "ui/game/vendor/vninventorypage.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/uictlbtn.h"

namespace vninventorypage {

// Builds a page of Exit and action buttons, a detail row, the player's item list and a help line,
// and links the list's selection to the rest. Child notes arrive at OnChildNotify, which sorts
// them by child code and passes the list's to OnInventoryNotify. That method keeps
// m_selectedItemId and the detail row in step, then tells the derived page through OnSelected. The
// code here only turns the action off, at build time and when the selection is cleared; enabling
// it is left to the derived page.
const TextId TEXT_EXIT = 967;
const uint32_t ACTION_STYLE = 0x20002;
const uint32_t HELP_STYLE = 0x40000;
const float LINE = 24, BUTTON_WIDTH = 110, DETAIL_HEIGHT = 155, WIDTH = 400, HEIGHT = 520;

}  // namespace vninventorypage

void VnInventoryPage::BuildInventoryPage(const VnInventoryPageLook& look) {
    using namespace vninventorypage;
    const uint32_t frame = ThisFrame();
    const uint32_t help = FrameCreate(frame, HELP_STYLE, VN_INVENTORY_PAGE_CHILD_HELP, CtlTextProc, nullptr, L"TxtHelp");
    CtlTextSetCodedText(help, TextEncode(look.helpText));
    // Created without an item and kept hidden until the list reports a selection.
    const uint32_t detail =
        FrameCreate(frame, VN_PAGE_DETAIL_STYLE, VN_INVENTORY_PAGE_CHILD_DETAIL, look.rowProc, nullptr, L"ItemDetail");
    FrameShow(detail, false);
    FrameCreate(frame, ACTION_STYLE, VN_INVENTORY_PAGE_CHILD_ACTION, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(look.actionText)), L"BtnAction");
    FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_INVENTORY_PAGE_CHILD_EXIT, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(TEXT_EXIT)), L"BtnExit");
    AllowAction(false);
    // The list uses the same row procedure as the detail row; the frame style tells the two
    // variants apart.
    VnPlayerInventoryCreate inventory = {look.bagSelectStyle, look.filter, 0, look.rowProc};
    FrameCreate(frame, 0, VN_INVENTORY_PAGE_CHILD_INVENTORY, VnPlayerInventoryProc, &inventory, L"PlayerInventory");
    FrameLoadForm(frame, look.form);
}

void VnInventoryPage::OnChildNotify(void* data) {
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    switch (note.childCode) {
    case VN_INVENTORY_PAGE_CHILD_EXIT:
        // The window closes with this page.
        if (note.notifyId == CTLBTN_NOTIFY_CLICK)
            FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
        break;
    case VN_INVENTORY_PAGE_CHILD_ACTION:
        // Checked at the click itself, whatever the button looks like, so OnAction can count on a
        // nonzero SelectedItem().
        if (note.notifyId == CTLBTN_NOTIFY_CLICK && m_selectedItemId && !IsRequestPending())
            OnAction();
        break;
    case VN_INVENTORY_PAGE_CHILD_INVENTORY: OnInventoryNotify(note); break;
    default: OnOtherChild(note); break;
    }
}

void VnInventoryPage::OnInventoryNotify(const FrameNotifyRecord& note) {
    const uint32_t detail = Child(VN_INVENTORY_PAGE_CHILD_DETAIL);
    switch (note.notifyId) {
    case VN_PLAYER_INVENTORY_NOTIFY_SELECTED:
        // For this note the value is a pointer to the item id, or 0 when nothing is selected; the
        // activation note below carries the id itself.
        if (note.value) {
            m_selectedItemId = *reinterpret_cast<const uint32_t*>(note.value);
            FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &m_selectedItemId, nullptr);
            FrameShow(detail, true);
        } else {
            // Forgetting the item redraws nothing, so the row is hidden as well; otherwise the old
            // item would stay in view.
            FrameSendMessage(detail, VN_ITEM_MSG_FORGET_ITEM, nullptr, nullptr);
            FrameShow(detail, false);
            m_selectedItemId = 0;
            AllowAction(false);
        }
        // Runs last in both cases, so SelectedItem() already equals the argument.
        OnSelected(m_selectedItemId);
        break;
    case VN_PLAYER_INVENTORY_NOTIFY_ACTIVATED:
        // A double click acts as the button does, and not while it is off.
        if (m_selectedItemId && note.value == m_selectedItemId)
            FrameSendMessage(Child(VN_INVENTORY_PAGE_CHILD_ACTION), CTLBTN_MSG_PRESS, nullptr, nullptr);
        break;
    default: break;
    }
}

void VnInventoryPage::OnLayout(void* data) {
    using namespace vninventorypage;
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    const float width = layout.clientWidth, height = layout.clientHeight;
    FrameSetRect(Child(VN_INVENTORY_PAGE_CHILD_EXIT), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
    FrameSetRect(Child(VN_INVENTORY_PAGE_CHILD_ACTION), Vec2{width - BUTTON_WIDTH, 0}, Vec2{BUTTON_WIDTH, LINE});
    FrameSetRect(Child(VN_INVENTORY_PAGE_CHILD_DETAIL), Vec2{0, LINE * 1.25f}, Vec2{width, DETAIL_HEIGHT});
    FrameSetRect(Child(VN_INVENTORY_PAGE_CHILD_HELP), Vec2{0, height - LINE}, Vec2{width, LINE});
    // The detail row spans 30 to 185, so the list starts at 36 + 155 = 191. At height 520 it gets
    // 520 - 24 - 191 = 305 and ends at 496, where the help line starts. Below height 215 the
    // difference turns negative and is held at 0.
    const float listTop = LINE * 1.5f + DETAIL_HEIGHT;
    const float listHeight = height - LINE - listTop;
    FrameSetRect(Child(VN_INVENTORY_PAGE_CHILD_INVENTORY), Vec2{0, listTop},
                 Vec2{width, listHeight > 0 ? listHeight : 0});
}

void VnInventoryPage::OnMeasure(void* data) {
    *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{vninventorypage::WIDTH, vninventorypage::HEIGHT};
}
