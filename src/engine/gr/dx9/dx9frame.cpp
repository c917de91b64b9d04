// The frame state commands of dx9frame.h.
#include "engine/gr/dx9/dx9frame.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9draw.h"
#include "engine/gr/dx9/dx9perf.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9state.h"
#include "engine/gr/dx9/dx9texture.h"
#include "engine/gr/img/imgfmt.h"

namespace {

// Carries out the frame state commands on a device context. DxFrameStateCmd checks a command's
// size and passes it to the handler for its type; DxClear is not reached through that switch. The
// haze and light handlers only store values in the context, while the others also work on the
// device, its surfaces or the window. The context's devRenderTarget ties them together: clears,
// viewports and read-backs follow the target it names. Surfaces held in the context live on
// between commands, and a surface fetched for one command is released before that command returns.
const uint32_t COMPAT_NO_HAZE_HEIGHT = 0x8;
// With this bit a clear of the back buffer includes the colour even when the command asks for
// depth or stencil alone.
const uint32_t COMPAT_CLEAR_COLOR_ALWAYS = 0x80000;
// With this bit a texture target gets a depth surface bound even when its command asks for none;
// depthDisabled still follows the command.
const uint32_t COMPAT_TARGET_DEPTH_ALWAYS = 0x800000;
// The cap on a light's stored farDist. An infinite distance becomes 1e19, a finite number whose
// square, 1e38, still fits in a float.
const float FAR_DIST_LIMIT = 1e19f;
// Cursor textures larger than this are not read (the cursor takes their top-left 32 x 32 texels).
const uint32_t CURSOR_TEXTURE_MAX = 4096;

// True for a null context as well as for one without a device; the callers turn it into
// DDI_RESULT_NO_DEVICE. The short-circuit keeps a null context from being read.
bool NoDevice(DxDeviceContext* context) {
    if (context && context->device)
        return false;
    ASSERT_FAIL("context->device");
    return true;
}

// The 24-bit R8G8B8 counts as 32-bit too, so the cursor's colour plane then has four bytes a
// pixel. Every other format gives a 16-bit plane.
bool Is32BitDisplay(D3DFORMAT format) {
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// Takes the address of the pointer so that it can be nulled: a slot of the context then reads as
// empty, and releasing it twice does nothing.
void Release(IDirect3DSurface9** surface) {
    if (*surface)
        (*surface)->Release();
    *surface = nullptr;
}

// Both getters add a reference, which the context keeps, so the null checks stop a second call
// from adding another. It has to run before a texture target is bound, because
// GetDepthStencilSurface returns whatever depth surface is bound at that moment.
void HoldFrameSurfaces(DxDeviceContext* context) {
    if (!context->backBuffer)
        DX_CHECK(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &context->backBuffer));
    if (!context->depthSurface)
        DX_CHECK(context->device->GetDepthStencilSurface(&context->depthSurface));
}

// The depth surface for a texture target of `width` x `height`, or null with `*result` 8.
IDirect3DSurface9* TargetDepth(DxDeviceContext* context, uint32_t width, uint32_t height, int32_t* result) {
    // Direct3D 9 wants a depth surface at least as large as the target and of the same multisample
    // type. An 800 x 600 back buffer without multisampling therefore lends its depth to a 64 x 64
    // target, but not to a 1024 x 1024 one.
    if (context->backBufferDesc.Width >= width && context->backBufferDesc.Height >= height &&
        !context->multisampleType)
        return context->depthSurface;
    // A separate surface that already covers the target is used again, so switching between
    // targets of different sizes need not create one each time.
    if (context->targetDepthSurface && context->targetDepthWidth >= width && context->targetDepthHeight >= height)
        return context->targetDepthSurface;
    // Each side takes the larger of the old and the new. After 1024 x 1024 a target of 512 x 2048
    // gives 1024 x 2048, which serves both.
    uint32_t newWidth = width > context->targetDepthWidth ? width : context->targetDepthWidth;
    uint32_t newHeight = height > context->targetDepthHeight ? height : context->targetDepthHeight;
    // The old surface goes and the managed resources leave video memory before the new surface is
    // created, so that their room is there for it.
    Release(&context->targetDepthSurface);
    context->device->EvictManagedResources();
    context->targetDepthWidth = newWidth;
    context->targetDepthHeight = newHeight;
    // The TRUE is the discard argument: the depth contents are undefined once another depth
    // surface has been bound, so a target that comes back has to clear its depth before relying on
    // it.
    HRESULT hr = context->device->CreateDepthStencilSurface(newWidth, newHeight, D3DFORMAT(context->depthFormat),
                                                             D3DMULTISAMPLE_NONE, 0, TRUE,
                                                             &context->targetDepthSurface, nullptr);
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
        // With the sizes back at 0, the next attempt asks just for its own target's size and not
        // for the larger one that did not fit.
        context->targetDepthSurface = nullptr;
        context->targetDepthWidth = 0;
        context->targetDepthHeight = 0;
        *result = DDI_RESULT_OUT_OF_VIDEO_MEMORY;
        return nullptr;
    }
    if (FAILED(hr))
        DxCheckFailed(hr, __FILE__, __LINE__);
    return context->targetDepthSurface;
}

