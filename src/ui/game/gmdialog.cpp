// The floating dialogs of gmdialog.h: their table and how the view hosts them.
#include "ui/game/gmdialog.h"

#include "base/rtl/assertion.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constkey.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribframe.h"
#include "ui/game/autotourn/atnwindow.h"
#include "ui/game/deck/deckbuilder.h"
#include "ui/game/dialog/gmannouncement.h"
#include "ui/game/dialog/gmdye.h"
#include "ui/game/dialog/gmfriends.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/dialog/gmmercenaryroster.h"
#include "ui/game/dialog/gmnpc.h"
#include "ui/game/dialog/gmselectmission.h"
#include "ui/game/dialog/gmskcapture.h"
#include "ui/game/dialog/gmskplace.h"
#include "ui/game/dialog/gmsktome.h"
#include "ui/game/dialog/gmstylist.h"
#include "ui/game/dialog/gmtrade.h"
#include "ui/game/dialog/gmvote.h"
#include "ui/game/dialog/pvpitem.h"
#include "ui/game/feat/featboard.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmpetcommander.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewtarget.h"
#include "ui/game/gmviewtrade.h"
#include "ui/game/guild/guildwindow.h"
#include "ui/game/inventory/inv.h"
#include "ui/game/inventory/invaccount.h"
#include "ui/game/inventory/invaggregate.h"
#include "ui/game/inventory/invaux.h"
#include "ui/game/inventory/invequipset.h"
#include "ui/game/inventory/invsalvage.h"
#include "ui/game/inventory/invupgrade.h"
#include "ui/game/map/gmmapwindow.h"
#include "ui/game/observe/obgameselect.h"
#include "ui/game/party/ptbattleguide.h"
#include "ui/game/party/ptframe.h"
#include "ui/game/party/ptminionroster.h"
#include "ui/game/party/ptsearch.h"
#include "ui/game/quest/questlog.h"
#include "ui/game/score/scorecharttop.h"
#include "ui/game/templates/templatescode.h"
#include "ui/game/templates/templatesload.h"
#include "ui/game/templates/templatesmanage.h"
#include "ui/game/templates/templatessave.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/uictldlg.h"
#include "ui/uiforms.h"

