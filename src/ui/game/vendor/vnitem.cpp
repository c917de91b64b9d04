// The vendor item row of vnitem.h.
#include "ui/game/vendor/vnitem.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/gmtipitem.h"
#include "ui/game/vendor/vnint.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"
#include "ui/uiicon.h"

namespace {

// Shows one item as an image, a name and, in the detail variant, a description. VnItemProc creates
// the row object, stores it in the frame's param and lets VnItemBuild make the children; later
// messages fetch the object through VnItemGet. A new item passes through VnItemRefresh to the
// virtual UpdateText, where CheckShowFlags lets a derived row alter its name. Broadcast item
// messages are compared with m_itemId, so a row follows only its own item.
const uint32_t CHILD_STYLE = 0x300;
const uint32_t DESCRIPTION_STYLE = 0x20000;
const uint32_t DESCRIPTION_PAGE_STYLE = 0x40000;
const uint32_t NAME_STYLE_FLAGS = 16;
const int32_t DETAIL_NAME_TEXT_STYLE = 7;
// The two sets differ in bit 0x02 alone, which is added when a quantity to show has been set.
const uint32_t NAME_FLAGS = 0x4D;
const uint32_t NAME_FLAGS_WITH_QUANTITY = 0x4F;
const uint32_t IMAGE_STYLE = 2;
const uint32_t IMAGE_STYLE_EQUIPPED = 0x42;
const uint32_t TIP_DISPLAY_FLAGS = 255;
const TextId TEXT_EMPTY = 1;
// The tooltip opens toward the middle of the screen: below left of a row in the right half,
// below right of one in the left half.
const uint32_t TIP_ANCHOR_RIGHT_HALF = 3, TIP_ALIGN_RIGHT_HALF = 12;
const uint32_t TIP_ANCHOR_LEFT_HALF = 5, TIP_ALIGN_LEFT_HALF = 10;

bool IsDetail(uint32_t frameId) {
    return FrameTestStyles(frameId, VN_ITEM_STYLE_DETAIL) != 0;
}

uint32_t RowChild(const VnItem& item, uint32_t code) {
    return FrameGetChild(item.m_frameId, code);
}

// The text belongs to the page frame inside the view, not to the view itself. Only the detail
// variant has this child, so callers test IsDetail first. A null text shows as TEXT_EMPTY.
void SetDescription(const VnItem& item, const wchar_t* codedText) {
    const uint32_t view = RowChild(item, VN_ITEM_CHILD_DESCRIPTION);
    CtlTextMlSetCodedText(CtlViewGetPageFrame(view), codedText ? codedText : TextEncode(TEXT_EMPTY));
}

void BuildChildren(uint32_t frameId) {
    const bool detail = IsDetail(frameId);
    GmItemImageCreate image = {IMAGE_STYLE, 0, 0, 0};
    FrameCreate(frameId, CHILD_STYLE, VN_ITEM_CHILD_IMAGE, GmItemImageProc, &image, L"ImgItem");
    const uint32_t name = FrameCreate(frameId, CHILD_STYLE, VN_ITEM_CHILD_NAME, CtlTextMlProc, nullptr, L"TxtName");
    // The row takes the clicks on its name.
    FrameSetMouseFlags(name, 0, 0xFFFFFFFF);
    FrameSendMessage(name, CTLTEXTML_MSG_SET_STYLE_FLAGS, reinterpret_cast<void*>(uintptr_t(NAME_STYLE_FLAGS)),
                     nullptr);
    if (detail)
        FrameSetTextStyle(name, DETAIL_NAME_TEXT_STYLE);
    const uint32_t selection =
        FrameCreate(frameId, CHILD_STYLE, VN_ITEM_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection");
    FrameSetDepth(selection, -1);
    if (detail) {
        CtlViewChild page = {DESCRIPTION_PAGE_STYLE, CtlTextMlProc, nullptr};
        FrameCreate(frameId, CHILD_STYLE | DESCRIPTION_STYLE, VN_ITEM_CHILD_DESCRIPTION, UiCtlViewProc, &page,
                    L"TxtDesc");
    }
}

// The side depends on where the row's centre lies, so this runs again whenever the row moves. With
// a root 1024 wide, a centre at 700 takes the right-half pair; one at exactly 512 takes the
// left-half pair.
void PlaceTooltip(uint32_t frameId) {
    Vec2 size;
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    Vec2 centre;
    FrameConvertPoint(&centre, frameId, Vec2{size.x / 2, size.y / 2}, 0);
    if (centre.x > FrameGetRootSize().x / 2)
        FrameUpdateTooltip(frameId, TIP_ANCHOR_RIGHT_HALF, TIP_ALIGN_RIGHT_HALF, Vec2{0, 0});
    else
        FrameUpdateTooltip(frameId, TIP_ANCHOR_LEFT_HALF, TIP_ALIGN_LEFT_HALF, Vec2{0, 0});
}

// A double click is reported in place of a press, not in addition to it, for the same message.
void OnMouseDown(const VnItem& item, const FrameMsgMouse& mouse) {
    if (mouse.button != 0)
        return;
    FrameNotify(item.m_frameId, mouse.doubleClick & 1 ? VN_ITEM_NOTIFY_DOUBLE_CLICKED : VN_ITEM_NOTIFY_PRESSED, 0,
                nullptr);
}

uint32_t* ResultWord(void* result, const char* what) {
    ASSERT_MSG(result, what);
    return static_cast<uint32_t*>(result);
}

}  // namespace

// The base row leaves the flags as they are, so UpdateText builds the name and description in one
// call.
void VnItem::CheckShowFlags(uint32_t* itemShowFlags) {
    ASSERT_MSG(itemShowFlags, "itemShowFlags");
}

// The parameter is unused here but matters to overrides: VnItemRefresh passes true, quantity and
// item changes pass false.
void VnItem::UpdateText(bool) {
    // Done before the early return, so a row whose item is 0 or no longer valid also loses the
    // equipped look.
    VnItemUpdateIcon(*this);
    const bool detail = IsDetail(m_frameId);
    // A list may name an item the server never described; its row stays blank.
    if (!m_itemId || !ItemCliValidate(m_itemId) || !ItemCliHasDetails(m_itemId)) {
        // An id of 0 is an ordinary empty row and is blanked without a warning.
        if (m_itemId)
            LogMsg(VN_LOG_WARNING, "VnItem: item %u has no details to show", m_itemId);
        CtlTextMlSetCodedText(RowChild(*this, VN_ITEM_CHILD_NAME), TextEncode(TEXT_EMPTY));
        if (detail)
            SetDescription(*this, nullptr);
        return;
    }
    // Kept apart from the adjusted flags for the comparison below. With quantity 0 and an override
    // that adds 0x10, the name is built with 0x5D and the description is then built again with
    // 0x4D.
    const uint32_t unadjusted = m_displayQuantity ? NAME_FLAGS_WITH_QUANTITY : NAME_FLAGS;
    uint32_t flags = unadjusted;
    CheckShowFlags(&flags);
    const wchar_t* name = nullptr;
    const wchar_t* description = nullptr;
    ItemCliBuildName(m_itemId, flags, m_displayQuantity, 0, &name, detail ? &description : nullptr);
    CtlTextMlSetCodedText(RowChild(*this, VN_ITEM_CHILD_NAME), name);
    if (!detail)
        return;
    // The description reads as the item's own, whatever the row made of its name.
    if (flags != unadjusted)
        ItemCliBuildName(m_itemId, unadjusted, m_displayQuantity, 0, nullptr, &description);
    SetDescription(*this, description);
}

void VnItem::SetTooltip() {
    const GmTipItemCreate tip = {m_itemId, TIP_DISPLAY_FLAGS};
    FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
}

void VnItemBuild(VnItem* item, const FrameMsgHdr* hdr, const void* createParam) {
    const uint32_t frameId = hdr->frameId;
    // Set before anything else, because RowChild and the later steps find the children through it.
    item->m_frameId = frameId;
    FrameSubscribe(frameId, UI_MSG_ITEM_ICON_REFRESHED);
    FrameSubscribe(frameId, UI_MSG_ITEM_CHANGED);
    BuildChildren(frameId);
    if (FrameTestStyles(frameId, VN_ITEM_STYLE_FORM))
        FrameLoadForm(frameId, IsDetail(frameId) ? UI_FORM_VN_ITEM_DETAIL : UI_FORM_VN_ITEM);
    // The create data holds the caller's parameter, itself a pointer to the id, hence the two
    // levels. Missing data, a null parameter or an id of 0 each leave the row empty.
    const auto* itemId = createParam ? *static_cast<const uint32_t* const*>(createParam) : nullptr;
    if (itemId && *itemId)
        VnItemRefresh(item, *itemId);
}

// The id is stored first because SetTooltip and UpdateText read it from the object.
// m_displayQuantity is not reset: a row showing 3 keeps 3 for the next item until a new quantity
// is sent.
void VnItemRefresh(VnItem* item, uint32_t itemId) {
    item->m_itemId = itemId;
    GmItemImageItem shown = {0, itemId, GM_CTL_ITEM_TYPE_ITEM};
    FrameSendMessage(RowChild(*item, VN_ITEM_CHILD_IMAGE), GM_ITEM_IMAGE_MSG_SET_ITEM, &shown, nullptr);
    if (!IsDetail(item->m_frameId))
        item->SetTooltip();
    item->UpdateText(true);
}

// A slot equal to ITEM_EQUIP_SLOTS means the item is not worn; a nonzero set mask marks it all the
// same. The style is sent in either case, so the mark also goes away when the item is taken off.
void VnItemUpdateIcon(const VnItem& item) {
    uint32_t style = IMAGE_STYLE;
    const uint32_t id = item.m_itemId;
    if (id && ItemCliValidate(id) && ItemCliIsInInventory(id) &&
        (ItemCliGetEquippedSlot(id) != ITEM_EQUIP_SLOTS || ItemCliGetEquipSetMask(id)))
        style = IMAGE_STYLE_EQUIPPED;
    FrameSendMessage(RowChild(item, VN_ITEM_CHILD_IMAGE), GM_ITEM_IMAGE_MSG_SET_STYLE,
                     reinterpret_cast<void*>(uintptr_t(style)), nullptr);
}

void VnItemInvalidate(const VnItem& item) {
    VnItemUpdateIcon(item);
    FrameInvalidate(RowChild(item, VN_ITEM_CHILD_IMAGE));
}

// The param is cast straight from void*, so a derived row must store its object as a VnItem*, not
// as a pointer to its own type.
VnItem* VnItemGet(const FrameMsgHdr* hdr) {
    ASSERT_MSG(*hdr->param, "*hdr.param");
    return static_cast<VnItem*>(*hdr->param);
}

uint32_t VnItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        auto* item = MemNewObject<VnItem>(__FILE__, __LINE__);
        *hdr->param = item;
        // The object is already in the param at this point, so a message reaching the frame during
        // the build finds it.
        VnItemBuild(item, hdr, data);
        break;
    }
    case FRAME_MSG_DESTROY:
        MemDeleteObject(VnItemGet(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_MOUSE_DOWN: OnMouseDown(*VnItemGet(hdr), *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_OVER:
        // The hover highlight belongs to list rows; the detail shows one item only.
        if (!IsDetail(hdr->frameId))
            FrameSendMessage(RowChild(*VnItemGet(hdr), VN_ITEM_CHILD_SELECTION), GM_CTL_SELECTION_MSG_HIGHLIGHT, data,
                             nullptr);
        break;
    case FRAME_MSG_MOVED: PlaceTooltip(hdr->frameId); break;
    case VN_ITEM_MSG_DESELECT:
    case VN_ITEM_MSG_SELECT:
        FrameSendMessage(RowChild(*VnItemGet(hdr), VN_ITEM_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED,
                         reinterpret_cast<void*>(uintptr_t(hdr->msgId == VN_ITEM_MSG_SELECT)), nullptr);
        return 0;
    // Only the id is cleared: image, name and tooltip stay as they were, and later item messages
    // no longer match. A change of quantity would then blank the name through UpdateText.
    case VN_ITEM_MSG_FORGET_ITEM: VnItemGet(hdr)->m_itemId = 0; return 0;
    case VN_ITEM_MSG_GET_ITEM_INFO: *ResultWord(result, "itemInfo") = VnItemGet(hdr)->m_itemId; return 0;
    case VN_ITEM_MSG_GET_ITEM: *ResultWord(result, "itemId") = VnItemGet(hdr)->m_itemId; return 0;
    case VN_ITEM_MSG_SET_ITEM: VnItemRefresh(VnItemGet(hdr), *static_cast<const uint32_t*>(data)); return 0;
    case VN_ITEM_MSG_SET_QUANTITY: {
        VnItem* item = VnItemGet(hdr);
        const uint32_t quantity = uint32_t(reinterpret_cast<uintptr_t>(data));
        // An unchanged quantity skips the rebuild; sending 0 to a new row therefore does nothing.
        if (quantity != item->m_displayQuantity) {
            item->m_displayQuantity = quantity;
            item->UpdateText(false);
        }
        return 0;
    }
    case UI_MSG_ITEM_CHANGED: {
        VnItem* item = VnItemGet(hdr);
        // The id is tested first, so an empty row never matches, not even a message about item 0.
        if (item->m_itemId && *static_cast<const uint32_t*>(data) == item->m_itemId)
            item->UpdateText(false);
        return 0;
    }
    case UI_MSG_ITEM_ICON_REFRESHED: {
        const VnItem& item = *VnItemGet(hdr);
        // Only the image is refreshed here; the text and tooltip do not depend on the icon.
        if (item.m_itemId && *static_cast<const uint32_t*>(data) == item.m_itemId)
            VnItemInvalidate(item);
        return 0;
    }
    default: break;
    }
    // Create, destroy, mouse and move messages come here after the row's own handling; the row's
    // own and the item messages have returned 0 above.
    return FrameDefProc(hdr, data, result);
}