// Reads level 0 of the cursor texture as `format` into a 32 x 32 plane of `bytes` per pixel: a
// texture of another size is read whole and its top-left 32 x 32 texels kept, the rest transparent.
void ReadCursorPlane(uint32_t textureId, uint32_t width, uint32_t height, uint32_t format, uint32_t bytes,
                     uint8_t* plane) {
    const DdiCallbacks& core = IDxCallbacks();
    const uint32_t pitch = DX_CURSOR_SIZE * bytes;
    // Only a texture of exactly 32 x 32 may be read straight into the plane, because the whole
    // level is written at the texture's own size.
    if (width == DX_CURSOR_SIZE && height == DX_CURSOR_SIZE) {
        core.textureBltLevel(textureId, plane, format, pitch, 0);
        return;
    }
    // Cleared first, so that pixels a smaller texture does not cover have alpha 0, which
    // DxCursorMakeMask turns transparent. The early return below leaves a blank plane in the same
    // way.
    std::memset(plane, 0, size_t(pitch) * DX_CURSOR_SIZE);
    // The limit also bounds the temporary copy: 4096 x 4096 at 4 bytes is 64 MiB, well inside 32
    // bits.
    if (!width || !height || width > CURSOR_TEXTURE_MAX || height > CURSOR_TEXTURE_MAX) {
        LogMsg(2, "DxBuildCursor: cursor texture of %u x %u not read\n", unsigned(width), unsigned(height));
        return;
    }
    size_t wholePitch = size_t(width) * bytes;
    uint8_t* whole = static_cast<uint8_t*>(MemAlloc(wholePitch * height, 0, __FILE__, __LINE__));
    core.textureBltLevel(textureId, whole, format, uint32_t(wholePitch), 0);
    // Both sides are cut to the smaller of texture and cursor. A 64 x 64 texture at 4 bytes gives
    // 32 rows of 128 bytes taken from rows 256 bytes apart; a 16 x 16 one gives 16 rows of 64
    // bytes.
    uint32_t rows = height < DX_CURSOR_SIZE ? height : DX_CURSOR_SIZE;
    size_t rowBytes = size_t(width < DX_CURSOR_SIZE ? width : DX_CURSOR_SIZE) * bytes;
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(plane + size_t(y) * pitch, whole + y * wholePitch, rowBytes);
    MemFree(whole);
}

}  // namespace

// Builds the Direct3D clear flags from the command's bits: 1 is colour, 2 depth and 4 stencil.
int32_t DxClear(DxDeviceContext* context, const DdiCmdClear* cmd) {
    if (NoDevice(context))
        return DDI_RESULT_NO_DEVICE;
    // A scene that cannot begin is answered as a lost device, whatever DxBeginScene returned.
    if (!context->inScene && DxBeginScene(context) != DDI_RESULT_OK)
        return DDI_RESULT_DEVICE_LOST;
    DWORD flags = 0;
    // Some drivers lose the colour of a depth-only clear of the back buffer.
    if ((cmd->flags & 1) ||
        (context->devRenderTarget == DDI_INVALID_ID && (context->adapter.compatFlags & COMPAT_CLEAR_COLOR_ALWAYS)))
        flags |= D3DCLEAR_TARGET;
    if (cmd->flags & 2) {
        // DxSetRenderTarget sets depthDisabled for a target that was asked for without depth, so a
        // caller must not ask for a depth clear there.
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_ZBUFFER;
    }
    // The stencil bit is dropped when the context has no stencil, since Direct3D fails a clear
    // that names a stencil buffer the depth format lacks.
    if ((cmd->flags & 4) && context->stencil) {
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_STENCIL;
    }
    // With no rectangles given, Clear covers the current viewport only, so clearing a whole target
    // needs a viewport that spans it. Depth 1 is the far end of the range DxApplyViewport sets.
    context->device->Clear(0, nullptr, flags, cmd->color, 1.0f, 0);
    return DDI_RESULT_OK;
}

