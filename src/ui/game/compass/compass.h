// The compass: the circular minimap of the heads-up display, child 13 of the in-game view. It
// shows the surroundings of the controlled agent (an observer's followed agent or marker) out to
// 4500 world units, turned with the camera unless the player fixed its orientation, and turns the
// player's clicks, drags and command keys into hero command flags, pings and drawings. The
// in-game view creates it and sends it the messages below.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Commands: 0 all heroes, 1 to 7 one hero; COMPASS_COMMANDS also stands for none.
const uint32_t COMPASS_COMMANDS = 8;
const uint32_t COMPASS_COMMAND_NONE = COMPASS_COMMANDS;

// The compass's own messages (FrameSendMessage).
// 70: data a Vec2 screen point: with a command selected, its flag goes to the world point under
// it and the command ends; answers 1 when a command was selected.
const uint32_t COMPASS_MSG_PLACE_AT_SCREEN = 70;
// 71: data a Vec2 world point: with a command selected, its flag goes there and the command ends.
const uint32_t COMPASS_MSG_PLACE_AT_WORLD = 71;
// 72: answers 1 while a command is selected.
const uint32_t COMPASS_MSG_COMMAND_SELECTED = 72;
// 73: data a CompassPolyline, drawn on the compass.
const uint32_t COMPASS_MSG_SHOW_POLYLINE = 73;
// 74: data (by value) a command key: 0 to 7 the command, COMPASS_COMMANDS to cancel.
const uint32_t COMPASS_MSG_COMMAND_KEY = 74;
// 75: removes every flag and ends the command.
const uint32_t COMPASS_MSG_CLEAR_FLAGS = 75;
// 76: answers the selected command, COMPASS_COMMAND_NONE for none.
const uint32_t COMPASS_MSG_GET_COMMAND = 76;
// 77: data (by value) a command: answers 1 when its flag is placed.
const uint32_t COMPASS_MSG_FLAG_PLACED = 77;

struct CompassPolyline {
    uint32_t count;
    const Vec2* points;
};

// The compass's frame procedure. It keeps its own record in the class parameter slot and passes
// no message on.
uint32_t CompassProc(const FrameMsgHdr* hdr, void* data, void* result);
