// The item unlock page's groups, rows and item-type buttons of vnunlockitem.h.
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmtipitem.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnprofbutton.h"
#include "ui/game/vendor/vnunlockctl.h"
#include "ui/game/vendor/vnunlockitem.h"
#include "ui/uictlgroupheader.h"
#include "ui/uictltip.h"
#include "ui/uiforms.h"

namespace vnunlockitemgroup {

// Provides the collapsible group of items, the item row and the item-type filter button that the
// unlock page is built from. A group turns what its header and list report into notifications of
// its own, so the page deals with groups and not with single rows. Whether an item is locked is
// asked through VnUnlockItemIsLocked when a row updates, not stored here. When an item is
// replaced, the group that lists it swaps the row and keeps its position and choice. The type
// buttons share one set of art, which lives from class init to class shutdown.
const uint32_t PART_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
// The tag starts hidden; UpdateText shows it once the row holds an unlocked item.
const uint32_t TAG_STYLE = CTLTEXT_STYLE_ONE_LINE | CTLTEXT_STYLE_RIGHT | FRAME_STYLE_HIDDEN;
const TextId TEXT_NO_PROFESSION = 61766, TEXT_UNLOCKED = 1076;
const TextId TEXT_TIP = 54505, TEXT_TIP_PAIR = 54506, TEXT_TIP_INSIGNIA = 39906, TEXT_TIP_FIRST = 39659,
             TEXT_TIP_SECOND = 39661;
const uint32_t TYPE_INSIGNIA = 40, TYPE_PAIR = 12;
// A type can have a text for either flag, for both or for neither, so VnUnlockItemTypeTip looks up
// both.
const uint32_t TYPE_TEXT_FLAGS_FIRST = 0x10000, TYPE_TEXT_FLAGS_SECOND = 0x100000;
const uint32_t NAME_COLOR = 0xFFF0F0F0;
const uint32_t TIP_DISPLAY_FLAGS = 95;
// A group created with this value gets no header, so nothing folds it and its list stays shown.
const uint32_t PROFESSION_NONE = 11;
// The rows show an unlocked item's name without its quantity (bit 0 of the name flags).
const uint32_t SHOW_FLAG_LOCKED_ONLY = 0x1;
const uint32_t ART_TYPES = 144548;
const float LINE = 24, ROW_HEIGHT = 40, DETAIL_HEIGHT = 150, TAG_WIDTH = 110;

// Keeps no fields: the rows, their order and the choice live in the list, and whether the group is
// open is simply whether the list frame is shown.
class Group : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        // The message data points to the create parameter, which is itself a pointer to the
        // profession, hence the double indirection. Null at either level ends in the assertion.
        const auto* profession = data ? *static_cast<const uint32_t* const*>(data) : nullptr;
        ASSERT_MSG(profession, "msg.createParam");
        const uint32_t frame = ThisFrame();
        // Created before the header, because the code below hides it to match the header's state.
        const uint32_t list =
            FrameCreate(frame, PART_STYLE, VN_UNLOCK_ITEM_GROUP_CHILD_LIST, CtlFrameListSelectProc, nullptr, nullptr);
        if (*profession != PROFESSION_NONE) {
            const wchar_t* name =
                TextEncode(*profession ? ConstCharGetProfessionName(*profession) : TEXT_NO_PROFESSION);
            const uint32_t header = FrameCreate(frame, PART_STYLE, VN_UNLOCK_ITEM_GROUP_CHILD_HEADER,
                                                UiCtlGroupHeaderProc, const_cast<wchar_t*>(name), nullptr);
            // Group 0 and the player's primary profession start open. For a player of profession
            // 3, groups 0 and 3 are open and group 5 is folded.
            const bool open =
                !*profession || *profession == CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled());
            // The header's state and the list's visibility are separate, so both get the same
            // value; otherwise the header could look open above a hidden list.
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(open)),
                             nullptr);
            FrameShow(list, open);
        }
        // Each group hears of a replacement, and OnReplaced ignores items that the group doesn't
        // list.
        FrameSubscribe(frame, UI_MSG_VENDOR_UNLOCK_QUOTE);
    }

    bool OnOwnMessage(uint32_t msgId, void* data, void* result) {
        switch (msgId) {
        case VN_UNLOCK_ITEM_GROUP_MSG_CLEAR_CHOICE:
            CtlFrameListClearSelection(List());
            return true;
        // Taken without action: selecting the group as a whole changes nothing inside it.
        case CTL_FRAMELIST_ITEM_SELECTED:
            return true;
        case VN_UNLOCK_ITEM_GROUP_MSG_ADD: {
            const uint32_t itemId = *static_cast<const uint32_t*>(data);
            // The item id serves twice: as the row's code, by which it is later found, moved and
            // removed, and through its address as the row's create parameter.
            CtlFrameListAddItem(List(), 0, itemId, VnUnlockItemItemProc, const_cast<uint32_t*>(&itemId));
            return true;
        }
        case VN_UNLOCK_ITEM_GROUP_MSG_GET_CHOICE: {
            ASSERT_MSG(result, "itemId");
            // An answer of 0 means no choice, so 0 can't be used as the id of a listed item.
            const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
            *static_cast<uint32_t*>(result) = selection.hasSelection ? selection.code : 0;
            return true;
        }
        case UI_MSG_VENDOR_UNLOCK_QUOTE:
            OnReplaced(*static_cast<const VnUnlockItemReplaced*>(data));
            return true;
        default:
            return false;
        }
    }

    // The header is told apart by its child code and returns early; what remains comes from the
    // list, the only other child.
    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        const uint32_t frame = ThisFrame();
        if (note.childCode == VN_UNLOCK_ITEM_GROUP_CHILD_HEADER) {
            if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN) {
                // Folding only hides the list and leaves its rows alone. The layout must be asked
                // for again because OnMeasure counts the list's height only while it is shown.
                FrameShow(List(), note.value == 1);
                FrameUpdateLayout(frame);
            }
            return;
        }
        switch (note.notifyId) {
        case CTL_FRAMELIST_NOTIFY_ITEM:
            // The list wraps a row's notification in its own, with the value pointing to the inner
            // record. The item isn't passed on; it can be had with
            // VN_UNLOCK_ITEM_GROUP_MSG_GET_CHOICE.
            if (reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICKED)
                FrameNotify(frame, VN_UNLOCK_ITEM_GROUP_NOTIFY_ACTIVATED, 0, nullptr);
            break;
        case CTL_FRAMELIST_NOTIFY_DESELECTED:
            FrameNotify(frame, VN_UNLOCK_ITEM_GROUP_NOTIFY_CLEARED, 0, nullptr);
            break;
        case CTL_FRAMELIST_NOTIFY_SELECTED:
            // The page's list of groups takes the group first, which clears the other group's choice.
            FrameNotify(frame, VN_UNLOCK_ITEM_GROUP_NOTIFY_SELECT_ME, 0, nullptr);
            // Must stay second: the group that loses its choice reports CLEARED, and a receiver
            // that drops its item on that has to hear of the new one afterwards.
            FrameNotify(frame, VN_UNLOCK_ITEM_GROUP_NOTIFY_CHOSEN, note.value, nullptr);
            break;
        default:
            break;
        }
    }

    // The header takes the top 24 units and the list the rest: a height of 100 leaves 76. Below 24
    // the list gets height 0 instead of a negative one.
    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const uint32_t header = FrameGetChild(ThisFrame(), VN_UNLOCK_ITEM_GROUP_CHILD_HEADER);
        const float top = header ? LINE : 0;
        if (header)
            FrameSetRect(header, Vec2{0, 0}, Vec2{layout.clientWidth, LINE});
        const float rest = layout.clientHeight > top ? layout.clientHeight - top : 0;
        FrameSetRect(List(), Vec2{0, top}, Vec2{layout.clientWidth, rest});
    }

    // A folded group is as high as its header alone, 24; with an open list of 80 it measures 104.
    // The width is whatever is available.
    void OnMeasure(void* data) override {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        Vec2 list = {};
        if (FrameIsShown(List()))
            FrameMeasure(&list, List(), Vec2{measure.availWidth, measure.availHeight});
        const float header = FrameGetChild(ThisFrame(), VN_UNLOCK_ITEM_GROUP_CHILD_HEADER) ? LINE : 0;
        *measure.result = Vec2{measure.availWidth, header + list.y};
    }