// Turns the stored fractions x0, y0, x1, y1 into pixels of the current target. It has to run again
// after the target changes, because the same fractions then mean other pixels.
int32_t DxApplyViewport(DxDeviceContext* context) {
    ASSERT_MSG(context->device, "context->device");
    uint32_t width = context->backBufferDesc.Width;
    uint32_t height = context->backBufferDesc.Height;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    // When the texture's size cannot be had, the back buffer's size stays in use.
    if (context->devRenderTarget != DDI_INVALID_ID &&
        Dx9TextureGetSize(context, context->devRenderTarget, &targetWidth, &targetHeight)) {
        width = targetWidth;
        height = targetHeight;
    }
    // A width or height above 0x7FFFFFFF is negative as a signed number; the sizes are logged
    // before the assertions are raised.
    if (int32_t(width) < 0 || int32_t(height) < 0) {
        LogMsg(2, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", unsigned(context->devRenderTarget),
               unsigned(width), unsigned(height), unsigned(context->backBufferDesc.Width),
               unsigned(context->backBufferDesc.Height));
        ASSERT_MSG(int32_t(width) >= 0, "(int)width >= 0");
        ASSERT_MSG(int32_t(height) >= 0, "(int)height >= 0");
    }
    const float* v = context->viewport;
    D3DVIEWPORT9 viewport;
    viewport.X = MathRoundToUnsigned(v[0] * float(width));
    // The fractions count y from the bottom and Direct3D from the top, so the top edge comes from
    // y1. On 800 x 600 the fractions 0.25, 0.5, 0.75, 1 give X 200, Y 0, Width 600 - 200 = 400 and
    // Height 300 - 0 = 300.
    viewport.Y = MathRoundToUnsigned((1.0f - v[3]) * float(height));
    // The far edge is rounded and the near edge subtracted, instead of rounding the width itself,
    // so two viewports that share a fraction meet at the same pixel. It needs x0 <= x1 and y0 <=
    // y1, or the unsigned subtraction wraps.
    viewport.Width = MathRoundToUnsigned(v[2] * float(width)) - viewport.X;
    viewport.Height = MathRoundToUnsigned((1.0f - v[1]) * float(height)) - viewport.Y;
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    return FAILED(context->device->SetViewport(&viewport)) ? DDI_RESULT_UNSUPPORTED : DDI_RESULT_OK;
}

// Stores the fractions before anything can turn back, so they wait in the context when applyNow is
// 0 or the device is lost, and both cases answer OK.
int32_t DxSetViewport(DxDeviceContext* context, const DdiCmdSetViewport* cmd) {
    if (!context)
        return DDI_RESULT_NO_DEVICE;
    context->viewport[0] = cmd->x0;
    context->viewport[1] = cmd->y0;
    context->viewport[2] = cmd->x1;
    context->viewport[3] = cmd->y1;
    if (!cmd->applyNow)
        return DDI_RESULT_OK;
    // A device is needed for applying only; the fractions have been stored without one.
    if (NoDevice(context))
        return DDI_RESULT_NO_DEVICE;
    if (context->devLost)
        return DDI_RESULT_OK;
    DxApplyViewport(context);
    return DDI_RESULT_OK;
}

