// The in-game view's floating dialogs: the movable windows (inventory, guild, world map, trade,
// vendors...) that the view opens, closes, toggles, places and remembers by one table. Called by
// the view's creation, its message routing, its keys and the start menu.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The dialogs, in table order; a dialog is the view's child with control code
// GM_DIALOG_FIRST_CODE + its row.
enum GmDialog : uint32_t {
    DLG_AGENT_COMMANDER_0 = 0,  // .. 6, one per commander slot
    DLG_ANNOUNCEMENT = 7,
    DLG_ATTRIBUTES,
    DLG_AUTO_TOURN,
    DLG_DECK_BUILDER,
    DLG_DYE,
    DLG_FEAT_BOARD,
    DLG_FRIENDS,
    DLG_GUILD,
    DLG_HAIR_STYLE,
    DLG_HELP_GUIDE,
    DLG_INVENTORY,
    DLG_INV_ACCOUNT,
    DLG_INV_AGGREGATE,
    DLG_INV_AUXILIARY,
    DLG_INV_EQUIP_SET,
    DLG_INV_UPGRADE,
    DLG_MAP_WINDOW,
    DLG_MERCENARY_ROSTER,
    DLG_NPC_INTERACT,
    DLG_OBSERVE_SELECT,
    DLG_PARTY_BATTLE,
    DLG_PARTY_MINIONS,
    DLG_PARTY_SEARCH,
    DLG_PET_COMMANDER_PLAYER,
    DLG_PET_COMMANDER_HERO_0,  // .. 37, one per commander slot
    DLG_PVP_ITEM_CREATE = 38,
    DLG_QUEST,
    DLG_SALVAGE,
    DLG_SCORE_CHART,
    DLG_SELECT_MISSION,
    DLG_SKILL_CAPTURE,
    DLG_SKILL_PLACE,
    DLG_SKILL_TOME,
    DLG_TEMPLATE_CODE_EQUIP,
    DLG_TEMPLATE_CODE_SKILL,
    DLG_TEMPLATE_LOAD_EQUIP,
    DLG_TEMPLATE_LOAD_SKILL,
    DLG_TEMPLATES_MANAGE,
    DLG_TEMPLATE_SAVE_EQUIP,
    DLG_TEMPLATE_SAVE_SKILL,
    DLG_TRADE,
    DLG_VENDOR,
    DLG_VENDOR_SERVICE,
    DLG_VOTE,
    DLGS
};
const uint32_t DLG_AGENT_COMMANDERS = 7;
const uint32_t GM_DIALOG_FIRST_CODE = 18;

// The party window is no floating dialog, yet it keeps its place in this window preference.
const uint32_t GM_PREF_PARTY_WINDOW = 72;

// Notifications a dialog sends the view (the first word of FRAME_MSG_NOTIFY); 1 is shared by all.
const uint32_t GM_DIALOG_NOTIFY_CLOSE = 1;

// Opens (`show`) or closes the dialog of `row` and remembers the choice where the row says so.
// Opening an open dialog brings it forward, or rebuilds it when `createParam` is not null.
// Returns the dialog frame, 0 when closed.
uint32_t GmDialogShow(uint32_t view, uint32_t row, bool show, void* createParam);
// GmDialogShow with show = the dialog is not open.
uint32_t GmDialogToggle(uint32_t view, uint32_t row, void* createParam);
// The dialog frame of `row`, 0 when it is not open.
uint32_t GmDialogGetFrame(uint32_t view, uint32_t row);
// Toggles the player-versus-player equipment creation window, only in outposts and for a character
// that may create such equipment.
void GmDialogTogglePvpItemCreate(uint32_t view);
// Closes the interaction pair: the non-player-character window and the vendor service window.
void GmDialogCloseInteraction(uint32_t view);
// Closes politely every open dialog but the trade window, then tells the chat window.
void GmDialogCloseAll(uint32_t view);

// Stores the placement of `frame` into window preference `pref`, respectively places `frame` from it;
// without `keepWidth` (`keepHeight`) the dialog takes its own width (height).
void GmDialogSavePlacement(uint32_t frame, uint32_t pref);
void GmDialogLoadPlacement(uint32_t frame, bool keepWidth, bool keepHeight, uint32_t pref);

// Opens the dialogs the preferences remember as open, as the view's creation does at map entry.
void GmDialogRestore(uint32_t view);
// Sets the open dialogs' titles and hot-key texts again after the key map changed.
void GmDialogRefreshKeys(uint32_t view);
// The placement note of a dialog that the player moved or resized (`frame`); saved into its
// preference when the dialog is the view's.
void GmDialogOnPlaced(uint32_t view, uint32_t frame);
// A notification of one of the view's children; whether it came from a dialog and was taken.
bool GmDialogNotify(uint32_t view, FrameNotifyRecord* notify);

// For tests: the frame name of the dialog of `row`, by which the dialogs' form places it.
const wchar_t* GmDialogTestGetName(uint32_t row);
