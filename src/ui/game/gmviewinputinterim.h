// The in-game view's keys, mouse and gamepad before its key commands and its mouse input are
// built. Each is interim: it does only the walking (and the mouse point the hover test reads).
#pragma once

#include <cstdint>

#include "engine/frame/frinput.h"

// Registers the view's keys. Interim: a player's walking keys.
void GmViewRegisterKeys(uint32_t view);
// A key pressed, respectively released; whether the view took it. Interim: walking keys.
bool GmViewKeyDown(uint32_t view, const FrameMsgKey& key);
bool GmViewKeyUp(uint32_t view, const FrameMsgKey& key);
// A mouse button pressed or released, the mouse moved. Interim: walking and the mouse point.
void GmViewMouseDown(uint32_t view, const FrameMsgMouse& mouse);
void GmViewMouseUp(uint32_t view, const FrameMsgMouse& mouse);
void GmViewMouseMove(uint32_t view, const FrameMsgMouse& mouse);
// The gamepad's sticks. Interim: the walking stick.
void GmViewPadAxes(uint32_t view, const FrameMsgGamepadAxes& axes);