int32_t DxSetRenderTarget(DxDeviceContext* context, const DdiCmdSetRenderTarget* cmd) {
    if (NoDevice(context))
        return DDI_RESULT_NO_DEVICE;
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    // Catches the device's own surfaces while they can still be reached, since the way back to the
    // back buffer below binds the held ones.
    HoldFrameSurfaces(context);
    context->devRenderTarget = cmd->textureId;
    if (cmd->textureId == DDI_INVALID_ID) {
        context->depthDisabled = 0;
        DX_CHECK(context->device->SetRenderTarget(0, context->backBuffer));
        DX_CHECK(context->device->SetDepthStencilSurface(context->depthSurface));
        // SetRenderTarget resets the viewport to the whole target, so the stored fractions have to
        // be applied again.
        DxApplyViewport(context);
        return DDI_RESULT_OK;
    }
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    IDirect3DSurface9* surface = nullptr;
    int32_t result = Dx9TextureGetSurface(context, cmd->textureId, false, &format, &width, &height, &surface);
    // A missing surface is a failure even when the result says OK, so that case is answered as
    // unsupported.
    if (!surface)
        return result != DDI_RESULT_OK ? result : DDI_RESULT_UNSUPPORTED;
    // Records what the command asked for, not what is bound: the compatibility bit below may still
    // bind a depth surface.
    context->depthDisabled = !cmd->useDepthBuffer;
    result = DDI_RESULT_OK;
    IDirect3DSurface9* depth = nullptr;
    // Otherwise depth stays null, and binding null below takes away the previous depth surface,
    // which may be too small for this target.
    if (cmd->useDepthBuffer || (context->adapter.compatFlags & COMPAT_TARGET_DEPTH_ALWAYS))
        depth = TargetDepth(context, width, height, &result);
    // Direct3D sets the viewport to the whole of the new target here, and the stored fractions
    // come into effect at the next DxApplyViewport.
    HRESULT hr = context->device->SetRenderTarget(0, surface);
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        surface->Release();
        context->driverError = 1;
        return DDI_RESULT_DRIVER_ERROR;
    }
    if (FAILED(hr))
        DxCheckFailed(hr, __FILE__, __LINE__);
    DX_CHECK(context->device->SetDepthStencilSurface(depth));
    // The device holds its own reference to the bound target, so the one taken for this command is
    // given back.
    surface->Release();
    // Either OK or TargetDepth's out of video memory; in the latter case the target is bound
    // without a depth surface.
    return result;
}

int32_t DxSetHaze(DxDeviceContext* context, const DdiCmdSetHaze* cmd) {
    if (!context)
        return DDI_RESULT_NO_DEVICE;
    // An end at or before the start would divide by zero or turn the fog around: such a haze is off.
    context->hazeOn = cmd->end != 0.0f && cmd->end > cmd->start;
    if (!context->hazeOn)
        return DDI_RESULT_OK;
    float range = cmd->end - cmd->start;
    context->hazeVector[0] = cmd->start;
    context->hazeVector[1] = cmd->end;
    // For start 10 and end 50 the range is 40 and the vector {10, 50, 0.025, 1.25}. With these,
    // vector[3] - d * vector[2] is 1 at the start, 0.5 at d = 30 and 0 at the end.
    context->hazeVector[2] = 1.0f / range;
    context->hazeVector[3] = cmd->end / range;
    // This is 1 / 255, so a byte of 0x33 becomes 0.2. Red is taken from bits 16 to 23 and blue
    // from the lowest byte; the top byte is left out and alpha is fixed at 1.
    const float scale = 0.003921569f;
    context->hazeColor[0] = float((cmd->color >> 16) & 0xFF) * scale;
    context->hazeColor[1] = float((cmd->color >> 8) & 0xFF) * scale;
    context->hazeColor[2] = float(cmd->color & 0xFF) * scale;
    context->hazeColor[3] = 1.0f;
    context->hazeColorWord = cmd->color;
    return DDI_RESULT_OK;
}

int32_t DxSetHazeHeight(DxDeviceContext* context, const DdiCmdSetHazeHeight* cmd) {
    if (!context)
        return DDI_RESULT_NO_DEVICE;
    // On such an adapter the command is accepted but nothing is stored, so hazeHeightOn keeps the
    // value it had.
    if (context->adapter.compatFlags & COMPAT_NO_HAZE_HEIGHT)
        return DDI_RESULT_OK;
    context->hazeHeightOn = cmd->upper > cmd->lower;
    if (!context->hazeHeightOn)
        return DDI_RESULT_OK;
    // Greater than 0 after the test above, so the divisions are defined. Lower -1 and upper 3 give
    // the range 4 and the vector {-1, 0.125, 0.25, 0.75}.
    float range = cmd->upper - cmd->lower;
    context->hazeHeightVector[0] = cmd->lower;
    context->hazeHeightVector[1] = 1.0f / (2.0f * range);
    context->hazeHeightVector[2] = 1.0f / range;
    context->hazeHeightVector[3] = cmd->upper / range;
    return DDI_RESULT_OK;
}

