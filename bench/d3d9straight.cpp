// CD3d9Straight of d3d9frame.h: the recorded frame as a plain Direct3D 9 program draws it. The
// state changes from each draw to the next (the last draw wrapping round to the first) are worked
// out once, so that a frame is nothing but the calls that change something and the draws.
#include <algorithm>
#include <cstring>

#include "d3d9frame.h"

namespace {

// Rebuilds a recorded frame's objects on a device of its own and replays its draws. Create makes
// the window, device, shaders, textures and buffers, then has FrameSteps flatten the draws into a
// list of steps, each standing for one device call; DrawFrame only walks that list. Object indices
// of the recording stay valid because Create fills its vectors in the frame's order. Steps point
// into the frame's draw states, so the frame must outlive the drawing, and DrawFrame needs a
// Create that succeeded.
const wchar_t WINDOW_CLASS[] = L"KvBenchStraight";

// The kind decides what a step's a, b, c and data mean. StateSteps and FrameSteps write them and
// the switch in DrawFrame reads them, so a change to one side must be made on the other.
enum EStepKind : uint8_t {
    STEP_RENDER,
    STEP_STAGE,
    STEP_SAMPLER,
    STEP_TEXTURE,
    STEP_VERTEX_SHADER,
    STEP_PIXEL_SHADER,
    STEP_DECLARATION,
    STEP_FVF,
    // The six constant kinds share one layout: a is the first register, b the number of registers,
    // and data points at the first value.
    STEP_VS_FLOAT,
    STEP_PS_FLOAT,
    STEP_VS_INT,
    STEP_PS_INT,
    STEP_VS_BOOL,
    STEP_PS_BOOL,
    STEP_TRANSFORM,
    STEP_VIEWPORT,
    STEP_STREAM,
    STEP_INDICES,
    STEP_DRAW,
    // Uses all fields: base vertex, vertex count, first index, and the triangle count carried in
    // the pointer.
    STEP_DRAW_INDEXED,
};

typedef std::vector<D3d9Step> Steps;

// Compares bytes, not values, which also works for arrays and structs. For floats this means that
// 0.0 and -0.0 differ, while a NaN equals an identical NaN, so an unchanged one costs no step.
template <class Value>
bool Differs(const Value& a, const Value& b) {
    return std::memcmp(&a, &b, sizeof(Value)) != 0;
}

// Runs of registers of `count` that differ between `from` and `to`, one step each.
template <class Register>
void ConstantRuns(EStepKind kind, const Register* from, const Register* to, uint32_t count, Steps* steps) {
    // If registers 3, 4 and 7 differ, this gives two steps: first 3 with count 2, then first 7
    // with count 1. Equal registers between runs are never sent.
    for (uint32_t i = 0; i < count;) {
        if (!Differs(from[i], to[i])) {
            ++i;
            continue;
        }
        uint32_t end = i + 1;
        while (end < count && Differs(from[end], to[end]))
            ++end;
        // The pointer goes into the recorded state itself, where the registers of a run lie side
        // by side, so nothing is copied.
        steps->push_back({kind, i, end - i, 0, &to[i]});
        i = end;
    }
}

// The steps that take the device from state `from` to state `to`.
void StateSteps(const D3d9DrawState& from, const D3d9DrawState& to, Steps* steps) {
    for (uint32_t i = 0; i < D3D9_RENDER_STATE_COUNT; ++i) {
        // Both sides use the table position i, but the step carries the Direct3D state number that
        // the call needs.
        if (from.render[i] != to.render[i])
            steps->push_back({STEP_RENDER, uint32_t(D3D9_RENDER_STATES[i]), to.render[i], 0, nullptr});
    }
    for (uint32_t stage = 0; stage < D3D9_STAGES; ++stage) {
        for (uint32_t i = 0; i < D3D9_STAGE_STATE_COUNT; ++i) {
            if (from.stage[stage][i] != to.stage[stage][i])
                steps->push_back({STEP_STAGE, stage, uint32_t(D3D9_STAGE_STATES[i]), to.stage[stage][i], nullptr});
        }
    }
    for (uint32_t sampler = 0; sampler < D3D9_SAMPLERS; ++sampler) {
        for (uint32_t i = 0; i < D3D9_SAMPLER_STATES; ++i) {
            // Position i stands for sampler state type i + 1, the same shift as in the recording.
            if (from.sampler[sampler][i] != to.sampler[sampler][i])
                steps->push_back({STEP_SAMPLER, sampler, i + 1, to.sampler[sampler][i], nullptr});
        }
        // D3D9_NONE passes through the unsigned field as 0xFFFFFFFF; DrawFrame casts it back to -1
        // and binds null.
        if (from.textures[sampler] != to.textures[sampler])
            steps->push_back({STEP_TEXTURE, sampler, uint32_t(to.textures[sampler]), 0, nullptr});
    }
    if (from.vertexShader != to.vertexShader)
        steps->push_back({STEP_VERTEX_SHADER, uint32_t(to.vertexShader), 0, 0, nullptr});
    if (from.pixelShader != to.pixelShader)
        steps->push_back({STEP_PIXEL_SHADER, uint32_t(to.pixelShader), 0, 0, nullptr});
    // A declaration takes precedence: the vertex format code matters only when the target draw has
    // none. Coming from a draw with a declaration, the code must be set even if its number is
    // unchanged, since the declaration replaced it.
    if (to.declaration != D3D9_NONE) {
        if (from.declaration != to.declaration)
            steps->push_back({STEP_DECLARATION, uint32_t(to.declaration), 0, 0, nullptr});
    } else if (from.declaration != D3D9_NONE || from.fvf != to.fvf) {
        steps->push_back({STEP_FVF, to.fvf, 0, 0, nullptr});
    }
    ConstantRuns(STEP_VS_FLOAT, from.vsFloat, to.vsFloat, D3D9_VS_CONSTANTS, steps);
    ConstantRuns(STEP_PS_FLOAT, from.psFloat, to.psFloat, D3D9_PS_CONSTANTS, steps);
    ConstantRuns(STEP_VS_INT, from.vsInt, to.vsInt, D3D9_INT_CONSTANTS, steps);
    ConstantRuns(STEP_PS_INT, from.psInt, to.psInt, D3D9_INT_CONSTANTS, steps);
    ConstantRuns(STEP_VS_BOOL, from.vsBool, to.vsBool, D3D9_BOOL_CONSTANTS, steps);
    ConstantRuns(STEP_PS_BOOL, from.psBool, to.psBool, D3D9_BOOL_CONSTANTS, steps);
    for (uint32_t i = 0; i < D3D9_TRANSFORM_COUNT; ++i) {
        if (Differs(from.transforms[i], to.transforms[i]))
            steps->push_back({STEP_TRANSFORM, uint32_t(D3D9_TRANSFORMS[i]), 0, 0, &to.transforms[i]});
    }
    if (Differs(from.viewport, to.viewport))
        steps->push_back({STEP_VIEWPORT, 0, 0, 0, &to.viewport});
}

// Every draw's steps; the first draw's states start from the last draw's, as from frame to frame.
// The stream and the index buffer are set at the start of each frame.
Steps FrameSteps(const D3d9Frame& frame) {
    Steps steps;
    if (frame.draws.empty())
        return steps;
    // Starts from the first draw's stride, so that draw needs no stream step of its own after the
    // one at the frame's start.
    UINT stride = frame.draws.front()->state.stride;
    bool wideIndices = false;
    // Likewise the index width starts as that of the first indexed draw; with no indexed draw it
    // stays at 16-bit.
    for (const auto& draw : frame.draws) {
        if (draw->indexed) {
            wideIndices = draw->wideIndices;
            break;
        }
    }
    // Set unconditionally, because the previous frame may have ended with another stride or index
    // width.
    steps.push_back({STEP_STREAM, stride, 0, 0, nullptr});
    steps.push_back({STEP_INDICES, wideIndices, 0, 0, nullptr});
    const D3d9Draw* last = frame.draws.back().get();
    for (const auto& draw : frame.draws) {
        StateSteps(last->state, draw->state, &steps);
        // All vertices sit in one buffer, so the stream changes only with the stride; the base
        // vertex finds the draw's place in it.
        if (draw->state.stride != stride) {
            stride = draw->state.stride;
            steps.push_back({STEP_STREAM, stride, 0, 0, nullptr});
        }
        if (draw->indexed && draw->wideIndices != wideIndices) {
            wideIndices = draw->wideIndices;
            steps.push_back({STEP_INDICES, wideIndices, 0, 0, nullptr});
        }
        // An indexed draw has four numbers but a step only three number fields, so the triangle
        // count travels as the pointer's value. It is never dereferenced; DrawFrame casts it back.
        if (draw->indexed)
            steps.push_back({STEP_DRAW_INDEXED, draw->baseVertex, draw->vertexCount, draw->firstIndex,
                             reinterpret_cast<const void*>(uintptr_t(draw->triangles))});
        else
            steps.push_back({STEP_DRAW, draw->baseVertex, draw->triangles, 0, nullptr});
        last = draw.get();
    }
    return steps;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Copies one level row by row from the recorded bits at `*at`, then moves `*at` past it, so levels
// must be filled in the order they were recorded.
template <class Bits>
void FillLevel(Bits bits, const D3DLOCKED_RECT& rect, const D3d9Texture& texture, uint32_t level, size_t* at) {
    const uint32_t pitch = texture.pitches[level];
    // The two pitches may differ. With 256 recorded and 320 locked, each row copies 256 bytes
    // while the target advances by 320 and the source by 256.
    const uint32_t copy = std::min(pitch, uint32_t(rect.Pitch));
    for (uint32_t row = 0; row < texture.rows[level]; ++row)
        std::memcpy(static_cast<uint8_t*>(rect.pBits) + size_t(row) * uint32_t(rect.Pitch), bits + *at + size_t(row) * pitch, copy);
    *at += size_t(pitch) * texture.rows[level];
}

// Makes the texture in the managed pool, where it can be locked and filled. Null means creation
// failed; a texture recorded without bits is still made, only left unfilled.
IDirect3DBaseTexture9* MakeTexture(IDirect3DDevice9* device, const D3d9Texture& texture) {
    const bool filled = !texture.bits.empty();
    size_t at = 0;
    if (texture.type == D3DRTYPE_TEXTURE) {
        IDirect3DTexture9* plain = nullptr;
        if (FAILED(device->CreateTexture(texture.width, texture.height, texture.levels, 0, texture.format,
                                         D3DPOOL_MANAGED, &plain, nullptr)))
            return nullptr;
        for (UINT level = 0; filled && level < texture.levels; ++level) {
            D3DLOCKED_RECT rect = {};
            // A failed lock ends the filling but keeps the texture, so its slot in m_textures
            // still holds an object.
            if (FAILED(plain->LockRect(level, &rect, nullptr, 0)))
                break;
            FillLevel(texture.bits.data(), rect, texture, level, &at);
            plain->UnlockRect(level);
        }
        return plain;
    }
    IDirect3DCubeTexture9* cube = nullptr;
    if (FAILED(device->CreateCubeTexture(texture.width, texture.levels, 0, texture.format, D3DPOOL_MANAGED, &cube,
                                         nullptr)))
        return nullptr;
    for (UINT face = 0; filled && face < 6; ++face) {
        for (UINT level = 0; level < texture.levels; ++level) {
            D3DLOCKED_RECT rect = {};
            if (FAILED(cube->LockRect(D3DCUBEMAP_FACES(face), level, &rect, nullptr, 0)))
                return cube;
            // Pitches and rows are listed face after face: with 9 levels, level 3 of face 2 is
            // entry 2 * 9 + 3 = 21.
            FillLevel(texture.bits.data(), rect, texture, face * texture.levels + level, &at);
            cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
        }
    }
    return cube;
}

// A static buffer holding `bytes` bytes of `data`; null when there are none or it cannot be made.
template <class Buffer, class Make>
Buffer* MakeBuffer(const void* data, size_t bytes, Make make) {
    Buffer* buffer = nullptr;
    // The size is tested first, so `make` is never asked for an empty buffer; a frame with only
    // 16-bit indices thus has a null m_wideIndices.
    if (!bytes || FAILED(make(UINT(bytes), &buffer)))
        return nullptr;
    void* target = nullptr;
    // Offset and size 0 lock the whole buffer.
    if (SUCCEEDED(buffer->Lock(0, 0, &target, 0))) {
        std::memcpy(target, data, bytes);
        buffer->Unlock();
    }
    return buffer;
}

// Null entries are expected: a shader or texture that could not be made keeps its place so that
// the later indices stay right.
template <class Object>
void ReleaseAll(std::vector<Object*>* objects) {
    for (Object* object : *objects) {
        if (object)
            object->Release();
    }
    objects->clear();
}

}  // namespace

CD3d9Straight::~CD3d9Straight() {
    Release();
}

// Copes with any state Create may have stopped in, and a second call finds only nulls and empty
// vectors.
void CD3d9Straight::Release() {
    ReleaseAll(&m_vertexShaders);
    ReleaseAll(&m_pixelShaders);
    ReleaseAll(&m_declarations);
    ReleaseAll(&m_textures);
    // The order matters: buffers before the device that made them, the device before the Direct3D
    // object, and the window last, since the device presents to it.
    for (IUnknown** object : {reinterpret_cast<IUnknown**>(&m_vertices), reinterpret_cast<IUnknown**>(&m_indices),
                              reinterpret_cast<IUnknown**>(&m_wideIndices), reinterpret_cast<IUnknown**>(&m_device),
                              reinterpret_cast<IUnknown**>(&m_d3d)}) {
        if (*object)
            (*object)->Release();
        *object = nullptr;
    }
    if (m_window)
        DestroyWindow(m_window);
    m_window = nullptr;
}

bool CD3d9Straight::Create(const D3d9Frame& frame) {
    // A copy, because the recorded parameters name the other device's window and perhaps a
    // full-screen mode.
    D3DPRESENT_PARAMETERS params = frame.presentation;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WINDOW_CLASS;
    // The result is not needed: for a second object in the same process the class is already
    // registered, and CreateWindowW finds it by name.
    RegisterClassW(&windowClass);
    m_window = CreateWindowW(WINDOW_CLASS, L"Direct3D 9 straight", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             int(params.BackBufferWidth), int(params.BackBufferHeight), nullptr, nullptr,
                             windowClass.hInstance, nullptr);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_window || !m_d3d)
        return false;
    params.hDeviceWindow = m_window;
    params.Windowed = TRUE;
    // A windowed device must have a refresh rate of 0, whatever the recording says.
    params.FullScreen_RefreshRateInHz = 0;
    if (FAILED(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                   &params, &m_device)))
        return false;
    for (const auto& code : frame.vertexShaders) {
        IDirect3DVertexShader9* shader = nullptr;
        m_device->CreateVertexShader(code.data(), &shader);
        // Pushed even when null, so that m_vertexShaders[i] matches vertexShaders[i] of the frame.
        m_vertexShaders.push_back(shader);
    }
    for (const auto& code : frame.pixelShaders) {
        IDirect3DPixelShader9* shader = nullptr;
        m_device->CreatePixelShader(code.data(), &shader);
        m_pixelShaders.push_back(shader);
    }
    for (const auto& elements : frame.declarations) {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        m_device->CreateVertexDeclaration(elements.data(), &declaration);
        m_declarations.push_back(declaration);
    }
    for (const D3d9Texture& texture : frame.textures)
        m_textures.push_back(MakeTexture(m_device, texture));
    m_vertices = MakeBuffer<IDirect3DVertexBuffer9>(
        frame.vertices.data(), frame.vertices.size(), [this](UINT bytes, IDirect3DVertexBuffer9** buffer) {
            // The vertex format is given as 0, since one buffer holds vertices of several layouts
            // and strides.
            return m_device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, buffer, nullptr);
        });
    // Returns a maker for the given index format, in the form MakeBuffer calls, so both index
    // buffers share the creation code.
    auto indexBuffer = [this](D3DFORMAT format) {
        return [this, format](UINT bytes, IDirect3DIndexBuffer9** buffer) {
            return m_device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, buffer, nullptr);
        };
    };
    m_indices = MakeBuffer<IDirect3DIndexBuffer9>(frame.indices.data(), frame.indices.size() * 2,
                                                  indexBuffer(D3DFMT_INDEX16));
    m_wideIndices = MakeBuffer<IDirect3DIndexBuffer9>(frame.wideIndices.data(), frame.wideIndices.size() * 4,
                                                      indexBuffer(D3DFMT_INDEX32));
    // Keeps pointers to the states inside the frame's draws.
    m_steps = FrameSteps(frame);
    // Missing index buffers do not count as failure, as a frame may lack either width; a frame
    // without vertex bytes does.
    return m_vertices != nullptr;
}

