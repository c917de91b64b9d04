// The pet command panel: one pet that fights for the controlled character or for one of its
// heroes, with its doll, effects, health and three AI-mode buttons, the first of which also locks
// the pet on the current target. The in-game view makes one per pet row as a floating dialog with
// the pet's agent as create parameter; every order goes to the server through the character client.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the panel.
const uint32_t GM_PET_COMMANDER_AI_FIRST = 0;  // .. 2, one per AI mode
const uint32_t GM_PET_COMMANDER_DOLL = 4;
const uint32_t GM_PET_COMMANDER_EFFECTS = 5;
const uint32_t GM_PET_COMMANDER_HEALTH = 6;
const uint32_t GM_PET_COMMANDER_EFFECTS_TOP = 7;

// Message 70: the panel answers its pet (result: word); a mode button is clicked.
const uint32_t GM_PET_COMMANDER_MSG_PET = 70;
const uint32_t GM_PET_COMMANDER_BTN_MSG_CLICK = 70;

// What a mode button asks its panel (FrameNotify answers): the pet; the mode shown (value 1) or
// ordered (value 0), which is the aggressive one while a target is locked when shown; the locked
// target; and to take `value` as the locked target.
const uint32_t GM_PET_COMMANDER_NOTIFY_PET = 6;
const uint32_t GM_PET_COMMANDER_NOTIFY_MODE = 7;
const uint32_t GM_PET_COMMANDER_NOTIFY_LOCK = 8;
const uint32_t GM_PET_COMMANDER_NOTIFY_SET_LOCK = 9;

// Published to close the panel of a pet {agent}, to open it, and to close it when open or else
// open it.
const uint32_t UI_MSG_PET_COMMANDER_CLOSE = 0x100001AA;
const uint32_t UI_MSG_PET_COMMANDER_OPEN = 0x100001AD;
const uint32_t UI_MSG_PET_COMMANDER_TOGGLE = 0x100001AF;

// What the panel publishes and answers: it opened, respectively closed {agent}; whether the panel
// of a pet is open, and which number the party gives a pet (GmCommanderQuery each).
const uint32_t UI_MSG_PET_COMMANDER_QUERY_NUMBER = 0x100001A4;
const uint32_t UI_MSG_PET_COMMANDER_CLOSED = 0x100001AB;
const uint32_t UI_MSG_PET_COMMANDER_QUERY_OPEN = 0x100001AC;
const uint32_t UI_MSG_PET_COMMANDER_OPENED = 0x100001AE;

uint32_t GmPetCommanderProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmPetCommanderAiBtnProc(const FrameMsgHdr* hdr, void* data, void* result);

// A pet's order from a click on mode button `buttonMode`: the locked target and the AI mode.
struct GmPetOrder {
    uint32_t target;
    uint32_t mode;
};
// The aggressive button locks the pet on the current target `target`; a second click on the same
// target, or one without target, releases the lock `lock` and goes back to `currentMode`.
GmPetOrder GmPetCommanderOrderOf(uint32_t buttonMode, uint32_t target, uint32_t lock, uint32_t currentMode);