int32_t DxSetLight(DxDeviceContext* context, const DdiCmdSetLight* cmd) {
    if (!context)
        return DDI_RESULT_NO_DEVICE;
    // The slot is unsigned, so this one comparison also stops 0xFFFFFFFF from reaching the array.
    if (cmd->slot >= DX_LIGHT_SLOTS) {
        LogMsg(2, "DDI_CMD_SET_LIGHT: slot %u ignored\n", unsigned(cmd->slot));
        return DDI_RESULT_OK;
    }
    DxLight& light = context->lights[cmd->slot];
    light.type = cmd->type;
    std::memcpy(light.position, cmd->position, sizeof(light.position));
    // Both colours change order here: the command's {0.25, 0.5, 0.75} is stored as {0.75, 0.5,
    // 0.25, 0}.
    light.color[0] = cmd->color[2];
    light.color[1] = cmd->color[1];
    light.color[2] = cmd->color[0];
    light.color[3] = 0.0f;
    light.secondColor[0] = cmd->secondColor[2];
    light.secondColor[1] = cmd->secondColor[1];
    light.secondColor[2] = cmd->secondColor[0];
    light.secondColor[3] = 0.0f;
    // Divides by the distance before the cap: 64 gives 0.5 and infinity gives exactly 0, where the
    // capped 1e19 would leave 3.2e-18.
    light.invFar32 = 32.0f / cmd->farDist;
    light.farDist = cmd->farDist > FAR_DIST_LIMIT ? FAR_DIST_LIMIT : cmd->farDist;
    return DDI_RESULT_OK;
}

int32_t DxSetCursor(DxDeviceContext* context, const DdiCmdSetCursor* cmd) {
    if (!context || !(context->adapter.caps & DX_CAPS_HARDWARE_DEVICE))
        return DDI_RESULT_UNSUPPORTED;
    // Hotspot and texture id stay in the context, from which DxBuildCursor takes all it needs.
    context->cursorHotspotX = cmd->hotX;
    context->cursorHotspotY = cmd->hotY;
    context->cursorTextureId = cmd->textureId;
    DxBuildCursor(context);
    return DDI_RESULT_OK;
}

void DxCursorMakeMask(uint8_t* alpha, uint8_t* color, uint32_t colorBytes) {
    const uint32_t n = DX_CURSOR_SIZE;
    for (uint32_t i = 0; i < n * n; ++i) {
        // This pass must come before the packing, which overwrites the alpha bytes. The colour has
        // to be 0 where the mask bit is 1, because Windows combines such pixels with the screen by
        // exclusive or, and another colour would tint it.
        if (alpha[i] < 128)
            std::memset(color + size_t(i) * colorBytes, 0, colorBytes);
    }
    // Row by row in place: row y's mask (4 bytes) never overtakes row y's alpha bytes still unread.
    for (uint32_t y = 0; y < n; ++y) {
        uint32_t bits = 0;
        // Each step shifts the earlier pixels up, so pixel 0 ends in bit 31. The row is gathered
        // in a local first, since row 0's mask lands on row 0's own alpha. Afterwards the first
        // 128 bytes hold the whole mask.
        for (uint32_t x = 0; x < n; ++x)
            bits = bits << 1 | (alpha[y * n + x] < 128 ? 1u : 0u);
        uint8_t* out = alpha + y * 4;
        out[0] = uint8_t(bits >> 24);
        out[1] = uint8_t(bits >> 16);
        out[2] = uint8_t(bits >> 8);
        out[3] = uint8_t(bits);
    }
}

void DxDestroyCursor(DxDeviceContext* context) {
    if (context->cursor)
        DestroyCursor(context->cursor);
    context->cursor = nullptr;
}

