// The frame state commands of dx9frame.h.
#include "engine/gr/dx9/dx9frame.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"

int32_t DxClear(DxDeviceContext* context, const DdiCmdClear* cmd) {
    ASSERT_MSG(context && context->device, "context->device");
    if (!context->inScene && DxBeginScene(context) != DDI_RESULT_OK)
        return DDI_RESULT_DEVICE_LOST;
    DWORD flags = 0;
    // Some drivers lose the colour of a depth-only clear of the back buffer.
    if ((cmd->flags & 1) || (context->devRenderTarget == DDI_INVALID_ID && (context->adapter.compatFlags & 0x80000)))
        flags |= D3DCLEAR_TARGET;
    if (cmd->flags & 2) {
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_ZBUFFER;
    }
    if ((cmd->flags & 4) && context->stencil) {
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_STENCIL;
    }
    context->device->Clear(0, nullptr, flags, cmd->color, 1.0f, 0);
    return DDI_RESULT_OK;
}

int32_t DxApplyViewport(DxDeviceContext* context) {
    ASSERT(context->device);
    // Render-target textures come with the texture work; until then the target is the back buffer.
    uint32_t width = context->backBufferDesc.Width;
    uint32_t height = context->backBufferDesc.Height;
    const float* v = context->viewport;
    D3DVIEWPORT9 viewport;
    viewport.X = MathRoundToUnsigned(v[0] * float(width));
    viewport.Y = MathRoundToUnsigned((1.0f - v[3]) * float(height));
    viewport.Width = MathRoundToUnsigned(v[2] * float(width)) - viewport.X;
    viewport.Height = MathRoundToUnsigned((1.0f - v[1]) * float(height)) - viewport.Y;
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    return FAILED(context->device->SetViewport(&viewport)) ? DDI_RESULT_UNSUPPORTED : DDI_RESULT_OK;
}

int32_t DxFrameStateCmd(DxDeviceContext*, const void* cmd) {
    LogMsgOnceA(0, __FILE__, __LINE__, "DxFrameStateCmd: command %u is not carried out yet\n",
                unsigned(static_cast<const DdiCmdHeader*>(cmd)->type));
    return DDI_RESULT_UNSUPPORTED;
}

void DxBuildCursor(DxDeviceContext*) {}

void DxDestroyCursor(DxDeviceContext* context) {
    if (context->cursor)
        DestroyCursor(context->cursor);
    context->cursor = nullptr;
}
