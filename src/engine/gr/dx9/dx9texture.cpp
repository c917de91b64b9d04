// Implements the back end's textures of dx9texture.h.
#include "engine/gr/dx9/dx9texture.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "engine/gr/dx9/dx9buffer.h"
#include "engine/gr/img/imgfmt.h"

// Texture flags of the core that the back end reads.
const uint32_t DX_TEX_SKIP_ONE_LESS = 0x8;
// SetLod refuses a texture with this flag, so neither the global skip nor the budget takes levels
// from it.
const uint32_t DX_TEX_NEVER_SKIP = 0x10;
// Keeps a texture out of the budget's candidates only; the global skip still applies to it, and
// its bytes still count as used.
const uint32_t DX_TEX_NOT_BUDGETED = 0x20;
// Has an effect only together with COMPAT_NO_DXT1_FOR_FLAGGED: ChooseFormat then passes over DXT1
// and takes the next format the core offers.
const uint32_t DX_TEX_NO_DXT1 = 0x80;
const uint32_t DX_TEX_HIGH_PRIORITY = 0x200;
// Create clears this bit on a placeholder, so later checks of it tell whether the texture really
// is a target.
const uint32_t DX_TEX_RENDER_TARGET = 0x10000;
const uint32_t DX_TEX_TRANSFER_DEVICE = 0x20000;

// Compatibility flags read here.
const uint32_t COMPAT_RT16_MATCH_BACK_BUFFER = 0x4;
const uint32_t COMPAT_NO_RENDER_TARGETS = 0x1000;
const uint32_t COMPAT_NO_32BIT_TEXTURES = 0x8000;
const uint32_t COMPAT_NO_DXT1_FOR_FLAGGED = 0x200000;
// Capability flags the detection sets.
const uint32_t DX_CAPS_RENDER_TARGETS = 0x80000;
const uint32_t DX_CAPS_RENDER_TARGET_ALPHA = 0x100000;

const uint32_t DX_TEXTURE_TYPE_2D = 0;
const uint32_t DX_TEXTURE_TYPE_CUBE = 2;
// One past the last format, so the `format < GR_FORMATS` tests refuse it before it can index
// s_formats or shift a bit.
const uint32_t DX_FORMAT_NONE = GR_FORMATS;

// Restoration waits this many quiet frames and keeps this much headroom.
const uint32_t DX_RESTORE_FRAMES = 600;
// Counted in bytes (1 MB). It is kept free both before a restoration is considered and after it,
// so that a restored level does not push the next frame straight over the budget.
const uint32_t DX_RESTORE_HEADROOM = 1048576;
const uint32_t DX_REDUCTIONS_PER_FRAME = 4;

// One texture of the core, owned by DxTextureState::texArray under its id. It holds one reference
// to each of its Direct3D objects. `texture` is null after a failed creation and, for render
// targets, between Dx9TexturesRelease and Dx9TexturesRecreate, so users have to test it.
struct DxTexture {
    IDirect3DBaseTexture9* texture = nullptr;
    // System memory twin, made on first need by Dx9TextureReplace for a texture outside the
    // managed pool and by Dx9TextureGetSurface for reading back.
    IDirect3DTexture9* staging = nullptr;
    DxDeviceContext* context = nullptr;
    // Lowest value passed to Dx9BindTextures during a frame. It stays infinite until the first
    // bind, so the minimum taken there yields the first real value, and a texture that was never
    // bound is reduced first among equal skips.
    float detail = INFINITY;
    // 1 for the managed pool, 0 for render targets in the default pool. Only managed textures
    // survive a device reset and accept SetLOD.
    uint32_t managed = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flags = 0;
    uint32_t format = DX_FORMAT_NONE;
    uint32_t bitsPerPixel = 0;
    uint32_t lastUseFrame = 0;
    uint32_t levels = 0;
    // Top levels left out now, at most levels - 1, so at least one level remains.
    uint32_t skip = 0;
    uint32_t textureId = 0;
    uint32_t type = 0;
    // Estimated size at the current skip. SetLod and Create recompute it, because the budget sums
    // these values without asking the device.
    uint32_t bytes = 0;
    TLink<DxTexture> link;
};

// The texture bookkeeping of one device context, made on demand by StateOf and deleted by
// Dx9TexturesRelease when everything goes.
struct DxTextureState {
    TArray<DxTexture*> texArray;
    TList<DxTexture> lru{PriqLinkOffset(&DxTexture::link)};
    // The skip asked for globally. The budget raises single textures above it and later brings
    // them back down, but no further than this.
    uint32_t skip = 0;
    // Textures whose own skip lies above the global one; while it is zero the budget has nothing
    // to restore and ends early.
    uint32_t skippedBeyond = 0;
    uint32_t lastReduction = 0;
    // Bytes of the textures used since the last Dx9TextureBudget, which reads and clears it. Each
    // texture adds its size at most once a frame, guarded by its lastUseFrame.
    uint32_t frameBytes = 0;
    uint32_t boundCount = 0;
    // Texture ids by sampler as last bound. Only the first boundCount entries mean anything; the
    // others may be stale.
    uint32_t bound[SHADER_MAX_STAGES] = {};
    // Bit f stands for GR format f, in this mask and the next. Dx9TextureDetectFormats fills both,
    // and it has to run before a texture is created or ChooseFormat finds no match.
    uint32_t textureFormats = 0;
    uint32_t texSupportedRenderTargets = 0;
};

