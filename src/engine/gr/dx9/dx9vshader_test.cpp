// The generated vertex shaders against Wine's own assembler and Direct3D: the tokens of every key
// equal what D3DXAssembleShader makes of their text, Direct3D accepts them, and a lit, hazed grid
// of vertices drawn with them gives the colours and haze that numpy computes from the formulas.
// Then the shader cache: shared precompiled shaders, ids, lowering of refused keys, corrupt data.
#include <gtest/gtest.h>

#include <d3dx9shader.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/os/win32/oslibrary.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/dx9/dx9vshaderint.h"
#include "testkit/fuzz.h"
#include "testkit/guard.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// --- Tokens as assembler text, for Wine's assembler to read back ---

const char* const OPCODE_NAMES[] = {"nop", "mov", "add", "sub", "mad", "mul", "rcp", "rsq", "dp3", "dp4", "min",
                                    "max", "slt", "sge", "exp", "log", "lit", "dst", "lrp", "frc", "m4x4", "m4x3",
                                    "m3x4", "m3x3"};
const uint32_t OPCODE_SOURCES[] = {0, 1, 2, 2, 3, 2, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 3, 1, 2, 2, 2, 2};

std::string RegisterText(uint32_t token) {
    uint32_t number = token & DX_REG_NUMBER_MASK;
    char text[32];
    switch (token & DX_REG_TYPE_MASK) {
    case DX_REG_TEMP:
        std::snprintf(text, sizeof(text), "r%u", number);
        break;
    case DX_REG_INPUT:
        std::snprintf(text, sizeof(text), "v%u", number);
        break;
    case DX_REG_CONST:
        if (token & DX_REG_RELATIVE)
            std::snprintf(text, sizeof(text), "c[a0.x + %u]", number);
        else
            std::snprintf(text, sizeof(text), "c%u", number);
        break;
    case DX_REG_ADDR:
        std::snprintf(text, sizeof(text), "a%u", number);
        break;
    case DX_REG_RASTOUT:
        return number == 0 ? "oPos" : number == 1 ? "oFog" : "oPts";
    case DX_REG_ATTROUT:
        std::snprintf(text, sizeof(text), "oD%u", number);
        break;
    default:
        std::snprintf(text, sizeof(text), "oT%u", number);
        break;
    }
    return text;
}

std::string DstText(uint32_t token) {
    std::string text = RegisterText(token);
    uint32_t mask = (token >> 16) & 0xF;
    if (mask != 0xF) {
        text += '.';
        for (int i = 0; i < 4; ++i) {
            if (mask & 1u << i)
                text += "xyzw"[i];
        }
    }
    return text;
}

std::string SrcText(uint32_t token) {
    std::string text = ((token >> 24) & 0xF) == 1 ? "-" : "";
    text += RegisterText(token);
    uint32_t swizzle = (token >> 16) & 0xFF;
    if (swizzle == DX_SWZ_XYZW)
        return text;
    text += '.';
    if (swizzle == DX_SWZ_X || swizzle == DX_SWZ_Y || swizzle == DX_SWZ_Z || swizzle == DX_SWZ_W)
        return text + "xyzw"[swizzle & 3];
    for (int i = 0; i < 4; ++i)
        text += "xyzw"[(swizzle >> (2 * i)) & 3];
    return text;
}

// The text of a generated stream; an empty string for a token it does not know.
std::string Disassemble(const std::vector<uint32_t>& tokens) {
    static const std::map<uint32_t, const char*> USAGES = {{0, "position"}, {2, "blendindices"}, {3, "normal"},
                                                           {5, "texcoord"}, {6, "tangent"},      {7, "binormal"},
                                                           {10, "color"}};
    std::ostringstream text;
    if (tokens.empty() || tokens[0] != DX_VS_VERSION_TOKEN)
        return "";
    text << "vs_1_1\n";
    size_t i = 1;
    while (i < tokens.size() && tokens[i] != DX_VS_END_TOKEN) {
        uint32_t op = tokens[i++];
        if (op == DX_OP_DEF) {
            float values[4];
            std::memcpy(values, &tokens[i + 1], 16);
            char line[160];
            std::snprintf(line, sizeof(line), "def %s, %.9g, %.9g, %.9g, %.9g\n", DstText(tokens[i]).c_str(),
                          double(values[0]), double(values[1]), double(values[2]), double(values[3]));
            text << line;
            i += 5;
        } else if (op == DX_OP_DCL) {
            uint32_t usage = tokens[i] & 0x1F;
            uint32_t index = (tokens[i] >> 16) & 0xF;
            if (!USAGES.count(usage))
                return "";
            text << "dcl_" << USAGES.at(usage);
            if (index)
                text << index;
            text << " " << DstText(tokens[i + 1]) << "\n";
            i += 2;
        } else if (op < std::size(OPCODE_NAMES)) {
            text << OPCODE_NAMES[op] << " " << DstText(tokens[i++]);
            for (uint32_t s = 0; s < OPCODE_SOURCES[op]; ++s)
                text << ", " << SrcText(tokens[i++]);
            text << "\n";
        } else {
            return "";
        }
    }
    return text.str();
}

// --- Wine's assembler ---

typedef HRESULT(WINAPI* AssembleProc)(const char* data, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                                      DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors);

struct Assembler {
    HMODULE module = OsLoadSystemLibrary(L"d3dx9_43.dll");
    AssembleProc assemble = module ? OsGetProc<AssembleProc>(module, "D3DXAssembleShader") : nullptr;

    ~Assembler() {
        if (module)
            FreeLibrary(module);
    }

    // The tokens of `text`; empty with the assembler's message in `*errors` when it refuses it.
    std::vector<uint32_t> Run(const std::string& text, std::string* errors) {
        ID3DXBuffer* shader = nullptr;
        ID3DXBuffer* messages = nullptr;
        HRESULT result = assemble(text.c_str(), UINT(text.size()), nullptr, nullptr, 0, &shader, &messages);
        std::vector<uint32_t> tokens;
        if (messages) {
            *errors = std::string(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
            messages->Release();
        }
        if (SUCCEEDED(result) && shader) {
            const uint32_t* words = static_cast<const uint32_t*>(shader->GetBufferPointer());
            tokens.assign(words, words + shader->GetBufferSize() / 4);
        }
        if (shader)
            shader->Release();
        return tokens;
    }
};

// --- A Direct3D device of Wine's, on a hidden window ---

struct Device {
    HMODULE module = OsLoadSystemLibrary(L"d3d9.dll");
    IDirect3D9* d3d = nullptr;
    HWND window = nullptr;
    IDirect3DDevice9* device = nullptr;
    static const UINT SIZE = 64;

