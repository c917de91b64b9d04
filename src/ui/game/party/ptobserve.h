// What an observer sees of a match's parties: inside the party window the observer panel, a row
// of team buttons above the roster of the chosen party; and the observed-parties display of the
// in-game view (child 88), one roster column per party the observer's camera follows.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// A request for a further party window: where the new-window button is in root coordinates, and
// the party to show (the record's fifth word).
struct PtObserveRequest {
    float x0;
    float y0;
    float x1;
    float y1;
    uint32_t party;
};

// Messages of the observer panel: the roster view's height (data: float* out); show the party of
// a request (data: PtObserveRequest*). Notifications: it shows a party (value: the id); a further
// window is asked for (value: PtObserveRequest*); its size may have changed.
const uint32_t PT_OBSERVE_MSG_ROSTER_HEIGHT = 70;
const uint32_t PT_OBSERVE_MSG_SHOW_REQUEST = 71;
const uint32_t PT_OBSERVE_NOTIFY_PARTY = 6;
const uint32_t PT_OBSERVE_NOTIFY_SPAWN = 7;
const uint32_t PT_OBSERVE_NOTIFY_RESIZED = 8;
uint32_t PtObserveProc(const FrameMsgHdr* hdr, void* data, void* result);

// The team switch: one button per team of the current game map and the new-window button (child
// 0). Messages: the selected party (data: uint32_t* out, 0 without teams); select the party of a
// request (data: PtObserveRequest*).
const uint32_t PT_OBSERVE_SWITCH_MSG_GET_PARTY = 70;
const uint32_t PT_OBSERVE_SWITCH_MSG_SELECT = 71;
uint32_t PtObserveSwitchProc(const FrameMsgHdr* hdr, void* data, void* result);
// Where the switch puts `count` buttons of 24 units in a switch `width` wide, rows from the top
// left (y grows downward here): 1 unit apart, 8 before the new-window button, which is the last
// when `newWindowLast`. Answers the size they take.
Vec2 PtObserveSwitchPlace(float width, uint32_t count, bool newWindowLast, Vec2* positions);

// A team button: message 81 names its party (data: the id by value); the new-window button has
// frame style PT_OBSERVE_BUTTON_STYLE_NEW_WINDOW.
const uint32_t PT_OBSERVE_BUTTON_STYLE_NEW_WINDOW = 0x1000000;
const uint32_t PT_OBSERVE_BUTTON_MSG_SET_PARTY = 81;
uint32_t PtObserveButtonProc(const FrameMsgHdr* hdr, void* data, void* result);

// The observed-parties display and its list of rosters.
uint32_t PtObservedPartiesHudProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtObservedPartiesListProc(const FrameMsgHdr* hdr, void* data, void* result);
// How many rosters a list `width` wide shows of `parties`: at most one per 220 units begun.
uint32_t PtObservedPartiesShown(float width, uint32_t parties);
