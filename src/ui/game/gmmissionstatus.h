// The mission status panel "MissionStatus": up to three status rows stacked under the mission's
// score box, the party's countdown or its wait for the leader, the automated tournament's status,
// and the mission clock. Each row shows a coded message, optionally a running clock and up to three
// buttons. The in-game view pushes the panel's class on the placement container it creates; the
// party and mission clients fill the rows through their UI messages.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the panel by code: the score box and the three rows.
const uint32_t MISSION_STATUS_SCORE_BOX = 0;
const uint32_t MISSION_STATUS_ROW_PARTY = 1;
const uint32_t MISSION_STATUS_ROW_TOURNAMENT = 2;
const uint32_t MISSION_STATUS_ROW_CLOCK = 3;

// Panel message 70: the party waits for its leader (data: the flag, by address).
const uint32_t MISSION_STATUS_MSG_LEADER_WAIT = 70;

uint32_t GmMissionStatusProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- A status row ---

// Row message 70 sets the row from a GmMissionStatusRowMsg.
const uint32_t MISSION_STATUS_ROW_MSG_SET = 70;

// Row flags.
const uint32_t MISSION_STATUS_FLAG_RED = 0x01;         // with the tooltip look: a red background
const uint32_t MISSION_STATUS_FLAG_ACCEPT = 0x02;      // button 0
const uint32_t MISSION_STATUS_FLAG_BLINK = 0x04;       // button 0 blinks (a countdown's last 30 s)
const uint32_t MISSION_STATUS_FLAG_CANCEL = 0x08;      // button 1
const uint32_t MISSION_STATUS_FLAG_TIP_LOOK = 0x10;    // the tooltip-styled panel's look
const uint32_t MISSION_STATUS_FLAG_TOURNAMENT = 0x40;  // button 2

// Timer types: no clock, a countdown from the row's seconds, a count up from 0, the mission clock.
const uint32_t MISSION_STATUS_TIMER_NONE = 0;
const uint32_t MISSION_STATUS_TIMER_COUNTDOWN = 1;
const uint32_t MISSION_STATUS_TIMER_COUNT_UP = 2;
const uint32_t MISSION_STATUS_TIMER_MISSION = 3;
const uint32_t MISSION_STATUS_TIMERS = 4;

struct GmMissionStatusRowMsg {
    uint32_t clockSeconds;  // a countdown's start; 0 for every other timer type
    uint32_t reserved;
    uint32_t flags;
    const wchar_t* text;  // coded; null or empty for none
    uint32_t timerType;
    uint32_t extra;  // passed on by the buttons
};

// Children of a row by code: the three buttons, the clock and the message.
const uint32_t MISSION_STATUS_ROW_BUTTON_ACCEPT = 0;
const uint32_t MISSION_STATUS_ROW_BUTTON_CANCEL = 1;
const uint32_t MISSION_STATUS_ROW_BUTTON_TOURNAMENT = 2;
const uint32_t MISSION_STATUS_ROW_CLOCK_TEXT = 3;
const uint32_t MISSION_STATUS_ROW_MESSAGE = 4;

uint32_t GmMissionStatusRowProc(const FrameMsgHdr* hdr, void* data, void* result);

// Published when a row's accept button is clicked {the row's extra}; numbered past the published
// range, as no table numbers it.
const uint32_t UI_MSG_MISSION_STATUS_ACCEPT = 0x100001BF;