namespace {

// D3DFMT_UNKNOWN marks a format without a Direct3D counterpart: detection passes it over, and
// Create makes a placeholder for it.
struct FormatRow {
    D3DFORMAT d3d;
    bool alpha;
};

// GR_FORMATS to Direct3D, with the alpha a render target of the format has.
const FormatRow s_formats[GR_FORMATS] = {
    {D3DFMT_A8R8G8B8, true},  {D3DFMT_X8R8G8B8, false}, {D3DFMT_A4R4G4B4, true},  {D3DFMT_A1R5G5B5, true},
    {D3DFMT_R8G8B8, false},   {D3DFMT_R5G6B5, false},   {D3DFMT_X1R5G5B5, false}, {D3DFMT_R32F, false},
    {D3DFMT_A8L8, true},      {D3DFMT_A4L4, true},      {D3DFMT_UNKNOWN, false},  {D3DFMT_L8, false},
    {D3DFMT_A8, true},        {D3DFMT_UNKNOWN, false},  {D3DFMT_V8U8, false},     {D3DFMT_DXT1, true},
    {D3DFMT_DXT2, true},      {D3DFMT_DXT3, true},      {D3DFMT_DXT4, true},      {D3DFMT_DXT5, true},
    {D3DFMT_UNKNOWN, true},   {D3DFMT_DXT5, false},     {D3DFMT_DXT5, false},
};

// Makes the state on first use, so callers need no setup step. Dx9TexturesRelease reads
// context->textures directly instead, to avoid making a state just to delete it.
DxTextureState* StateOf(DxDeviceContext* context) {
    if (!context->textures)
        context->textures = MemNewObject<DxTextureState>(__FILE__, __LINE__);
    return context->textures;
}

// Null means either an id past the array or an empty slot; callers treat both as a texture that
// does not exist yet.
DxTexture* Find(DxTextureState* state, uint32_t id) {
    return id < state->texArray.Count() ? state->texArray[id] : nullptr;
}

// Grows only. New slots are cleared because Find reads null as absent and Create asserts that its
// slot is empty.
void GrowTo(DxTextureState* state, uint32_t count) {
    uint32_t old = state->texArray.Count();
    if (count <= old)
        return;
    state->texArray.SetCount(count);
    for (uint32_t i = old; i < count; ++i)
        state->texArray[i] = nullptr;
}

bool Is16BitBackBuffer(D3DFORMAT format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5 ||
           format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4;
}

// Takes the first format the core offers, by rising index, that the device supports for this use,
// so the core's order is the order of preference. Render targets are matched against their own
// mask. The bits per pixel are stored along with the choice because the size estimates need them.
uint32_t ChooseFormat(DxDeviceContext* context, DxTexture* tex) {
    DxTextureState* state = StateOf(context);
    const DdiCallbacks& core = IDxCallbacks();
    const bool target = (tex->flags & DX_TEX_RENDER_TARGET) != 0;
    uint32_t format = DX_FORMAT_NONE, bits = 0;
    for (uint32_t i = 0; core.textureGetFormat(tex->textureId, i, &format, &bits); ++i) {
        if (format == GR_FORMAT_DXT1 && (tex->flags & DX_TEX_NO_DXT1) &&
            (context->adapter.compatFlags & COMPAT_NO_DXT1_FOR_FLAGGED))
            continue;
        // On adapters with this flag a 16-bit target is allowed only beside a 16-bit back buffer;
        // otherwise the search goes on to the next format.
        if (target && bits == 16 && (context->adapter.compatFlags & COMPAT_RT16_MATCH_BACK_BUFFER) &&
            !Is16BitBackBuffer(context->backBufferDesc.Format))
            continue;
        uint32_t set = target ? state->texSupportedRenderTargets : state->textureFormats;
        if (format < GR_FORMATS && (set & (1u << format))) {
            tex->bitsPerPixel = bits;
            return format;
        }
    }
    tex->bitsPerPixel = bits;
    return format;
}

// Has the core write every level, and every face of a cube, straight into the locked memory.
// Levels that are skipped now are filled too, so lowering the skip later needs no new transfer.
void Fill(DxTexture* tex) {
    const DdiCallbacks& core = IDxCallbacks();
    D3DLOCKED_RECT lock;
    if (tex->type == DX_TEXTURE_TYPE_2D) {
        IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(tex->texture);
        for (uint32_t level = 0; level < tex->levels; ++level) {
            // A level that cannot be locked is left as it is, and the rest are still filled.
            if (FAILED(texture->LockRect(level, &lock, nullptr, 0)))
                continue;
            core.textureBltLevel(tex->textureId, lock.pBits, tex->format, uint32_t(lock.Pitch), level);
            texture->UnlockRect(level);
        }
    } else {
        IDirect3DCubeTexture9* texture = static_cast<IDirect3DCubeTexture9*>(tex->texture);
        for (uint32_t face = 0; face < 6; ++face) {
            for (uint32_t level = 0; level < tex->levels; ++level) {
                if (FAILED(texture->LockRect(D3DCUBEMAP_FACES(face), level, &lock, nullptr, 0)))
                    continue;
                core.textureCubeBlt(tex->textureId, face, lock.pBits, tex->format, uint32_t(lock.Pitch), level);
                texture->UnlockRect(D3DCUBEMAP_FACES(face), level);
            }
        }
    }
    // Tells the core the transfer is over; this has to come after the last level has been written.
    if (tex->flags & DX_TEX_TRANSFER_DEVICE)
        core.textureTransferDone(tex->textureId);
}

HRESULT CreateObject(DxDeviceContext* context, DxTexture* tex, uint32_t width, uint32_t levels, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool) {
    IDirect3DDevice9* device = context->device;
    if (tex->type == DX_TEXTURE_TYPE_2D) {
        IDirect3DTexture9* texture = nullptr;
        // A call with the texture's own width also takes its own height, which is how textures
        // that are not square get their shape; any other width makes a square.
        HRESULT result = device->CreateTexture(width, width == tex->width ? tex->height : width, levels, usage, format,
                                               pool, &texture, nullptr);
        tex->texture = texture;
        return result;
    }
    ASSERT(tex->type == DX_TEXTURE_TYPE_CUBE);
    IDirect3DCubeTexture9* texture = nullptr;
    HRESULT result = device->CreateCubeTexture(width, levels, usage, format, pool, &texture, nullptr);
    tex->texture = texture;
    return result;
}

// Sets the skipped top levels of a texture; false when it keeps its levels.
bool SetLod(DxTexture* tex, uint32_t skip) {
    DxTextureState* state = StateOf(tex->context);
    // SetLOD works on managed textures only. Textures of at most 4 x 4 are left alone too, as
    // dropping levels there would save next to nothing.
    if (!tex->texture || (tex->flags & DX_TEX_NEVER_SKIP) || !tex->managed || (tex->width <= 4 && tex->height < 5) ||
        skip == tex->skip)
        return false;
    // The last level always stays. The second comparison catches a request past the end for a
    // texture already at its last level: with 3 levels and skip 2, asking for 5 changes nothing.
    skip = std::min(skip, tex->levels - 1);
    if (skip == tex->skip)
        return false;
    tex->texture->SetLOD(skip);
    // Both comparisons need the old tex->skip, so they come before it is overwritten. Only
    // crossing the global skip changes the count, not moving further above it.
    bool beyondBefore = tex->skip > state->skip, beyondAfter = skip > state->skip;
    if (beyondAfter && !beyondBefore)
        ++state->skippedBeyond;
    else if (beyondBefore && !beyondAfter)
        --state->skippedBeyond;
    tex->skip = skip;
    tex->bytes = Dx9TextureCalcBytes(tex->width, tex->height, tex->bitsPerPixel, tex->levels, skip);
    return true;
}

// Empties the slot, drops the Direct3D references, leaves the use list and frees the object.
// Pointers to the texture are dead afterwards, and the array keeps its length, so callers may loop
// over it meanwhile.
void Destroy(DxTexture* tex) {
    DxTextureState* state = StateOf(tex->context);
    ASSERT_MSG(tex == state->texArray[tex->textureId], "this == m_context->texArray[m_textureId]");
    state->texArray[tex->textureId] = nullptr;
    if (tex->skip > state->skip && state->skippedBeyond)
        --state->skippedBeyond;
    if (tex->texture)
        tex->texture->Release();
    if (tex->staging)
        tex->staging->Release();
    tex->link.Unlink();
    MemDeleteObject(tex);
}

// Asks the core for the description, picks a format, makes the Direct3D object and fills it. The
// texture is registered even when the device refuses, with a null `texture`, so that later uses
// find the entry and do not try again; Dx9TexturesRecreate is what retries.
DxTexture* Create(DxDeviceContext* context, uint32_t id) {
    DxTextureState* state = StateOf(context);
    GrowTo(state, id + 1);
    ASSERT_MSG(!state->texArray[id], "!context->texArray[textureId]");
    const DdiCallbacks& core = IDxCallbacks();
    DxTexture* tex = MemNewObject<DxTexture>(__FILE__, __LINE__);
    tex->context = context;
    tex->textureId = id;
    tex->lastUseFrame = context->frameCounter;
    tex->type = core.textureGetType(id);
    uint32_t dims[2], levels = 0, flags = 0;
    core.textureGetDesc(id, dims, &levels, &flags);
    tex->width = dims[0];
    tex->height = dims[1];
    // A level count of zero from the core is taken as one level, since `levels - 1` is used as a
    // limit elsewhere.
    tex->levels = levels ? levels : 1;
    tex->flags = flags;
    // Without mipmapped cube support only the top level of each face is made and filled.
    if (tex->type == DX_TEXTURE_TYPE_CUBE && !(context->adapter.caps & DX_CAPS_CUBE_MIPMAP))
        tex->levels = 1;
    tex->format = ChooseFormat(context, tex);
    const bool target = (tex->flags & DX_TEX_RENDER_TARGET) != 0;
    if (target && tex->format != DX_FORMAT_NONE && !(state->texSupportedRenderTargets & (1u << tex->format))) {
        LogMsg(2, "Format %u, BB format %u, Tex formats 0x%x, Rt formats 0x%x, devCaps 0x%x", unsigned(tex->format),
               unsigned(context->backBufferDesc.Format), unsigned(state->textureFormats),
               unsigned(state->texSupportedRenderTargets), unsigned(context->adapter.caps));
        ASSERT_MSG(false, "context->texSupportedRenderTargets & (1 << m_format)");
    }
    D3DFORMAT d3d = tex->format < GR_FORMATS ? s_formats[tex->format].d3d : D3DFMT_UNKNOWN;
    HRESULT result;
    if (d3d != D3DFMT_UNKNOWN) {
        tex->managed = target ? 0 : 1;
        DWORD usage = target ? D3DUSAGE_RENDERTARGET : 0;
        D3DPOOL pool = target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        result = CreateObject(context, tex, tex->width, tex->levels, usage, d3d, pool);
        // Render targets need real video memory, so a failure is answered by making room: managed
        // copies are evicted, and the back end's buffers go too unless a batch is being drawn,
        // which may still use them. Then the creation is tried once more.
        if (FAILED(result) && target) {
            context->device->EvictManagedResources();
            if (!context->drawInBatch)
                Dx9BufferDestroyAll(context);
            result = CreateObject(context, tex, tex->width, tex->levels, usage, d3d, pool);
        }
    } else {
        // A format the device has no texture of: a 4 x 4 placeholder that is never filled.
        tex->flags &= ~DX_TEX_RENDER_TARGET;
        // The size fields follow the placeholder, so byte counts and reported sizes describe the 4
        // x 4 object rather than the core's texture.
        tex->managed = 1;
        tex->width = tex->height = 4;
        tex->levels = 1;
        tex->bitsPerPixel = 16;
        result = CreateObject(context, tex, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED);
    }
    if (FAILED(result)) {
        if (tex->texture)
            tex->texture->Release();
        tex->texture = nullptr;
    }
    if (tex->texture) {
        if (tex->flags & DX_TEX_HIGH_PRIORITY) {
            // A raised priority makes Direct3D evict this texture later than others, and PreLoad
            // moves it to video memory ahead of its first draw.
            tex->texture->SetPriority(1);
            tex->texture->PreLoad();
        }
        if (state->skip && tex->managed && !(tex->flags & DX_TEX_NEVER_SKIP) && (tex->width > 4 || tex->height >= 5)) {
            // state->skip is at least 1 here, so taking one off cannot wrap; a global skip of 1
            // leaves such a texture whole.
            uint32_t skip = state->skip - ((tex->flags & DX_TEX_SKIP_ONE_LESS) ? 1 : 0);
            SetLod(tex, std::min(skip, tex->levels - 1));
        }
        if (d3d != D3DFMT_UNKNOWN && !(tex->flags & DX_TEX_RENDER_TARGET))
            Fill(tex);
    }
    // Needed even after SetLod, which sets the size only when it changes the skip.
    tex->bytes = Dx9TextureCalcBytes(tex->width, tex->height, tex->bitsPerPixel, tex->levels, tex->skip);
    state->texArray[id] = tex;
    state->lru.Link(tex);
    core.idNotifyCreated(context->deviceId, DDI_TYPE_TEXTURE, id);
    return tex;
}

// Counts the texture as used in this frame and makes it the most recently used.
void MarkUsed(DxTextureState* state, DxTexture* tex, uint32_t frame) {
    // The frame test keeps a texture that is used several times in one frame from being counted
    // again.
    if (tex->lastUseFrame != frame) {
        tex->lastUseFrame = frame;
        state->frameBytes += tex->bytes;
    }
    state->lru.Link(tex);
}

// Textures are made lazily: the first update, bind or surface request for an id creates it.
DxTexture* Ensure(DxDeviceContext* context, uint32_t id) {
    DxTexture* tex = Find(StateOf(context), id);
    return tex ? tex : Create(context, id);
}

}  // namespace

