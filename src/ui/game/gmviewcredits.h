// The in-game view's credits: the panel that shows a chapter's credits when the mission asks for
// them, and the dialog in which the last chapter's credits roll by. Called by the view's routing.
#pragma once

#include <cstdint>

// Control codes of the credits panel and the credits dialog.
const uint32_t GM_VIEW_CHILD_CREDITS = 2;
const uint32_t GM_VIEW_CHILD_CREDITS_DIALOG = 3;

// Published when the credits are to roll; no payload.
const uint32_t UI_MSG_CREDITS_ROLL = 0x1000016B;

// UI message 0x10000097 {chapter}: the mission's notice; the credits panel, made when missing,
// shows that chapter.
bool GmViewCreditsShow(uint32_t view, uint32_t msgId, void* data);
// UI message 0x1000016B: opens the credits dialog, replacing an open one, rolling the last
// chapter's credits.
bool GmViewCreditsRoll(uint32_t view, uint32_t msgId, void* data);
