// The pre-game screen, child 5 of the Game frame: the frame behind everything before the world
// (signing in, choosing a character, preparing creation). It owns the 3D scene and hosts the
// pages as its children: 0 login, 1 character select, 2 the PvP/roleplay choice, 3 the status
// widget. Which page is current is derived from the children that live.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/uigame.h"

// Children.
const uint32_t UI_PREGAME_CHILD_LOGIN = 0;
const uint32_t UI_PREGAME_CHILD_CHAR_SELECT = 1;
const uint32_t UI_PREGAME_CHILD_PVP_CHOICE = 2;
const uint32_t UI_PREGAME_CHILD_STATUS = 3;

// Messages the Game frame and character creation send (besides UI_PREGAME_MSG_QUERY_STATE).
const uint32_t UI_PREGAME_MSG_CREATION_CLOSED = 70;
const uint32_t UI_PREGAME_MSG_PREPARE_CREATION = 71;
const uint32_t UI_PREGAME_MSG_CREATION_HEIGHT = 72;    // result: float
const uint32_t UI_PREGAME_MSG_CREATION_EXTENT = 73;    // result: two floats, the smaller first
const uint32_t UI_PREGAME_MSG_CREATION_APPEARANCE = 74;  // data: uint32, the packed appearance word
const uint32_t UI_PREGAME_MSG_CREATION_EQUIP = 75;     // data: UiPregameEquip
const uint32_t UI_PREGAME_MSG_CREATION_SELECT = 76;    // data: uint32 flag
const uint32_t UI_PREGAME_MSG_CREATION_SLOT = 77;      // result: the creation slot, -1 none
const uint32_t UI_PREGAME_MSG_AUTO_LOGIN = 79;         // data: UiPregameAutoLogin
const uint32_t UI_PREGAME_MSG_SIGNED_IN = 80;          // data: the login record
const uint32_t UI_PREGAME_MSG_VIEW_MODE = 81;          // data: uint32, the camera preset 0..3
const uint32_t UI_PREGAME_MSG_SHOW_PAGE = 83;          // data: uint32 flag

struct UiPregameEquip {
    uint32_t item;  // 0: none
    uint32_t slot;
};

struct UiPregameAutoLogin {
    const wchar_t* email;
    const wchar_t* password;
    const wchar_t* character;
};

// Notifications to the Game frame.
const uint32_t UI_PREGAME_NOTIFY_CREATE_ACCOUNT = 6;
const uint32_t UI_PREGAME_NOTIFY_EDIT_ACCOUNT = 7;
const uint32_t UI_PREGAME_NOTIFY_LOGIN_ACCOUNT_EDIT = 9;
const uint32_t UI_PREGAME_NOTIFY_SIGNED_IN = 11;
const uint32_t UI_PREGAME_NOTIFY_PLAY = 12;
const uint32_t UI_PREGAME_NOTIFY_PREPARE_CREATION = 14;

// UI messages it publishes: character select opened, and the login page shown (UI_MSG_LOGIN_SHOWN).
const uint32_t UI_MSG_CHAR_SELECT_SHOWN = 0x10000142;

// Create with style FRAME_STYLE_FILL_PARENT and child code 5; the create parameter is the account
// name to prefill (the login page) or null (character select, already signed in).
uint32_t UiPregameProc(const FrameMsgHdr* hdr, void* data, void* result);

// Character select's messages the pre-game screen sends.
const uint32_t UI_CHAR_SELECT_MSG_GET_SELECTION = 70;  // result: int32 slot, -1 none
const uint32_t UI_CHAR_SELECT_MSG_SELECT_QUIET = 72;   // data: the name, or null