namespace {

// Opens, closes, places and restores the floating dialogs of the in-game view from one table. A
// dialog's row number added to GM_DIALOG_FIRST_CODE is its child code in the view, so open dialogs
// are found through the frame tree and no list of them is kept. GmDialogShow is the common path:
// toggling, restoring and the close button go through it, and it records the open state for rows
// that remember it. Placements travel separately between the frames and the window preferences.
// Notifications from a dialog enter at GmDialogNotify, which passes them to the handler of its
// row.
const uint32_t TITLE_NONE = 100298;
// One past the last key constant, so it cannot collide with a real key.
const uint32_t KEY_NONE = CONST_KEY_TERM;
const uint32_t ITEM_NONE = 17;   // START_MENU_ITEMS
const uint32_t PREF_NONE = 102;  // PREF_WINDOWS

// Row flags.
const uint32_t ROW_REMEMBERED = 0x1;      // the open state lives in the row's window preference
const uint32_t ROW_RESTORED_ALONE = 0x2;  // restored without a start-menu item

// Dialog style bits that keep the saved size.
const uint32_t DLG_KEEP_WIDTH = 0x8;
// Tested only for rows with a window preference. Style 0x59 contains both bits and keeps width and
// height; 0x41 and 0x63 contain neither, so only the position is restored.
const uint32_t DLG_KEEP_HEIGHT = 0x10;

const uint32_t POPUP = FRAME_STYLE_POPUP;
const uint32_t POPUP_MODAL = FRAME_STYLE_POPUP | FRAME_STYLE_MODAL;

// One row of the table. `name` is no identifier, as two rows are called NPCInteract; a dialog is
// identified by its index. Rows may also share a procedure or a preference: both TempltLoad rows
// use 85 and so share one saved place.
struct GmFloatingDialog {
    FrameProc proc;
    const wchar_t* name;
    uint32_t dialogStyle;
    uint32_t frameStyle;
    uint32_t flags;
    uint32_t title;
    uint32_t key;
    uint32_t menuItem;
    uint32_t pref;
};

// The order is part of the interface: the DLG_ constants index this table and child codes are
// derived from the index. A row inserted, moved or removed needs the same change in those
// constants.
const GmFloatingDialog s_floatingDialogs[] = {
    {GmAgentCommanderProc, L"AgentCommander0", 0x63, POPUP, 1, TITLE_NONE, 220, ITEM_NONE, 51},
    {GmAgentCommanderProc, L"AgentCommander1", 0x63, POPUP, 1, TITLE_NONE, 221, ITEM_NONE, 52},
    {GmAgentCommanderProc, L"AgentCommander2", 0x63, POPUP, 1, TITLE_NONE, 222, ITEM_NONE, 53},
    {GmAgentCommanderProc, L"AgentCommander3", 0x63, POPUP, 1, TITLE_NONE, 294, ITEM_NONE, 94},
    {GmAgentCommanderProc, L"AgentCommander4", 0x63, POPUP, 1, TITLE_NONE, 295, ITEM_NONE, 95},
    {GmAgentCommanderProc, L"AgentCommander5", 0x63, POPUP, 1, TITLE_NONE, 296, ITEM_NONE, 96},
    {GmAgentCommanderProc, L"AgentCommander6", 0x63, POPUP, 1, TITLE_NONE, 297, ITEM_NONE, 97},
    {GmAnnouncementProc, L"Announcement", 0x59, POPUP, 0, 823, KEY_NONE, ITEM_NONE, PREF_NONE},
    {AttribFrameProc, L"Attributes", 0x59, POPUP, 1, 706, 138, 1, 54},
    {AtnMainProc, L"AutoTourn", 0x59, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, 55},
    {GmDeckBuilderProc, L"DeckBuilder", 0x59, POPUP, 1, TITLE_NONE, 143, 2, 56},
    {GmDyeProc, L"Dye", 0x59, POPUP, 0, 56399, KEY_NONE, ITEM_NONE, 57},
    {FeatBoardProc, L"FeatBoard", 0x59, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, PREF_NONE},
    {GmFriendsProc, L"Friends", 0x59, POPUP, 1, 1343, 185, 4, 58},
    {GuildFrameProc, L"Guild", 0x59, POPUP, 1, 1344, 186, 5, 59},
    {GmHairStyleProc, L"HairStyle", 0x41, POPUP, 0, 84433, KEY_NONE, ITEM_NONE, 60},
    {GmHelpGuideProc, L"HelpGuide", 0x59, POPUP, 1, 69097, 228, 6, 61},
    {InvProc, L"Inventory", 0x41, POPUP, 1, TITLE_NONE, 139, 7, 62},
    {InvAccountProc, L"InvAccount", 0x41, POPUP, 0, 795, KEY_NONE, ITEM_NONE, 63},
    {InvAggregateProc, L"InvAggregate", 0x59, POPUP, 1, 843, 184, 0, 64},
    // A popup like every bag window: with style 0 and flag 0x20 it would open among the panels.
    {InvAuxProc, L"InvAuxiliary", 0x41, POPUP, 0, 802, KEY_NONE, ITEM_NONE, 65},
    {InvEquipSetProc, L"InvEquipSet", 0x41, POPUP, 0, 1161, KEY_NONE, ITEM_NONE, PREF_NONE},
    {InvUpgradeProc, L"InvUpgrade", 0x41, POPUP_MODAL, 0, 39909, KEY_NONE, ITEM_NONE, 91},
    {GmMapWindowProc, L"MapWindow", 0x59, POPUP, 1, TITLE_NONE, 182, 9, 66},
    {GmMercenaryRosterProc, L"MercenaryRoster", 0x41, POPUP, 0, 93655, KEY_NONE, ITEM_NONE, PREF_NONE},
    {GmNpcInteractProc, L"NPCInteract", 0x1, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, PREF_NONE},
    {ObGameSelectProc, L"ObserveSelect", 0x59, POPUP, 1, 827, 194, 10, 68},
    {PtBattleGuideProc, L"PartyBattle", 0x59, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, 71},
    {PtMinionsProc, L"PartyMinions", 0x59, POPUP, 3, 88052, 253, ITEM_NONE, 93},
    {PtSearchProc, L"PartySearch", 0x59, POPUP, 1, 52266, 191, 14, 73},
    {GmPetCommanderProc, L"PetCommanderPlayer", 0x63, POPUP, 0, TITLE_NONE, 223, ITEM_NONE, 74},
    {GmPetCommanderProc, L"PetCommanderHero0", 0x63, POPUP, 0, TITLE_NONE, 224, ITEM_NONE, 75},
    {GmPetCommanderProc, L"PetCommanderHero1", 0x63, POPUP, 0, TITLE_NONE, 225, ITEM_NONE, 76},
    {GmPetCommanderProc, L"PetCommanderHero2", 0x63, POPUP, 0, TITLE_NONE, 226, ITEM_NONE, 77},
    {GmPetCommanderProc, L"PetCommanderHero3", 0x63, POPUP, 0, TITLE_NONE, 254, ITEM_NONE, 98},
    {GmPetCommanderProc, L"PetCommanderHero4", 0x63, POPUP, 0, TITLE_NONE, 255, ITEM_NONE, 99},
    {GmPetCommanderProc, L"PetCommanderHero5", 0x63, POPUP, 0, TITLE_NONE, 256, ITEM_NONE, 100},
    {GmPetCommanderProc, L"PetCommanderHero6", 0x63, POPUP, 0, TITLE_NONE, 257, ITEM_NONE, 101},
    {PvpItemCreateProc, L"PvpItemCreate", 0x59, POPUP, 0, 50515, 218, ITEM_NONE, 78},
    {GmQuestLogProc, L"Quest", 0x59, POPUP, 1, 1116, 142, 15, 79},
    {InvSalvageProc, L"Salvage", 0x41, POPUP_MODAL, 0, 38526, KEY_NONE, ITEM_NONE, 80},
    {ScoreChartProc, L"ScoreChart", 0x59, POPUP, 1, 1151, 189, 16, 81},
    {GmSelectMissionProc, L"SelectMission", 0x59, POPUP, 0, 836, KEY_NONE, ITEM_NONE, 83},
    {GmSkillCaptureProc, L"DlgSkillCapture", 0x59, POPUP, 0, 860, KEY_NONE, ITEM_NONE, PREF_NONE},
    {GmSkillPlaceProc, L"DlgSkillPlace", 0x1, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, PREF_NONE},
    {GmSkillTomeProc, L"SkillTome", 0x59, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, 84},
    {TemplatesCodeProc, L"TempltCodeEquip", 0x41, POPUP, 0, 50525, 209, ITEM_NONE, PREF_NONE},
    {TemplatesCodeProc, L"TempltCodeSkill", 0x41, POPUP, 0, 50526, 210, ITEM_NONE, PREF_NONE},
    {TemplatesLoadProc, L"TempltLoadEquip", 0x59, POPUP, 0, 50525, 209, ITEM_NONE, 85},
    {TemplatesLoadProc, L"TempltLoadSkill", 0x59, POPUP, 0, 50526, 210, ITEM_NONE, 85},
    {TemplatesManageProc, L"TempltManage", 0x59, POPUP, 0, 54203, 211, ITEM_NONE, 87},
    {TemplatesSaveProc, L"TempltSaveEquip", 0x59, POPUP, 0, 50530, 212, ITEM_NONE, 88},
    {TemplatesSaveProc, L"TempltSaveSkill", 0x59, POPUP, 0, 50531, 213, ITEM_NONE, 89},
    {GmTradeProc, L"DlgTrade", 0x41, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, 90},
    {VnFrameProc, L"Vendor", 0x59, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, PREF_NONE},
    {VnFrameProc, L"NPCInteract", 0x41, POPUP, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, PREF_NONE},
    {GmVoteProc, L"Vote", 0x0, POPUP_MODAL, 0, TITLE_NONE, KEY_NONE, ITEM_NONE, PREF_NONE},
};
// Compares only the number of rows with DLGS; two swapped rows would still compile.
static_assert(sizeof(s_floatingDialogs) / sizeof(s_floatingDialogs[0]) == DLGS, "one row per dialog");
// The sum is the first code after the last dialog, so being equal to the exclusive limit is still
// allowed.
static_assert(GM_DIALOG_FIRST_CODE + DLGS <= CONTROL_DIRECTLY_MAPPED_TERM, "dialogs are mapped children");

// The vendor row names no preference, yet its window keeps its place.
const uint32_t PREF_VENDOR_WINDOW = 92;

// Notifications of single dialogs and the messages they lead to.
const uint32_t INVENTORY_NOTIFY_CLOSE_AGGREGATE = 7;
const uint32_t INVENTORY_NOTIFY_QUERY_AGGREGATE = 8;
const uint32_t INVENTORY_NOTIFY_TOGGLE_EQUIP_SET = 9;
const uint32_t INVENTORY_NOTIFY_TOGGLE_PVP_ITEM = 10;
const uint32_t AGGREGATE_NOTIFY_FIRST = 2;  // 2 and 3 become inventory messages 70 and 71
const uint32_t AGGREGATE_NOTIFY_LAST = 3;
const uint32_t AGGREGATE_TO_INVENTORY_MSG = 68;  // notification n becomes message 68 + n
const uint32_t MAP_WINDOW_NOTIFY_COMPASS = 6;
const uint32_t COMPASS_MSG_MAP_WINDOW = 71;
const uint32_t TRADE_NOTIFY_OPEN_INVENTORY = 7;

// An index out of range is a programming error and asserts; callers need no check of their own.
const GmFloatingDialog& DialogRow(uint32_t row) {
    ASSERT_MSG(row < DLGS, "dialog < arrsize(s_floatingDialogs)");
    return s_floatingDialogs[row];
}

void SetTitleAndHotkey(uint32_t dialog, const GmFloatingDialog& row) {
    // TITLE_NONE lies above the text ids in the table, so a plain comparison skips rows without a
    // title.
    if (row.title < TITLE_NONE)
        FrameSetTitle(dialog, TextEncode(row.title));
    if (row.key == KEY_NONE)
        return;
    uint32_t index = 0;
    uint32_t osKey = 0;
    // The enumeration starts at index 0 and is asked once, so the text names only the first key
    // bound to the action.
    if (FrameKeyEnum(row.key, &index, &osKey))
        FrameSetHotkeyText(dialog, ConstKeyGetName(osKey));
}

// Requests from the inventory window. The default case returns early to leave `handled` unset,
// which lets GmDialogNotify report an unknown notification as not taken.
void NotifyInventory(uint32_t view, FrameNotifyRecord* notify) {
    switch (notify->notifyId) {
    case INVENTORY_NOTIFY_CLOSE_AGGREGATE:
        GmDialogShow(view, DLG_INV_AGGREGATE, false, nullptr);
        break;
    case INVENTORY_NOTIFY_QUERY_AGGREGATE:
        // For this query value2 carries the address of the sender's word for the answer: 1 while
        // the aggregate window is open, 0 otherwise. A null address is tolerated.
        if (uint32_t* open = reinterpret_cast<uint32_t*>(notify->value2))
            *open = GmDialogGetFrame(view, DLG_INV_AGGREGATE) ? 1 : 0;
        break;
    case INVENTORY_NOTIFY_TOGGLE_EQUIP_SET:
        GmDialogToggle(view, DLG_INV_EQUIP_SET, nullptr);
        break;
    case INVENTORY_NOTIFY_TOGGLE_PVP_ITEM:
        GmDialogTogglePvpItemCreate(view);
        break;
    default:
        return;
    }
    notify->handled = 1;
}

void NotifyAggregate(uint32_t view, FrameNotifyRecord* notify) {
    if (notify->notifyId < AGGREGATE_NOTIFY_FIRST || notify->notifyId > AGGREGATE_NOTIFY_LAST)
        return;
    // With the inventory closed there is nobody to tell, yet the notification still counts as
    // handled. Notification 2 is sent on as message 70, 3 as 71.
    if (uint32_t inventory = GmDialogGetFrame(view, DLG_INVENTORY))
        FrameSendMessage(inventory, AGGREGATE_TO_INVENTORY_MSG + notify->notifyId, nullptr, nullptr);
    notify->handled = 1;
}

void NotifyMapWindow(uint32_t view, FrameNotifyRecord* notify) {
    if (notify->notifyId != MAP_WINDOW_NOTIFY_COMPASS)
        return;
    // The notification's value is handed on unchanged as the message data. Without a compass the
    // notification is still consumed.
    if (uint32_t compass = FrameGetChild(view, GM_VIEW_CHILD_COMPASS))
        FrameSendMessage(compass, COMPASS_MSG_MAP_WINDOW, reinterpret_cast<void*>(notify->value), nullptr);
    notify->handled = 1;
}

// The mission selection tells the party window when it goes and which mission was chosen.
void NotifySelectMission(uint32_t view, FrameNotifyRecord* notify) {
    const uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY);
    // The destroying notification is only observed here. `handled` stays as it came, so the caller
    // can still see it as not taken; the chosen mission, in contrast, is consumed.
    if (notify->notifyId == FRAME_NOTIFY_DESTROYING) {
        if (party)
            FrameSendMessage(party, PT_FRAME_MSG_SELECTION_OPEN, nullptr, nullptr);
    } else if (notify->notifyId == GM_SELECT_MISSION_NOTIFY_CHOSEN) {
        if (party)
            FrameSendMessage(party, PT_FRAME_MSG_ENTER_MISSION, reinterpret_cast<void*>(notify->value), nullptr);
        notify->handled = 1;
    }
}

