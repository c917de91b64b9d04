// The bag selector of vnbagselect.h.
#include "ui/game/vendor/vnbagselect.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnint.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"
#include "ui/uiimagelists.h"

namespace vnbagselect {

// Builds a row of toggle buttons and keeps it in step with the preferences and the player's
// inventory. BagSelect creates the buttons and tells each its group; a toggle comes back as a
// notification whose child code is that group, is stored if it is a bag's, and is passed on to the
// parent. Messages about bags added or removed switch the matching button and notify the parent in
// the same way. BagButton draws the picture from its group and its state at that moment, using
// image lists that are opened and closed with the button class.
const uint32_t BUTTON_STYLE = CTLBTN_STYLE_CHECKBOX;
const float BUTTON_SIDE = 32;
const TextId TEXT_EQUIPPED = 1042, TEXT_EMPTY = 1;
const uint32_t BAG_NAME_FLAGS = 2;
const uint32_t TIP_ANCHOR = 10, TIP_ALIGN = 3;
// The buttons from left to right.
const uint32_t GROUPS[] = {VN_BAG_SELECT_GROUP_EQUIPPED, 0, 1, 2, 3, 4};

// The buttons' art: each group's picture in four states, 32 x 32 images on a 256 x 128 page, and
// the highlight laid over a button under the mouse.
const uint32_t ART_BAGS = 144549, BAG_IMAGES = 32;
const uint32_t BUTTON_DRAW_PART_GLYPH = 1;
// Shared by all bag buttons; VnBagButtonProc opens them through BUTTON_ART before a button draws.
HFrameImageList s_bagImages, s_highlight;
// The page holds 256 / 32 = 8 by 128 / 32 = 4 images, which is the 32 of BAG_IMAGES.
// VnBagButtonImage picks from the first 20.
const UiImageListArt BUTTON_ART[] = {
    {&s_bagImages, "s_bagImages", BAG_IMAGES, Coord2u(32, 32), Coord2u(256, 128), ART_BAGS, 0, 7, 18},
    {&s_highlight, "s_highlight", 1, Coord2u(32, 32), Coord2u(32, 32), VN_BUTTON_ART_HIGHLIGHT, 0, 7, 18},
};

// The payloads of the item client's bag messages that the selector reads.
struct BagAdded {
    // OnMessage casts the raw message data to this struct, so the order and size of the fields
    // must match what the sender passes. The same holds for BagRemoved.
    uint32_t owner;
    uint32_t bag;
    uint32_t bagItem;
};
struct BagRemoved {
    uint32_t owner;
    uint32_t bag;
};

// Asks whether there is an inventory before fetching it, so without one no owner matches.
bool IsPlayerInventory(uint32_t owner) {
    return ItemCliHasPlayerInventory() && owner == ItemCliGetPlayerInventory();
}

void SetTip(uint32_t button, const wchar_t* tip) {
    // The size is in bytes and includes the terminator, so a tip of three characters counts as
    // four times sizeof(wchar_t).
    FrameSetTooltip(button, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    FrameUpdateTooltip(button, TIP_ANCHOR, TIP_ALIGN, Vec2{0, 0});
}

// A bag button names the bag that lies in its slot; an empty slot's button is off.
void ShowBag(uint32_t button, uint32_t bag) {
    // Without an inventory the slot counts as empty: the tip is the empty text and the button goes
    // off.
    const uint32_t bagItem = ItemCliHasPlayerInventory() ? ItemCliInventoryGetBagItem(int32_t(bag)) : 0;
    SetTip(button, bagItem && ItemCliValidate(bagItem) ? ItemCliGetName(bagItem, BAG_NAME_FLAGS, 0)
                                                       : TextEncode(TEXT_EMPTY));
    FrameEnable(button, bagItem != 0);
}

class BagSelect : public CtlInstance {
public:
    void OnCreate(void*) override {
        for (uint32_t group : GROUPS) {
            const uint32_t button = FrameCreate(m_frameId, BUTTON_STYLE, group, VnBagButtonProc, nullptr, nullptr);
            // A button takes itself for the equipped group until it gets this message, and would
            // draw that picture.
            FrameSendMessage(button, VN_BAG_BUTTON_MSG_SET_GROUP, reinterpret_cast<void*>(uintptr_t(group)), nullptr);
            if (group == VN_BAG_SELECT_GROUP_EQUIPPED) {
                SetTip(button, TextEncode(TEXT_EQUIPPED));
                // The equipped group has no preference flag; its first state comes from the
                // selector's style. The loop then moves on, because VnBagShowPref asserts on a
                // group that is not a bag.
                CtlBtnSetChecked(button, FrameTestStyles(m_frameId, VN_BAG_SELECT_STYLE_EQUIPPED) != 0);
                continue;
            }
            ShowBag(button, group);
            CtlBtnSetChecked(button, PrefGetFlag(VnBagShowPref(group)) != 0);
        }
        FrameSubscribe(m_frameId, UI_MSG_ITEM_BAG_ADDED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_BAG_REMOVED);
    }

    // Returning true means the message is answered with *answer. Layout returns false although it
    // has done its work, so the message is still handled further.
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnButton(*static_cast<const FrameNotifyRecord*>(data)); break;
        case VN_BAG_SELECT_MSG_IS_SHOWN: {
            ASSERT_MSG(result, "isSelected");
            // The group is the data pointer's own value. A group without a button, such as 7, is
            // answered with 0.
            const uint32_t button = FrameGetChild(m_frameId, uint32_t(reinterpret_cast<uintptr_t>(data)));
            *static_cast<uint32_t*>(result) = button && CtlBtnIsChecked(button);
            break;
        }
        case UI_MSG_ITEM_BAG_ADDED: OnBagAdded(*static_cast<const BagAdded*>(data)); break;
        case UI_MSG_ITEM_BAG_REMOVED: OnBagRemoved(*static_cast<const BagRemoved*>(data)); break;
        case FRAME_MSG_LAYOUT: Layout(); return false;
        case FRAME_MSG_MEASURE: *static_cast<FrameMsgMeasure*>(data)->result = Size(); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    void OnButton(const FrameNotifyRecord& note) {
        if (note.notifyId != CTLBTN_NOTIFY_CHECKED && note.notifyId != CTLBTN_NOTIFY_UNCHECKED)
            return;
        const bool checked = note.notifyId == CTLBTN_NOTIFY_CHECKED;
        // The equipped group, 21, is not below 5, so its toggle is not stored, yet the parent
        // hears of it like the others.
        if (note.childCode < VN_BAG_SELECT_BAGS)
            PrefSetFlag(VnBagShowPref(note.childCode), checked);
        FrameNotify(m_frameId, checked ? VN_BAG_SELECT_NOTIFY_SHOWN : VN_BAG_SELECT_NOTIFY_HIDDEN, note.childCode,
                    nullptr);
    }

    // Bags of other inventories, and bag slots without a button, are not the player's to choose.
    uint32_t BagButton(uint32_t owner, uint32_t bag) const {
        if (!IsPlayerInventory(owner) || bag >= VN_BAG_SELECT_BAGS)
            return 0;
        return FrameGetChild(m_frameId, bag);
    }

    // A bag that arrives is shown at once, whatever was chosen for its slot before.
    void OnBagAdded(const BagAdded& added) {
        const uint32_t button = BagButton(added.owner, added.bag);
        if (!button)
            return;
        ShowBag(button, added.bag);
        // Enabled here in any case, as ShowBag goes by what the inventory lookup returns.
        FrameEnable(button, true);
        CtlBtnSetChecked(button, true);
        FrameNotify(m_frameId, VN_BAG_SELECT_NOTIFY_SHOWN, added.bag, nullptr);
    }

    void OnBagRemoved(const BagRemoved& removed) {
        const uint32_t button = BagButton(removed.owner, removed.bag);
        if (!button)
            return;
        FrameEnable(button, false);
        // A group that was not shown needs no hiding, so the parent is notified only if the button
        // was checked.
        if (!CtlBtnIsChecked(button))
            return;
        CtlBtnSetChecked(button, false);
        FrameNotify(m_frameId, VN_BAG_SELECT_NOTIFY_HIDDEN, removed.bag, nullptr);
    }

    // Places the buttons side by side in the order of GROUPS, at x = 0, 32, 64 and so on up to
    // 160.
    void Layout() const {
        float x = 0;
        for (uint32_t group : GROUPS) {
            FrameSetRect(FrameGetChild(m_frameId, group), Vec2{x, 0}, Vec2{BUTTON_SIDE, BUTTON_SIDE});
            x += BUTTON_SIDE;
        }
    }

    // Six buttons of 32 make 192 by 32; the size follows GROUPS if a button is added.
    static Vec2 Size() { return Vec2{BUTTON_SIDE * float(std::size(GROUPS)), BUTTON_SIDE}; }
};

class BagButton : public CtlInstance {
public:
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case CTLBTN_MSG_GET_GLYPH: *static_cast<CtlBtnGlyph*>(data) = CtlBtnGlyph{BUTTON_SIDE, BUTTON_SIDE, 0}; break;
        case FRAME_MSG_DRAW: {
            const auto& request = *static_cast<const FrameMsgDrawLayer*>(data);
            // The other parts of the button are left to the base procedure, UiCtlBtnProc.
            if (request.value1 != BUTTON_DRAW_PART_GLYPH)
                return false;
            DrawGlyph(request);
            *answer = 1;
            return true;
        }
        case VN_BAG_BUTTON_MSG_SET_GROUP:
            m_group = uint32_t(reinterpret_cast<uintptr_t>(data));
            // The picture depends on the group, so a new group needs a redraw.
            FrameInvalidate(m_frameId);
            break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    void DrawGlyph(const FrameMsgDrawLayer& request) const {
        const uint32_t image =
            VnBagButtonImage(m_group, FrameIsEnabled(m_frameId), CtlBtnIsChecked(m_frameId), CtlBtnIsPushed(m_frameId));
        FrameContentAddImageListImage(m_frameId, request.rect, s_bagImages, image, request.layer, request.outModel);
        if (FrameIsMouseOver(m_frameId))
            FrameContentAddImageListImage(m_frameId, request.rect, s_highlight, 0, request.layer, nullptr);
    }

    uint32_t m_group = VN_BAG_SELECT_GROUP_EQUIPPED;
};

}  // namespace vnbagselect

uint32_t VnBagShowPref(uint32_t bag) {
    // A table, because the flags are not consecutive: bag 3 has 64 but bag 4 has 79.
    static const uint32_t FLAGS[VN_BAG_SELECT_BAGS] = {61, 62, 63, 64, 79};
    // A bag out of range never indexes the table; it becomes PREF_FLAGS, which the assertion then
    // catches.
    const uint32_t flag = bag < VN_BAG_SELECT_BAGS ? FLAGS[bag] : PREF_FLAGS;
    ASSERT_MSG(flag != PREF_FLAGS, "flag != PREF_FLAGS");
    return flag;
}

uint32_t VnBagButtonImage(uint32_t group, bool enabled, bool checked, bool pushed) {
    // Each picture is four images, one a state; bags 1 to 3 and the equipped group have their own.
    const uint32_t EQUIPPED_PICTURE = 16;
    // Gives the first image of the picture: bag 2 starts at 8, bags 0 and 4 share 0. Checked, bag
    // 2 is image 10; checked and pushed, 11.
    uint32_t picture = group >= 1 && group <= 3 ? 4 * group : 0;
    if (group == VN_BAG_SELECT_GROUP_EQUIPPED)
        picture = EQUIPPED_PICTURE;
    // Tested first, so a disabled button looks the same whether checked or not.
    if (!enabled)
        return picture + 1;
    if (pushed)
        return picture + (checked ? 3 : 1);
    return picture + (checked ? 2 : 0);
}

uint32_t VnBagSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<vnbagselect::BagSelect>(hdr, data, result);
}

uint32_t VnBagButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Both class messages still go on to CtlInstanceProc after the lists are opened or closed.
    if (hdr->msgId == FRAME_MSG_CLASS_INIT)
        UiImageListsOpen(vnbagselect::BUTTON_ART);
    else if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        UiImageListsClose(vnbagselect::BUTTON_ART);
    return CtlInstanceProc<vnbagselect::BagButton, UiCtlBtnProc>(hdr, data, result);
}
