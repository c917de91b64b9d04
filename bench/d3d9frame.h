// One frame's draws as Direct3D 9 saw them, and the same frame drawn straight through Direct3D 9.
// The recording (d3d9record.cpp) takes, at each draw of the Direct3D 9 back end (its draw hook),
// the device's whole state, its shaders, declarations and textures, and the vertices and indices
// the draw reads. The straight drawing (d3d9straight.cpp) is the reference a benchmark measures
// the back end against: a program of our own that holds those triangles in static buffers and,
// per draw, sets only the states that differ from the draw before, as a plain Direct3D program
// would.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <vector>

// Render states, texture stage states and sampler states a draw's state holds, in these orders.
extern const D3DRENDERSTATETYPE D3D9_RENDER_STATES[];
extern const uint32_t D3D9_RENDER_STATE_COUNT;
extern const D3DTEXTURESTAGESTATETYPE D3D9_STAGE_STATES[];
extern const uint32_t D3D9_STAGE_STATE_COUNT;

const uint32_t D3D9_STAGES = 8;
const uint32_t D3D9_SAMPLERS = 16;
const uint32_t D3D9_SAMPLER_STATES = 13;  // D3DSAMP_ADDRESSU (1) to D3DSAMP_DMAPOFFSET (13)
const uint32_t D3D9_VS_CONSTANTS = 256;
const uint32_t D3D9_PS_CONSTANTS = 224;
const uint32_t D3D9_INT_CONSTANTS = 16;
const uint32_t D3D9_BOOL_CONSTANTS = 16;
// View, projection, the eight texture transforms and the world: what fixed-function drawing reads.
const D3DTRANSFORMSTATETYPE D3D9_TRANSFORMS[] = {
    D3DTS_VIEW,     D3DTS_PROJECTION, D3DTS_TEXTURE0, D3DTS_TEXTURE1, D3DTS_TEXTURE2, D3DTS_TEXTURE3,
    D3DTS_TEXTURE4, D3DTS_TEXTURE5,   D3DTS_TEXTURE6, D3DTS_TEXTURE7, D3DTS_WORLD,
};
const uint32_t D3D9_TRANSFORM_COUNT = sizeof(D3D9_TRANSFORMS) / sizeof(D3D9_TRANSFORMS[0]);
const int32_t D3D9_NONE = -1;

// Everything of the device a draw depends on; objects are indices into the recording's lists.
struct D3d9DrawState {
    DWORD render[128];
    DWORD stage[D3D9_STAGES][32];
    DWORD sampler[D3D9_SAMPLERS][D3D9_SAMPLER_STATES];
    int32_t textures[D3D9_SAMPLERS];
    int32_t vertexShader;
    int32_t pixelShader;
    int32_t declaration;
    DWORD fvf;
    UINT stride;
    float vsFloat[D3D9_VS_CONSTANTS][4];
    float psFloat[D3D9_PS_CONSTANTS][4];
    int vsInt[D3D9_INT_CONSTANTS][4];
    int psInt[D3D9_INT_CONSTANTS][4];
    BOOL vsBool[D3D9_BOOL_CONSTANTS];
    BOOL psBool[D3D9_BOOL_CONSTANTS];
    D3DMATRIX transforms[D3D9_TRANSFORM_COUNT];
    D3DVIEWPORT9 viewport;
};

// A draw's triangles: `vertexCount` vertices from `baseVertex` of the straight vertex buffer (in
// units of the state's stride), and `triangles` triangles of indices from `firstIndex` of the
// straight index buffer (of `wideIndices` 32-bit indices or not), or none (`indexed` false: the
// vertices in order).
struct D3d9Draw {
    D3d9DrawState state;
    bool indexed;
    bool wideIndices;
    uint32_t baseVertex;
    uint32_t vertexCount;
    uint32_t firstIndex;
    uint32_t triangles;
};

struct D3d9Texture {
    D3DRESOURCETYPE type;  // D3DRTYPE_TEXTURE or D3DRTYPE_CUBETEXTURE
    D3DFORMAT format;
    UINT width, height, levels;
    // Level by level (each cube face's levels in turn): rows of `pitches` bytes; empty when the
    // texture could not be read (a render target), which the straight drawing leaves unfilled.
    std::vector<uint32_t> pitches;
    std::vector<uint32_t> rows;
    std::vector<uint8_t> bits;
};

struct D3d9Frame {
    // The device's back buffer, depth buffer and presentation, as its swap chain gives them.
    D3DPRESENT_PARAMETERS presentation;
    std::vector<std::unique_ptr<D3d9Draw>> draws;
    std::vector<std::vector<DWORD>> vertexShaders;
    std::vector<std::vector<DWORD>> pixelShaders;
    std::vector<std::vector<D3DVERTEXELEMENT9>> declarations;
    std::vector<D3d9Texture> textures;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> wideIndices;
    // Draws whose state or triangles could not be read back; the straight drawing skips them.
    uint32_t unreadable = 0;
};

// Records into `frame` every draw of the Direct3D 9 back end from now on (null: stops recording).
void D3d9RecordDraws(D3d9Frame* frame);

// One call of the straight drawing: its kind (d3d9straight.cpp) and arguments.
struct D3d9Step {
    uint32_t kind;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    const void* data;
};

// The reference: `frame` drawn straight through Direct3D 9 on a window and device of its own.
class CD3d9Straight {
public:
    CD3d9Straight() = default;
    ~CD3d9Straight();
    CD3d9Straight(const CD3d9Straight&) = delete;
    CD3d9Straight& operator=(const CD3d9Straight&) = delete;

    // Makes a window, a device presenting as the recorded one did and the frame's objects; false
    // when any cannot be made.
    bool Create(const D3d9Frame& frame);
    // Clears, draws the frame and presents it.
    void DrawFrame();

private:
    void Release();

    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::vector<IDirect3DVertexShader9*> m_vertexShaders;
    std::vector<IDirect3DPixelShader9*> m_pixelShaders;
    std::vector<IDirect3DVertexDeclaration9*> m_declarations;
    std::vector<IDirect3DBaseTexture9*> m_textures;
    IDirect3DVertexBuffer9* m_vertices = nullptr;
    IDirect3DIndexBuffer9* m_indices = nullptr;
    IDirect3DIndexBuffer9* m_wideIndices = nullptr;
    std::vector<D3d9Step> m_steps;
};