// Handles the end of a trade, the destruction of its window and the request for the inventory. The
// trade button is the counterpart of the window: hidden when the window asks for the inventory,
// reconsidered when the window goes.
void NotifyTrade(uint32_t view, FrameNotifyRecord* notify) {
    if (notify->notifyId == GM_TRADE_NOTIFY_ENDED) {
        GmViewTradeEnded();
        notify->handled = 1;
        return;
    }
    // The trade window goes: the target may be offered a trade again.
    if (notify->notifyId == FRAME_NOTIFY_DESTROYING) {
        // The target may have changed during the trade, so the button's visibility follows the
        // current target and not the former partner.
        if (uint32_t button = FrameGetChild(view, GM_VIEW_CHILD_TRADE_BUTTON))
            FrameShow(button, GmViewIsTradePartner(AvSelectGetTarget()));
        return;
    }
    if (notify->notifyId != TRADE_NOTIFY_OPEN_INVENTORY)
        return;
    GmDialogShow(view, DLG_INVENTORY, true, nullptr);
    FrameLoadForm(view, UI_FORM_GM_VIEW_TRADE);
    if (uint32_t button = FrameGetChild(view, GM_VIEW_CHILD_TRADE_BUTTON))
        FrameShow(button, false);
    notify->handled = 1;
}

}  // namespace