    Device() {
        typedef IDirect3D9*(WINAPI * CreateProc)(UINT);
        CreateProc create = module ? OsGetProc<CreateProc>(module, "Direct3DCreate9") : nullptr;
        d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        window = CreateWindowExW(0, L"STATIC", L"vshader", WS_POPUP, 0, 0, SIZE, SIZE, nullptr, nullptr, nullptr,
                                 nullptr);
        if (!d3d || !window)
            return;
        D3DPRESENT_PARAMETERS present = {};
        present.BackBufferWidth = SIZE;
        present.BackBufferHeight = SIZE;
        present.BackBufferFormat = D3DFMT_X8R8G8B8;
        present.BackBufferCount = 1;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.hDeviceWindow = window;
        present.Windowed = TRUE;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &present, &device)))
            device = nullptr;
    }
    ~Device() {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        if (window)
            DestroyWindow(window);
        if (module)
            FreeLibrary(module);
    }
};

struct Key {
    const char* what;
    uint32_t lighting;
    uint32_t fvf;
    std::vector<uint32_t> texGen;
};

const uint32_t FVF_XYZ = 0x2;
const uint32_t FVF_SKINNED = 0x1006;  // one blend value, the last as a colour: a group index
const uint32_t FVF_TEX1 = 0x100;
const uint32_t FVF_TEX2 = 0x200;
const uint32_t HAZE_NONE = DX_HAZE_NONE << DX_LIGHTING_HAZE_SHIFT;
const uint32_t HAZE_HEIGHT = DX_HAZE_HEIGHT << DX_LIGHTING_HAZE_SHIFT;
const uint32_t BONES = 10;

uint32_t Lights(uint32_t directional, uint32_t point) {
    return directional | point << DX_LIGHTING_POINT_COUNT_SHIFT;
}

uint32_t Word(uint32_t coord, uint32_t space, uint32_t flags = 0) {
    return coord | space << TEXGEN_SPACE_SHIFT | flags;
}

const std::vector<Key>& Keys() {
    static const std::vector<Key> KEYS = {
        {"example", 0x101, 0x112, {0}},
        {"bare", HAZE_NONE, FVF_XYZ, {}},
        {"seven directional lights", DX_LIGHTING_DIFFUSE | Lights(7, 0), 0x12, {}},
        {"directional and point lights, height haze, eye facing, wrap",
         DX_LIGHTING_DIFFUSE | DX_LIGHTING_EYE_FACING | DX_LIGHTING_WRAP | HAZE_HEIGHT | Lights(3, 4), 0x12, {}},
        {"dual lighting at half value", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | DX_LIGHTING_HALF_OUTPUT | Lights(2, 2),
         0x12, {}},
        {"dual lighting without diffuse", DX_LIGHTING_DUAL | Lights(3, 1), 0x12, {}},
        {"dual lighting with one light", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | Lights(1, 0), 0x12, {}},
        {"vertex colour", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | DX_LIGHTING_EYE_FACING | Lights(2, 1), 0x52, {}},
        {"no normal, no colour", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | Lights(2, 1), FVF_XYZ, {}},
        {"skinned, lit, hazed, reflected eye",
         DX_LIGHTING_DIFFUSE | Lights(2, 2) | HAZE_HEIGHT,
         FVF_SKINNED | 0x10 | FVF_TEX1,
         {Word(TEXGEN_EYE, TEXGEN_SPACE_WORLD, TEXGEN_REFLECT | TEXGEN_XYZ), 0,
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_VIEW, TEXGEN_XYZ)}},
        {"skinned tangent space", DX_LIGHTING_DIFFUSE | Lights(1, 0), FVF_SKINNED | 0x30010 | FVF_TEX1,
         {Word(TEXGEN_LIGHT, TEXGEN_SPACE_TANGENT), Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_TANGENT),
          Word(TEXGEN_EYE, TEXGEN_SPACE_TANGENT), Word(TEXGEN_LIGHT, TEXGEN_SPACE_OBJECT)}},
        {"packed tangent frame", DX_LIGHTING_DIFFUSE | Lights(1, 1), 0x40002 | FVF_TEX2,
         {1, Word(TEXGEN_EYE, TEXGEN_SPACE_TANGENT), Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_VIEW),
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_TANGENT, TEXGEN_REFLECT), Word(TEXGEN_LIGHT, TEXGEN_SPACE_WORLD)}},
        {"depth, bias, matrices, colours", DX_LIGHTING_DIFFUSE | Lights(1, 0), 0x12 | FVF_TEX1,
         {TEXGEN_DEPTH, Word(TEXGEN_NORMAL, TEXGEN_SPACE_WORLD, TEXGEN_BIAS | TEXGEN_MATRIX3),
          Word(TEXGEN_POSITION, TEXGEN_SPACE_VIEW, TEXGEN_MATRIX2 | TEXGEN_XYZW),
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_OBJECT, TEXGEN_COLOR),
          Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_WORLD, TEXGEN_COLOR | TEXGEN_COLOR_WYZX), TEXGEN_NONE,
          Word(0, 0, TEXGEN_MATRIX3 | TEXGEN_XYZW)}},
        {"spaces and missing sets", HAZE_NONE, 0x12 | FVF_TEX1,
         {Word(TEXGEN_POSITION, TEXGEN_SPACE_OBJECT), Word(TEXGEN_POSITION, TEXGEN_SPACE_WORLD, TEXGEN_XYZ),
          Word(TEXGEN_EYE, TEXGEN_SPACE_VIEW, TEXGEN_REFLECT), Word(3, 0), Word(5, 0, TEXGEN_COLOR),
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_OBJECT, TEXGEN_REFLECT | TEXGEN_XYZW)}},
    };
    return KEYS;
}

std::vector<uint32_t> Generate(const Key& key, DxShaderBindings* bindings, bool* fits = nullptr) {
    TArray<uint32_t> tokens(64);
    bool ok = Dx9ShaderGenerate(&tokens, bindings, key.lighting, key.fvf, uint32_t(key.texGen.size()),
                                key.texGen.data(), BONES);
    if (fits)
        *fits = ok;
    return std::vector<uint32_t>(tokens.begin(), tokens.end());
}

// Wine's assembler writes the declarations before the defs, wherever the text has them; Direct3D
// takes either order. Our stream (defs first) in the assembler's order, to compare it token by token.
std::vector<uint32_t> AssemblerLayout(const std::vector<uint32_t>& tokens) {
    std::vector<uint32_t> defs;
    std::vector<uint32_t> rest(tokens.begin(), tokens.begin() + (tokens.empty() ? 0 : 1));
    size_t i = 1;
    while (i + 6 <= tokens.size() && tokens[i] == DX_OP_DEF) {
        defs.insert(defs.end(), tokens.begin() + i, tokens.begin() + i + 6);
        i += 6;
    }
    while (i + 3 <= tokens.size() && tokens[i] == DX_OP_DCL) {
        rest.insert(rest.end(), tokens.begin() + i, tokens.begin() + i + 3);
        i += 3;
    }
    rest.insert(rest.end(), defs.begin(), defs.end());
    rest.insert(rest.end(), tokens.begin() + i, tokens.end());
    return rest;
}

std::string Hex(const std::vector<uint32_t>& tokens) {
    std::string text;
    char word[12];
    for (uint32_t token : tokens) {
        std::snprintf(word, sizeof(word), "%08x ", token);
        text += word;
    }
    return text;
}

}  // namespace

