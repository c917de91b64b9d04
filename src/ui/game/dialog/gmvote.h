// The party vote dialog: the player starts a vote against another player of the party and
// chooses one of six reasons; the choice is kept for the next vote. The in-game view opens it as
// one of its floating dialogs on the vote message of the chat line and the party window.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter, as the vote message carries it.
struct GmVoteCreate {
    uint32_t leechAllowed;  // whether the leech reason may be chosen
    const wchar_t* name;    // the player voted against; must not be null
};

// Children by code: the six reason buttons, then the rest.
const uint32_t GM_VOTE_CHILD_REASON_FIRST = 0;
const uint32_t GM_VOTE_REASON_BUTTONS = 6;
const uint32_t GM_VOTE_CHILD_CANCEL = 6;
const uint32_t GM_VOTE_CHILD_VOTE = 7;
const uint32_t GM_VOTE_CHILD_ICON = 8;
const uint32_t GM_VOTE_CHILD_DESCRIPTION = 9;
const uint32_t GM_VOTE_CHILD_HEADING = 10;

// The dialog's frame class.
uint32_t GmVoteProc(const FrameMsgHdr* hdr, void* data, void* result);