void GmDialogTogglePvpItemCreate(uint32_t view) {
    // Both conditions guard closing as well as opening, because the toggle itself is behind them.
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST && CharCliLocalPlayerIsPvp())
        GmDialogToggle(view, DLG_PVP_ITEM_CREATE, nullptr);
}

const wchar_t* GmDialogTestGetName(uint32_t row) {
    return DialogRow(row).name;
}

uint32_t GmDialogGetFrame(uint32_t view, uint32_t row) {
    // Called only for its range assertion; the row itself is not needed. The result is 0 while the
    // dialog is not open.
    DialogRow(row);
    return FrameGetChild(view, GM_DIALOG_FIRST_CODE + row);
}

// Returns the open frame, or 0 after closing. An open dialog shown again without `createParam` is
// just activated; with one it is destroyed and created anew, as the parameter is only passed at
// creation. Hiding a dialog that is not open changes no frame.
uint32_t GmDialogShow(uint32_t view, uint32_t row, bool show, void* createParam) {
    const GmFloatingDialog& dialog = DialogRow(row);
    // Written before the early returns so that the remembered state follows each request,
    // including one that finds the dialog already open or already closed.
    if (dialog.flags & ROW_REMEMBERED)
        PrefSetWindowShown(dialog.pref, show);
    const uint32_t code = GM_DIALOG_FIRST_CODE + row;
    if (uint32_t existing = FrameGetChild(view, code)) {
        if (show && !createParam) {
            FrameActivate(existing);
            FrameGamepadFocusInto(existing);
            return existing;
        }
        // Serves both closing and replacing. In the second case the old frame must go first, since
        // the new one takes the same child code.
        FrameDestroy(existing);
    }
    if (!show)
        return 0;
    const uint32_t frame = FrameCreate(view, dialog.frameStyle, code, dialog.proc, createParam, dialog.name);
    // A cut-scene or the world map hides the HUD: the dialog waits hidden until they end.
    if (IGmViewGet()->hideMasks[code])
        FrameShow(frame, false);
    else
        FrameGamepadFocusInto(frame);
    FramePushClass(frame, UiCtlDlgProc, dialog.dialogStyle);
    SetTitleAndHotkey(frame, dialog);
    // The form is loaded before the saved placement, so that the player's own position is applied
    // last and is not overwritten by the form's layout.
    FrameLoadForm(view, UI_FORM_GM_VIEW_DIALOG);
    // Rows with PREF_NONE have no saved placement to load here. For the others the style bits
    // decide whether the saved size is kept too: 0x59 & 0x8 is 0x8, hence true.
    if (dialog.pref < PREF_NONE)
        GmDialogLoadPlacement(frame, dialog.dialogStyle & DLG_KEEP_WIDTH, dialog.dialogStyle & DLG_KEEP_HEIGHT,
                              dialog.pref);
    return frame;
}