// For the block formats this is the average: DXT1 stores 4 x 4 pixels in 8 bytes, the others in
// 16. A format not listed answers 0, which makes its computed surface size 0 too.
uint32_t Dx9FormatBitsPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            return 24;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_G16R16:
        case D3DFMT_V16U16:
            return 32;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8P8:
        case D3DFMT_V8U8:
            return 16;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return 8;
        case D3DFMT_DXT1:
            return 4;
        default:
            return 0;
    }
}

uint32_t Dx9SurfaceCalcBytes(const D3DSURFACE_DESC& desc) {
    // The product is taken in 64 bits, as the bit count can exceed 32 bits before the division. A
    // 1024 x 768 surface of 32 bits gives 3145728.
    return uint32_t(uint64_t(Dx9FormatBitsPerPixel(desc.Format)) * desc.Width * desc.Height / 8);
}

// Estimates the size from the first level kept and adds a third for the mip chain below it. A 256
// x 256 texture of 32 bits with 9 levels takes 349525 bytes, and 87381 with one level skipped.
// Sides do not shrink below 1, and a result too large for 32 bits is capped.
uint32_t Dx9TextureCalcBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t levels, uint32_t skip) {
    uint32_t s = levels > 1 ? skip % 32 : 0;
    uint64_t w = std::max<uint32_t>(width >> s, 1), h = std::max<uint32_t>(height >> s, 1);
    uint64_t bytes = h * bitsPerPixel * w / 8;
    if (levels > 1)
        bytes = bytes * 4 / 3;
    return uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFF));
}

