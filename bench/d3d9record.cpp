// D3d9RecordDraws of d3d9frame.h: the back end's draw hook reads the device's state back at each
// draw. Wine keeps every state of a device for reading, a pure device's too.
#include <algorithm>
#include <cstring>
#include <map>

#include "d3d9frame.h"
#include "engine/gr/dx9/dx9.h"

// Reads the device back at each draw and files what it finds in a D3d9Frame. D3d9RecordDraws sets
// the target frame and installs RecordDraw as the hook; RecordDraw has ReadState copy the state
// values, then ReadVertices and ReadIndices copy the triangles, and keeps the draw only when those
// reads succeed. Shaders, declarations and textures are read once and named by their index in the
// frame's lists, with s_objects mapping addresses to those indices. The helpers use s_frame
// unchecked, so they may run only while a recording is on.
const D3DRENDERSTATETYPE D3D9_RENDER_STATES[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_CULLMODE, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE, D3DRS_SPECULARENABLE, D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC, D3DRS_STENCILREF,
    D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR, D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2,
    D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7, D3DRS_CLIPPING, D3DRS_LIGHTING, D3DRS_AMBIENT,
    D3DRS_FOGVERTEXMODE, D3DRS_COLORVERTEX, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS,
    D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE, D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A, D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK, D3DRS_PATCHEDGESTYLE, D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_COLORWRITEENABLE, D3DRS_TWEENFACTOR, D3DRS_BLENDOP,
    D3DRS_POSITIONDEGREE, D3DRS_NORMALDEGREE, D3DRS_SCISSORTESTENABLE, D3DRS_SLOPESCALEDEPTHBIAS,
    D3DRS_ANTIALIASEDLINEENABLE, D3DRS_MINTESSELLATIONLEVEL, D3DRS_MAXTESSELLATIONLEVEL, D3DRS_ADAPTIVETESS_X,
    D3DRS_ADAPTIVETESS_Y, D3DRS_ADAPTIVETESS_Z, D3DRS_ADAPTIVETESS_W, D3DRS_ENABLEADAPTIVETESSELLATION,
    D3DRS_TWOSIDEDSTENCILMODE, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS,
    D3DRS_CCW_STENCILFUNC, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3,
    D3DRS_BLENDFACTOR, D3DRS_SRGBWRITEENABLE, D3DRS_DEPTHBIAS, D3DRS_WRAP8, D3DRS_WRAP9, D3DRS_WRAP10,
    D3DRS_WRAP11, D3DRS_WRAP12, D3DRS_WRAP13, D3DRS_WRAP14, D3DRS_WRAP15, D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA,
};
const uint32_t D3D9_RENDER_STATE_COUNT = sizeof(D3D9_RENDER_STATES) / sizeof(D3D9_RENDER_STATES[0]);
// ReadState stores the value of D3D9_RENDER_STATES[i] in render[i], so a table longer than the
// array would make it write past the end.
static_assert(sizeof(D3D9_RENDER_STATES) / sizeof(D3D9_RENDER_STATES[0]) <= 128, "D3d9DrawState::render");

// An entry's position here is the second index of D3d9DrawState::stage, both where ReadState fills
// it and where the straight drawing compares it.
const D3DTEXTURESTAGESTATETYPE D3D9_STAGE_STATES[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
    D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10, D3DTSS_BUMPENVMAT11, D3DTSS_TEXCOORDINDEX,
    D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLORARG0,
    D3DTSS_ALPHAARG0, D3DTSS_RESULTARG, D3DTSS_CONSTANT,
};
const uint32_t D3D9_STAGE_STATE_COUNT = sizeof(D3D9_STAGE_STATES) / sizeof(D3D9_STAGE_STATES[0]);
static_assert(sizeof(D3D9_STAGE_STATES) / sizeof(D3D9_STAGE_STATES[0]) <= 32, "D3d9DrawState::stage");