TEST(Dx9VertexShader, ExampleEqualsWineAssemblerAndBindsSevenConstants) {
    // The example key: one directional light, distance haze, diffuse; position, normal and one
    // coordinate set, copied to oT0. Its text as a shader writer would put it.
    const char* const TEXT =
        "vs_1_1\n"
        "def c14, 0, 1, 0, 0\n"
        "dcl_position v0\n"
        "dcl_normal v2\n"
        "dcl_texcoord0 v7\n"
        "m4x4 oPos, v0, c0\n"
        "mov r0, c4\n"
        "m3x3 r1.xyz, v2, c5\n"
        "dp3 r1.w, r1, r1\n"
        "rsq r1.w, r1.w\n"
        "mul r1.xyz, r1, r1.w\n"
        "dp3 r2.x, r1, -c8\n"
        "max r2.x, r2.x, c14.x\n"
        "mad r0, r2.x, c9, r0\n"
        "mov oD0.xyz, r0\n"
        "mov oD0.w, c14.y\n"
        "mov oT0.xy, v7\n"
        "dp4 r0.z, v0, c13\n"
        "mad oFog, -r0.z, c10.z, c10.w\n";
    Assembler assembler;
    ASSERT_NE(nullptr, assembler.assemble);
    std::string errors;
    std::vector<uint32_t> expected = assembler.Run(TEXT, &errors);
    ASSERT_FALSE(expected.empty()) << errors;

    DxShaderBindings bindings;
    std::vector<uint32_t> tokens = Generate(Keys()[0], &bindings);
    EXPECT_EQ(Hex(expected), Hex(AssemblerLayout(tokens)));

    const DxShaderBinding BINDINGS[] = {{DX_GC_WORLD_VIEW_PROJ, 0 | 4 << 16}, {DX_GC_LIGHT_AMBIENT, 4 | 1 << 16},
                                        {DX_GC_WORLD, 5 | 3 << 16},          {DX_GC_LIGHT_DIR_DIR0, 8 | 1 << 16},
                                        {DX_GC_LIGHT_DIR_DIFFUSE0, 9 | 1 << 16}, {DX_GC_HAZE_PARAMS, 10 | 1 << 16},
                                        {DX_GC_WORLD_VIEW, 11 | 3 << 16}};
    ASSERT_EQ(std::size(BINDINGS), bindings.Count());
    for (uint32_t i = 0; i < bindings.Count(); ++i) {
        EXPECT_EQ(BINDINGS[i].id, bindings[i].id) << "binding " << i;
        EXPECT_EQ(BINDINGS[i].registers, bindings[i].registers) << "binding " << i;
    }
}

TEST(Dx9VertexShader, EveryKeyEqualsWineAssemblerAndDirect3DAcceptsIt) {
    Assembler assembler;
    ASSERT_NE(nullptr, assembler.assemble);
    Device device;
    ASSERT_NE(nullptr, device.device);
    for (const Key& key : Keys()) {
        DxShaderBindings bindings;
        bool fits = false;
        std::vector<uint32_t> tokens = Generate(key, &bindings, &fits);
        EXPECT_TRUE(fits) << key.what;
        std::string text = Disassemble(tokens);
        ASSERT_FALSE(text.empty()) << key.what << ": " << Hex(tokens);
        std::string errors;
        std::vector<uint32_t> expected = assembler.Run(text, &errors);
        EXPECT_EQ(Hex(expected), Hex(AssemblerLayout(tokens))) << key.what << "\n" << text << errors;
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader))
            << key.what << "\n" << text;
        if (shader)
            shader->Release();
        // Every constant below the bone palette, the palette itself at 53 with 3 per bone.
        for (const DxShaderBinding& binding : bindings) {
            uint32_t first = binding.registers & 0xFFFF;
            uint32_t count = binding.registers >> 16;
            if (binding.id == DX_GC_BONES)
                EXPECT_EQ(DX_BONES_REGISTER | 3 * BONES << 16, binding.registers) << key.what;
            else
                EXPECT_LE(first + count, SHADER_MAX_VS_CONST) << key.what << " constant " << binding.id;
        }
    }
}

namespace {

// The formulas of lighting and haze, per vertex, written out in numpy: directional lights give
// colour x max(N.L, 0) (wrapped: ((N.L) 0.5 + 0.5)^2), point lights colour x max(N.L, 0) x
// intensity / distance inside their range, the ambient term adds; dual lighting keeps light 0
// apart. Haze is -depth x params.z + params.w, with height haze the larger of the fade and the
// smaller of the distance and height factors. Prints per vertex whether it lies on a light's range
// edge, then the bytes of oD0, oD1 and oD0 fogged into the fog colour.
const char* const FORMULAS = R"(
import sys
import numpy as np
lines = sys.stdin.read().split('\n')
lighting = int(lines[0])
fog_colour = np.array([float(x) for x in lines[1].split()])
c = {}
vertices = []
for line in lines[2:]:
    t = line.split()
    if not t:
        continue
    if t[0] == 'c':
        c[int(t[1])] = np.array([float(x) for x in t[2:]]).reshape(-1, 4)
    else:
        vertices.append([float(x) for x in t[1:]])
WORLD, WORLD_VIEW, AMBIENT = 3, 4, 6
DIR_DIFFUSE, DIR_DIR, PT_DIFFUSE, PT_POS = 7, 15, 23, 31
HAZE_HEIGHT, HAZE_PARAMS = 51, 52
diffuse, dual = lighting & 0x100, lighting & 0x200
wrap, half = lighting & 0x800, lighting & 0x1000
dirs, points, haze = lighting & 7, (lighting >> 3) & 7, (lighting >> 6) & 3
def byte(x):
    return int(np.floor(np.clip(x, 0.0, 1.0) * 255.0 + 0.5))
for v in vertices:
    p = np.array(v[0:3] + [1.0])
    n = np.array(v[3:6])
    world = c[WORLD]
    pos = world @ p
    normal = world[:, 0:3] @ n
    normal = normal / np.linalg.norm(normal)
    main = np.zeros(4)
    other = c[AMBIENT][0].copy()
    if not dual:
        main, other = other, None
    edge = 0
    for i in range(dirs):
        if dual and not diffuse and i == 0:
            continue
        t = normal @ -c[DIR_DIR + i][0][0:3]
        if wrap:
            t = (t * 0.5 + 0.5) ** 2
        term = max(t, 0.0) * c[DIR_DIFFUSE + i][0]
        if dual and i > 0:
            other += term
        else:
            main += term
    for i in range(points):
        light, colour = c[PT_POS + i][0], c[PT_DIFFUSE + i][0]
        d = light[0:3] - pos
        distance = np.linalg.norm(d)
        edge |= abs(distance - colour[3]) < 1e-3
        if distance < colour[3]:
            term = max(normal @ d / distance, 0.0) / distance * light[3] * colour
            if dual:
                other += term
            else:
                main += term
    scale = 0.5 if half else 1.0
    if dual:
        d0 = main if dirs + points == 1 else main + np.minimum(other, 0.0)
        d1 = other
    else:
        d0, d1 = main, np.zeros(4)
    d0, d1 = d0[0:3] * scale, d1[0:3] * scale
    depth = c[WORLD_VIEW][2] @ p
    params = c[HAZE_PARAMS][0]
    fog = -depth * params[2] + params[3]
    if haze == 1:
        height = c[HAZE_HEIGHT][0]
        fog = max(min(fog, -pos[2] * height[2] + height[3]), -depth * height[1] + 1.0)
    fog = float(np.clip(fog, 0.0, 1.0))
    fogged = fog * np.clip(d0, 0.0, 1.0) + (1.0 - fog) * fog_colour
    print(int(edge), *[byte(x) for x in d0], *[byte(x) for x in d1], *[byte(x) for x in fogged])
)";

