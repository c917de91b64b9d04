// GmViewDragQuery and GmViewDrop of gmviewinput.h: what the world takes of what the player drags
// over it, and the gold and items dropped on it.
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/cinematic/cinematiccli.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/game/gmgoldsplit.h"
#include "ui/game/gmint.h"
#include "ui/game/gmitemsplit.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewtrade.h"
#include "ui/uiconfirm.h"
#include "ui/uictldlg.h"

namespace {

// Drag kinds of the game's panels.
const uint32_t DRAG_COMPASS = 0;
const uint32_t DRAG_GOLD = 3;
// A bag item dragged from its bag tab.
const uint32_t DRAG_BAG_ITEM = 6;
const uint32_t DRAG_TRADE_ITEM = 7;
const uint32_t DRAG_SKILL = 8;
const uint32_t DRAG_START_MENU_ENTRY = 9;
const uint32_t DRAG_START_MENU_ICON = 10;
// An item dragged over the world to hand it to what lies under the point.
const uint32_t DRAG_GIVE_ITEM = 15;
// A skill dragged from a list rather than from a bar.
const uint32_t SKILL_FROM_LIST = 8;
// Drop effects answered.
const int32_t EFFECT_COMPASS = 1;
const int32_t EFFECT_DROP = 5;
const int32_t EFFECT_GIVE = 15;
// Items with this data flag never leave the character.
const uint32_t ITEM_FLAG_KEPT = 0x100;
const uint32_t AGENT_KIND_GADGET = 512;
// Gadgets whose definition has this flag take items handed to them.
const uint32_t GADGET_FLAG_TAKES_ITEMS = 0x4;
const uint32_t COMPASS_MSG_DROP = 70;
const uint32_t TEXT_GOLD_DROP_PROMPT = 809;
const uint32_t TEXT_GOLD_DROP_OK = 808;
const uint32_t TEXT_ITEM_DROP_OK = 806;
const uint32_t TEXT_ITEM_DROP_PROMPT = 807;
const uint32_t ITEM_DROP_CONFIRM_STYLE = 0x94000;

bool MayDropInWorld() {
    return MissionCliGetMap() == MISSION_MAP_GAME && !CinematicCliIsRunning();
}

uint32_t DropWord(const FrameMsgDropTarget& drop, uint32_t index) {
    return drop.data ? static_cast<const uint32_t*>(drop.data)[index] : 0;
}

// A bag item may go to the world while it provides a bag.
bool BagItemMayDrop(uint32_t item) {
    if (!item || !ItemCliValidate(item))
        return false;
    uint32_t bagSlot = ITEM_BAG_SLOTS, used = 0;
    ItemCliBagItemGetBag(item, &bagSlot, &used);
    return bagSlot != ITEM_BAG_SLOTS;
}

bool ItemMayDrop(uint32_t item) {
    if (!item || !ItemCliValidate(item))
        return false;
    ItemCliData data;
    ItemCliGetData(item, &data);
    return !(data.flags & ITEM_FLAG_KEPT);
}

// While an item is dragged the hover test picks only gadgets, so what the point hovers is where
// the item would go.
int32_t GiveItemEffect(const FrameMsgDropTarget& query) {
    IGmViewNoteMousePoint(Vec2{query.x, query.y});
    IGmViewSetFlag(GM_VIEW_MOUSE_OVER | GM_VIEW_DRAG_OVER, true);
    const AgentId hovered = AvSelectGetHighlight();
    const bool takes = AvValidate(hovered) && AvAgentGetKind(hovered) == AGENT_KIND_GADGET &&
                       (AvGadgetGetFlags(hovered) & GADGET_FLAG_TAKES_ITEMS);
    return takes ? EFFECT_GIVE : 0;
}

// A second drop of gold asks again in a fresh dialog.
void OpenGoldDrop(uint32_t view) {
    if (uint32_t open = FrameGetChild(view, GM_VIEW_CHILD_GOLD_DROP))
        FrameDestroy(open);
    const GmGoldSplitCreate create = {TextEncode(TEXT_GOLD_DROP_PROMPT), TextEncode(TEXT_GOLD_DROP_OK)};
    const uint32_t dialog = FrameCreate(view, 0, GM_VIEW_CHILD_GOLD_DROP, GmGoldSplitProc,
                                        const_cast<GmGoldSplitCreate*>(&create), nullptr);
    FramePushClass(dialog, UiCtlDlgProc, 0);
}

// More than one asks how many; a single item asks first while the player trades or has just
// traded, since it may have been meant for the trade.
void DropItem(uint32_t view, uint32_t item) {
    if (!item || !ItemCliValidate(item)) {
        LogMsg(1, "GmViewDrop: item %u dropped is not in the inventory; ignored", item);
        return;
    }
    const uint32_t quantity = ItemCliGetQuantity(item);
    if (quantity > 1) {
        if (uint32_t open = FrameGetChild(view, GM_VIEW_CHILD_ITEM_DROP_SPLIT))
            FrameDestroy(open);
        const GmItemSplitCreate create = {item, TextEncode(TEXT_ITEM_DROP_OK), TextEncode(TEXT_ITEM_DROP_PROMPT)};
        const uint32_t dialog = FrameCreate(view, 0, GM_VIEW_CHILD_ITEM_DROP_SPLIT, GmItemSplitProc,
                                            const_cast<GmItemSplitCreate*>(&create), nullptr);
        FramePushClass(dialog, UiCtlDlgProc, 0);
        return;
    }
    const uint32_t warning = GmViewTradeDropWarning(view);
    if (!warning) {
        CharCliDropItem(item);
        return;
    }
    if (uint32_t open = FrameGetChild(view, GM_VIEW_CHILD_ITEM_DROP_CONFIRM))
        FrameDestroy(open);
    const wchar_t* question = TextEncodeArgs(warning, TEXT_PARAM_SEG1, ItemCliGetName(item, 0, 0), TEXT_PARAM_END);
    const uint32_t box = UiConfirmCreate(view, GM_VIEW_CHILD_ITEM_DROP_CONFIRM, ITEM_DROP_CONFIRM_STYLE, question);
    FrameSetUserData(box, item);
}

// The answers of the item drop's dialogs; the item may have left the inventory meanwhile.
bool DropItemNotify(const FrameNotifyRecord& notify) {
    if (notify.childCode == GM_VIEW_CHILD_ITEM_DROP_CONFIRM) {
        const uint32_t item = uint32_t(FrameGetUserData(notify.childId));
        if (notify.notifyId == DLGMSG_NOTIFY_BUTTON_6 && ItemCliValidate(item))
            CharCliDropItem(item);
        return true;
    }
    if (notify.childCode != GM_VIEW_CHILD_ITEM_DROP_SPLIT || notify.notifyId != GM_ITEM_SPLIT_NOTIFY_CHOSEN)
        return false;
    const auto& chosen = *reinterpret_cast<const GmItemSplitChosen*>(notify.value);
    if (chosen.count && ItemCliValidate(chosen.itemId))
        CharCliDropItemQuantity(chosen.itemId, chosen.count);
    return true;
}

}  // namespace