uint32_t GmDialogToggle(uint32_t view, uint32_t row, void* createParam) {
    // `createParam` matters only when the toggle opens the dialog; on closing GmDialogShow returns
    // before using it.
    return GmDialogShow(view, row, !GmDialogGetFrame(view, row), createParam);
}

// Needs no check whether either dialog is open, since hiding a closed one has no effect on the
// frames.
void GmDialogCloseInteraction(uint32_t view) {
    GmDialogShow(view, DLG_NPC_INTERACT, false, nullptr);
    GmDialogShow(view, DLG_VENDOR_SERVICE, false, nullptr);
}

void GmDialogCloseAll(uint32_t view) {
    for (uint32_t row = 0; row < DLGS; ++row) {
        // A trade in progress outlives the player's sweep of the screen.
        if (row == DLG_TRADE)
            continue;
        // FrameClose is used here, not the direct destruction of GmDialogShow, and this loop
        // writes no preference itself.
        if (uint32_t dialog = GmDialogGetFrame(view, row))
            FrameClose(dialog);
    }
    // The chat is a view child outside the dialog table, so the loop does not reach it and it
    // needs its own message.
    if (uint32_t chat = FrameGetChild(view, GM_VIEW_CHILD_CHAT))
        FrameSendMessage(chat, GM_CHAT_MSG_CLOSE, nullptr, nullptr);
}