struct GridVertex {
    float position[3];
    float normal[3];
};

// Values of the generator constants the lit, hazed grid reads (row k of a matrix in register k).
const std::map<uint32_t, std::vector<float>>& GridConstants() {
    static const float WORLD[12] = {0.8f, -0.5f, 0.1f, 0.3f, 0.5f, 0.8f, 0, -0.2f, 0, 0.1f, 1.1f, 0.5f};
    static const float VIEW[12] = {0.9f, 0, 0.4f, 0, 0, 1, 0, 0, 0.3f, -0.2f, 0.9f, 4};
    static const std::map<uint32_t, std::vector<float>> CONSTANTS = [] {
        // The view depth comes from view x world position or from world-view x object position,
        // as the shader has the world position at hand or not: the two must agree.
        std::vector<float> worldView(12);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                float sum = column == 3 ? VIEW[4 * row + 3] : 0.0f;
                for (int k = 0; k < 3; ++k)
                    sum += VIEW[4 * row + k] * WORLD[4 * k + column];
                worldView[4 * row + column] = sum;
            }
        }
        return std::map<uint32_t, std::vector<float>>{
            // x and y are the clip position itself, so that each vertex lands on its own pixel.
            {DX_GC_WORLD_VIEW_PROJ, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1}},
            {DX_GC_WORLD, std::vector<float>(WORLD, WORLD + 12)},
            {DX_GC_VIEW, std::vector<float>(VIEW, VIEW + 12)},
            {DX_GC_WORLD_VIEW, worldView},
            {DX_GC_LIGHT_AMBIENT, {0.1f, 0.15f, 0.2f, 1}},
            {DX_GC_LIGHT_DIR_DIR0, {0.3f, -0.4f, -0.85f, 0}},
            {DX_GC_LIGHT_DIR_DIR0 + 1, {-0.6f, 0.2f, -0.3f, 0}},
            {DX_GC_LIGHT_DIR_DIFFUSE0, {0.6f, 0.3f, 0.2f, 1}},
            {DX_GC_LIGHT_DIR_DIFFUSE0 + 1, {0.2f, 0.5f, 0.3f, 1}},
            {DX_GC_LIGHT_PT_POS0, {1.0f, 0.5f, 1.5f, 0.8f}},
            {DX_GC_LIGHT_PT_POS0 + 1, {-1.0f, -0.5f, 0.8f, 1.2f}},
            {DX_GC_LIGHT_PT_DIFFUSE0, {0.5f, 0.4f, 0.1f, 2.2f}},
            {DX_GC_LIGHT_PT_DIFFUSE0 + 1, {0.1f, 0.3f, 0.6f, 1.6f}},
            {DX_GC_HAZE_PARAMS, {0, 0, 0.2f, 1.5f}},
            {DX_GC_HAZE_HEIGHT, {0, 0.05f, 0.4f, 0.9f}},
        };
    }();
    return CONSTANTS;
}

const int GRID = 7;  // vertices per row and column, 8 pixels apart

std::vector<GridVertex> Grid() {
    std::vector<GridVertex> grid;
    for (int j = 0; j < GRID; ++j) {
        for (int i = 0; i < GRID; ++i) {
            GridVertex v;
            v.position[0] = (4.0f + 8.0f * float(i)) / 32.0f - 1.0f;
            v.position[1] = 1.0f - (4.0f + 8.0f * float(j)) / 32.0f;
            v.position[2] = 0.9f * std::sin(float(i + 2 * j));
            v.normal[0] = std::cos(0.7f * float(i * j + 1));
            v.normal[1] = std::sin(1.3f * float(i + 3 * j));
            v.normal[2] = 0.4f * float(j - i);
            grid.push_back(v);
        }
    }
    return grid;
}

// Draws the grid as points with `shader` and reads back the pixel of each vertex.
std::vector<uint32_t> DrawGrid(IDirect3DDevice9* device, IDirect3DVertexShader9* shader,
                               const DxShaderBindings& bindings, DWORD argument, bool fog, D3DCOLOR fogColour) {
    const std::vector<GridVertex> grid = Grid();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    float pointSize = 3.0f;
    DWORD pointSizeWord;
    std::memcpy(&pointSizeWord, &pointSize, 4);
    device->SetRenderState(D3DRS_POINTSIZE, pointSizeWord);
    device->SetRenderState(D3DRS_FOGENABLE, fog);
    device->SetRenderState(D3DRS_FOGCOLOR, fogColour);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (const DxShaderBinding& binding : bindings) {
        auto values = GridConstants().find(binding.id);
        EXPECT_NE(GridConstants().end(), values) << "constant " << binding.id;
        if (values != GridConstants().end())
            device->SetVertexShaderConstantF(binding.registers & 0xFFFF, values->second.data(),
                                             UINT(values->second.size() / 4));
    }
    device->SetVertexShader(shader);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(grid.size()), grid.data(), sizeof(GridVertex));
    device->EndScene();

    std::vector<uint32_t> pixels;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetRenderTarget(0, &target);
    device->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    D3DLOCKED_RECT locked;
    if (target && copy && SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        for (int j = 0; j < GRID; ++j) {
            for (int i = 0; i < GRID; ++i) {
                const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + (4 + 8 * j) * locked.Pitch;
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * (4 + 8 * i), 4);
                pixels.push_back(pixel & 0xFFFFFF);
            }
        }
        copy->UnlockRect();
    }
    if (copy)
        copy->Release();
    if (target)
        target->Release();
    return pixels;
}

}  // namespace