private:
    uint32_t List() const { return FrameGetChild(ThisFrame(), VN_UNLOCK_ITEM_GROUP_CHILD_LIST); }

    // The unlocked version takes the locked one's place, and its choice.
    void OnReplaced(const VnUnlockItemReplaced& replaced) const {
        const uint32_t list = List();
        // The message reaches all groups, so only the one that holds the old item goes on.
        if (replaced.kind != CHAR_TRANSACTION_UNLOCK_ITEM || !replaced.oldItem ||
            !CtlFrameListGetItemFrameId(list, replaced.oldItem))
            return;
        uint32_t frame = 0, previous = 0, next = 0;
        // The neighbour has to be found while the old row is still there to search from. The next
        // row is needed only when the old one is first and has none before it.
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_PREV, replaced.oldItem, &frame, &previous);
        if (!frame)
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, replaced.oldItem, &frame, &next);
        // Read before the removal, after which the list can't tell that the old item was chosen.
        const CtlFrameListSelection selection = CtlFrameListGetSelection(list);
        const bool wasChosen = selection.hasSelection && selection.code == replaced.oldItem;
        CtlFrameListRemoveItem(list, replaced.oldItem);
        const uint32_t newItem = replaced.newItem;
        // Without a replacement, or with one that is already listed, the old row just disappears;
        // adding it would put the same code in the list twice.
        if (!newItem || CtlFrameListGetItemFrameId(list, newItem))
            return;
        CtlFrameListAddItem(list, 0, newItem, VnUnlockItemItemProc, const_cast<uint32_t*>(&newItem));
        // A new row doesn't arrive at the old position, so it is moved there. When 60 becomes 65
        // in the rows 60, 66, there is no previous row and 65 goes before 66. A row that was alone
        // needs no move.
        if (previous)
            CtlFrameListMoveItem(list, newItem, CTL_FRAMELIST_NEXT, previous);
        else if (next)
            CtlFrameListMoveItem(list, newItem, CTL_FRAMELIST_PREV, next);
        // The selection notifies as a player's choice does, so the page hears of the new item the
        // usual way.
        if (wasChosen)
            CtlFrameListSelect(list, newItem);
    }
};