// The inverse of GmDialogLoadPlacement: the frame's position is converted to the preference's form
// for `pref` and stored there.
void GmDialogSavePlacement(uint32_t frame, uint32_t pref) {
    FramePosition position;
    FrameGetPosition(frame, &position);
    PrefWindow window;
    PrefBuildWindow(pref, position, &window);
    PrefSetWindow(pref, window);
}

void GmDialogLoadPlacement(uint32_t frame, bool keepWidth, bool keepHeight, uint32_t pref) {
    PrefWindow window;
    PrefGetWindow(pref, &window);
    FramePosition position;
    PrefWindowToPosition(window, &position);
    FrameSetAnchors(frame, position);
    // Follows FrameSetAnchors on purpose: the saved position is applied whole, then each dimension
    // not to be kept is reset to 0. In the other order the anchors would bring the saved size
    // back.
    if (!keepWidth)
        FrameSetWidth(frame, 0);
    if (!keepHeight)
        FrameSetHeight(frame, 0);
}

// Reopens the dialogs whose preference says they were open. A row that is not offered now is
// passed over without calling GmDialogShow, so its remembered state survives for a later restore.
void GmDialogRestore(uint32_t view) {
    for (uint32_t row = 0; row < DLGS; ++row) {
        const GmFloatingDialog& dialog = s_floatingDialogs[row];
        if (!(dialog.flags & ROW_REMEMBERED) || !PrefGetWindowShown(dialog.pref))
            continue;
        // A row with a start-menu item follows that item's state. A row without one needs
        // ROW_RESTORED_ALONE: PartyMinions has flags 3 and comes back, the AgentCommander rows
        // have flags 1 and do not.
        const bool offered = dialog.menuItem != ITEM_NONE ? GmStartMenuIsItemEnabled(dialog.menuItem) != 0
                                                          : (dialog.flags & ROW_RESTORED_ALONE) != 0;
        if (offered)
            GmDialogShow(view, row, true, nullptr);
    }
}