// Takes the old cursor away and builds the new one from the context alone. An invalid texture id
// stops halfway, leaving no cursor.
void DxBuildCursor(DxDeviceContext* context) {
    if (context->cursor) {
        DxDestroyCursor(context);
        // Windows shows the class cursor again as the mouse moves over the window, so the class
        // must not keep the destroyed handle.
        if (context->devWindow)
            SetClassLongPtrW(context->devWindow, GCLP_HCURSOR, 0);
        SetCursor(nullptr);
    }
    if (context->cursorTextureId == DDI_INVALID_ID)
        return;
    uint32_t bits = Is32BitDisplay(context->displayMode.Format) ? 32 : 16;
    uint32_t colorBytes = bits / 8;
    uint32_t dims[2] = {0, 0};
    uint32_t levels = 0;
    uint32_t flags = 0;
    IDxCallbacks().textureGetDesc(context->cursorTextureId, dims, &levels, &flags);
    uint8_t alpha[DX_CURSOR_SIZE * DX_CURSOR_SIZE];
    // Sized for four bytes a pixel; a 16-bit display uses the first half.
    uint8_t color[DX_CURSOR_SIZE * DX_CURSOR_SIZE * 4];
    ReadCursorPlane(context->cursorTextureId, dims[0], dims[1], GR_FORMAT_A8, 1, alpha);
    ReadCursorPlane(context->cursorTextureId, dims[0], dims[1], bits == 32 ? GR_FORMAT_ARGB8888 : GR_FORMAT_RGB565,
                    colorBytes, color);
    DxCursorMakeMask(alpha, color, colorBytes);
    HBITMAP mask = CreateBitmap(DX_CURSOR_SIZE, DX_CURSOR_SIZE, 1, 1, alpha);
    HBITMAP image = CreateBitmap(DX_CURSOR_SIZE, DX_CURSOR_SIZE, 1, bits, color);
    ICONINFO info = {};
    // FALSE makes it a cursor, for which the hotspot counts; an icon's hotspot is its centre.
    info.fIcon = FALSE;
    info.xHotspot = context->cursorHotspotX;
    info.yHotspot = context->cursorHotspotY;
    info.hbmMask = mask;
    info.hbmColor = image;
    context->cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so both are deleted whether or not it succeeded.
    if (mask)
        DeleteObject(mask);
    if (image)
        DeleteObject(image);
    if (!context->cursor) {
        LogMsg(2, "DxBuildCursor: CreateIconIndirect failed (%u)\n", unsigned(GetLastError()));
        return;
    }
    // This shows the cursor at once, and the class cursor below keeps it while the mouse moves.
    SetCursor(context->cursor);
    if (context->devWindow)
        SetClassLongPtrW(context->devWindow, GCLP_HCURSOR, LONG_PTR(context->cursor));
}

int32_t DxCopyRenderTarget(DxDeviceContext* context, const DdiCmdCopyRenderTarget* cmd) {
    if (NoDevice(context))
        return DDI_RESULT_NO_DEVICE;
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    DxEndScene(context);
    ASSERT_MSG(context->devRenderTarget == DDI_INVALID_ID, "context->devRenderTarget == DDI_INVALID_ID");
    IDirect3DSurface9* backBuffer = nullptr;
    DX_CHECK(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    IDirect3DSurface9* surface = nullptr;
    Dx9TextureGetSurface(context, cmd->textureId, false, &format, &width, &height, &surface);
    int32_t result = DDI_RESULT_UNSUPPORTED;
    // No scaling is done: from an 800 x 600 back buffer a 64 x 64 texture is answered as
    // unsupported. A texture without a surface ends the same way.
    if (surface && width == context->backBufferDesc.Width && height == context->backBufferDesc.Height) {
        HRESULT hr = context->device->StretchRect(backBuffer, nullptr, surface, nullptr, D3DTEXF_NONE);
        if (hr == D3DERR_DEVICELOST) {
            result = DDI_RESULT_DEVICE_LOST;
        } else if (FAILED(hr)) {
            D3DSURFACE_DESC desc = {};
            surface->GetDesc(&desc);
            LogMsg(2, "Failed to copy %u to %u.\n", unsigned(context->displayMode.Format), unsigned(desc.Format));
            DxCheckFailed(hr, __FILE__, __LINE__);
        } else {
            result = DDI_RESULT_OK;
        }
    }
    Release(&surface);
    Release(&backBuffer);
    return result;
}

// X and A variants share a result because their colour bits lie in the same places; the X bits
// carry no defined alpha.
uint32_t DxReadBackFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            return GR_FORMAT_RGB888;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return GR_FORMAT_ARGB8888;
        case D3DFMT_R5G6B5:
            return GR_FORMAT_RGB565;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return GR_FORMAT_ARGB1555;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            return GR_FORMAT_ARGB4444;
        default:
            ASSERT_FAIL("No valid case for switch variable 'mode.Format'");
            return GR_FORMAT_ARGB8888;
    }
}

