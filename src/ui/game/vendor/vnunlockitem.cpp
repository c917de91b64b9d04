// The item unlock page of vnunlockitem.h.
#include "ui/game/vendor/vnunlockitem.h"

#include <iterator>

#include "base/rtl/log.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnlearnskill.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vnprofbutton.h"
#include "ui/game/vendor/vnrewardpoints.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace vnunlockitem {

const uint32_t SOUND_UNLOCKED = 144759;
const TextId TEXT_UNLOCK = 1072, TEXT_CANCEL = 967, TEXT_HELP = 1073;
const uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | CHILD_STYLE;
const uint32_t DETAIL_STYLE = VN_ITEM_STYLE_DETAIL | CHILD_STYLE;
const uint32_t VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | CHILD_STYLE;
const uint32_t GROUPS_STYLE = CTL_FRAMELIST_STYLE_KEEP_SELECTION | CTL_FRAMELIST_STYLE_SELECT_FIRST;
const uint32_t BALANCE_STYLE = REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL | CHILD_STYLE;
const uint32_t COST_STYLE = REWARD_POINTS_STYLE_COLOR | CHILD_STYLE | FRAME_STYLE_HIDDEN;
const uint32_t TYPE_BUTTON_STYLE = CTLBTN_STYLE_RADIO;
const uint32_t ANSWER_TYPE_MASK = 0xFFFFFF;
const uint8_t ONE[] = {1};
// The item types an upgrade may be for, besides none (0).
const uint32_t UPGRADE_TARGETS[] = {2, 5, 12, 15, 22, 24, 26, 27, 32, 35, 36, 37, 38, 39, 40, 41};
const uint32_t PROFESSION_NONE = 11;
const float LINE = 24, BUTTON_WIDTH = 110, TYPE_SIDE = 32, DETAIL_HEIGHT = 150, GAP = 8, LIST_MIN = 60;
const float WIDTH = 480, HEIGHT = 600;

bool IsUpgradeTarget(uint32_t type) {
    for (uint32_t target : UPGRADE_TARGETS) {
        if (target == type)
            return true;
    }
    return false;
}

class VnUnlockItem : public VnPage {
public:
    VnUnlockItem()
        : VnPage(CHAR_TRANSACTION_UNLOCK_ITEM, VN_UNLOCK_ITEM_CHILD_ERROR, VN_UNLOCK_ITEM_CHILD_UNLOCK,
                 SOUND_UNLOCKED) {}