TEST(Dx9VertexShader, LitHazedGridMatchesTheFormulasInNumpy) {
    struct {
        const char* what;
        uint32_t lighting;
    } const CASES[] = {
        {"two directional and two point lights, distance haze", DX_LIGHTING_DIFFUSE | Lights(2, 2)},
        {"wrapped, half value, height haze",
         DX_LIGHTING_DIFFUSE | DX_LIGHTING_WRAP | DX_LIGHTING_HALF_OUTPUT | Lights(2, 1) | HAZE_HEIGHT},
        {"dual lighting", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | Lights(2, 1)},
        {"dual lighting at half value, height haze",
         DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | DX_LIGHTING_HALF_OUTPUT | Lights(2, 2) | HAZE_HEIGHT},
    };
    const D3DCOLOR FOG = D3DCOLOR_XRGB(0x20, 0xC0, 0x60);
    Device device;
    ASSERT_NE(nullptr, device.device);
    for (const auto& c : CASES) {
        DxShaderBindings bindings;
        std::vector<uint32_t> tokens = Generate({c.what, c.lighting, D3DFVF_XYZ | D3DFVF_NORMAL, {}}, &bindings);
        IDirect3DVertexShader9* shader = nullptr;
        ASSERT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader));

        std::ostringstream input;
        input << c.lighting << "\n" << 0x20 / 255.0 << " " << 0xC0 / 255.0 << " " << 0x60 / 255.0 << "\n";
        input.precision(9);
        for (const auto& [id, values] : GridConstants()) {
            input << "c " << id;
            for (float value : values)
                input << " " << value;
            input << "\n";
        }
        for (const GridVertex& v : Grid()) {
            input << "v";
            for (float value : v.position)
                input << " " << value;
            for (float value : v.normal)
                input << " " << value;
            input << "\n";
        }
        LinuxResult expected =
            LinuxRun({"python3", "python3-numpy"}, "/usr/bin/python3 -c " + LinuxQuote(FORMULAS), input.str());
        ASSERT_EQ(0, expected.exitCode) << expected.err;

        std::vector<uint32_t> d0 = DrawGrid(device.device, shader, bindings, D3DTA_DIFFUSE, false, FOG);
        std::vector<uint32_t> d1 = DrawGrid(device.device, shader, bindings, D3DTA_SPECULAR, false, FOG);
        std::vector<uint32_t> fogged = DrawGrid(device.device, shader, bindings, D3DTA_DIFFUSE, true, FOG);
        shader->Release();
        ASSERT_EQ(size_t(GRID * GRID), d0.size());
        ASSERT_EQ(size_t(GRID * GRID), fogged.size());

        std::istringstream lines(expected.out);
        int checked = 0;
        for (int k = 0; k < GRID * GRID; ++k) {
            int edge;
            int bytes[9];
            lines >> edge;
            for (int& b : bytes)
                lines >> b;
            ASSERT_TRUE(lines) << c.what << ": numpy printed\n" << expected.out;
            if (edge)
                continue;
            const std::vector<uint32_t>* images[] = {&d0, &d1, &fogged};
            for (int image = 0; image < 3; ++image) {
                if (image == 1 && !(c.lighting & DX_LIGHTING_DUAL))
                    continue;
                uint32_t pixel = (*images[image])[k];
                for (int channel = 0; channel < 3; ++channel) {
                    int got = int(pixel >> (16 - 8 * channel) & 0xFF);
                    EXPECT_NEAR(bytes[3 * image + channel], got, 2)
                        << c.what << ", vertex " << k << ", " << (image == 0 ? "oD0" : image == 1 ? "oD1" : "fogged")
                        << " channel " << channel;
                }
            }
            ++checked;
        }
        EXPECT_GT(checked, GRID * GRID - 4) << c.what;
    }
}

namespace {

// --- A device whose shader creation the test controls ---

// The Itanium C++ ABI, which g++ follows on Windows too, keeps a virtual function's vtable offset
// plus one in a member pointer.
template <class Member>
size_t VtableIndex(Member member) {
    uintptr_t raw[2];
    static_assert(sizeof(Member) == sizeof(raw), "a member pointer of two words");
    std::memcpy(raw, &member, sizeof(raw));
    return (raw[0] - 1) / sizeof(void*);
}

// Wine's device with CreateVertexShader and CreatePixelShader replaced: shaders of more than
// `limit` tokens are refused, the others made by Wine. Only the cache's two calls may be made on it.
struct ControlledDevice {
    void** vtable;
    IDirect3DDevice9* real;
    size_t limit = SIZE_MAX;
    uint32_t vertexCalls = 0;
    uint32_t pixelCalls = 0;
    std::vector<uint32_t> accepted;  // the last vertex shader made
    std::vector<void*> table;

    static size_t Length(const DWORD* tokens) {
        size_t count = 1;
        while (tokens[count - 1] != DX_VS_END_TOKEN)
            ++count;
        return count;
    }
    static HRESULT STDMETHODCALLTYPE CreateVertex(IDirect3DDevice9* self, const DWORD* tokens,
                                                  IDirect3DVertexShader9** shader) {
        ControlledDevice* device = reinterpret_cast<ControlledDevice*>(self);
        ++device->vertexCalls;
        *shader = nullptr;
        if (Length(tokens) > device->limit)
            return D3DERR_INVALIDCALL;
        device->accepted.assign(tokens, tokens + Length(tokens));
        return device->real->CreateVertexShader(tokens, shader);
    }
    static HRESULT STDMETHODCALLTYPE CreatePixel(IDirect3DDevice9* self, const DWORD* tokens,
                                                 IDirect3DPixelShader9** shader) {
        ControlledDevice* device = reinterpret_cast<ControlledDevice*>(self);
        ++device->pixelCalls;
        *shader = nullptr;
        if (Length(tokens) > device->limit)
            return D3DERR_INVALIDCALL;
        return device->real->CreatePixelShader(tokens, shader);
    }