// Gets a surface that can be locked, from the target texture or by copying the back buffer into
// system memory, and calls the callback while it is locked. The bits are therefore valid only
// during the callback.
int32_t DxReadBackBuffer(DxDeviceContext* context, const DdiCmdReadBackBuffer* cmd) {
    if (NoDevice(context))
        return DDI_RESULT_NO_DEVICE;
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    DxEndScene(context);
    // Drawn before the copy, so that the image read out shows the performance display.
    if (context->perfDisplay) {
        Dx9StateSetOverlay(context);
        DxPerfDraw(context);
        Dx9DrawStateForgetDecl(context);
    }
    const uint32_t destDims[2] = {cmd->width, cmd->height};
    int32_t result = DDI_RESULT_OK;
    IDirect3DSurface9* surface = nullptr;
    uint32_t sourceFormat = 0;
    uint32_t sourceDims[2] = {0, 0};
    bool held = false;  // the surface is the context's resolve surface
    if (context->devRenderTarget != DDI_INVALID_ID) {
        result = Dx9TextureGetSurface(context, context->devRenderTarget, true, &sourceFormat, &sourceDims[0],
                                      &sourceDims[1], &surface);
        if (result != DDI_RESULT_OK) {
            // As with a failed copy of the back buffer: the caller's image reads as empty, not as
            // whatever its memory held.
            Release(&surface);
            cmd->callback(cmd->dest, cmd->format, destDims, nullptr, sourceFormat, sourceDims, 0);
            return result;
        }
        // An empty source answers OK without calling the callback, and so does an empty back
        // buffer below.
        if (!sourceDims[0] || !sourceDims[1]) {
            Release(&surface);
            return DDI_RESULT_OK;
        }
    } else {
        uint32_t width = context->backBufferDesc.Width;
        uint32_t height = context->backBufferDesc.Height;
        if (!width || !height)
            return DDI_RESULT_OK;
        D3DFORMAT format = context->displayMode.Format;
        sourceFormat = DxReadBackFormat(format);
        sourceDims[0] = width;
        sourceDims[1] = height;
        // GetRenderTargetData needs a destination of the source's size and format, so the held
        // surface serves again until one of them changes.
        if (context->resolveSurface && (context->resolveWidth != width || context->resolveHeight != height ||
                                        context->resolveFormat != uint32_t(format)))
            Release(&context->resolveSurface);
        if (!context->resolveSurface) {
            HRESULT hr = context->device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM,
                                                                      &context->resolveSurface, nullptr);
            if (hr == D3DERR_INVALIDCALL)
                LogMsg(2, "(%u, %u, %u)\n", unsigned(width), unsigned(height), unsigned(format));
            if (FAILED(hr))
                DxCheckFailed(hr, __FILE__, __LINE__);
            context->resolveWidth = width;
            context->resolveHeight = height;
            context->resolveFormat = uint32_t(format);
        }
        IDirect3DSurface9* backBuffer = nullptr;
        DX_CHECK(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
        IDirect3DSurface9* temporary = nullptr;
        // GetRenderTargetData refuses a multisampled source, so the back buffer is first resolved
        // into a plain target. Creating that is tried twice, the second time after evicting the
        // managed resources.
        if (context->multisampleType) {
            HRESULT hr = D3D_OK;
            for (int attempt = 0; attempt < 2 && !temporary; ++attempt) {
                if (attempt)
                    context->device->EvictManagedResources();
                hr = context->device->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                         &temporary, nullptr);
                if (FAILED(hr))
                    temporary = nullptr;
            }
            if (temporary) {
                hr = context->device->StretchRect(backBuffer, nullptr, temporary, nullptr, D3DTEXF_POINT);
                if (FAILED(hr)) {
                    LogMsgUnicode(2, L"StretchRect to resolve surface failed. (%u, %u) %u 0x%08x", unsigned(width),
                                  unsigned(height), unsigned(format), unsigned(hr));
                    // With no temporary left the back buffer itself is tried below, and the
                    // refusal becomes the result.
                    Release(&temporary);
                }
            } else {
                LogMsgUnicode(2,
                              L"Unable to create temp resolving surface for anti-aliased back buffer. (%u, %u) %u "
                              L"0x%08x",
                              unsigned(width), unsigned(height), unsigned(format), unsigned(hr));
            }
        }
        HRESULT hr = context->device->GetRenderTargetData(temporary ? temporary : backBuffer, context->resolveSurface);
        if (hr == D3DERR_DEVICELOST)
            result = DDI_RESULT_DEVICE_LOST;
        else if (hr == D3DERR_NOTAVAILABLE)
            result = DDI_RESULT_UNSUPPORTED;
        else if (FAILED(hr))
            result = DDI_RESULT_FAILED;
        Release(&temporary);
        Release(&backBuffer);
        surface = context->resolveSurface;
        // The context goes on owning this surface, so the release at the end must skip it.
        held = true;
    }
    // A copy that failed leaves the surface's old pixels: the callback gets no bits rather than those.
    D3DLOCKED_RECT locked = {};
    if (result == DDI_RESULT_OK && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // The callback gets the locked pitch, which may be larger than a row of pixels, and has to
        // step from row to row by it.
        cmd->callback(cmd->dest, cmd->format, destDims, locked.pBits, sourceFormat, sourceDims,
                      uint32_t(locked.Pitch));
        DX_CHECK(surface->UnlockRect());
    } else {
        cmd->callback(cmd->dest, cmd->format, destDims, nullptr, sourceFormat, sourceDims, 0);
    }
    if (!held)
        Release(&surface);
    return result;
}