    void OnCreate(void* data) override {
        BeginPage(data);
        const uint32_t frame = ThisFrame();
        FrameCreate(frame, BUTTON_STYLE, VN_UNLOCK_ITEM_CHILD_UNLOCK, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_UNLOCK)), nullptr);
        FrameCreate(frame, BUTTON_STYLE, VN_UNLOCK_ITEM_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
        FrameCreate(frame, DETAIL_STYLE, VN_UNLOCK_ITEM_CHILD_DETAIL, VnUnlockItemItemProc, nullptr, nullptr);
        CtlViewChild page = {GROUPS_STYLE, CtlFrameListSelectProc, nullptr};
        const uint32_t view =
            FrameCreate(frame, VIEW_STYLE, VN_UNLOCK_ITEM_CHILD_GROUPS, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        FrameCreate(frame, BALANCE_STYLE, VN_UNLOCK_ITEM_CHILD_BALANCE, VnRewardPointsProc, nullptr, nullptr);
        FrameCreate(frame, COST_STYLE, VN_UNLOCK_ITEM_CHILD_COST, VnRewardPointsProc, nullptr, nullptr);
        FrameCreate(frame, CHILD_STYLE, VN_UNLOCK_ITEM_CHILD_HELP, CtlTextMlProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_HELP)), nullptr);
        VnFilterButtonsCreate(frame, VnUnlockItemTypeButtonProc, TYPE_BUTTON_STYLE, VN_UNLOCK_ITEM_CHILD_TYPE_FIRST,
                              VN_UNLOCK_ITEM_TYPES, VN_UNLOCK_ITEM_TYPE_COUNT, nullptr);
        CtlBtnSetChecked(Child(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST), true);
        ClearDetail();
        for (uint32_t msgId : {UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_UNLOCK_ITEM_LIST, UI_MSG_VENDOR_UNLOCK_QUOTE})
            FrameSubscribe(frame, msgId);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void* result) override {
        switch (hdr->msgId) {
        case UI_MSG_CHAR_STAT_CHANGED:
            if (reinterpret_cast<uintptr_t>(result) == VN_STAT_REWARD_POINTS)
                Update();
            return true;
        case UI_MSG_VENDOR_UNLOCK_ITEM_LIST:
            OnItems(*static_cast<const VnUnlockItemList*>(data));
            return true;
        default:
            return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode >= VN_UNLOCK_ITEM_CHILD_TYPE_FIRST &&
            note.childCode < VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + VN_UNLOCK_ITEM_TYPE_COUNT) {
            if (note.notifyId == CTLBTN_NOTIFY_CHECKED)
                OnType(VnFilterButtonGet(note.childId));
            return;
        }
        switch (note.childCode) {
        case VN_UNLOCK_ITEM_CHILD_UNLOCK:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Unlock();
            break;
        case VN_UNLOCK_ITEM_CHILD_CANCEL:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        case VN_UNLOCK_ITEM_CHILD_GROUPS:
            if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM)
                OnGroup(*reinterpret_cast<const FrameNotifyRecord*>(note.value));
            break;
        default:
            break;
        }
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, height = layout.clientHeight;
        // From the top: the help text, the balance, the type buttons, the detail row, the groups;
        // the buttons at the bottom with the cost above them.
        float top = 0;
        GmDlgPlaceFromTop(Child(VN_UNLOCK_ITEM_CHILD_HELP), height, 0, top, Vec2{width, LINE * 2});
        top += LINE * 2;
        GmDlgPlaceFromTop(Child(VN_UNLOCK_ITEM_CHILD_BALANCE), height, 0, top, Vec2{width, LINE});
        top += LINE;
        float row = 0;
        for (uint32_t i = 0; i < VN_UNLOCK_ITEM_TYPE_COUNT; ++i) {
            const uint32_t button = Child(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + i);
            Vec2 size = {};
            FrameMeasure(&size, button, Vec2{TYPE_SIDE, TYPE_SIDE});
            GmDlgPlaceFromTop(button, height, TYPE_SIDE * float(i), top, Vec2{TYPE_SIDE, size.y});
            row = size.y > row ? size.y : row;
        }
        top += row + GAP;
        const float bottom = height - LINE;
        const Vec2 button = {BUTTON_WIDTH, LINE};
        GmDlgPlaceFromTop(Child(VN_UNLOCK_ITEM_CHILD_CANCEL), height, width - BUTTON_WIDTH, bottom, button);
        GmDlgPlaceFromTop(Child(VN_UNLOCK_ITEM_CHILD_UNLOCK), height, width - 2 * BUTTON_WIDTH, bottom, button);
        GmDlgPlaceFromTop(Child(VN_UNLOCK_ITEM_CHILD_COST), height, 0, bottom - LINE, Vec2{width, LINE});
        const float listBottom = bottom - LINE;
        // The detail row stands above the list unless the list would keep too little.
        const uint32_t detail = Child(VN_UNLOCK_ITEM_CHILD_DETAIL);
        const bool detailFits = listBottom - top - DETAIL_HEIGHT - GAP >= LIST_MIN;
        if (m_detailItem)
            FrameShow(detail, detailFits);
        if (detailFits) {
            GmDlgPlaceFromTop(detail, height, 0, top, Vec2{width, DETAIL_HEIGHT});
            top += DETAIL_HEIGHT + GAP;
        }
        GmDlgPlaceFromTop(Child(VN_UNLOCK_ITEM_CHILD_GROUPS), height, 0, top,
                          Vec2{width, listBottom > top ? listBottom - top : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    uint32_t Groups() const { return CtlViewGetPageFrame(Child(VN_UNLOCK_ITEM_CHILD_GROUPS)); }
    uint32_t Cost() const { return Child(VN_UNLOCK_ITEM_CHILD_COST); }

    uint32_t ChosenItem() const {
        const CtlFrameListSelection selection = CtlFrameListGetSelection(Groups());
        uint32_t itemId = 0;
        if (selection.hasSelection)
            FrameSendMessage(CtlFrameListGetItemFrameId(Groups(), selection.code), VN_UNLOCK_ITEM_GROUP_MSG_GET_CHOICE,
                             nullptr, &itemId);
        return itemId;
    }

    void OnType(uint32_t itemType) {
        CtlFrameListClear(Groups());
        ClearDetail();
        VnSendAnswer((itemType & ANSWER_TYPE_MASK) + VN_ANSWER_ITEM_TYPE);
    }

    void OnGroup(const FrameNotifyRecord& note) {
        switch (note.notifyId) {
        case VN_UNLOCK_ITEM_GROUP_NOTIFY_CHOSEN:
            ShowDetail(uint32_t(note.value));
            break;
        case VN_UNLOCK_ITEM_GROUP_NOTIFY_CLEARED:
            ClearDetail();
            break;
        case VN_UNLOCK_ITEM_GROUP_NOTIFY_ACTIVATED:
            // A double click acts as the button does, and not while it is off.
            FrameSendMessage(Child(VN_UNLOCK_ITEM_CHILD_UNLOCK), CTLBTN_MSG_PRESS, nullptr, nullptr);
            break;
        default:
            break;
        }
    }

    void Unlock() {
        const uint32_t itemId = ChosenItem();
        if (IsRequestPending() || !itemId)
            return;
        VnTransact({CHAR_TRANSACTION_UNLOCK_ITEM, 0, 0, nullptr, nullptr, 0, 1, &itemId, ONE});
        RequestSent();
    }

    void OnItems(const VnUnlockItemList& list) {
        if (list.kind != CHAR_TRANSACTION_UNLOCK_ITEM)
            return;
        const uint32_t groups = Groups();
        CtlFrameListClear(groups);
        for (uint32_t i = 0; i < list.count; ++i) {
            uint32_t itemId = list.items[i];
            ItemCliData item;
            if (!VnItemData(itemId, &item) || item.type != ITEM_TYPE_COMPONENT ||
                VnUnlockItemKindOf(itemId) == VN_UNLOCK_KIND_NONE) {
                LogMsg(VN_LOG_WARNING, "VnUnlockItem: item %u is no component to unlock; skipped", itemId);
                continue;
            }
            if (Listed(itemId)) {
                LogMsg(VN_LOG_WARNING, "VnUnlockItem: item %u listed twice; kept once", itemId);
                continue;
            }
            const uint32_t code = VnUnlockItemGroupOf(itemId);
            uint32_t group = CtlFrameListGetItemFrameId(groups, code);
            if (!group) {
                uint32_t profession = ItemCliGetUpgradeTargetType(itemId) ? PROFESSION_NONE : code;
                group = CtlFrameListAddItem(groups, 0, code, VnUnlockItemGroupProc, &profession);
            }
            FrameSendMessage(group, VN_UNLOCK_ITEM_GROUP_MSG_ADD, &itemId, nullptr);
        }
        Update();
    }

    // Whether a group lists `itemId` already.
    bool Listed(uint32_t itemId) const {
        uint32_t group = 0, code = 0;
        for (CtlFrameListGetItemRelative(Groups(), CTL_FRAMELIST_FIRST, 0, &group, &code); group;
             CtlFrameListGetItemRelative(Groups(), CTL_FRAMELIST_NEXT, code, &group, &code)) {
            if (CtlFrameListGetItemFrameId(FrameGetChild(group, VN_UNLOCK_ITEM_GROUP_CHILD_LIST), itemId))
                return true;
        }
        return false;
    }

    void ShowDetail(uint32_t itemId) {
        if (VnUnlockItemIsLocked(itemId)) {
            VnRewardPointsSetCost(Cost(), VnUnlockItemKindOf(itemId), ItemCliGetUnlockKey(itemId));
            FrameShow(Cost(), true);
        } else {
            VnRewardPointsSetCost(Cost(), VN_UNLOCK_KIND_NONE, 0);
            FrameShow(Cost(), false);
        }
        m_detailItem = itemId;
        const uint32_t detail = Child(VN_UNLOCK_ITEM_CHILD_DETAIL);
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
        FrameShow(detail, true);
        FrameUpdateLayout(ThisFrame());
        Update();
    }

    void ClearDetail() {
        VnRewardPointsSetCost(Cost(), VN_UNLOCK_KIND_NONE, 0);
        FrameShow(Cost(), false);
        m_detailItem = 0;
        const uint32_t detail = Child(VN_UNLOCK_ITEM_CHILD_DETAIL);
        FrameSendMessage(detail, VN_ITEM_MSG_FORGET_ITEM, nullptr, nullptr);
        FrameShow(detail, false);
        Update();
    }

    void OnRequestDone() override {
        VnPage::OnRequestDone();
        Update();
    }
    void OnRequestFailed(uint32_t) override { Update(); }

    void Update() {
        const uint32_t itemId = ChosenItem();
        AllowAction(itemId && VnUnlockItemIsLocked(itemId) && VnRewardPointsAffordable(Cost()));
    }

    uint32_t m_detailItem = 0;
};

}  // namespace vnunlockitem

uint32_t VnUnlockItemGroupOf(uint32_t itemId) {
    if (ItemCliGetUpgradeTargetType(itemId))
        return 0;
    const uint32_t profession = ItemCliGetProfession(itemId);
    return profession < CHAR_PROFESSIONS ? profession : 0;
}

uint32_t VnUnlockItemKindOf(uint32_t itemId) {
    ItemCliData item;
    if (!VnItemData(itemId, &item) || item.type != ITEM_TYPE_COMPONENT)
        return VN_UNLOCK_KIND_NONE;
    const uint32_t target = ItemCliGetUpgradeTargetType(itemId);
    if (!target)
        return VN_UNLOCK_KIND_ITEM;
    return vnunlockitem::IsUpgradeTarget(target) ? VN_UNLOCK_KIND_ITEM_UPGRADE : VN_UNLOCK_KIND_NONE;
}

bool VnUnlockItemIsLocked(uint32_t itemId) {
    ItemCliData item;
    return VnItemData(itemId, &item) && ItemCliGetUnlockKey(itemId) != 0;
}

uint32_t VnUnlockItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnunlockitem::VnUnlockItem>(hdr, data, result);
}