    explicit ControlledDevice(IDirect3DDevice9* device) : real(device) {
        void** original = *reinterpret_cast<void***>(device);
        table.assign(original, original + VtableIndex(&IDirect3DDevice9::CreateQuery) + 1);
        table[VtableIndex(&IDirect3DDevice9::CreateVertexShader)] = reinterpret_cast<void*>(&CreateVertex);
        table[VtableIndex(&IDirect3DDevice9::CreatePixelShader)] = reinterpret_cast<void*>(&CreatePixel);
        vtable = table.data();
    }
    IDirect3DDevice9* Get() { return reinterpret_cast<IDirect3DDevice9*>(this); }
};

// --- Precompiled shader blobs as pass data carries them ---

struct BlobConst {
    std::string name;
    uint32_t registers;  // first register | count << 16
};

void PutWord(std::string* blob, size_t at, uint32_t value) {
    std::memcpy(&(*blob)[at], &value, 4);
}

std::string Blob(const std::vector<uint32_t>& tokens, const std::vector<BlobConst>& constants) {
    size_t tokensAt = 28;
    size_t registersAt = tokensAt + 4 * tokens.size();
    size_t namesAt = registersAt + 4 * constants.size();
    size_t textAt = namesAt + 4 * constants.size();
    std::string blob(textAt, '\0');
    PutWord(&blob, 0, 0x53485644);
    PutWord(&blob, 8, uint32_t(tokens.size()));
    PutWord(&blob, 12, uint32_t(tokensAt - 12));
    PutWord(&blob, 16, uint32_t(constants.size()));
    PutWord(&blob, 20, uint32_t(registersAt - 20));
    PutWord(&blob, 24, uint32_t(namesAt - 24));
    std::memcpy(&blob[tokensAt], tokens.data(), 4 * tokens.size());
    for (size_t i = 0; i < constants.size(); ++i) {
        PutWord(&blob, registersAt + 4 * i, constants[i].registers);
        PutWord(&blob, namesAt + 4 * i, uint32_t(blob.size() - (namesAt + 4 * i)));
        blob += constants[i].name;
        blob += '\0';
    }
    PutWord(&blob, 4, uint32_t(blob.size() - 8));
    return blob;
}

// ps_1_1: mov r0, v0.
const std::vector<uint32_t> PIXEL_TOKENS = {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};

std::vector<uint32_t> BareTokens(uint32_t lighting = HAZE_NONE) {
    DxShaderBindings bindings;
    return Generate({"bare", lighting, FVF_XYZ, {}}, &bindings);
}

// The core's material constants, for the bindings of precompiled shaders.
std::map<std::string, uint32_t> s_materialConsts;

uint32_t MaterialConstGet(const char* name, uint32_t) {
    return s_materialConsts.emplace(name, uint32_t(s_materialConsts.size())).first->second;
}

void UseMaterialConsts() {
    static DdiCallbacks s_callbacks = {};
    s_callbacks.materialConstGet = MaterialConstGet;
    IDxSetCallbacks(&s_callbacks);
}

struct Cache {
    DxShaderCache* cache;
    explicit Cache(IDirect3DDevice9* device) : cache(Dx9ShaderCacheCreate(device)) {}
    ~Cache() { Dx9ShaderCacheDestroy(cache); }
    uint32_t Add(const std::string& blob) { return Dx9ShaderCacheAddData(cache, blob.data(), blob.size()); }
    IDirect3DVertexShader9* Vertex(uint32_t lighting, uint32_t fvf, const std::vector<uint32_t>& words,
                                   const DxShaderBindings** bindings) {
        return Dx9ShaderCacheGetVertexShader(cache, bindings, DX_SHADER_GENERATED, lighting, fvf,
                                             uint32_t(words.size()), words.data(), BONES);
    }
    IDirect3DVertexShader9* Precompiled(uint32_t id, const DxShaderBindings** bindings) {
        return Dx9ShaderCacheGetVertexShader(cache, bindings, id, 0x1234, 0x12, 0, nullptr, BONES);
    }
};

}  // namespace

TEST(Dx9ShaderCache, EqualPrecompiledShadersShareAnIdAndReleasedIdsComeBackLastFirst) {
    UseMaterialConsts();
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    Cache cache(controlled.Get());
    const std::vector<BlobConst> CONSTANTS = {
        {"waterFresnel", 6 | 1 << 16}, {"grHazeParams", 4 | 1 << 16}, {"grWorldViewProj", 0 | 4 << 16}};
    std::string vertex = Blob(BareTokens(), CONSTANTS);
    std::string same = vertex;  // another material's byte-identical copy
    std::string other = Blob(BareTokens(), {{"grWorldViewProj", 0 | 4 << 16}});
    std::string pixel = Blob(PIXEL_TOKENS, {{"tint", 0 | 1 << 16}});

    uint32_t a = cache.Add(vertex);
    EXPECT_EQ(0u, a);
    EXPECT_EQ(a, cache.Add(same));
    uint32_t b = cache.Add(other);
    uint32_t p = cache.Add(pixel);
    EXPECT_EQ(1u, b);
    EXPECT_EQ(2u, p);

    // Bindings by id: generator constants by name, the rest material constants after 54.
    const DxShaderBindings* bindings = nullptr;
    IDirect3DVertexShader9* shader = cache.Precompiled(a, &bindings);
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(3u, bindings->Count());
    EXPECT_EQ(DX_GC_WORLD_VIEW_PROJ, (*bindings)[0].id);
    EXPECT_EQ(0u | 4u << 16, (*bindings)[0].registers);
    EXPECT_EQ(DX_GC_HAZE_PARAMS, (*bindings)[1].id);
    EXPECT_EQ(DX9_GEN_CONSTANTS + s_materialConsts.at("waterFresnel"), (*bindings)[2].id);
    EXPECT_EQ(6u | 1u << 16, (*bindings)[2].registers);
    EXPECT_EQ(shader, cache.Precompiled(a, &bindings));
    EXPECT_EQ(1u, controlled.vertexCalls);

    const DxShaderBindings* pixelBindings = nullptr;
    EXPECT_NE(nullptr, Dx9ShaderCacheGetPixelShader(cache.cache, &pixelBindings, p));
    ASSERT_EQ(1u, pixelBindings->Count());
    EXPECT_EQ(DX9_GEN_CONSTANTS + s_materialConsts.at("tint"), (*pixelBindings)[0].id);
    // Kinds do not mix: a pixel id has no vertex shader and a vertex id no pixel shader.
    EXPECT_EQ(nullptr, cache.Precompiled(p, &bindings));
    EXPECT_EQ(nullptr, Dx9ShaderCacheGetPixelShader(cache.cache, &pixelBindings, a));
    EXPECT_EQ(nullptr, cache.Precompiled(77, &bindings));

    // The shader lives while one material still holds it; the last release ends its vertex shaders.
    Dx9ShaderCacheReleaseData(cache.cache, a);
    EXPECT_EQ(shader, cache.Precompiled(a, &bindings));
    Dx9ShaderCacheReleaseData(cache.cache, a);
    EXPECT_EQ(nullptr, cache.Precompiled(a, &bindings));
    Dx9ShaderCacheReleaseData(cache.cache, p);
    EXPECT_EQ(p, cache.Add(pixel));  // last released, first reused
    EXPECT_EQ(a, cache.Add(vertex));
    EXPECT_NE(nullptr, cache.Precompiled(a, &bindings));
    EXPECT_EQ(2u, controlled.vertexCalls);  // made again
    EXPECT_EQ(b, cache.Add(other));
}

TEST(Dx9ShaderCache, GeneratedShadersAreMadeOncePerKeyAndWordOrderMatters) {
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    Cache cache(controlled.Get());
    const uint32_t LIGHTING = DX_LIGHTING_DIFFUSE | Lights(1, 1);
    const std::vector<uint32_t> WORDS = {0, Word(TEXGEN_NORMAL, TEXGEN_SPACE_WORLD)};
    const std::vector<uint32_t> SWAPPED = {WORDS[1], WORDS[0]};
    const DxShaderBindings* bindings = nullptr;
    IDirect3DVertexShader9* first = cache.Vertex(LIGHTING, 0x112, WORDS, &bindings);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, cache.Vertex(LIGHTING, 0x112, WORDS, &bindings));
    EXPECT_EQ(1u, controlled.vertexCalls);
    IDirect3DVertexShader9* swapped = cache.Vertex(LIGHTING, 0x112, SWAPPED, &bindings);
    EXPECT_NE(first, swapped);
    EXPECT_EQ(2u, controlled.vertexCalls);
    // Words past the count are not part of the key.
    std::vector<uint32_t> longer = {0, WORDS[1], 7};
    EXPECT_EQ(first, Dx9ShaderCacheGetVertexShader(cache.cache, &bindings, DX_SHADER_GENERATED, LIGHTING, 0x112, 2,
                                                   longer.data(), BONES));
    EXPECT_EQ(2u, controlled.vertexCalls);
    // More than seven words is no key: no shader, nothing made.
    std::vector<uint32_t> eight(8, 0);
    EXPECT_EQ(nullptr, cache.Vertex(LIGHTING, 0x112, eight, &bindings));
    EXPECT_EQ(2u, controlled.vertexCalls);
}

