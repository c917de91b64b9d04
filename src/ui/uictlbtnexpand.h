// The small expand/collapse check in front of collapsible groups and sections: a product button
// that toggles when the mouse button goes down and draws itself from a four-image list (closed,
// closed under the mouse, open, open under the mouse). Checked means open; the engine button
// notifies 7 on opening, 8 on closing and 6 on every click.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t UiCtlBtnExpandProc(const FrameMsgHdr* hdr, void* data, void* result);

// The image of the list for the state; the enabled state plays no part, so a disabled button
// still shows whether it is open.
uint32_t UiCtlBtnExpandImage(bool open, bool mouseOver);
