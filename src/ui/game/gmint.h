// The in-game interface's inner layer: the names and small helpers that files of several of its
// windows share, kept once so that the folder's files compile together.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

// The severity of the warnings the windows log about data they cannot show.
const int GM_LOG_WARNING = 2;

// FrameMsgMouse::button of the left button.
const uint32_t GM_MOUSE_BUTTON_LEFT = 0;

// The drag kind of an item picked up from a bag or a slot.
const uint32_t GM_DRAG_ITEM = 5;

// Chat channels the windows print to: error lines, and notices of the game's events.
const uint32_t GM_CHAT_CHANNEL_ERRORS = 7;
const uint32_t GM_CHAT_CHANNEL_NOTICES = 10;

// The coded text standing for an agent the client no longer knows.
const uint32_t GM_TEXT_UNKNOWN_AGENT = 3;

// Characters, the terminator included, of a slash command the interface formats for the chat.
const uint32_t GM_COMMAND_CHARS = 50;

// True while the local player plays a character rather than observes.
inline bool IGmIsPlayer() {
    return !MissionCliIsObserver();
}

// True on a map of play (not an outpost, nor between maps).
inline bool IGmInGameMap() {
    return MissionCliGetMap() == MISSION_MAP_GAME;
}

// The size `frame` asks for within `offered`.
inline Vec2 IGmMeasured(uint32_t frame, Vec2 offered) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, frame, offered);
    return size;
}

// The name of `agent` as coded text, or GM_TEXT_UNKNOWN_AGENT's text when it is gone.
inline const wchar_t* IGmAgentName(uint32_t agent) {
    return AgentValidate(agent) ? CharCliAgentGetName(agent) : TextEncode(GM_TEXT_UNKNOWN_AGENT);
}