namespace {

// The frame being recorded, owned by the caller of D3d9RecordDraws, which must keep it alive until
// recording stops; null when no recording is on.
D3d9Frame* s_frame;
// The device's objects already in the recording, by address: a frame's objects live through it.
std::map<const void*, int32_t> s_objects;

// Turns an object the device handed out into its index in `list`, calling `read` only the first
// time its address is seen. Null gives D3D9_NONE. It consumes the caller's reference in either
// case of a known or a new object.
template <class Object, class Read>
int32_t Remember(Object* object, std::vector<std::vector<typename Read::Item>>* list, Read read) {
    if (!object)
        return D3D9_NONE;
    auto known = s_objects.find(object);
    if (known == s_objects.end()) {
        // The index is the list's size before the push below, so the map entry and the list
        // element must be added together: with 3 shaders stored, the new one gets index 3.
        known = s_objects.emplace(object, int32_t(list->size())).first;
        list->push_back(read(object));
    }
    // The device's Get calls add a reference to what they return; without this release each
    // recorded draw would keep one more.
    object->Release();
    return known->second;
}

// Reader for Remember: `Item` names the element type of the list, and the call returns the
// shader's whole byte code.
template <class Shader>
struct ShaderCode {
    typedef DWORD Item;
    std::vector<DWORD> operator()(Shader* shader) const {
        UINT bytes = 0;
        // With a null buffer GetFunction only reports the size, in bytes, hence the division for a
        // vector of DWORDs.
        shader->GetFunction(nullptr, &bytes);
        std::vector<DWORD> code(bytes / sizeof(DWORD));
        shader->GetFunction(code.data(), &bytes);
        return code;
    }
};

struct DeclarationElements {
    typedef D3DVERTEXELEMENT9 Item;
    std::vector<D3DVERTEXELEMENT9> operator()(IDirect3DVertexDeclaration9* declaration) const {
        UINT count = 0;
        // Here the count is in elements, not bytes, and it includes the end marker. The stored
        // copy therefore ends itself, which CreateVertexDeclaration needs since it takes no
        // length.
        declaration->GetDeclaration(nullptr, &count);
        std::vector<D3DVERTEXELEMENT9> elements(count);
        declaration->GetDeclaration(elements.data(), &count);
        return elements;
    }
};

// In these formats one row of memory holds a row of 4x4 blocks, so ReadLevel must count block rows
// instead of pixel rows.
bool BlockCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// Appends the locked level's rows to `texture`; a level that cannot be locked empties its bits.
void ReadLevel(D3d9Texture* texture, UINT height, HRESULT locked, const D3DLOCKED_RECT& rect) {
    // One unreadable level discards the levels already copied too. Empty bits are the sign that
    // stops ReadTexture's loops and tells the straight drawing to leave the texture unfilled.
    if (FAILED(locked)) {
        texture->pitches.clear();
        texture->rows.clear();
        texture->bits.clear();
        return;
    }
    // Rounds up, so that small mip levels keep a row: a compressed height of 256 gives 64 rows,
    // and heights 2 and 1 give (2 + 3) / 4 = 1 and 1.
    const uint32_t rows = BlockCompressed(texture->format) ? (height + 3) / 4 : height;
    const uint8_t* bits = static_cast<const uint8_t*>(rect.pBits);
    texture->pitches.push_back(uint32_t(rect.Pitch));
    texture->rows.push_back(rows);
    // Copies whole pitches, padding included, so a level takes exactly pitch * rows bytes and the
    // next one starts right after it.
    texture->bits.insert(texture->bits.end(), bits, bits + size_t(rect.Pitch) * rows);
}

D3d9Texture ReadTexture(IDirect3DBaseTexture9* base) {
    D3d9Texture texture = {};
    texture.type = base->GetType();
    texture.levels = base->GetLevelCount();
    D3DSURFACE_DESC desc = {};
    if (texture.type == D3DRTYPE_TEXTURE)
        static_cast<IDirect3DTexture9*>(base)->GetLevelDesc(0, &desc);
    else if (texture.type == D3DRTYPE_CUBETEXTURE)
        static_cast<IDirect3DCubeTexture9*>(base)->GetLevelDesc(0, &desc);
    // Format and size are those of level 0; the smaller levels follow from them when the texture
    // is made again.
    texture.format = desc.Format;
    texture.width = desc.Width;
    texture.height = desc.Height;
    if (texture.type == D3DRTYPE_TEXTURE) {
        auto* plain = static_cast<IDirect3DTexture9*>(base);
        // Level 0 must be let through because the bits are still empty then; after it, empty bits
        // mean that a level failed.
        for (UINT level = 0; level < texture.levels && (level == 0 || !texture.bits.empty()); ++level) {
            D3DSURFACE_DESC levelDesc = {};
            plain->GetLevelDesc(level, &levelDesc);
            D3DLOCKED_RECT rect = {};
            // Textures of the default pool are not locked at all: the failure code goes to
            // ReadLevel as if the lock had failed, and the texture is recorded without bits.
            HRESULT locked = desc.Pool == D3DPOOL_DEFAULT ? E_FAIL : plain->LockRect(level, &rect, nullptr, D3DLOCK_READONLY);
            ReadLevel(&texture, levelDesc.Height, locked, rect);
            if (SUCCEEDED(locked))
                plain->UnlockRect(level);
        }
    } else if (texture.type == D3DRTYPE_CUBETEXTURE) {
        auto* cube = static_cast<IDirect3DCubeTexture9*>(base);
        for (UINT face = 0; face < 6; ++face) {
            // Only the very first level of the first face may start with empty bits. After a
            // failure the inner loop therefore ends at once for every later face, and no partial
            // cube is stored.
            for (UINT level = 0; level < texture.levels && (face + level == 0 || !texture.bits.empty()); ++level) {
                D3DSURFACE_DESC levelDesc = {};
                cube->GetLevelDesc(level, &levelDesc);
                D3DLOCKED_RECT rect = {};
                HRESULT locked = desc.Pool == D3DPOOL_DEFAULT
                                     ? E_FAIL
                                     : cube->LockRect(D3DCUBEMAP_FACES(face), level, &rect, nullptr, D3DLOCK_READONLY);
                ReadLevel(&texture, levelDesc.Height, locked, rect);
                if (SUCCEEDED(locked))
                    cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
            }
        }
    }
    return texture;
}

// Does for textures what Remember does for shaders and declarations, with a D3d9Texture in place
// of a vector of items; it too releases the reference it is given.
int32_t RememberTexture(IDirect3DBaseTexture9* texture) {
    if (!texture)
        return D3D9_NONE;
    auto known = s_objects.find(texture);
    if (known == s_objects.end()) {
        known = s_objects.emplace(texture, int32_t(s_frame->textures.size())).first;
        s_frame->textures.push_back(ReadTexture(texture));
    }
    texture->Release();
    return known->second;
}

// Fills everything in the state except the stride, which ReadVertices takes from the stream
// source. Objects met for the first time are added to the frame on the way, and stay there even if
// the draw is dropped later.
void ReadState(IDirect3DDevice9* device, D3d9DrawState* state) {
    for (uint32_t i = 0; i < D3D9_RENDER_STATE_COUNT; ++i)
        device->GetRenderState(D3D9_RENDER_STATES[i], &state->render[i]);
    for (uint32_t stage = 0; stage < D3D9_STAGES; ++stage) {
        for (uint32_t i = 0; i < D3D9_STAGE_STATE_COUNT; ++i)
            device->GetTextureStageState(stage, D3D9_STAGE_STATES[i], &state->stage[stage][i]);
    }
    for (uint32_t sampler = 0; sampler < D3D9_SAMPLERS; ++sampler) {
        // Sampler state types are numbered from 1, so array position 0 holds type 1 and position
        // 12 holds type 13.
        for (uint32_t i = 0; i < D3D9_SAMPLER_STATES; ++i)
            device->GetSamplerState(sampler, D3DSAMPLERSTATETYPE(i + 1), &state->sampler[sampler][i]);
        IDirect3DBaseTexture9* texture = nullptr;
        device->GetTexture(sampler, &texture);
        state->textures[sampler] = RememberTexture(texture);
    }
    IDirect3DVertexShader9* vertexShader = nullptr;
    device->GetVertexShader(&vertexShader);
    state->vertexShader = Remember(vertexShader, &s_frame->vertexShaders, ShaderCode<IDirect3DVertexShader9>());
    IDirect3DPixelShader9* pixelShader = nullptr;
    device->GetPixelShader(&pixelShader);
    state->pixelShader = Remember(pixelShader, &s_frame->pixelShaders, ShaderCode<IDirect3DPixelShader9>());
    IDirect3DVertexDeclaration9* declaration = nullptr;
    device->GetVertexDeclaration(&declaration);
    state->declaration = Remember(declaration, &s_frame->declarations, DeclarationElements());
    device->GetFVF(&state->fvf);
    // Constants are counted in registers of four values, so 256 registers fill all 1024 floats of
    // vsFloat.
    device->GetVertexShaderConstantF(0, state->vsFloat[0], D3D9_VS_CONSTANTS);
    device->GetPixelShaderConstantF(0, state->psFloat[0], D3D9_PS_CONSTANTS);
    device->GetVertexShaderConstantI(0, state->vsInt[0], D3D9_INT_CONSTANTS);
    device->GetPixelShaderConstantI(0, state->psInt[0], D3D9_INT_CONSTANTS);
    device->GetVertexShaderConstantB(0, state->vsBool, D3D9_BOOL_CONSTANTS);
    device->GetPixelShaderConstantB(0, state->psBool, D3D9_BOOL_CONSTANTS);
    for (uint32_t i = 0; i < D3D9_TRANSFORM_COUNT; ++i)
        device->GetTransform(D3D9_TRANSFORMS[i], &state->transforms[i]);
    device->GetViewport(&state->viewport);
}

// Appends `bytes` bytes at `offset` of `buffer` to `out`; false when the buffer cannot be read.
template <class Buffer, class Item>
bool ReadBuffer(Buffer* buffer, UINT offset, UINT bytes, std::vector<Item>* out) {
    void* data = nullptr;
    if (FAILED(buffer->Lock(offset, bytes, &data, D3DLOCK_READONLY)))
        return false;
    // The offset was already applied by Lock, so `data` points at the first wanted byte; the
    // division turns the byte count into items.
    const Item* items = static_cast<const Item*>(data);
    out->insert(out->end(), items, items + bytes / sizeof(Item));
    buffer->Unlock();
    return true;
}

// The draw's vertices into the frame's vertex bytes, at a whole number of strides.
bool ReadVertices(IDirect3DDevice9* device, uint32_t first, uint32_t count, D3d9Draw* draw) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0;
    // Only stream 0 is read; its stride becomes part of the draw's state.
    device->GetStreamSource(0, &buffer, &offset, &draw->state.stride);
    if (!buffer || !draw->state.stride)
        return false;
    std::vector<uint8_t>& vertices = s_frame->vertices;
    const UINT stride = draw->state.stride;
    // Draws of different strides share one byte vector, and a base vertex can only address
    // multiples of the stride. With 100 bytes stored and a stride of 32, the size grows to 128 and
    // the draw starts at vertex 4.
    vertices.resize((vertices.size() + stride - 1) / stride * stride);
    draw->baseVertex = uint32_t(vertices.size() / stride);
    draw->vertexCount = count;
    const bool read = ReadBuffer(buffer, offset + first * stride, count * stride, &vertices);
    buffer->Release();
    return read;
}