void GmViewDragQuery(uint32_t, const FrameMsgDropTarget& query) {
    int32_t& effect = *query.dropResult;
    switch (query.dataWord) {
    case DRAG_COMPASS: effect = EFFECT_COMPASS; break;
    case DRAG_GOLD: effect = MayDropInWorld() ? EFFECT_DROP : 0; break;
    case GM_DRAG_ITEM:
        effect = MayDropInWorld() && ItemMayDrop(DropWord(query, 0)) ? EFFECT_DROP : 0;
        break;
    case DRAG_BAG_ITEM: effect = MayDropInWorld() && BagItemMayDrop(DropWord(query, 0)) ? EFFECT_DROP : 0; break;
    case DRAG_TRADE_ITEM: effect = EFFECT_DROP; break;
    case DRAG_SKILL:
        if (MissionCliGetMap() != MISSION_MAP_OUTPOST && DropWord(query, 2) != SKILL_FROM_LIST)
            effect = EFFECT_DROP;
        break;
    case DRAG_START_MENU_ENTRY:
    case DRAG_START_MENU_ICON: effect = int32_t(query.dataWord); break;
    case DRAG_GIVE_ITEM:
        effect = GiveItemEffect(query);
        break;
    default: break;
    }
}

void GmViewDrop(uint32_t view, const FrameMsgDropTarget& drop) {
    if (drop.dataWord == DRAG_COMPASS) {
        // The compass places the flag under the screen point where its drag was dropped.
        Vec2 screen;
        FrameConvertPoint(&screen, view, Vec2{drop.x, drop.y}, 0);
        if (uint32_t compass = FrameGetChild(view, GM_VIEW_CHILD_COMPASS))
            FrameSendMessage(compass, COMPASS_MSG_DROP, &screen, nullptr);
        return;
    }
    if (drop.dataWord == DRAG_GIVE_ITEM) {
        // The gadget may have gone since the query answered.
        const AgentId hovered = AvSelectGetHighlight();
        if (*drop.dropResult == EFFECT_GIVE && AvValidate(hovered))
            CharCliGiveItem(DropWord(drop, 0), hovered);
        return;
    }
    if (*drop.dropResult != EFFECT_DROP || !ItemCliHasPlayerInventory())
        return;
    if (drop.dataWord == GM_DRAG_ITEM || drop.dataWord == DRAG_BAG_ITEM) {
        DropItem(view, DropWord(drop, 0));
        return;
    }
    if (drop.dataWord != DRAG_GOLD)
        return;
    // One gold goes at once; more asks for the amount first.
    if (ItemCliGetGold() <= 1)
        CharCliGameViewRequestC(1);
    else
        OpenGoldDrop(view);
}

bool GmViewDropNotify(const FrameNotifyRecord& notify) {
    if (DropItemNotify(notify))
        return true;
    if (notify.childCode != GM_VIEW_CHILD_GOLD_DROP || notify.notifyId != GM_GOLD_SPLIT_NOTIFY_CHOSEN)
        return false;
    // The amount is the player's: none chosen drops nothing.
    if (!notify.value) {
        LogMsg(1, "GmViewDropNotify: no gold chosen to drop; ignored");
        return true;
    }
    CharCliGameViewRequestC(uint32_t(notify.value));
    return true;
}
