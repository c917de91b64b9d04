// The buttons of the party windows: the party button (remove a member, leave the party, and two
// that open other windows), the party mode selector with its two mode buttons, the small image
// button that invites, and the art of the ready menu of the player's own entry.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Party button types, its create parameter by value.
const uint32_t PARTY_BUTTON_REMOVE = 0;
const uint32_t PARTY_BUTTON_LEAVE = 1;
const uint32_t PARTY_BUTTON_BROADCAST_19F = 2;
const uint32_t PARTY_BUTTON_BROADCAST_1A8 = 3;
const uint32_t PARTY_BUTTON_TYPES = 4;

// Messages of the party button: the member the remove button acts on (data: PtSelection); press.
const uint32_t PT_PARTY_BUTTON_MSG_SET_SELECTION = 81;
const uint32_t PT_BUTTON_MSG_PRESS = 82;
// Notifications of the party and small buttons: acted (9); shown or hidden, so the parent's
// layout may change (10).
const uint32_t PT_BUTTON_NOTIFY_ACTED = 9;
const uint32_t PT_BUTTON_NOTIFY_VISIBILITY = 10;

// The party button, a product button with its type's caption.
uint32_t PtPartyButtonProc(const FrameMsgHdr* hdr, void* data, void* result);

// The mode selector: two mode buttons and the current mode's name; message 70 refreshes it.
const uint32_t PT_MODE_SELECTOR_MSG_REFRESH = 70;
uint32_t PtModeSelectorProc(const FrameMsgHdr* hdr, void* data, void* result);
// A mode button; its create parameter is its mode (0 or 1) by value.
uint32_t PtModeButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
// The image a mode button of `mode` shows now: the current mode's, else unavailable while the
// local player does not lead or the membership is locked, else available.
uint32_t PtModeButtonImage(uint32_t mode);

// The 22-unit image button that invites; it notifies PT_BUTTON_NOTIFY_ACTED when pressed.
uint32_t PtSmallButtonProc(const FrameMsgHdr* hdr, void* data, void* result);

// The art of the ready menu's button, a drop menu entry class that shows whether the local player
// is ready.
uint32_t PtReadyMenuArtProc(const FrameMsgHdr* hdr, void* data, void* result);