// Copies three indices per triangle, unchanged, to the list of their width. They still fit because
// ReadVertices copied from the draw's base vertex on, so index 0 is the first vertex copied.
bool ReadIndices(IDirect3DDevice9* device, const Dx9TestDraw& source, D3d9Draw* draw) {
    IDirect3DIndexBuffer9* buffer = nullptr;
    device->GetIndices(&buffer);
    if (!buffer)
        return false;
    D3DINDEXBUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    draw->wideIndices = desc.Format == D3DFMT_INDEX32;
    const UINT size = draw->wideIndices ? 4 : 2;
    bool read;
    if (draw->wideIndices) {
        // Taken before the read appends, as the position of this draw's first index, counted in
        // indices and not in bytes.
        draw->firstIndex = uint32_t(s_frame->wideIndices.size());
        read = ReadBuffer(buffer, source.start * size, source.triangles * 3 * size, &s_frame->wideIndices);
    } else {
        draw->firstIndex = uint32_t(s_frame->indices.size());
        read = ReadBuffer(buffer, source.start * size, source.triangles * 3 * size, &s_frame->indices);
    }
    buffer->Release();
    return read;
}

// If the swap chain is not available, the parameters keep the zeros D3d9RecordDraws gave them.
void RecordPresentation(IDirect3DDevice9* device) {
    IDirect3DSwapChain9* chain = nullptr;
    if (FAILED(device->GetSwapChain(0, &chain)))
        return;
    chain->GetPresentParameters(&s_frame->presentation);
    chain->Release();
}