D3DFORMAT Dx9TextureFormat(uint32_t format) { return format < GR_FORMATS ? s_formats[format].d3d : D3DFMT_UNKNOWN; }

// Asks Direct3D which formats work as textures and which as render targets for the current display
// mode and depth buffer. It starts from empty masks and cleared capability bits, because it runs
// again after each reset and either may have changed by then.
void Dx9TextureDetectFormats(DxDeviceContext* context) {
    DxTextureState* state = StateOf(context);
    IDirect3D9* d3d = DxGetDirect3D();
    IDirect3DSurface9* depthBuffer = nullptr;
    DX_CHECK(context->device->GetDepthStencilSurface(&depthBuffer));
    ASSERT(depthBuffer);
    D3DSURFACE_DESC depthDesc;
    DX_CHECK(depthBuffer->GetDesc(&depthDesc));
    // GetDepthStencilSurface added a reference; only the format in the description is needed from
    // here on.
    depthBuffer->Release();
    D3DDISPLAYMODE mode;
    DX_CHECK(context->device->GetDisplayMode(0, &mode));
    state->textureFormats = 0;
    state->texSupportedRenderTargets = 0;
    context->adapter.caps &= ~(DX_CAPS_RENDER_TARGETS | DX_CAPS_RENDER_TARGET_ALPHA);
    const uint32_t compat = context->adapter.compatFlags;
    const D3DDEVTYPE type = D3DDEVTYPE(context->adapter.deviceType);
    for (uint32_t f = 0; f < GR_FORMATS; ++f) {
        D3DFORMAT format = s_formats[f].d3d;
        if (format == D3DFMT_UNKNOWN)
            continue;
        if ((compat & COMPAT_NO_32BIT_TEXTURES) &&
            (f == GR_FORMAT_ARGB8888 || f == GR_FORMAT_XRGB8888 || f == GR_FORMAT_RGB888))
            continue;
        HRESULT result = d3d->CheckDeviceFormat(context->adapter.adapter, type, mode.Format, 0, D3DRTYPE_TEXTURE, format);
        ASSERT((result == D3D_OK) || (result == D3DERR_NOTAVAILABLE));
        if (result == D3D_OK)
            state->textureFormats |= 1u << f;
        if (compat & COMPAT_NO_RENDER_TARGETS)
            continue;
        result = d3d->CheckDeviceFormat(context->adapter.adapter, type, mode.Format, D3DUSAGE_RENDERTARGET,
                                        D3DRTYPE_TEXTURE, format);
        ASSERT((result == D3D_OK) || (result == D3DERR_NOTAVAILABLE));
        if (result != D3D_OK)
            continue;
        // A target is usable only if it can be drawn to together with the present depth buffer, so
        // a format that passes the check above can still be refused here.
        result = d3d->CheckDepthStencilMatch(context->adapter.adapter, type, mode.Format, format, depthDesc.Format);
        ASSERT((result == D3D_OK) || (result == D3DERR_NOTAVAILABLE));
        if (result != D3D_OK)
            continue;
        state->texSupportedRenderTargets |= 1u << f;
        context->adapter.caps |= DX_CAPS_RENDER_TARGETS;
        // One usable target format with alpha is enough to report the capability.
        if (s_formats[f].alpha)
            context->adapter.caps |= DX_CAPS_RENDER_TARGET_ALPHA;
    }
}