// Applies to open dialogs only; a closed one gets its title and hotkey from the same helper when
// it is next shown.
void GmDialogRefreshKeys(uint32_t view) {
    for (uint32_t row = 0; row < DLGS; ++row) {
        if (uint32_t dialog = GmDialogGetFrame(view, row))
            SetTitleAndHotkey(dialog, s_floatingDialogs[row]);
    }
}

void GmDialogOnPlaced(uint32_t view, uint32_t frame) {
    // Only direct children of the view count, because a child code has its meaning only relative
    // to its parent. Validity is tested first since the parent is then asked of the frame.
    if (!FrameIsValid(frame) || FrameGetParent(frame) != view)
        return;
    const uint32_t code = FrameGetChildCode(frame);
    // The party window is not in the table, so it is saved under its own preference before the
    // range check would drop it.
    if (code == GM_VIEW_CHILD_PARTY) {
        GmDialogSavePlacement(frame, GM_PREF_PARTY_WINDOW);
        return;
    }
    if (code < GM_DIALOG_FIRST_CODE || code >= GM_DIALOG_FIRST_CODE + DLGS)
        return;
    const uint32_t row = code - GM_DIALOG_FIRST_CODE;
    // The vendor row's table entry is PREF_NONE, which the test below would reject, so its
    // preference is substituted here. Other rows use their own: Dye saves to 57, while
    // Announcement with 102 saves nothing.
    const uint32_t pref = row == DLG_VENDOR ? PREF_VENDOR_WINDOW : s_floatingDialogs[row].pref;
    if (pref < PREF_NONE)
        GmDialogSavePlacement(frame, pref);
}

// Returns whether the notification was taken. Codes outside the dialog range belong to other
// children of the view and are refused untouched.
bool GmDialogNotify(uint32_t view, FrameNotifyRecord* notify) {
    if (notify->childCode < GM_DIALOG_FIRST_CODE || notify->childCode >= GM_DIALOG_FIRST_CODE + DLGS)
        return false;
    const uint32_t row = notify->childCode - GM_DIALOG_FIRST_CODE;
    if (notify->notifyId == GM_DIALOG_NOTIFY_CLOSE) {
        // Closed by its own button: the player no longer wants it back at the next map.
        GmDialogShow(view, row, false, nullptr);
        notify->handled = 1;
        return true;
    }
    switch (row) {
    case DLG_INVENTORY:
        NotifyInventory(view, notify);
        break;
    case DLG_INV_AGGREGATE:
        NotifyAggregate(view, notify);
        break;
    case DLG_MAP_WINDOW:
        NotifyMapWindow(view, notify);
        break;
    case DLG_SELECT_MISSION:
        NotifySelectMission(view, notify);
        break;
    case DLG_TRADE:
        NotifyTrade(view, notify);
        break;
    default:
        break;
    }
    // The handlers report through `handled`; for a row without a handler the flag is returned as
    // the sender set it.
    return notify->handled != 0;
}
