// What the interaction dialog's frame classes of gmnpc.h share.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Every child lays its parent out again when its size changes.
const uint32_t GM_NPC_SIZED_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
// The log severity of server data the dialog leaves out.
const int GM_NPC_WARNING = 2;