// The command carries a bit mask of texture ids after its count: bit b of word w names texture 32
// * w + b, so bit 3 of word 1 is texture 35. Each one named is created if needed and marked as
// used in this frame.
void Dx9TextureUpdate(DxDeviceContext* context, const void* cmd) {
    const uint32_t* words = static_cast<const uint32_t*>(cmd) + 2;
    const uint32_t header = static_cast<const uint32_t*>(cmd)[0];
    uint32_t count = words[0];
    // The word count comes with the command: never past its size.
    uint32_t room = header >= 12 ? (header - 12) / 4 : 0;
    // The first word is the command's size in bytes, and 12 of them come before the mask: a size
    // of 20 leaves room for two words whatever the count says.
    count = std::min(count, room);
    DxTextureState* state = StateOf(context);
    GrowTo(state, 32 * count + 1);
    for (uint32_t w = 0; w < count; ++w) {
        uint32_t bits = words[1 + w];
        for (int32_t b = 31; b >= 0; --b) {
            if (!(bits & (1u << b)))
                continue;
            DxTexture* tex = Ensure(context, 32 * w + uint32_t(b));
            MarkUsed(state, tex, context->frameCounter);
        }
    }
}

void Dx9TextureRelease(DxDeviceContext* context, uint32_t textureId) {
    DxTexture* tex = Find(StateOf(context), textureId);
    if (!tex)
        return;
    // The texture being drawn to must not be released; the caller has to switch the render target
    // first.
    ASSERT_MSG(textureId != context->devRenderTarget, "textureId != IDxDeviceGetRenderTarget(context)");
    Destroy(tex);
}