// Makes no comparisons and no decisions about state; that work was done in FrameSteps, so the
// loop's cost is mainly the device calls.
void CD3d9Straight::DrawFrame() {
    // No rectangles means the whole viewport is cleared: colour to 0, depth to 1.0 (the far end)
    // and stencil to 0.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    m_device->BeginScene();
    for (const D3d9Step& step : m_steps) {
        switch (EStepKind(step.kind)) {
        case STEP_RENDER: m_device->SetRenderState(D3DRENDERSTATETYPE(step.a), step.b); break;
        case STEP_STAGE: m_device->SetTextureStageState(step.a, D3DTEXTURESTAGESTATETYPE(step.b), step.c); break;
        case STEP_SAMPLER: m_device->SetSamplerState(step.a, D3DSAMPLERSTATETYPE(step.b), step.c); break;
        case STEP_TEXTURE:
            m_device->SetTexture(step.a, int32_t(step.b) == D3D9_NONE ? nullptr : m_textures[step.b]);
            break;
        case STEP_VERTEX_SHADER:
            m_device->SetVertexShader(int32_t(step.a) == D3D9_NONE ? nullptr : m_vertexShaders[step.a]);
            break;
        case STEP_PIXEL_SHADER:
            // A null shader switches that part of the pipeline back to fixed-function drawing.
            m_device->SetPixelShader(int32_t(step.a) == D3D9_NONE ? nullptr : m_pixelShaders[step.a]);
            break;
        case STEP_DECLARATION: m_device->SetVertexDeclaration(m_declarations[step.a]); break;
        case STEP_FVF: m_device->SetFVF(step.a); break;
        case STEP_VS_FLOAT: m_device->SetVertexShaderConstantF(step.a, static_cast<const float*>(step.data), step.b); break;
        case STEP_PS_FLOAT: m_device->SetPixelShaderConstantF(step.a, static_cast<const float*>(step.data), step.b); break;
        case STEP_VS_INT: m_device->SetVertexShaderConstantI(step.a, static_cast<const int*>(step.data), step.b); break;
        case STEP_PS_INT: m_device->SetPixelShaderConstantI(step.a, static_cast<const int*>(step.data), step.b); break;
        case STEP_VS_BOOL: m_device->SetVertexShaderConstantB(step.a, static_cast<const BOOL*>(step.data), step.b); break;
        case STEP_PS_BOOL: m_device->SetPixelShaderConstantB(step.a, static_cast<const BOOL*>(step.data), step.b); break;
        case STEP_TRANSFORM:
            m_device->SetTransform(D3DTRANSFORMSTATETYPE(step.a), static_cast<const D3DMATRIX*>(step.data));
            break;
        case STEP_VIEWPORT: m_device->SetViewport(static_cast<const D3DVIEWPORT9*>(step.data)); break;
        // The buffer offset stays 0 because each draw's base vertex already counts from the
        // buffer's start in strides.
        case STEP_STREAM: m_device->SetStreamSource(0, m_vertices, 0, step.a); break;
        case STEP_INDICES: m_device->SetIndices(step.a ? m_wideIndices : m_indices); break;
        case STEP_DRAW: m_device->DrawPrimitive(D3DPT_TRIANGLELIST, step.a, step.b); break;
        case STEP_DRAW_INDEXED:
            // The lowest index is given as 0, so step.b states the range of vertices, from the
            // base vertex on, that the indices may reach.
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, INT(step.a), 0, step.b, step.c,
                                           UINT(reinterpret_cast<uintptr_t>(step.data)));
            break;
        }
    }
    m_device->EndScene();
    m_device->Present(nullptr, nullptr, nullptr, nullptr);
}
