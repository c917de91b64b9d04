// The view's start-menu actions and floating icons of gmviewstartmenu.h.
#include "ui/game/gmviewstartmenu.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmview.h"
#include "ui/uiconfirm.h"
#include "ui/uiroot.h"

namespace {

const uint32_t LEAVE_OBSERVER_STYLE = 0x254000;
const uint32_t TEXT_LEAVE_OBSERVER = 830;

// The floating dialog each item toggles; DLGS for the items that do something else.
const uint32_t ITEM_DIALOGS[START_MENU_ITEMS] = {
    DLG_INV_AGGREGATE,
    DLG_ATTRIBUTES,
    DLG_DECK_BUILDER,
    DLGS,
    DLG_FRIENDS,
    DLG_GUILD,
    DLG_HELP_GUIDE,
    DLG_INVENTORY,
    DLGS,
    DLG_MAP_WINDOW,
    DLG_OBSERVE_SELECT,
    DLGS,
    DLGS,
    DLGS,
    DLG_PARTY_SEARCH,
    DLG_QUEST,
    DLG_SCORE_CHART,
};
// These items are the positions holding DLGS in ITEM_DIALOGS, counted from 0. Reordering that
// table means renumbering them, or GmViewStartMenuAction runs the wrong case.
const uint32_t ITEM_EXIT_MENU = 3;
const uint32_t ITEM_WORLD_MAP = 8;
const uint32_t ITEM_LEAVE_OBSERVER = 11;
const uint32_t ITEM_OPTIONS = 12;
const uint32_t ITEM_PARTY = 13;

// Handles a floating icon's notification. The item is recovered from the child code, so code 122
// is 122 - 114 = 8, the world map. The caller has already checked that the code lies in the icon
// range; a smaller one would wrap here.
bool IconNotify(uint32_t view, const FrameNotifyRecord& notify) {
    const uint32_t item = notify.childCode - GM_VIEW_CHILD_START_MENU_ICON;
    switch (notify.notifyId) {
    case CTLBTN_NOTIFY_CLICK:
        GmViewStartMenuAction(view, item);
        return true;
    case START_MENU_ICON_NOTIFY_REMOVED:
        GmStartMenuRemoveFloatingIcon(item, view, notify.childCode);
        return true;
    case START_MENU_ICON_NOTIFY_MOVED: {
        // For a move the notification's value is the address of a drop record. Only its point is
        // read, since the child code already tells the item.
        const auto& drop = *reinterpret_cast<const StartMenuDrop*>(notify.value);
        GmStartMenuSaveFloatingIcon(item, view, notify.childCode, drop.point);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

void GmViewCreateStartMenuIcons(uint32_t view) {
    // Counts down to item 0. The test compares before it decrements, so the unsigned counter never
    // indexes with a wrapped value inside the body.
    for (uint32_t item = START_MENU_ITEMS; item-- > 0;) {
        const uint32_t code = GM_VIEW_CHILD_START_MENU_ICON + item;
        // An item that is disabled loses only its icon frame here. GmStartMenuRemoveFloatingIcon
        // is not called, unlike when the icon itself reports its removal.
        if (GmStartMenuIsItemEnabled(item) && GmStartMenuHasFloatingIcon(item))
            GmStartMenuCreateFloatingIcon(item, view, code);
        else if (const uint32_t icon = FrameGetChild(view, code))
            FrameDestroy(icon);
    }
}

void GmViewStartMenuAction(uint32_t view, uint32_t item) {
    // The range test has to come first, because the item indexes ITEM_DIALOGS below and the menu's
    // chosen value arrives unchecked. The enabled test covers clicks on floating icons as well as
    // choices in the menu.
    if (item >= START_MENU_ITEMS || !GmStartMenuIsItemEnabled(item))
        return;
    // DLGS marks an item without a dialog, which falls through to the switch. Item 7 toggles
    // DLG_INVENTORY here, while item 8 goes on to the world map.
    if (ITEM_DIALOGS[item] != DLGS) {
        GmDialogToggle(view, ITEM_DIALOGS[item], nullptr);
        return;
    }
    switch (item) {
    case ITEM_EXIT_MENU:
        FrameBroadcast(UI_MSG_OPEN_EXIT_MENU, nullptr, 0);
        break;
    case ITEM_WORLD_MAP:
        GmViewToggleWorldMap(view);
        break;
    case ITEM_LEAVE_OBSERVER:
        GmViewAskLeaveObserver(view);
        break;
    case ITEM_OPTIONS:
        FrameBroadcast(UI_MSG_OPEN_OPTIONS, nullptr, 0);
        break;
    case ITEM_PARTY:
        GmViewToggleParty(view);
        break;
    default:
        break;
    }
}

void GmViewAskLeaveObserver(uint32_t view) {
    // The question has one fixed child code, so an earlier one is destroyed before the new one
    // takes that code.
    if (uint32_t asked = FrameGetChild(view, GM_VIEW_CHILD_LEAVE_OBSERVER))
        FrameDestroy(asked);
    UiConfirmCreate(view, GM_VIEW_CHILD_LEAVE_OBSERVER, LEAVE_OBSERVER_STYLE, TextEncode(TEXT_LEAVE_OBSERVER));
}

bool GmViewStartMenuNotify(uint32_t view, const FrameNotifyRecord& notify) {
    // Icon codes start at 114, so the question's 87 and the start button's 110 fall through to the
    // tests below.
    if (notify.childCode >= GM_VIEW_CHILD_START_MENU_ICON &&
        notify.childCode < GM_VIEW_CHILD_START_MENU_ICON + START_MENU_ITEMS)
        return IconNotify(view, notify);
    if (notify.childCode == GM_VIEW_CHILD_LEAVE_OBSERVER) {
        if (notify.notifyId == DLGMSG_NOTIFY_BUTTON_6)
            FrameBroadcast(UI_MSG_LEAVE_OBSERVER, nullptr, 0);
        // Any other notification of the question is reported as not handled, and nothing is
        // published for it.
        return notify.notifyId == DLGMSG_NOTIFY_BUTTON_6;
    }
    if (notify.childCode != GM_VIEW_CHILD_START_MENU)
        return false;
    if (notify.notifyId == START_MENU_NOTIFY_CHOSEN) {
        // Here the value is the item number itself, while for a drop below it is the address of a
        // record.
        GmViewStartMenuAction(view, uint32_t(notify.value));
        return true;
    }
    if (notify.notifyId == START_MENU_NOTIFY_DROPPED) {
        const auto& drop = *reinterpret_cast<const StartMenuDrop*>(notify.value);
        // The item comes from the record and is added to the icon base, so one out of range could
        // name a child that is no icon. Such a drop saves nothing but still counts as handled.
        if (drop.item < START_MENU_ITEMS)
            GmStartMenuSaveFloatingIcon(drop.item, view, GM_VIEW_CHILD_START_MENU_ICON + drop.item, drop.point);
        return true;
    }
    return false;
}