// Serves both as a row in a group and as the page's detail. VN_ITEM_STYLE_DETAIL makes the
// difference: it decides the form, the height and whether the description is placed.
class Row : public VnItem {
public:
    bool IsDetail() const { return FrameTestStyles(m_frameId, VN_ITEM_STYLE_DETAIL) != 0; }

    // The base class sets the flags first, then the bit is taken out for an unlocked item: 0x5
    // becomes 0x4. In the other order the base could set it again.
    void CheckShowFlags(uint32_t* itemShowFlags) override {
        VnItem::CheckShowFlags(itemShowFlags);
        if (!VnUnlockItemIsLocked(m_itemId))
            *itemShowFlags &= ~SHOW_FLAG_LOCKED_ONLY;
    }

    // Tag and form depend only on the item, so they change only when an item was set. The base
    // class writes the texts last, after the fitting form is loaded.
    void UpdateText(bool itemWasSet) override {
        if (itemWasSet) {
            const bool unlocked = !VnUnlockItemIsLocked(m_itemId);
            const uint32_t tag = FrameGetChild(m_frameId, VN_UNLOCK_ITEM_ROW_CHILD_TAG);
            ASSERT_MSG(tag, "tagFrameId");
            // A row without an item shows no tag, whatever the lock check says about id 0.
            FrameShow(tag, m_itemId && unlocked);
            FrameLoadForm(m_frameId,
                          unlocked ? (IsDetail() ? UI_FORM_VN_UNLOCK_ITEM_ITEM_UNLOCKED_DETAIL
                                                 : UI_FORM_VN_UNLOCK_ITEM_ITEM_UNLOCKED)
                                   : (IsDetail() ? UI_FORM_VN_UNLOCK_ITEM_ITEM_DETAIL : UI_FORM_VN_UNLOCK_ITEM_ITEM));
        }
        VnItem::UpdateText(itemWasSet);
    }

