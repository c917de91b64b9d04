// The mercenary roster: turns the player's character into a mercenary, a hero that copies the
// character's look and equipment, in one of the account's eight mercenary slots, and dismisses one
// after the player has typed its name. The in-game view opens it as one of its floating dialogs
// when the server asks for the mercenary window.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t GM_MERC_SLOTS = 8;
// Chatter options a new mercenary may be given.
const uint32_t GM_MERC_CHATTERS = 14;

// Children of the window by code.
const uint32_t GM_MERC_CHILD_APPLY = 0;  // dismisses the selected mercenary
const uint32_t GM_MERC_CHILD_CANCEL = 1;
const uint32_t GM_MERC_CHILD_RANDOM = 2;  // creates a mercenary in the selected slot
const uint32_t GM_MERC_CHILD_PREVIEW = 3;
const uint32_t GM_MERC_CHILD_CHATTER = 4;  // the chatter spinner
const uint32_t GM_MERC_CHILD_COST_TEXT = 5;  // the chatter option's text
const uint32_t GM_MERC_CHILD_INFO_TEXT = 6;
const uint32_t GM_MERC_CHILD_PICKER = 7;
const uint32_t GM_MERC_CHILD_CONFIRM = 8;

// Messages of the picker; each data points to the word named.
const uint32_t GM_MERC_PICKER_MSG_SELECT = 85;     // slot
const uint32_t GM_MERC_PICKER_MSG_SET_COUNT = 86;  // number of slot dolls
const uint32_t GM_MERC_PICKER_MSG_REFRESH = 87;
// The picker tells its parent the slot clicked (value: the slot).
const uint32_t GM_MERC_PICKER_NOTIFY_SLOT = 8;

// Messages of a slot doll, over the doll's own: whether it is the selected one (data: flag).
const uint32_t GM_MERC_SLOT_MSG_SELECTED = 84;
// A slot doll clicked tells its parent its slot.
const uint32_t GM_MERC_SLOT_NOTIFY_CLICK = 8;

// The preview's message: the slot it shows (data: slot below GM_MERC_SLOTS).
const uint32_t GM_MERC_PREVIEW_MSG_SLOT = 85;

// Children of the dismissal confirmation by code; its create parameter is the mercenary's name.
const uint32_t GM_MERC_CONFIRM_CHILD_TEXT = 0;
const uint32_t GM_MERC_CONFIRM_CHILD_NAME = 1;
const uint32_t GM_MERC_CONFIRM_CHILD_OK = 2;
const uint32_t GM_MERC_CONFIRM_CHILD_CANCEL = 3;
// The confirmation tells its parent OK (value: the name) or Cancel.
const uint32_t GM_MERC_CONFIRM_NOTIFY_OK = 6;
const uint32_t GM_MERC_CONFIRM_NOTIFY_CANCEL = 7;

uint32_t GmMercenaryRosterProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmMercRosterPickerProc(const FrameMsgHdr* hdr, void* data, void* result);
// A slot doll; its create parameter is its slot.
uint32_t GmMercRosterSlotProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmMercRosterPreviewProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmMercDismissConfirmProc(const FrameMsgHdr* hdr, void* data, void* result);