// Rewrites a rectangle of an existing texture on all its levels through the core's callback. An id
// that was never created is ignored, since Create will fetch the current content when it is first
// used.
void Dx9TextureReplace(DxDeviceContext* context, const DdiCmdTextureReplace* cmd) {
    DxTexture* tex = Find(StateOf(context), cmd->id);
    if (!tex || !tex->texture)
        return;
    ASSERT_MSG(tex->type == DX_TEXTURE_TYPE_2D, "m_type == DDI_TEXTURE_2D");
    IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(tex->texture);
    // A render target in the default pool cannot be locked, so its pixels are written to a system
    // memory twin and copied over.
    if (!tex->managed && !tex->staging) {
        D3DFORMAT format = Dx9TextureFormat(tex->format);
        if (FAILED(context->device->CreateTexture(tex->width, tex->height, tex->levels, 0, format, D3DPOOL_SYSTEMMEM,
                                                  &tex->staging, nullptr))) {
            tex->staging = nullptr;
            return;
        }
    }
    const uint32_t left = cmd->change[0], top = cmd->change[1];
    // The rectangle is cut to the texture; one that is empty or lies wholly outside ends the call
    // before anything is locked.
    uint32_t right = std::min(cmd->change[2], tex->width), bottom = std::min(cmd->change[3], tex->height);
    if (!(left < right && top < bottom))
        return;
    IDirect3DTexture9* target = tex->staging ? tex->staging : texture;
    void* bits[16] = {};
    uint32_t pitches[16] = {};
    // The arrays above hold 16 levels, so the count is capped to match them.
    const uint32_t levels = std::min<uint32_t>(target->GetLevelCount(), 16);
    for (uint32_t level = 0; level < levels; ++level) {
        D3DLOCKED_RECT lock;
        DX_CHECK(target->LockRect(level, &lock, nullptr, D3DLOCK_NO_DIRTY_UPDATE));
        ASSERT_MSG(lock.pBits, "lock.pBits");
        bits[level] = lock.pBits;
        pitches[level] = uint32_t(lock.Pitch);
    }
    // The whole level is locked: the changed part goes to its own place in it, not to the corner.
    const uint32_t pos[2] = {left, top}, size[2] = {tex->width, tex->height};
    const uint32_t rect[4] = {left, top, right, bottom};
    IDxCallbacks().textureBltRect(cmd->id, bits, tex->format, pos, size, pitches, rect, levels);
    for (uint32_t level = 0; level < levels; ++level)
        target->UnlockRect(level);
    RECT dirty = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
    DX_CHECK(texture->AddDirtyRect(&dirty));
    if (tex->staging)
        DX_CHECK(context->device->UpdateTexture(tex->staging, texture));
}

// Makes the samplers hold exactly `ids`, first clearing those to be emptied and then setting those
// that differ, so unchanged samplers cost no device call. Missing textures are created on the way.
void Dx9BindTextures(DxDeviceContext* context, uint32_t count, const uint32_t* ids, float detail) {
    ASSERT_MSG(count <= SHADER_MAX_STAGES, "samplerCount <= SHADER_MAX_STAGES");
    DxTextureState* state = StateOf(context);
    // Entries from before an unbind may be stale, so each is marked empty as it comes into use
    // again.
    while (state->boundCount < count)
        state->bound[state->boundCount++] = DDI_INVALID_ID;
    for (int32_t sampler = int32_t(state->boundCount) - 1; sampler >= 0; --sampler) {
        bool drop = uint32_t(sampler) >= count || ids[sampler] == DDI_INVALID_ID;
        if (drop && state->bound[sampler] != DDI_INVALID_ID) {
            context->device->SetTexture(DWORD(sampler), nullptr);
            state->bound[sampler] = DDI_INVALID_ID;
        }
    }
    for (int32_t sampler = int32_t(count) - 1; sampler >= 0; --sampler) {
        uint32_t id = ids[sampler];
        if (id == state->bound[sampler])
            continue;
        // Cannot be reached with an invalid id: the loop above has emptied that sampler, so the
        // comparison before this already skipped it.
        ASSERT_MSG(id != DDI_INVALID_ID, "textureId[index] != DDI_INVALID_ID");
        DxTexture* tex = Ensure(context, id);
        // Already used in this frame: the bytes are counted, and only the lowest detail value is
        // kept.
        if (tex->lastUseFrame == context->frameCounter) {
            tex->detail = std::min(tex->detail, detail);
        } else {
            tex->lastUseFrame = context->frameCounter;
            state->frameBytes += tex->bytes;
            tex->detail = detail;
        }
        state->lru.Link(tex);
        if (tex->texture)
            DX_CHECK(context->device->SetTexture(DWORD(sampler), tex->texture));
        state->bound[sampler] = id;
    }
}