// The hook itself, run for each draw while a recording is on. An unindexed draw reads three
// vertices per triangle from its start; an indexed one reads the vertex range the hook reports,
// then its indices.
void RecordDraw(IDirect3DDevice9* device, const Dx9TestDraw& source) {
    if (s_frame->draws.empty())
        RecordPresentation(device);
    // make_unique zeroes the whole state, so a Get call that writes nothing leaves a fixed value
    // there, which later byte comparisons rely on.
    auto draw = std::make_unique<D3d9Draw>();
    ReadState(device, &draw->state);
    draw->indexed = source.indexed;
    draw->triangles = source.triangles;
    bool read;
    if (source.indexed)
        read = ReadVertices(device, uint32_t(source.baseVertex), source.vertexCount, draw.get()) &&
               ReadIndices(device, source, draw.get());
    else
        read = ReadVertices(device, source.start, source.triangles * 3, draw.get());
    // The draw is counted and dropped; bytes it already appended stay in the frame without a draw
    // that refers to them.
    if (!read) {
        ++s_frame->unreadable;
        return;
    }
    s_frame->draws.push_back(std::move(draw));
}

}  // namespace

// The frame's lists are not emptied here: recording into a used frame appends to them, while its
// presentation is reset.
void D3d9RecordDraws(D3d9Frame* frame) {
    s_frame = frame;
    if (frame)
        frame->presentation = {};
    // Addresses mean something only during one recording, as a later object may get the address of
    // a released one.
    s_objects.clear();
    // The hook goes in last, once s_frame and the map are ready for RecordDraw.
    Dx9TestSetDrawHook(frame ? RecordDraw : nullptr);
}