    void SetTooltip() override {
        const GmTipItemCreate tip = {m_itemId, TIP_DISPLAY_FLAGS};
        FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
    }

    // Builds up from the bottom line. In a row 40 high, the name and tag start at 16 and the
    // image, 36 high, at 4, so all three end at the lower edge.
    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        const float top = height - LINE;
        // Image space and tag take 42 + 110 = 152 of the width: 300 leaves 148 for the name, and
        // 152 or less leaves 0.
        const float nameWidth = width > LINE * 1.75f + TAG_WIDTH ? width - LINE * 1.75f - TAG_WIDTH : 0;
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE), Vec2{0, top - LINE / 2},
                     Vec2{LINE * 1.5f, LINE * 1.5f});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), Vec2{LINE * 1.75f, top}, Vec2{nameWidth, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_SELECTION), Vec2{0, 0}, Vec2{width, height});
        FrameSetRect(FrameGetChild(m_frameId, VN_UNLOCK_ITEM_ROW_CHILD_TAG), Vec2{width - TAG_WIDTH, top},
                     Vec2{TAG_WIDTH, LINE});
        // The description fills what is above the image: at a detail height of 150 that is 126 -
        // 12 = 114.
        if (IsDetail())
            FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_DESCRIPTION), Vec2{0, 0},
                         Vec2{width, top - LINE / 2 > 0 ? top - LINE / 2 : 0});
    }
};

// Shared by all type buttons, so it must be created before one draws and closed only after the
// last is gone.
VnFilterButtonArt s_typeArt;

// Starts with ITEM_TYPES, a value IsValue rejects, so a button not yet given a type can't be taken
// for one of a real type.
class TypeButton : public VnFilterButton {
public:
    TypeButton() : VnFilterButton(ITEM_TYPES) {}

private:
    const VnFilterButtonArt& Art() const override { return s_typeArt; }
    uint32_t BackgroundImage(uint32_t itemType) const override {
        // Both arrays are read with the same index, so their orders must match: type 40 is at
        // index 11 and gets image 18. A type that isn't in the table falls back to the first
        // image.
        for (uint32_t i = 0; i < VN_UNLOCK_ITEM_TYPE_COUNT; ++i) {
            if (VN_UNLOCK_ITEM_TYPES[i] == itemType)
                return VN_UNLOCK_ITEM_TYPE_IMAGES[i];
        }
        return VN_UNLOCK_ITEM_TYPE_IMAGES[0];
    }
    bool IsValue(uint32_t itemType) const override { return itemType < ITEM_TYPES; }
    void SetTooltip(uint32_t itemType) const override {
        const wchar_t* tip = VnUnlockItemTypeTip(itemType);
        if (!tip) {
            LogMsg(VN_LOG_WARNING, "VnUnlockItemTypeButton: item type %u has no texts", itemType);
            // Removes the tooltip of an earlier type, which would otherwise stay on the button.
            FrameClearTooltip(m_frameId);
            return;
        }
        // The size is in bytes and includes the terminator: a tip of 10 characters passes 11 *
        // sizeof(wchar_t).
        FrameSetTooltip(m_frameId, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    }
};

// One item-type text in the tooltip's form.
const wchar_t* TipPart(TextId text) {
    // The result is coded text again, so it can itself be a segment of the paired tip.
    return TextEncodeArgs(TEXT_TIP, TEXT_PARAM_SEG1, TextEncode(text), TEXT_PARAM_END);
}

}  // namespace vnunlockitemgroup

