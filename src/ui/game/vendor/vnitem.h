// The row of an item in a vendor list, and its larger detail variant that shows the selected
// item with its description. Every vendor page that lists items derives its own row from VnItem;
// the owning page sets the item and the quantity shown, and hears the row's clicks.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Frame styles read by the row: the detail variant; apply the row's form once its children stand.
const uint32_t VN_ITEM_STYLE_DETAIL = 0x1000;
const uint32_t VN_ITEM_STYLE_FORM = 0x2000;

enum VnItemChild : uint32_t {
    VN_ITEM_CHILD_IMAGE = 0,
    VN_ITEM_CHILD_SELECTION = 1,
    VN_ITEM_CHILD_DESCRIPTION = 2,  // detail variant only
    VN_ITEM_CHILD_NAME = 3,
};

// Messages: clear, set the selected look; forget the item (nothing redrawn); the item id (result
// uint32_t; 73 and 74 alike); set the item (data points to the item id); set the quantity shown
// in the name (data: itself; 0 shows the stack's own).
const uint32_t VN_ITEM_MSG_DESELECT = 70;
const uint32_t VN_ITEM_MSG_SELECT = 71;
const uint32_t VN_ITEM_MSG_FORGET_ITEM = 72;
const uint32_t VN_ITEM_MSG_GET_ITEM_INFO = 73;
const uint32_t VN_ITEM_MSG_GET_ITEM = 74;
const uint32_t VN_ITEM_MSG_SET_ITEM = 75;
const uint32_t VN_ITEM_MSG_SET_QUANTITY = 76;

// What the parent hears when the row is pressed, and double-clicked.
const uint32_t VN_ITEM_NOTIFY_PRESSED = 7;
const uint32_t VN_ITEM_NOTIFY_DOUBLE_CLICKED = 8;

// The row object, owned by its frame. A derived row overrides the three operations.
class VnItem {
public:
    virtual ~VnItem() = default;
    // May change the name's display flags (ItemCliBuildName's) before the name is built.
    virtual void CheckShowFlags(uint32_t* itemShowFlags);
    // Writes the item's name (and the description of the detail variant); `itemWasSet` when the
    // item has just been set rather than changed.
    virtual void UpdateText(bool itemWasSet);
    // Hangs the item's tooltip on the row.
    virtual void SetTooltip();

    uint32_t m_frameId = 0;
    uint32_t m_itemId = 0;           // 0: no item
    uint32_t m_displayQuantity = 0;  // 0: the stack's own
};

// The row's frame procedure. A derived row's procedure handles its own messages first and passes
// the rest here; on create it makes its own object, stores it in the frame and calls VnItemBuild
// instead. Create parameter: null or a pointer to the item id. A second create on one frame, a
// missing object or a missing result pointer is a fatal assertion.
uint32_t VnItemProc(const FrameMsgHdr* hdr, void* data, void* result);

// The rest of the create message for `item`, stored in the frame already: subscribes to the item
// messages, builds the children, applies the form and sets the item the create parameter names.
void VnItemBuild(VnItem* item, const FrameMsgHdr* hdr, const void* createParam);

// Stores `itemId` and shows it: image, tooltip (not in the detail variant) and text.
void VnItemRefresh(VnItem* item, uint32_t itemId);
// Updates the image's look: marked when the item is placed in equipment or a weapon set.
void VnItemUpdateIcon(const VnItem& item);
// The look, then the image drawn again.
void VnItemInvalidate(const VnItem& item);
// The row object of a row frame.
VnItem* VnItemGet(const FrameMsgHdr* hdr);