TEST(Dx9ShaderCache, RefusedKeysLosePointLightsThenDirectionalLightsThenHaze) {
    Device device;
    ASSERT_NE(nullptr, device.device);
    const uint32_t KEY = DX_LIGHTING_DIFFUSE | Lights(2, 2);
    auto length = [](uint32_t lighting) {
        DxShaderBindings bindings;
        return Generate({"", lighting, 0x12, {}}, &bindings).size();
    };
    struct {
        uint32_t acceptedLighting;  // the lowered word whose shader the device first takes
        uint32_t refusals;
    } const CASES[] = {
        {KEY, 0},
        {DX_LIGHTING_DIFFUSE | Lights(2, 1), 1},
        {DX_LIGHTING_DIFFUSE | Lights(2, 0), 2},
        {DX_LIGHTING_DIFFUSE | Lights(1, 0), 3},
        {DX_LIGHTING_DIFFUSE | Lights(0, 0), 4},
        {DX_LIGHTING_DIFFUSE | HAZE_NONE, 5},
    };
    for (const auto& c : CASES) {
        ControlledDevice controlled(device.device);
        controlled.limit = length(c.acceptedLighting);
        Cache cache(controlled.Get());
        CTestLogCapture log;
        const DxShaderBindings* bindings = nullptr;
        IDirect3DVertexShader9* shader = cache.Vertex(KEY, 0x12, {}, &bindings);
        ASSERT_NE(nullptr, shader) << c.refusals;
        EXPECT_EQ(c.refusals + 1, controlled.vertexCalls);
        EXPECT_EQ(c.refusals, log.Count(L"Failed to create vertex shader, reducing complexity.\n"));
        DxShaderBindings expectedBindings;
        std::vector<uint32_t> expected = Generate({"", c.acceptedLighting, 0x12, {}}, &expectedBindings);
        EXPECT_EQ(Hex(expected), Hex(controlled.accepted)) << c.refusals;
        EXPECT_EQ(expectedBindings.Count(), bindings->Count()) << c.refusals;
        // Filed under the key asked for: the lowered shader comes back without another attempt.
        EXPECT_EQ(shader, cache.Vertex(KEY, 0x12, {}, &bindings));
        EXPECT_EQ(c.refusals + 1, controlled.vertexCalls);
    }

    // Not even the bare shader: no shader, and the key is never tried again.
    ControlledDevice controlled(device.device);
    controlled.limit = 4;
    Cache cache(controlled.Get());
    const DxShaderBindings* bindings = nullptr;
    EXPECT_EQ(nullptr, cache.Vertex(KEY, 0x12, {}, &bindings));
    EXPECT_EQ(6u, controlled.vertexCalls);
    EXPECT_EQ(0u, bindings->Count());
    EXPECT_EQ(nullptr, cache.Vertex(KEY, 0x12, {}, &bindings));
    EXPECT_EQ(6u, controlled.vertexCalls);
}

TEST(Dx9ShaderCache, KeysWhoseConstantsPassRegister52AreLowered) {
    // Seven lights of each kind, seven texture matrices and haze want 61 registers before the
    // literals. With three point lights the named constants just fit, and it is the literals that
    // would reach the bone palette at 53; with two the literals take register 51.
    const std::vector<uint32_t> WORDS(7, Word(0, 0, TEXGEN_MATRIX3));
    const uint32_t KEY = DX_LIGHTING_DIFFUSE | Lights(7, 7);
    struct {
        uint32_t points;
        bool fits;
    } const CASES[] = {{7, false}, {4, false}, {3, false}, {2, true}};
    uint32_t fitting = 0;
    for (const auto& c : CASES) {
        DxShaderBindings bindings;
        bool fits = true;
        Generate({"", DX_LIGHTING_DIFFUSE | Lights(7, c.points), 0x112, WORDS}, &bindings, &fits);
        EXPECT_EQ(c.fits, fits) << c.points << " point lights";
        if (c.fits)
            fitting = DX_LIGHTING_DIFFUSE | Lights(7, c.points);
    }
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    Cache cache(controlled.Get());
    const DxShaderBindings* bindings = nullptr;
    ASSERT_NE(nullptr, cache.Vertex(KEY, 0x112, WORDS, &bindings));
    EXPECT_EQ(1u, controlled.vertexCalls);  // the overfull shaders never reach the device
    DxShaderBindings expectedBindings;
    EXPECT_EQ(Hex(Generate({"", fitting, 0x112, WORDS}, &expectedBindings)), Hex(controlled.accepted));
    uint32_t literalRegister = 0;
    for (const DxShaderBinding& binding : *bindings) {
        EXPECT_LE((binding.registers & 0xFFFF) + (binding.registers >> 16), SHADER_MAX_VS_CONST) << binding.id;
        literalRegister = std::max(literalRegister, (binding.registers & 0xFFFF) + (binding.registers >> 16));
    }
    // The literal pool follows the constants and stays below the bone palette.
    ASSERT_GE(controlled.accepted.size(), 3u);
    EXPECT_EQ(uint32_t(DX_OP_DEF), controlled.accepted[1]);
    EXPECT_EQ(DxDst(DX_REG_CONST | literalRegister), controlled.accepted[2]);
    EXPECT_LT(literalRegister, DX_BONES_REGISTER);
}