void Dx9UnbindTextures(DxDeviceContext* context) {
    DxTextureState* state = StateOf(context);
    for (int32_t sampler = int32_t(state->boundCount) - 1; sampler >= 0; --sampler)
        if (state->bound[sampler] != DDI_INVALID_ID)
            context->device->SetTexture(DWORD(sampler), nullptr);
    // The old ids stay in the array but no longer count; the next Dx9BindTextures overwrites them
    // before comparing.
    state->boundCount = 0;
}

// Hands out level 0 of a texture, either the surface itself or, with `readBack`, a system memory
// copy of it. On success the caller owns one reference to the surface and must release it; on
// failure the surface is null, though format and size are still set.
int32_t Dx9TextureGetSurface(DxDeviceContext* context, uint32_t textureId, bool readBack, uint32_t* format,
                             uint32_t* width, uint32_t* height, IDirect3DSurface9** surface) {
    DxTexture* tex = Ensure(context, textureId);
    *format = tex->format;
    *width = tex->width;
    *height = tex->height;
    *surface = nullptr;
    // This also refuses a target that became a placeholder, as Create took the flag from it.
    if (readBack && !(tex->flags & DX_TEX_RENDER_TARGET))
        return DDI_RESULT_UNSUPPORTED;
    if (!tex->texture)
        return DDI_RESULT_OUT_OF_VIDEO_MEMORY;
    ASSERT(tex->type == DX_TEXTURE_TYPE_2D);
    IDirect3DSurface9* level0 = nullptr;
    DX_CHECK(static_cast<IDirect3DTexture9*>(tex->texture)->GetSurfaceLevel(0, &level0));
    if (!readBack) {
        *surface = level0;
        return DDI_RESULT_OK;
    }
    if (!tex->staging && FAILED(context->device->CreateTexture(tex->width, tex->height, 1, 0,
                                                               Dx9TextureFormat(tex->format), D3DPOOL_SYSTEMMEM,
                                                               &tex->staging, nullptr))) {
        tex->staging = nullptr;
        level0->Release();
        return DDI_RESULT_OUT_OF_VIDEO_MEMORY;
    }
    IDirect3DSurface9* twin = nullptr;
    DX_CHECK(tex->staging->GetSurfaceLevel(0, &twin));
    // Copies from video memory to the twin. The twin texture is kept for the next read, while the
    // level 0 reference is dropped whatever the result.
    HRESULT result = context->device->GetRenderTargetData(level0, twin);
    level0->Release();
    if (result == D3D_OK) {
        *surface = twin;
        return DDI_RESULT_OK;
    }
    twin->Release();
    if (result == D3DERR_DRIVERINTERNALERROR) {
        context->driverError = 1;
        return DDI_RESULT_DRIVER_ERROR;
    }
    if (result == D3DERR_DEVICELOST)
        return DDI_RESULT_DEVICE_LOST;
    if (result == D3DERR_NOTAVAILABLE)
        return DDI_RESULT_UNSUPPORTED;
    DxCheckFailed(result, __FILE__, __LINE__);
}

// Only looks the texture up. An unknown id gives false and leaves the outputs untouched, and a
// placeholder reports 4 x 4.
bool Dx9TextureGetSize(DxDeviceContext* context, uint32_t textureId, uint32_t* width, uint32_t* height) {
    DxTexture* tex = Find(StateOf(context), textureId);
    if (!tex)
        return false;
    *width = tex->width;
    *height = tex->height;
    return true;
}

void Dx9TextureSetSkip(DxDeviceContext* context, uint32_t skip) {
    DxTextureState* state = StateOf(context);
    if (skip == state->skip)
        return;
    state->skip = skip;
    state->skippedBeyond = 0;
    if (context->devLost)
        return;
    for (DxTexture* tex = state->lru.Head(); tex; tex = state->lru.Next(tex)) {
        // A skip of zero is tested first, so that taking one off cannot wrap.
        uint32_t s = skip && (tex->flags & DX_TEX_SKIP_ONE_LESS) ? skip - 1 : skip;
        SetLod(tex, s);
    }
}

