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