int32_t DxFrameStateCmd(DxDeviceContext* context, const void* command) {
    const DdiCmdHeader* header = static_cast<const DdiCmdHeader*>(command);
    static const struct {
        uint32_t type;
        uint32_t bytes;
    } SIZES[] = {
        {DDI_CMD_COPY_RENDER_TARGET, sizeof(DdiCmdCopyRenderTarget)},
        {DDI_CMD_SET_CURSOR, sizeof(DdiCmdSetCursor)},
        {DDI_CMD_SET_HAZE, sizeof(DdiCmdSetHaze)},
        {DDI_CMD_SET_HAZE_HEIGHT, sizeof(DdiCmdSetHazeHeight)},
        {DDI_CMD_READ_BACK_BUFFER, sizeof(DdiCmdReadBackBuffer)},
        {DDI_CMD_SET_RENDER_TARGET, sizeof(DdiCmdSetRenderTarget)},
        {DDI_CMD_SET_VIEWPORT, sizeof(DdiCmdSetViewport)},
        {DDI_CMD_SET_LIGHT, sizeof(DdiCmdSetLight)},
    };
    // Runs before the switch because the handlers read every command through a cast. A command
    // longer than its entry passes, and a type not listed falls through to the default case. The
    // caller must supply at least a whole header.
    for (const auto& entry : SIZES) {
        if (entry.type == header->type && header->size < entry.bytes) {
            LogMsg(2, "DxFrameStateCmd: command %u of %u bytes is too short\n", unsigned(header->type),
                   unsigned(header->size));
            return DDI_RESULT_FAILED;
        }
    }
    switch (header->type) {
        case DDI_CMD_COPY_RENDER_TARGET:
            return DxCopyRenderTarget(context, static_cast<const DdiCmdCopyRenderTarget*>(command));
        case DDI_CMD_SET_CURSOR:
            return DxSetCursor(context, static_cast<const DdiCmdSetCursor*>(command));
        case DDI_CMD_SET_HAZE:
            return DxSetHaze(context, static_cast<const DdiCmdSetHaze*>(command));
        case DDI_CMD_SET_HAZE_HEIGHT:
            return DxSetHazeHeight(context, static_cast<const DdiCmdSetHazeHeight*>(command));
        case DDI_CMD_READ_BACK_BUFFER:
            return DxReadBackBuffer(context, static_cast<const DdiCmdReadBackBuffer*>(command));
        case DDI_CMD_SET_RENDER_TARGET:
            return DxSetRenderTarget(context, static_cast<const DdiCmdSetRenderTarget*>(command));
        case DDI_CMD_SET_VIEWPORT:
            return DxSetViewport(context, static_cast<const DdiCmdSetViewport*>(command));
        case DDI_CMD_SET_LIGHT:
            return DxSetLight(context, static_cast<const DdiCmdSetLight*>(command));
        default:
            ASSERT_NO_SWITCH_CASE(header->type);
            return DDI_RESULT_FAILED;
    }
}