TEST(Dx9ShaderCache, CorruptPrecompiledShadersAreRefused) {
    UseMaterialConsts();
    const std::string GOOD = Blob(BareTokens(), {{"grWorldViewProj", 0 | 4 << 16}, {"sheen", 4 | 1 << 16}});
    const size_t NAME_TABLE = 28 + 4 * BareTokens().size() + 8;
    auto with = [&GOOD](size_t at, uint32_t value) {
        std::string blob = GOOD;
        PutWord(&blob, at, value);
        return blob;
    };
    std::vector<uint32_t> noEnd = BareTokens();
    noEnd.back() = 0;
    std::vector<uint32_t> noVersion = BareTokens();
    noVersion[0] = 0x12345678;
    std::string unterminated = GOOD;
    unterminated.back() = 'x';
    struct {
        const char* what;
        std::string blob;
    } const CASES[] = {
        {"shorter than its header", GOOD.substr(0, 20)},
        {"cut short of its size", GOOD.substr(0, GOOD.size() - 3)},
        {"size beyond the data", with(4, uint32_t(GOOD.size()))},
        {"no tokens", with(8, 0)},
        {"token count beyond the data", with(8, 0x40000000)},
        {"tokens before the blob", with(12, 0xFFFFFF00)},
        {"tokens past the end", with(12, uint32_t(GOOD.size()))},
        {"constant count beyond the data", with(16, 0x3FFFFFFF)},
        {"registers past the end", with(20, uint32_t(GOOD.size() - 20))},
        {"name table past the end", with(24, uint32_t(GOOD.size() - 24))},
        {"name before the blob", with(NAME_TABLE, 0xFFFFFF00)},
        {"name past the end", with(NAME_TABLE + 4, uint32_t(GOOD.size()))},
        {"name without its terminator", unterminated},
        {"tokens without their end", Blob(noEnd, {})},
        {"tokens without a version", Blob(noVersion, {})},
    };
    Cache cache(nullptr);
    ASSERT_EQ(0u, cache.Add(GOOD));
    for (const auto& c : CASES) {
        CTestLogCapture log;
        uint8_t* guarded = TestGuardedAlloc(c.blob.size());
        std::memcpy(guarded, c.blob.data(), c.blob.size());
        EXPECT_EQ(DX_SHADER_INVALID_ID, Dx9ShaderCacheAddData(cache.cache, guarded, c.blob.size())) << c.what;
        EXPECT_TRUE(log.Has(L"Precompiled shader data is corrupt.")) << c.what;
        TestGuardedFree(guarded);
    }
    EXPECT_EQ(DX_SHADER_INVALID_ID, Dx9ShaderCacheAddData(cache.cache, nullptr, 0));
    EXPECT_EQ(0u, cache.Add(GOOD));  // still the one record
}

TEST(Dx9ShaderCache, FuzzedPrecompiledShadersNeverCrash) {
    UseMaterialConsts();
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    // Wine's parser is not under test: mutated streams are refused before they reach it.
    controlled.limit = 0;
    Cache cache(controlled.Get());
    const std::vector<std::string> SAMPLES = {
        Blob(BareTokens(), {{"grWorldViewProj", 0 | 4 << 16}, {"sheen", 4 | 1 << 16}, {"grTime", 5 | 1 << 16}}),
        Blob(BareTokens(0x101), {{"grHazeParams", 7 | 1 << 16}}),
        Blob(PIXEL_TOKENS, {{"tint", 0 | 1 << 16}, {"glow", 1 | 2 << 16}}),
    };
    std::vector<uint32_t> held;
    TestFuzz(SAMPLES, 0x5EED0035, 3000, [&](const uint8_t* data, size_t bytes) {
        uint32_t id = Dx9ShaderCacheAddData(cache.cache, data, bytes);
        if (id == DX_SHADER_INVALID_ID)
            return;
        // Used as a draw would: its shader asked for and its bindings read.
        const DxShaderBindings* bindings = nullptr;
        uint32_t total = 0;
        if (Dx9ShaderCacheGetPixelShader(cache.cache, &bindings, id) || bindings) {
            for (const DxShaderBinding& binding : *bindings)
                total += binding.id;
        }
        bindings = nullptr;
        Dx9ShaderCacheGetVertexShader(cache.cache, &bindings, id, 0, 0, 0, nullptr, BONES);
        if (bindings) {
            for (const DxShaderBinding& binding : *bindings)
                total += binding.registers;
        }
        (void)total;
        held.push_back(id);
        if (held.size() > 16) {
            Dx9ShaderCacheReleaseData(cache.cache, held.front());
            held.erase(held.begin());
        }
    });
    for (uint32_t id : held)
        Dx9ShaderCacheReleaseData(cache.cache, id);
}

TEST(Dx9VertexShader, WordsWithoutAVectorWriteZeroAndWarn) {
    Device device;
    ASSERT_NE(nullptr, device.device);
    struct {
        uint32_t word;
        const wchar_t* warning;
    } const CASES[] = {
        {Word(TEXGEN_EYE, TEXGEN_SPACE_OBJECT), L"Unhandled vector / space combination 8, 0."},
        {Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_OBJECT), L"Unhandled vector / space combination 9, 0."},
        {Word(TEXGEN_LIGHT, TEXGEN_SPACE_VIEW), L"Unhandled vector / space combination 10, 2."},
        {Word(TEXGEN_NORMAL, 4), L"Unhandled vector / space combination 11, 4."},
        {Word(TEXGEN_POSITION, 15, TEXGEN_XYZ), L"Unhandled vector / space combination 12, 15."},
        {Word(14, TEXGEN_SPACE_WORLD), L"Unhandled vector / space combination 14, 3."},
        {Word(15, TEXGEN_SPACE_VIEW, TEXGEN_BIAS), L"Unhandled vector / space combination 15, 2."},
        // A depth word with flags, and no plain depth word to keep the clip position for it.
        {TEXGEN_DEPTH | TEXGEN_BIAS, L"Unhandled vector / space combination 13, 0."},
        {Word(TEXGEN_NORMAL, 5, TEXGEN_REFLECT), L"Unhandled vector / space combination 11, 5."},
    };
    for (const auto& c : CASES) {
        CTestLogCapture log;
        DxShaderBindings bindings;
        std::vector<uint32_t> tokens = Generate({"", HAZE_NONE, 0x12, {c.word}}, &bindings);
        EXPECT_TRUE(log.Has(c.warning)) << std::hex << c.word;
        std::string text = Disassemble(tokens);
        // The coordinates come from the literal 0, which sits in the pool's first register.
        EXPECT_NE(std::string::npos, text.find("def c4, 0,")) << text;
        EXPECT_NE(std::string::npos, text.find("oT0")) << text;
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader))
            << text;
        if (shader)
            shader->Release();
    }
}

TEST(Dx9VertexShader, ConstantNamesGiveTheirIds) {
    for (uint32_t id = 0; id < DX9_GEN_CONSTANTS; ++id)
        EXPECT_EQ(id, Dx9ShaderConstIdByName(Dx9ShaderConstName(id))) << Dx9ShaderConstName(id);
    struct {
        const char* name;
        uint32_t id;
    } const CASES[] = {
        {"grWorld", DX_GC_WORLD},
        {"grWorldViewProj", DX_GC_WORLD_VIEW_PROJ},
        {"grLightPtPos7", DX_GC_LIGHT_PT_POS0 + 7},
        {"grBones", DX_GC_BONES},
        {"grworld", DX9_GEN_CONSTANTS},
        {"grWorldX", DX9_GEN_CONSTANTS},
        {"grLightPtPos8", DX9_GEN_CONSTANTS},
        {"gr", DX9_GEN_CONSTANTS},
        {"", DX9_GEN_CONSTANTS},
        {"waterFresnel", DX9_GEN_CONSTANTS},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(c.id, Dx9ShaderConstIdByName(c.name)) << c.name;
    EXPECT_STREQ("", Dx9ShaderConstName(DX9_GEN_CONSTANTS));
}
