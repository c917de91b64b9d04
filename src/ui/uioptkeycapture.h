// The key capture field of the key bindings page: an edit box that shows the name of the last
// key pressed in it instead of typed characters, and tells its parent which key that was.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Told to the parent: the captured key (value: the key, -1 when the field was emptied).
const uint32_t UI_OPT_KEY_CAPTURE_NOTIFY_KEY = 12;

// Message: empty the field (no data). Numbered past the edit box's own messages.
const uint32_t UI_OPT_KEY_CAPTURE_MSG_CLEAR = 100;

// The key of an emptied field.
const uint32_t UI_OPT_NO_KEY = 0xFFFFFFFF;

// The field's class, over the product edit box; it reads no create parameter.
uint32_t DlgKeyCaptureProc(const FrameMsgHdr* hdr, void* data, void* result);

// Empties the field without telling the parent.
void DlgKeyCaptureClear(uint32_t frameId);
