// The Game frame: the one frame that holds the client's top-level screens as its children and
// moves between them on the client modules' UI messages (map connection and load, world entered,
// logout, game left, travel errors). The UI state is computed from which children live.
#pragma once

#include <cstdint>

#include "client/agentview/avapi.h"
#include "client/char/cli/chcliui.h"
#include "client/cinematic/cinematiccli.h"
#include "engine/frame/frame.h"

struct GcLoginResult;

// Child codes of the Game frame.
const uint32_t UI_GAME_CHILD_LOADING = 0;
const uint32_t UI_GAME_CHILD_ACCOUNT_CREATE = 1;
const uint32_t UI_GAME_CHILD_ACCOUNT_EDIT = 2;
const uint32_t UI_GAME_CHILD_CHAR_CREATE = 3;
const uint32_t UI_GAME_CHILD_PREGAME = 5;
const uint32_t UI_GAME_CHILD_GAME_VIEW = 6;
const uint32_t UI_GAME_CHILD_SKILL_TEXT_OFFER = 7;
const uint32_t UI_GAME_CHILD_PREPARE_WAIT = 8;
const uint32_t UI_GAME_CHILD_RECONNECT = 9;
const uint32_t UI_GAME_CHILD_REJOIN_AT_SIGN_IN = 10;
const uint32_t UI_GAME_CHILD_NOTICE = 11;
const uint32_t UI_GAME_CHILD_QUESTION = 12;
const uint32_t UI_GAME_CHILD_TRAVEL_WAIT = 13;
const uint32_t UI_GAME_CHILD_MESSAGE = 14;
const uint32_t UI_GAME_CHILD_TRAVEL_ERROR = 16;
const uint32_t UI_GAME_CHILD_LEFT_ERROR = 17;
const uint32_t UI_GAME_CHILDREN = 18;

// UI messages the Game frame hears besides the mission client's and the agent views'.
const uint32_t UI_MSG_IN_WORLD_CHANGED = 0x10000050;  // {in world, word}
const uint32_t UI_MSG_CANCEL_CONNECT = 0x1000008D;    // none: give up the game connection being made
const uint32_t UI_MSG_LOGOUT = 0x1000009B;            // UiMsgLogout
const uint32_t UI_MSG_LOGIN_SHOWN = 0x10000143;
const uint32_t UI_MSG_TRAVEL_CANCELLED = 0x10000171;

struct UiMsgLogout {
    uint32_t request;   // 0: none
    uint32_t complete;  // 0: a full logout, back to the login page
};

struct UiMsgInWorld {
    uint32_t inWorld;
    uint32_t word;
};

// Messages the pre-game screen answers.
const uint32_t UI_PREGAME_MSG_QUERY_STATE = 78;  // result: the UI state of its page

// Enables or disables the screens a waiting dialog stands over.
void UiGameEnableScreens(uint32_t frameId, bool enable);

// The account wizards over the pre-game screen, whose page hides meanwhile: creation (style and
// create parameter of ActCreateProc; with Chinese text in the territories served apart, their web
// site instead) and edit (style of ActEditProc). A wizard already open stays as it is.
void UiGameOpenAccountCreate(uint32_t frameId, uint32_t style, void* param);
void UiGameOpenAccountEdit(uint32_t frameId, uint32_t style);
// Handles the notifications of the pre-game screen that ask for a wizard, and the wizards' own;
// false for any other.
bool UiGameOnAccountNotify(uint32_t frameId, const FrameNotifyRecord& notify);

// The pre-game screen signed in with `record`: the interface serves that account from now on, its
// preferences are read, character select opens, and the account wizard asks for a home territory
// the account lacks; a text language the account may not use gives way to the default one; the
// game the account's character was in when its last session broke off is offered to rejoin.
void UiGameOnSignedIn(uint32_t frameId, const GcLoginResult* record);

// The answer to the sign-in's offer to rejoin the game last played: Yes rejoins it as the
// character of that game, No forgets the game.
void UiGameOnSignInRejoinNotify(uint32_t frameId, const FrameNotifyRecord& notify);

// The message that the game last played cannot be rejoined.
const uint32_t UI_TEXT_REJOIN_FAILED = 47358;

// Offers to rejoin the game last played in Game child `code`; with `countdown` Yes waits a moment.
void UiGameOfferRejoin(uint32_t frameId, uint32_t code, uint32_t countdown, uint32_t text);

// Prepares the map just created around the player's start point and facing, once, while the
// loading screen is up.
void UiGameWarmUpMap(const Vec2& start, float yaw);

// The Game frame's class; create it under the root with FrameCreate.
uint32_t UiGameProc(const FrameMsgHdr* hdr, void* data, void* result);
