// The quantity control of the vendor pages: a number the player types or steps with a spinner,
// kept a multiple of a step and at most a maximum. The owning page sets step and maximum and
// hears every change the player makes.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The optional create parameter, by pointer; without it step, maximum and value are 1.
struct VnQuantityCreate {
    uint32_t step;
    uint32_t maximum;
    uint32_t value;  // clamped as every value is
};

enum VnQuantityChild : uint32_t {
    VN_QUANTITY_CHILD_EDIT = 0,
    VN_QUANTITY_CHILD_SPINNER = 1,
    VN_QUANTITY_CHILD_LABEL = 2,
};

// Messages: the value (result uint32_t); set the step (data: the step itself; the value stays);
// set the maximum (data: itself; the value is clamped again); set the value (data: itself;
// clamped, and not notified).
const uint32_t VN_QUANTITY_MSG_GET_VALUE = 70;
const uint32_t VN_QUANTITY_MSG_SET_STEP = 71;
const uint32_t VN_QUANTITY_MSG_SET_MAXIMUM = 72;
const uint32_t VN_QUANTITY_MSG_SET_VALUE = 73;

// What the parent hears when the player changed the value, with the new value.
const uint32_t VN_QUANTITY_NOTIFY_CHANGED = 6;

// The control's frame procedure. A second create on one frame or a missing result pointer is a
// fatal assertion.
uint32_t VnQuantityProc(const FrameMsgHdr* hdr, void* data, void* result);

