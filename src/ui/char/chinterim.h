// Frames of the character screens, used before those screens are built. Each is interim: it does
// the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The card selector of character select. Interim: a frame without cards; asked for its current
// card (message 73) it answers -1, as a selector without cards does.
uint32_t UiCharSelectorProc(const FrameMsgHdr* hdr, void* data, void* result);
// The name entry control of the rename dialogs. Interim: a bare edit box without naming modes,
// rules or marks. It answers its text (message 70: data the buffer's size in characters, result
// the buffer), the text's length (71) and whether it holds a name (72), tells its parent 6 when
// the text changes, passes the focus to the edit box and follows its own enabled state.
uint32_t UiNameCreatorProc(const FrameMsgHdr* hdr, void* data, void* result);