// Two types have fixed texts; the others are looked up with both flags. Two hits give the paired
// form, one hit the single form and none null, which callers must check for.
const wchar_t* VnUnlockItemTypeTip(uint32_t itemType) {
    using namespace vnunlockitemgroup;
    if (itemType == TYPE_INSIGNIA)
        return TipPart(TEXT_TIP_INSIGNIA);
    if (itemType == TYPE_PAIR)
        return TextEncodeArgs(TEXT_TIP_PAIR, TEXT_PARAM_SEG1, TipPart(TEXT_TIP_FIRST), TEXT_PARAM_SEG2,
                              TipPart(TEXT_TIP_SECOND), TEXT_PARAM_END);
    // Type 0 names its kinds the other way round.
    const bool swapped = itemType == 0;
    // The order decides which text comes first in a pair: type 0 asks with 0x100000 and then
    // 0x10000, other types the reverse.
    const TextId first = GmGetItemTypeText(itemType, swapped ? TYPE_TEXT_FLAGS_SECOND : TYPE_TEXT_FLAGS_FIRST);
    const TextId second = GmGetItemTypeText(itemType, swapped ? TYPE_TEXT_FLAGS_FIRST : TYPE_TEXT_FLAGS_SECOND);
    const bool hasFirst = first != GM_ITEM_TYPE_NO_TEXT, hasSecond = second != GM_ITEM_TYPE_NO_TEXT;
    if (hasFirst && hasSecond)
        return TextEncodeArgs(TEXT_TIP_PAIR, TEXT_PARAM_SEG1, TipPart(first), TEXT_PARAM_SEG2, TipPart(second),
                              TEXT_PARAM_END);
    if (hasFirst || hasSecond)
        return TipPart(hasFirst ? first : second);
    return nullptr;
}

uint32_t VnUnlockItemGroupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnUnlockCtlProc<vnunlockitemgroup::Group>(hdr, data, result);
}

// Adds the tag, the layout and the fixed heights to the shared VnItemProc, which still gets the
// messages not finished here.
uint32_t VnUnlockItemItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vnunlockitemgroup;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        // Stored as a VnItem pointer because VnItemGet reads the slot as one; the casts to Row
        // below rely on this procedure putting only Row objects there.
        auto* row = MemNewObject<Row>(__FILE__, __LINE__);
        *hdr->param = static_cast<VnItem*>(row);
        // Has to exist before VnItemBuild, since UpdateText asserts that it finds the tag as soon
        // as an item is set.
        const uint32_t tag =
            FrameCreate(hdr->frameId, TAG_STYLE, VN_UNLOCK_ITEM_ROW_CHILD_TAG, CtlTextProc, nullptr, L"TxtTag");
        CtlTextSetCodedText(tag, TextEncode(TEXT_UNLOCKED));
        // Also needed before the build: the Row methods reach their children, styles and tooltip
        // through this id.
        row->m_frameId = hdr->frameId;
        VnItemBuild(row, hdr, data);
        CtlTextMlSetTextColor(FrameGetChild(hdr->frameId, VN_ITEM_CHILD_NAME), NAME_COLOR);
        return FrameDefProc(hdr, data, result);
    }
    case FRAME_MSG_LAYOUT:
        // Only places the children; the message then goes on to VnItemProc.
        static_cast<Row*>(VnItemGet(hdr))->Layout(*static_cast<const FrameMsgLayout*>(data));
        break;
    // Answered completely here, so the height depends on the style alone: 150 for the detail, 40
    // for a row.
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result =
            Vec2{measure.availWidth, static_cast<Row*>(VnItemGet(hdr))->IsDetail() ? DETAIL_HEIGHT : ROW_HEIGHT};
        return 0;
    }
    default:
        break;
    }
    return VnItemProc(hdr, data, result);
}

uint32_t VnUnlockItemTypeButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vnunlockitemgroup;
    switch (hdr->msgId) {
    // Class messages concern the shared art and not a single button, so they end here and never
    // reach CtlInstanceProc.
    case FRAME_MSG_CLASS_INIT:
        VnFilterButtonArtCreate(&s_typeArt, ART_TYPES);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        VnFilterButtonArtClose(&s_typeArt);
        return 0;
    default:
        return CtlInstanceProc<TypeButton, CtlBtnProc>(hdr, data, result);
    }
}
