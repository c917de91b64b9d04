// Frame state commands of the Direct3D 9 back end: clears, viewports, render targets, haze, lights,
// the window cursor, copying the back buffer into a texture and reading it out. The values stay in
// the device context, where the draws read them.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// The cursor image is this many pixels on a side.
const uint32_t DX_CURSOR_SIZE = 32;

// DDI_CMD_CLEAR: clears the current target, beginning the scene when none is open.
int32_t DxClear(DxDeviceContext* context, const DdiCmdClear* cmd);
// DDI_CMD_COPY_RENDER_TARGET: the back buffer into a texture of its exact size; 7 otherwise.
int32_t DxCopyRenderTarget(DxDeviceContext* context, const DdiCmdCopyRenderTarget* cmd);
// DDI_CMD_SET_CURSOR: 7 on a device that is not a hardware device.
int32_t DxSetCursor(DxDeviceContext* context, const DdiCmdSetCursor* cmd);
// DDI_CMD_SET_HAZE: on only when end is nonzero and beyond start; off keeps the old vector.
int32_t DxSetHaze(DxDeviceContext* context, const DdiCmdSetHaze* cmd);
// DDI_CMD_SET_HAZE_HEIGHT: on when upper > lower.
int32_t DxSetHazeHeight(DxDeviceContext* context, const DdiCmdSetHazeHeight* cmd);
// DDI_CMD_READ_BACK_BUFFER: hands the back buffer (or the render-target texture) to the command's
// callback, with no bits when it could not be read.
int32_t DxReadBackBuffer(DxDeviceContext* context, const DdiCmdReadBackBuffer* cmd);
// DDI_CMD_SET_RENDER_TARGET: a texture, or the back buffer for DDI_INVALID_ID.
int32_t DxSetRenderTarget(DxDeviceContext* context, const DdiCmdSetRenderTarget* cmd);
// DDI_CMD_SET_VIEWPORT: stores the fractions; applies them when the command says so.
int32_t DxSetViewport(DxDeviceContext* context, const DdiCmdSetViewport* cmd);
// DDI_CMD_SET_LIGHT: fills one of the 32 light slots; other slots are ignored.
int32_t DxSetLight(DxDeviceContext* context, const DdiCmdSetLight* cmd);
// Commands 3, 4, 9, 10, 16, 18, 20 and 29, their size checked first.
int32_t DxFrameStateCmd(DxDeviceContext* context, const void* cmd);

// Sets the device viewport from the context's fractions of the target; 7 when Direct3D refuses it.
int32_t DxApplyViewport(DxDeviceContext* context);
// Builds the window cursor from the cursor texture.
void DxBuildCursor(DxDeviceContext* context);
// Destroys the window cursor.
void DxDestroyCursor(DxDeviceContext* context);

// The image-library format of a display format; a format outside the table is a fatal assertion.
uint32_t DxReadBackFormat(D3DFORMAT format);
// Turns a 32 x 32 alpha plane into the cursor's 1-bit mask in place (a bit set where alpha is below
// 128, the first pixel in the most significant bit, rows of four bytes, most significant first) and
// blanks the colour of those pixels (`colorBytes` 4 or 2 per pixel).
void DxCursorMakeMask(uint8_t* alpha, uint8_t* color, uint32_t colorBytes);
