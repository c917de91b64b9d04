// The character creation wizard: the Game frame's child that leads the player through the six
// steps of making a character (chapter, profession, sex, appearance, body, name), showing the
// pages of the current step, asks the game server to create the character and then the login
// server to select it for play. The character itself is shown by the pre-game frame, whose
// creation model the pages drive.
#pragma once

#include <cstdint>

#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"

// Create parameter.
struct CharCreateParam {
    uint32_t pvp;           // 1: a player-versus-player character
    uint32_t pregameFrame;
};

// Children: the pages and buttons by step, and the dialogs.
const uint32_t CHAR_CREATE_CHILD_APPEARANCE = 0;
const uint32_t CHAR_CREATE_CHILD_BODY_SCALE = 1;
const uint32_t CHAR_CREATE_CHILD_CAMERA_HELP = 2;
const uint32_t CHAR_CREATE_CHILD_CHAPTER = 3;
const uint32_t CHAR_CREATE_CHILD_DOLL = 4;
const uint32_t CHAR_CREATE_CHILD_ITEM_COLOR = 5;
const uint32_t CHAR_CREATE_CHILD_NAME = 6;
const uint32_t CHAR_CREATE_CHILD_PROFESSION = 7;
const uint32_t CHAR_CREATE_CHILD_SEX = 8;
const uint32_t CHAR_CREATE_CHILD_STATE = 9;
const uint32_t CHAR_CREATE_CHILD_CANCEL = 10;
const uint32_t CHAR_CREATE_CHILD_CREATE = 11;
const uint32_t CHAR_CREATE_CHILD_NEXT = 12;
const uint32_t CHAR_CREATE_CHILD_PREV = 13;
const uint32_t CHAR_CREATE_CHILD_TITLE = 14;
const uint32_t CHAR_CREATE_PAGES = 15;
const uint32_t CHAR_CREATE_CHILD_WAIT = 16;
const uint32_t CHAR_CREATE_CHILD_CREATE_ERROR = 17;
const uint32_t CHAR_CREATE_CHILD_PLAY_ERROR = 18;

// Pages and the wizard speak with these: a button was pressed or a page moves on (6), a dialog
// was cancelled (7); asked of the name page: the name (data: the characters, result: the text).
const uint32_t CHAR_CREATE_NOTIFY_CLICK = 6;
const uint32_t CHAR_CREATE_NOTIFY_RETRY = 7;
const uint32_t CHAR_CREATE_MSG_GET_NAME = 70;

// Queries the wizard answers (result: a word).
const uint32_t UI_MSG_QUERY_CHAR_CREATE_CANCELLED = 0x10000167;
const uint32_t UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING = 0x10000168;

// Notifications to the parent: leave after a failure, cancelled, created (value: CharCreateResult).
const uint32_t CHAR_CREATE_NOTIFY_LEAVE = 6;
const uint32_t CHAR_CREATE_NOTIFY_CANCELLED = 7;
const uint32_t CHAR_CREATE_NOTIFY_CREATED = 8;

const uint32_t CHAR_CREATE_SUMMARY_BYTES = 64;

// The created character, selected for play.
struct CharCreateResult {
    uint32_t key[MISSION_CHARACTER_KEY_BYTES / sizeof(uint32_t)];
    wchar_t name[MISSION_CHARACTER_NAME_CHARS];
    uint32_t mapId;
    uint32_t summaryBytes;
    uint8_t summary[CHAR_CREATE_SUMMARY_BYTES];
};

// The requests the wizard sends; tests replace them.
struct CharCreateWizardRequests {
    void (*create)(const wchar_t* name, uint32_t appearance);
    void (*play)(const wchar_t* name);
};
// Null: the mission and login-server clients' requests.
void CharCreateTestSetWizardRequests(const CharCreateWizardRequests* requests);

uint32_t CharCreateProc(const FrameMsgHdr* hdr, void* data, void* result);