// Keeps the textures of a frame within the video memory measured at reset, where `other` is what
// else occupies it. Over the budget, up to four textures lose one level each; well under it for
// long enough, one texture gets a level back. Moving one level at a time spreads the change over
// many frames.
void Dx9TextureBudget(DxDeviceContext* context, uint32_t other) {
    DxTextureState* state = StateOf(context);
    const uint64_t budget = context->videoMemoryAtReset;
    const uint32_t frame = context->frameCounter;
    uint64_t used = uint64_t(state->frameBytes) + other;
    // Cleared before the early returns, so the next frame starts from zero in each case.
    state->frameBytes = 0;
    // With no known budget, or with 7/8 of it taken by other things, shrinking textures could not
    // help: of 64 MB, that is from 56 MB on.
    if (!budget || other >= budget * 7 / 8)
        return;
    TArray<DxTexture*> candidates;
    // Only textures used in this very frame count towards `used`, so changing others would not
    // alter the sum.
    auto eligible = [&](const DxTexture* tex) {
        return tex->lastUseFrame == frame && tex->managed && tex->texture &&
               !(tex->flags & (DX_TEX_NEVER_SKIP | DX_TEX_NOT_BUDGETED));
    };
    if (used > budget) {
        state->lastReduction = frame;
        for (DxTexture* tex = state->lru.Head(); tex; tex = state->lru.Next(tex))
            if (eligible(tex) && tex->levels != tex->skip + 1)
                candidates.Add(tex);
        // Textures with the fewest skipped levels come first, which spreads the loss, and among
        // equals those with the highest detail value. The stable sort leaves ties in list order.
        std::stable_sort(candidates.begin(), candidates.end(), [](const DxTexture* a, const DxTexture* b) {
            return a->skip != b->skip ? a->skip < b->skip : a->detail > b->detail;
        });
        uint32_t changed = 0;
        for (DxTexture* tex : candidates) {
            if (used <= budget || changed >= DX_REDUCTIONS_PER_FRAME)
                break;
            uint32_t before = tex->bytes;
            // A refused change, as for a tiny texture, does not use up one of the four reductions.
            if (SetLod(tex, tex->skip + 1)) {
                used = used + tex->bytes - before;
                ++changed;
            }
        }
        return;
    }
    // The unsigned difference stays right when the frame counter wraps. Each frame over the budget
    // restarts the wait, which keeps levels from going back and forth.
    if (!state->skippedBeyond || frame - state->lastReduction <= DX_RESTORE_FRAMES ||
        used + DX_RESTORE_HEADROOM >= budget)
        return;
    for (DxTexture* tex = state->lru.Head(); tex; tex = state->lru.Next(tex))
        if (eligible(tex) && tex->skip > state->skip)
            candidates.Add(tex);
    // The reverse of the order above: the most reduced texture comes first, then the lowest detail
    // value.
    std::stable_sort(candidates.begin(), candidates.end(), [](const DxTexture* a, const DxTexture* b) {
        return a->skip != b->skip ? a->skip > b->skip : a->detail < b->detail;
    });
    for (DxTexture* tex : candidates) {
        uint32_t larger = Dx9TextureCalcBytes(tex->width, tex->height, tex->bitsPerPixel, tex->levels, tex->skip - 1);
        // The candidate's skip is above the global one, so it is at least 1 and can be lowered. A
        // texture too large to restore is passed over for a later one that fits.
        if (used + larger - tex->bytes < budget - DX_RESTORE_HEADROOM && SetLod(tex, tex->skip - 1))
            return;
    }
}

// With `all` false only the render targets lose their Direct3D objects, as a reset fails while
// default pool resources exist. Their entries stay with a null texture, which is how
// Dx9TexturesRecreate finds them.
void Dx9TexturesRelease(DxDeviceContext* context, bool all) {
    DxTextureState* state = context->textures;
    if (!state)
        return;
    if (all) {
        for (DxTexture* tex : state->texArray)
            if (tex)
                Destroy(tex);
        // Must follow the loop, as Destroy still works on this state.
        MemDeleteObject(state);
        context->textures = nullptr;
        return;
    }
    for (DxTexture* tex : state->texArray) {
        if (!tex || tex->managed)
            continue;
        if (tex->texture)
            tex->texture->Release();
        if (tex->staging)
            tex->staging->Release();
        tex->texture = nullptr;
        tex->staging = nullptr;
    }
}

// Runs after a reset. Formats are detected first because Create chooses from them; then each entry
// without a Direct3D object is destroyed and made anew, including those whose earlier creation
// failed.
void Dx9TexturesRecreate(DxDeviceContext* context) {
    Dx9TextureDetectFormats(context);
    DxTextureState* state = StateOf(context);
    TArray<uint32_t> ids;
    TArray<DxTexture*> missing;
    for (DxTexture* tex : state->texArray)
        if (tex && !tex->texture)
            missing.Add(tex);
    // Render targets go first, while video memory is still least filled, then high priority
    // textures, then the largest.
    std::stable_sort(missing.begin(), missing.end(), [](const DxTexture* a, const DxTexture* b) {
        bool ta = a->flags & DX_TEX_RENDER_TARGET, tb = b->flags & DX_TEX_RENDER_TARGET;
        if (ta != tb)
            return ta;
        bool pa = a->flags & DX_TEX_HIGH_PRIORITY, pb = b->flags & DX_TEX_HIGH_PRIORITY;
        if (pa != pb)
            return pa;
        return a->bytes > b->bytes;
    });
    for (DxTexture* tex : missing)
        ids.Add(tex->textureId);
    for (uint32_t id : ids) {
        // The old entry has to go first, as Create asserts an empty slot.
        Destroy(state->texArray[id]);
        Create(context, id);
    }
}

DxTextureInfo Dx9TextureTestGetInfo(DxDeviceContext* context, uint32_t textureId) {
    DxTexture* tex = Find(StateOf(context), textureId);
    if (!tex)
        return {};
    return {true, tex->texture, tex->format, tex->skip, tex->levels, tex->bytes, tex->detail,
            tex->lastUseFrame};
}
