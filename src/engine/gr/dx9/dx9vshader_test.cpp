// The generated vertex shaders against Wine's own assembler and Direct3D: the tokens of every key
// equal what D3DXAssembleShader makes of their text, Direct3D accepts them, and a lit, hazed grid
// of vertices drawn with them gives the colours and haze that numpy computes from the formulas.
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
#include "engine/gr/dx9/dx9vshader_test.h"
#include "engine/gr/dx9/dx9vshaderint.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// --- Tokens as assembler text, for Wine's assembler to read back ---

const char* const OPCODE_NAMES[] = {"nop", "mov", "add", "sub", "mad",  "mul",  "rcp",  "rsq",
                                    "dp3", "dp4", "min", "max", "slt",  "sge",  "exp",  "log",
                                    "lit", "dst", "lrp", "frc", "m4x4", "m4x3", "m3x4", "m3x3"};
// Source operands per opcode, in the order of OPCODE_NAMES, so the two arrays must stay aligned:
// mad is entry 4 in both and takes 3. Disassemble steps over exactly this many tokens after the
// destination; a wrong count would make it read an operand as the next opcode.
const uint32_t OPCODE_SOURCES[] = {0, 1, 2, 2, 3, 2, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 3, 1, 2, 2, 2, 2};

// Names the register a parameter token addresses, from its type and number bits alone. DstText
// adds the write mask and SrcText the sign and swizzle, so neither shows up here.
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
        // A relative constant is printed as indexed by a0.x, with the token's number as the base:
        // number 53 gives "c[a0.x + 53]", the first register of the bone palette.
        if (token & DX_REG_RELATIVE)
            std::snprintf(text, sizeof(text), "c[a0.x + %u]", number);
        else
            std::snprintf(text, sizeof(text), "c%u", number);
        break;
    case DX_REG_ADDR:
        std::snprintf(text, sizeof(text), "a%u", number);
        break;
    case DX_REG_RASTOUT:
        // The rasteriser outputs share one register type and differ by number: 0 is the position,
        // 1 the fog factor and 2 the point size.
        return number == 0 ? "oPos" : number == 1 ? "oFog" : "oPts";
    case DX_REG_ATTROUT:
        std::snprintf(text, sizeof(text), "oD%u", number);
        break;
    // Texture-coordinate outputs land here, and so does a register type that none of the cases
    // above names.
    default:
        std::snprintf(text, sizeof(text), "oT%u", number);
        break;
    }
    return text;
}

// Text of a destination operand. The write mask sits in bits 16 to 19 with x lowest; a full mask
// is left out, as assembler text does, and mask 0x7 becomes ".xyz".
std::string DstText(uint32_t token) {
    std::string text = RegisterText(token);
    uint32_t mask = (token >> 16) & 0xF;
    if (mask != 0xF) {
        text += '.';
        for (int i = 0; i < 4; ++i) {
            // The shift binds tighter than the bitwise and, so this tests bit i of the mask.
            if (mask & 1u << i)
                text += "xyzw"[i];
        }
    }
    return text;
}

// Text of a source operand. Bits 24 to 27 hold the modifier, of which the value 1, negation, is
// printed. Bits 16 to 23 hold the swizzle, two bits per component from x upwards.
std::string SrcText(uint32_t token) {
    std::string text = ((token >> 24) & 0xF) == 1 ? "-" : "";
    text += RegisterText(token);
    uint32_t swizzle = (token >> 16) & 0xFF;
    if (swizzle == DX_SWZ_XYZW)
        return text;
    text += '.';
    // A swizzle that repeats one component is written with a single letter; its four 2-bit fields
    // are equal, so the lowest one names it.
    if (swizzle == DX_SWZ_X || swizzle == DX_SWZ_Y || swizzle == DX_SWZ_Z || swizzle == DX_SWZ_W)
        return text + "xyzw"[swizzle & 3];
    // Decodes one field per output component. Swizzle 0x27 has the fields 3, 1, 2, 0 from the
    // bottom and gives "wyzx".
    for (int i = 0; i < 4; ++i)
        text += "xyzw"[(swizzle >> (2 * i)) & 3];
    return text;
}

// The text of a generated stream; an empty string for a token it does not know.
std::string Disassemble(const std::vector<uint32_t>& tokens) {
    // The keys are Direct3D's D3DDECLUSAGE numbers. A declaration with a usage outside this table
    // makes the whole text empty, which the caller reports as a failure.
    static const std::map<uint32_t, const char*> USAGES = {{0, "position"}, {2, "blendindices"}, {3, "normal"},
                                                           {5, "texcoord"}, {6, "tangent"},      {7, "binormal"},
                                                           {10, "color"}};
    std::ostringstream text;
    // A stream that does not begin with the vs_1_1 version token yields the empty text straight
    // away.
    if (tokens.empty() || tokens[0] != DX_VS_VERSION_TOKEN)
        return "";
    text << "vs_1_1\n";
    size_t i = 1;
    // The end token stops the walk, so anything stored behind it does not reach the text.
    while (i < tokens.size() && tokens[i] != DX_VS_END_TOKEN) {
        // The token is compared as a whole, without masking off its upper bits. An instruction
        // token that carries more than a plain opcode is therefore not recognised and gives the
        // empty text.
        uint32_t op = tokens[i++];
        if (op == DX_OP_DEF) {
            float values[4];
            // After the opcode come the destination at tokens[i] and four raw IEEE floats. They
            // are copied bitwise because the token array holds them as integers.
            std::memcpy(values, &tokens[i + 1], 16);
            char line[160];
            // Nine significant digits are enough to bring back the same 32-bit float, so the
            // assembler's literals can be compared with the generated ones bit for bit.
            std::snprintf(line, sizeof(line), "def %s, %.9g, %.9g, %.9g, %.9g\n", DstText(tokens[i]).c_str(),
                          double(values[0]), double(values[1]), double(values[2]), double(values[3]));
            text << line;
            // A def takes six tokens in all: its opcode, already passed, plus the destination and
            // four values skipped here.
            i += 5;
        } else if (op == DX_OP_DCL) {
            // The first token after a dcl holds the usage in its low 5 bits and the usage index in
            // bits 16 to 19; the second one is the input register.
            uint32_t usage = tokens[i] & 0x1F;
            uint32_t index = (tokens[i] >> 16) & 0xF;
            if (!USAGES.count(usage))
                return "";
            text << "dcl_" << USAGES.at(usage);
            // Index 0 is written without a suffix, which the assembler reads as 0: texture set 0
            // becomes "dcl_texcoord", set 1 "dcl_texcoord1".
            if (index)
                text << index;
            text << " " << DstText(tokens[i + 1]) << "\n";
            i += 2;
        } else if (op < std::size(OPCODE_NAMES)) {
            // The remaining instructions share one shape: a destination and then as many sources
            // as OPCODE_SOURCES gives. A mad takes five tokens with its opcode, a mov three.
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

// Owns the d3dx9_43 library for the length of a test. The members are initialised in the order
// they are declared, so `module` must stay before `assemble`, which is looked up in it. When the
// library or its entry point is missing `assemble` is null, and the tests check that before they
// call Run.
struct Assembler {
    HMODULE module = OsLoadSystemLibrary(L"d3dx9_43.dll");
    AssembleProc assemble = module ? OsGetProc<AssembleProc>(module, "D3DXAssembleShader") : nullptr;

    ~Assembler() {
        if (module)
            FreeLibrary(module);
    }

    // The tokens of `text`; empty with the assembler's message in `*errors` when it refuses it.
    std::vector<uint32_t> Run(const std::string& text, std::string* errors) {
        // Both buffers start as null because a call may fill one, both or neither; each one that
        // comes back is owned here and released below.
        ID3DXBuffer* shader = nullptr;
        ID3DXBuffer* messages = nullptr;
        HRESULT result = assemble(text.c_str(), UINT(text.size()), nullptr, nullptr, 0, &shader, &messages);
        std::vector<uint32_t> tokens;
        // Messages are read apart from the result code, so a text goes to `*errors` whenever the
        // assembler hands one over. Otherwise `*errors` stays as it was.
        if (messages) {
            *errors = std::string(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
            messages->Release();
        }
        if (SUCCEEDED(result) && shader) {
            // The buffer's size is in bytes and the tokens are 32-bit words. They are copied out
            // before the buffer is released, so the returned vector does not depend on it.
            const uint32_t* words = static_cast<const uint32_t*>(shader->GetBufferPointer());
            tokens.assign(words, words + shader->GetBufferSize() / 4);
        }
        if (shader)
            shader->Release();
        return tokens;
    }
};

// The shader keys for the comparison with the assembler: a name, the lighting word, the vertex
// format and the generator words. The example must stay first, since the example test takes
// Keys()[0]. Its lighting word 0x101 is DX_LIGHTING_DIFFUSE with one directional light, and haze
// bits of 0, which is distance haze. The entries together cover the light counts, dual lighting,
// skinning, tangent frames, matrices and colour words.
const std::vector<Key>& Keys() {
    static const std::vector<Key> KEYS = {
        {"example", 0x101, 0x112, {0}},
        {"bare", HAZE_NONE, FVF_XYZ, {}},
        {"seven directional lights", DX_LIGHTING_DIFFUSE | Lights(7, 0), 0x12, {}},
        {"directional and point lights, height haze, eye facing, wrap",
         DX_LIGHTING_DIFFUSE | DX_LIGHTING_EYE_FACING | DX_LIGHTING_WRAP | HAZE_HEIGHT | Lights(3, 4),
         0x12,
         {}},
        {"dual lighting at half value",
         DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | DX_LIGHTING_HALF_OUTPUT | Lights(2, 2),
         0x12,
         {}},
        {"dual lighting without diffuse", DX_LIGHTING_DUAL | Lights(3, 1), 0x12, {}},
        {"dual lighting with one light", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | Lights(1, 0), 0x12, {}},
        {"vertex colour", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | DX_LIGHTING_EYE_FACING | Lights(2, 1), 0x52, {}},
        {"no normal, no colour", DX_LIGHTING_DIFFUSE | DX_LIGHTING_DUAL | Lights(2, 1), FVF_XYZ, {}},
        {"skinned, lit, hazed, reflected eye",
         DX_LIGHTING_DIFFUSE | Lights(2, 2) | HAZE_HEIGHT,
         FVF_SKINNED | 0x10 | FVF_TEX1,
         {Word(TEXGEN_EYE, TEXGEN_SPACE_WORLD, TEXGEN_REFLECT | TEXGEN_XYZ), 0,
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_VIEW, TEXGEN_XYZ)}},
        {"skinned tangent space",
         DX_LIGHTING_DIFFUSE | Lights(1, 0),
         FVF_SKINNED | 0x30010 | FVF_TEX1,
         {Word(TEXGEN_LIGHT, TEXGEN_SPACE_TANGENT), Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_TANGENT),
          Word(TEXGEN_EYE, TEXGEN_SPACE_TANGENT), Word(TEXGEN_LIGHT, TEXGEN_SPACE_OBJECT)}},
        {"packed tangent frame",
         DX_LIGHTING_DIFFUSE | Lights(1, 1),
         0x40002 | FVF_TEX2,
         {1, Word(TEXGEN_EYE, TEXGEN_SPACE_TANGENT), Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_VIEW),
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_TANGENT, TEXGEN_REFLECT), Word(TEXGEN_LIGHT, TEXGEN_SPACE_WORLD)}},
        {"depth, bias, matrices, colours",
         DX_LIGHTING_DIFFUSE | Lights(1, 0),
         0x12 | FVF_TEX1,
         {TEXGEN_DEPTH, Word(TEXGEN_NORMAL, TEXGEN_SPACE_WORLD, TEXGEN_BIAS | TEXGEN_MATRIX3),
          Word(TEXGEN_POSITION, TEXGEN_SPACE_VIEW, TEXGEN_MATRIX2 | TEXGEN_XYZW),
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_OBJECT, TEXGEN_COLOR),
          Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_WORLD, TEXGEN_COLOR | TEXGEN_COLOR_WYZX), TEXGEN_NONE,
          Word(0, 0, TEXGEN_MATRIX3 | TEXGEN_XYZW)}},
        {"spaces and missing sets",
         HAZE_NONE,
         0x12 | FVF_TEX1,
         {Word(TEXGEN_POSITION, TEXGEN_SPACE_OBJECT), Word(TEXGEN_POSITION, TEXGEN_SPACE_WORLD, TEXGEN_XYZ),
          Word(TEXGEN_EYE, TEXGEN_SPACE_VIEW, TEXGEN_REFLECT), Word(3, 0), Word(5, 0, TEXGEN_COLOR),
          Word(TEXGEN_NORMAL, TEXGEN_SPACE_OBJECT, TEXGEN_REFLECT | TEXGEN_XYZW)}},
    };
    return KEYS;
}

// Brings a generated stream into the order the assembler writes. The generator puts its def
// instructions right after the version token and the dcl instructions after them; the assembler
// puts the declarations first. Only these two blocks trade places; the instructions behind them
// keep their order.
std::vector<uint32_t> AssemblerLayout(const std::vector<uint32_t>& tokens) {
    std::vector<uint32_t> defs;
    std::vector<uint32_t> rest(tokens.begin(), tokens.begin() + (tokens.empty() ? 0 : 1));
    size_t i = 1;
    // A def is six tokens: opcode, destination and four values. The bound on `i` keeps a stream
    // that breaks off inside one from being read past its end.
    while (i + 6 <= tokens.size() && tokens[i] == DX_OP_DEF) {
        defs.insert(defs.end(), tokens.begin() + i, tokens.begin() + i + 6);
        i += 6;
    }
    // A dcl is three tokens: opcode, usage and register. The first token that is neither a def nor
    // a dcl ends the header, and `i` then marks where the instructions begin.
    while (i + 3 <= tokens.size() && tokens[i] == DX_OP_DCL) {
        rest.insert(rest.end(), tokens.begin() + i, tokens.begin() + i + 3);
        i += 3;
    }
    // The collected literals go between the declarations and the first instruction.
    rest.insert(rest.end(), defs.begin(), defs.end());
    rest.insert(rest.end(), tokens.begin() + i, tokens.end());
    return rest;
}

}  // namespace

// Checks one shader against text written by hand. This also guards the choice of instructions,
// which the test over all keys cannot do, as its text comes from the generated tokens themselves.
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
    // The generated side goes through AssemblerLayout first, because the two streams place
    // literals and declarations differently. Comparing hex text makes a failure print both streams
    // in full.
    EXPECT_EQ(Hex(expected), Hex(AssemblerLayout(tokens)));

    // The first register is in the low half of the word and the count in the high half, and
    // registers are handed out by first use. The clip matrix takes c0 to c3, the ambient term c4,
    // the world rows c5 to c7, the light's direction c8 and colour c9, the haze c10, and the
    // world-view rows c11 to c13. The literals therefore start at c14.
    const DxShaderBinding BINDINGS[] = {{DX_GC_WORLD_VIEW_PROJ, 0 | 4 << 16},
                                        {DX_GC_LIGHT_AMBIENT, 4 | 1 << 16},
                                        {DX_GC_WORLD, 5 | 3 << 16},
                                        {DX_GC_LIGHT_DIR_DIR0, 8 | 1 << 16},
                                        {DX_GC_LIGHT_DIR_DIFFUSE0, 9 | 1 << 16},
                                        {DX_GC_HAZE_PARAMS, 10 | 1 << 16},
                                        {DX_GC_WORLD_VIEW, 11 | 3 << 16}};
    // Sizes are compared with an assertion because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(std::size(BINDINGS), bindings.Count());
    for (uint32_t i = 0; i < bindings.Count(); ++i) {
        EXPECT_EQ(BINDINGS[i].id, bindings[i].id) << "binding " << i;
        EXPECT_EQ(BINDINGS[i].registers, bindings[i].registers) << "binding " << i;
    }
}

// Sends each key's tokens through Disassemble and Wine's assembler and expects the same tokens
// back, then gives the stream to Direct3D. The round trip checks how operands, masks and swizzles
// are encoded; creating the shader checks that the instructions are legal together.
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
        // An empty text means a token that Disassemble does not know. The test stops here, as
        // there would be nothing to assemble, and prints the raw tokens instead.
        ASSERT_FALSE(text.empty()) << key.what << ": " << Hex(tokens);
        std::string errors;
        std::vector<uint32_t> expected = assembler.Run(text, &errors);
        EXPECT_EQ(Hex(expected), Hex(AssemblerLayout(tokens))) << key.what << "\n" << text << errors;
        IDirect3DVertexShader9* shader = nullptr;
        // A refused shader is recorded and the loop goes on, so one run reports every key that
        // fails.
        EXPECT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader))
            << key.what << "\n"
            << text;
        if (shader)
            shader->Release();
        // Every constant below the bone palette, the palette itself at 53 with 3 per bone.
        for (const DxShaderBinding& binding : bindings) {
            // A binding packs its first register into bits 0 to 15 and its register count into
            // bits 16 to 31.
            uint32_t first = binding.registers & 0xFFFF;
            uint32_t count = binding.registers >> 16;
            // The palette is exempt from the limit for named constants because it lies above it.
            // The multiplication and the shift are done before the or, so the expected word is 53
            // in the low half and 3 * BONES in the high half.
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
// edge, then the bytes of oD0, oD1 and oD0 fogged into the fog colour; cases start at a line
// "case", and each one's output ends with a line "end".
const char* const FORMULAS = R"(
import sys
import numpy as np
def run(lines):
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
    VIEW, WORLD, WORLD_VIEW, AMBIENT = 1, 3, 4, 6
    BONES = 53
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
        # A skinned vertex names its bone: three registers from 53 on.
        world = c[BONES][3 * int(v[6]):3 * int(v[6]) + 3] if len(v) > 6 else c[WORLD]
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
        depth = c[VIEW][2] @ np.append(pos, 1.0)
        params = c[HAZE_PARAMS][0]
        fog = -depth * params[2] + params[3]
        if haze == 1:
            height = c[HAZE_HEIGHT][0]
            fog = max(min(fog, -pos[2] * height[2] + height[3]), -depth * height[1] + 1.0)
        fog = float(np.clip(fog, 0.0, 1.0))
        fogged = fog * np.clip(d0, 0.0, 1.0) + (1.0 - fog) * fog_colour
        print(int(edge), *[byte(x) for x in d0], *[byte(x) for x in d1], *[byte(x) for x in fogged])

for block in sys.stdin.read().split('case\n')[1:]:
    run(block.split('\n'))
    print('end')
)";

// Declared ahead of its definition further down in this file, because the grid test needs it
// earlier. Both stand in the unnamed namespace, which is one and the same throughout the file.
std::string ConstantLines(const std::map<uint32_t, std::vector<float>>& constants);

// Must keep the memory layout of D3DFVF_XYZ | D3DFVF_NORMAL, six packed floats, since DrawGrid
// passes an array of these with that format and sizeof as the stride.
struct GridVertex {
    float position[3];
    float normal[3];
};

// Values of the generator constants the lit, hazed grid reads (row k of a matrix in register k).
const std::map<uint32_t, std::vector<float>>& GridConstants() {
    // Three rows of four, the fourth column being the translation. The missing last row is taken
    // as 0, 0, 0, 1.
    static const float WORLD[12] = {0.8f, -0.5f, 0.1f, 0.3f, 0.5f, 0.8f, 0, -0.2f, 0, 0.1f, 1.1f, 0.5f};
    static const float VIEW[12] = {0.9f, 0, 0.4f, 0, 0, 1, 0, 0, 0.3f, -0.2f, 0.9f, 4};
    static const std::map<uint32_t, std::vector<float>> CONSTANTS = [] {
        // The view depth comes from view x world position or from world-view x object position,
        // as the shader has the world position at hand or not: the two must agree.
        std::vector<float> worldView(12);
        // Multiplies two 3x4 matrices as if both had the last row 0, 0, 0, 1.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                // That implied row adds the view's own translation in the last column only. For
                // row 2, column 3 the sum starts at 4 and gains 0.3 x 0.3, -0.2 x -0.2 and 0.9 x
                // 0.5, giving 4.58.
                float sum = column == 3 ? VIEW[4 * row + 3] : 0.0f;
                for (int k = 0; k < 3; ++k)
                    sum += VIEW[4 * row + k] * WORLD[4 * k + column];
                worldView[4 * row + column] = sum;
            }
        }
        // Each value must be whole registers of four floats: DrawGrid uploads size() / 4
        // registers, and the scripts reshape the numbers into rows of four. Clip z is fixed at 0.5
        // and w at 1, so changing a vertex's height does not clip it. With these haze parameters a
        // view depth of 5 gives -5 x 0.2 + 1.5 = 0.5.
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

// Builds the same 49 vertices on each call, row by row. The tests rely on that: one call feeds the
// numpy input and another the draw, and results are matched by index alone.
std::vector<GridVertex> Grid() {
    std::vector<GridVertex> grid;
    for (int j = 0; j < GRID; ++j) {
        for (int i = 0; i < GRID; ++i) {
            GridVertex v;
            // Puts the vertex on pixel 4 + 8i of a target 64 pixels wide. Pixel p has the clip
            // coordinate p / 32 - 1, so column 0 lies at -0.875 and column 6, pixel 52, at 0.625.
            v.position[0] = (4.0f + 8.0f * float(i)) / 32.0f - 1.0f;
            // Clip y points up while pixel rows count down, hence the reversed sign: row 0 is at
            // 0.875.
            v.position[1] = 1.0f - (4.0f + 8.0f * float(j)) / 32.0f;
            // The height changes depth and light distances from vertex to vertex. It does not move
            // the pixel, because the clip matrix ignores z.
            v.position[2] = 0.9f * std::sin(float(i + 2 * j));
            // The normals are deliberately of varying length; both the shader and the formulas
            // normalise them after the world transform.
            v.normal[0] = std::cos(0.7f * float(i * j + 1));
            v.normal[1] = std::sin(1.3f * float(i + 3 * j));
            v.normal[2] = 0.4f * float(j - i);
            grid.push_back(v);
        }
    }
    return grid;
}

// Draws the grid as points with `shader` and reads back the pixel of each vertex.
// Vertices of another layout than GridVertex: `stride` bytes each, read through `decl`.
struct GridLayout {
    // DrawGrid takes its vertex count from Grid(), so this must point to 49 vertices in the same
    // order, and they must stay alive until the draw returns.
    const void* vertices;
    UINT stride;
    // Borrowed: DrawGrid sets the declaration but does not release it.
    IDirect3DVertexDeclaration9* decl;
    // Used in place of GridConstants, not in addition to it, so the map needs a value for each
    // constant the shader binds.
    const std::map<uint32_t, std::vector<float>>* constants;
};

// `argument` picks what the single texture stage passes on as colour: D3DTA_DIFFUSE shows oD0,
// D3DTA_SPECULAR oD1 and D3DTA_TEXTURE a lookup at the first coordinates. The result is one
// 0xRRGGBB value per vertex in grid order, or an empty vector when the read back fails, which is
// why callers check its size. Without `layout` the grid's own vertices and constants are drawn.
std::vector<uint32_t> DrawGrid(IDirect3DDevice9* device, IDirect3DVertexShader9* shader,
                               const DxShaderBindings& bindings, DWORD argument, bool fog, D3DCOLOR fogColour,
                               const GridLayout* layout = nullptr) {
    const std::vector<GridVertex> grid = Grid();
    const std::map<uint32_t, std::vector<float>>& constants = layout ? *layout->constants : GridConstants();
    // Clears to a colour other than black, so a pixel that no point covers reads 0x010203 and not
    // a plausible unlit zero.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
    // With the depth test off the points need no depth buffer and cannot hide one another.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Three pixels wide, so the pixel read back is the middle one of its point and small
    // rasterising differences do not matter. The vertices are 8 pixels apart, so neighbouring
    // points do not touch.
    float pointSize = 3.0f;
    DWORD pointSizeWord;
    // SetRenderState takes a DWORD, and Direct3D expects the float's bits in it, not its value
    // rounded to an integer: 3.0f is passed as 0x40400000.
    std::memcpy(&pointSizeWord, &pointSize, 4);
    device->SetRenderState(D3DRS_POINTSIZE, pointSizeWord);
    device->SetRenderState(D3DRS_FOGENABLE, fog);
    device->SetRenderState(D3DRS_FOGCOLOR, fogColour);
    // With both fog modes at NONE Direct3D computes no fog factor itself and blends by the
    // shader's oFog, which is the value under test.
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    // Stage 0 forwards its first argument unchanged and stage 1 ends the chain, so the pixel shows
    // the chosen shader output with no other term mixed in.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (const DxShaderBinding& binding : bindings) {
        auto values = constants.find(binding.id);
        // A constant without a value fails the test but is then skipped, so the draw still runs
        // and the failure names the generator id.
        EXPECT_NE(constants.end(), values) << "constant " << binding.id;
        if (values != constants.end())
            device->SetVertexShaderConstantF(binding.registers & 0xFFFF, values->second.data(),
                                             UINT(values->second.size() / 4));
    }
    device->SetVertexShader(shader);
    // Each of the two calls replaces the vertex format the other one set, so a draw without a
    // layout is not affected by the declaration of an earlier draw.
    if (layout)
        device->SetVertexDeclaration(layout->decl);
    else
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->BeginScene();
    if (layout)
        device->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(grid.size()), layout->vertices, layout->stride);
    else
        device->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(grid.size()), grid.data(), sizeof(GridVertex));
    device->EndScene();

    std::vector<uint32_t> pixels;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetRenderTarget(0, &target);
    // GetRenderTargetData copies only between surfaces of equal size and format, and only into
    // system memory, so this surface has to match the render target.
    device->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    D3DLOCKED_RECT locked;
    // The conditions run from left to right, so the lock is tried only after both surfaces exist
    // and the copy worked, and `locked` is read only when it was filled.
    if (target && copy && SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        for (int j = 0; j < GRID; ++j) {
            for (int i = 0; i < GRID; ++i) {
                // Rows are stepped by the pitch the lock returned, since a surface row may be
                // longer than 64 x 4 bytes. Vertex column 2, row 1 is read at pixel (20, 12).
                const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + (4 + 8 * j) * locked.Pitch;
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * (4 + 8 * i), 4);
                // The top byte of an X8R8G8B8 pixel is undefined and is masked off.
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

// Draws the same vertices and constants with the generated shader and through the formulas, and
// compares colours byte by byte. Cases without a haze mode in their word have the haze bits 0 and
// so use distance haze.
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
    // One numpy run for every case.
    std::ostringstream input;
    // Nine digits carry each float to numpy without loss, so both sides compute from the same
    // numbers.
    input.precision(9);
    for (const auto& c : CASES) {
        // One block of the script's input: the lighting word, the fog colour as fractions, then
        // constant and vertex lines. The three bytes repeat those of FOG and must change together
        // with it.
        input << "case\n"
              << c.lighting << "\n"
              << 0x20 / 255.0 << " " << 0xC0 / 255.0 << " " << 0x60 / 255.0 << "\n"
              << ConstantLines(GridConstants());
        for (const GridVertex& v : Grid()) {
            input << "v";
            for (float value : v.position)
                input << " " << value;
            for (float value : v.normal)
                input << " " << value;
            input << "\n";
        }
    }
    LinuxResult expected =
        LinuxRun({"python3", "python3-numpy"}, "/usr/bin/python3 -c " + LinuxQuote(FORMULAS), input.str());
    ASSERT_EQ(0, expected.exitCode) << expected.err;
    // One stream serves all the cases. Each case must take exactly its 49 lines and its "end"
    // line, or the next one would compare against shifted numbers.
    std::istringstream lines(expected.out);

    for (const auto& c : CASES) {
        DxShaderBindings bindings;
        // D3DFVF_XYZ | D3DFVF_NORMAL is 0x12, the vertex format code the key table uses for the
        // same layout.
        std::vector<uint32_t> tokens = Generate({c.what, c.lighting, D3DFVF_XYZ | D3DFVF_NORMAL, {}}, &bindings);
        IDirect3DVertexShader9* shader = nullptr;
        ASSERT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader));

        // Three draws with one shader: oD0 and oD1 are taken without fog so that the lighting can
        // be judged by itself, then oD0 is drawn again with fog to test oFog.
        std::vector<uint32_t> d0 = DrawGrid(device.device, shader, bindings, D3DTA_DIFFUSE, false, FOG);
        std::vector<uint32_t> d1 = DrawGrid(device.device, shader, bindings, D3DTA_SPECULAR, false, FOG);
        std::vector<uint32_t> fogged = DrawGrid(device.device, shader, bindings, D3DTA_DIFFUSE, true, FOG);
        shader->Release();
        ASSERT_EQ(size_t(GRID * GRID), d0.size());
        ASSERT_EQ(size_t(GRID * GRID), fogged.size());

        int checked = 0;
        for (int k = 0; k < GRID * GRID; ++k) {
            int edge;
            int bytes[9];
            lines >> edge;
            // Nine bytes follow the edge flag: three each for oD0, oD1 and the fogged colour, in
            // the order red, green, blue.
            for (int& b : bytes)
                lines >> b;
            ASSERT_TRUE(lines) << c.what << ": numpy printed\n" << expected.out;
            // A vertex within 0.001 of a point light's range may be lit on one side and unlit on
            // the other through rounding alone. It is skipped only after its whole line has been
            // read, which keeps the stream in step.
            if (edge)
                continue;
            const std::vector<uint32_t>* images[] = {&d0, &d1, &fogged};
            for (int image = 0; image < 3; ++image) {
                // Without dual lighting the formulas print zeros for oD1 and the key asks for no
                // second output, so there is nothing to compare.
                if (image == 1 && !(c.lighting & DX_LIGHTING_DUAL))
                    continue;
                uint32_t pixel = (*images[image])[k];
                for (int channel = 0; channel < 3; ++channel) {
                    // Red is in bits 16 to 23, so channels 0, 1 and 2 use the shifts 16, 8 and 0.
                    int got = int(pixel >> (16 - 8 * channel) & 0xFF);
                    // A difference of 2 in 255 allows for the rounding of the two ways of
                    // computing. The index goes by image first: green of the fogged colour is
                    // bytes[7].
                    EXPECT_NEAR(bytes[3 * image + channel], got, 2) << c.what << ", vertex " << k << ", "
                                                                    << (image == 0   ? "oD0"
                                                                        : image == 1 ? "oD1"
                                                                                     : "fogged")
                                                                    << " channel " << channel;
                }
            }
            ++checked;
        }
        std::string end;
        // The marker proves that this case used up its own output and no more.
        lines >> end;
        ASSERT_EQ("end", end) << c.what;
        // Limits how many vertices the edge rule may drop: at least 46 of the 49 must have been
        // compared.
        EXPECT_GT(checked, GRID * GRID - 4) << c.what;
    }
}

// A word whose vector does not exist in the requested space must still give a shader Direct3D
// accepts, with zero coordinates and a warning that names the two numbers.
TEST(Dx9VertexShader, WordsWithoutAVectorWriteZeroAndWarn) {
    Device device;
    ASSERT_NE(nullptr, device.device);
    // The warning quotes the word's low four bits and then bits 4 to 7: eye (8) in object space
    // (0) reads "8, 0".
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
        // A fresh capture for each word, so a warning left by the previous one cannot satisfy the
        // check.
        CTestLogCapture log;
        DxShaderBindings bindings;
        // With neither lights nor haze the clip matrix in c0 to c3 is the only named constant,
        // which puts the first literal register at c4.
        std::vector<uint32_t> tokens = Generate({"", HAZE_NONE, 0x12, {c.word}}, &bindings);
        EXPECT_TRUE(log.Has(c.warning)) << std::hex << c.word;
        std::string text = Disassemble(tokens);
        // The coordinates come from the literal 0, which sits in the pool's first register.
        EXPECT_NE(std::string::npos, text.find("def c4, 0,")) << text;
        // The output must be written even though it has no vector.
        EXPECT_NE(std::string::npos, text.find("oT0")) << text;
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader))
            << text;
        if (shader)
            shader->Release();
    }
}

TEST(Dx9VertexShader, ConstantNamesGiveTheirIds) {
    // Goes from id to name and back for all 54 constants, which also shows that no two of them
    // share a name.
    for (uint32_t id = 0; id < DX9_GEN_CONSTANTS; ++id)
        EXPECT_EQ(id, Dx9ShaderConstIdByName(Dx9ShaderConstName(id))) << Dx9ShaderConstName(id);
    // After four good names come near misses: wrong case, a longer name, a light index past 7, a
    // bare prefix, the empty name and a material's own constant. A lookup that matched prefixes or
    // ignored case would fail here.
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
    // The first id past the table gives an empty string and not null, so the result can be printed
    // or compared without a check.
    EXPECT_STREQ("", Dx9ShaderConstName(DX9_GEN_CONSTANTS));
}

namespace {

// The vectors that generator words read, per vertex, in numpy: eye, half-angle and light
// directions, normals and positions per space, reflected about the space's normal, biased, through
// the slot's matrix. Each case prints per vertex u and v as the texel a 256-wide lookup texture
// returns (R = floor(u 256), G = floor(v 256), clamped), or for a colour word the bytes of oD0.
const char* const TEXGEN_FORMULAS = R"(
import sys
import numpy as np
lines = sys.stdin.read().split('\n')
c = {}
vertices = []
words = []
for line in lines:
    t = line.split()
    if not t:
        continue
    if t[0] == 'c':
        c[int(t[1])] = np.array([float(x) for x in t[2:]]).reshape(-1, 4)
    elif t[0] == 'v':
        vertices.append([float(x) for x in t[1:]])
    else:
        words.append(int(t[1]))
VIEW, WORLD, WORLD_VIEW, DIR_DIR, TEX_TRANS, CAMERA = 1, 3, 4, 15, 39, 47
def unit(v):
    return v / np.linalg.norm(v)
def texel(x):
    return int(np.clip(np.floor(x * 256.0), 0, 255))
def byte(x):
    return int(np.floor(np.clip(x, 0.0, 1.0) * 255.0 + 0.5))
for word in words:
    coord, space = word & 15, (word >> 4) & 15
    out = []
    for v in vertices:
        p = np.array(v[0:3] + [1.0])
        n = np.array(v[3:6])
        pos_world = c[WORLD] @ p
        pos_view = c[WORLD_VIEW] @ p
        normal_world = unit(c[WORLD][:, 0:3] @ n)
        normal_view = unit(c[WORLD_VIEW][:, 0:3] @ n)
        eye_world_raw = c[CAMERA][0][0:3] - pos_world
        eye_world = unit(eye_world_raw)
        light = c[DIR_DIR][0][0:3]
        half_world = unit(eye_world - light)
        vectors = {
            (8, 2): np.append(unit(-pos_view), 1.0 / np.linalg.norm(pos_view)),
            (8, 3): np.append(eye_world, 1.0 / np.linalg.norm(eye_world_raw)),
            (9, 2): c[VIEW][:, 0:3] @ half_world,
            (9, 3): half_world,
            (10, 3): -light,
            (11, 2): normal_view,
            (11, 3): normal_world,
            (12, 2): pos_view,
            (12, 3): pos_world,
        }
        vector = np.array(vectors[(coord, space)], dtype=float)
        if word & 0x2000:
            m = {2: normal_view, 3: normal_world}[space]
            a = -vector[0:3]
            vector = np.append(a - 2.0 * (a @ m) * m, 0.0)
        if word & 0x400:
            vector = np.array([vector[0] * 0.5 + 0.5, -vector[1] * 0.5 + 0.5, 0.0])
        if word & 0x18000:
            m = c[TEX_TRANS]
            a = np.array([vector[0], vector[1], 1.0, 1.0]) if word & 0x8000 else np.append(vector[0:3], 1.0)
            vector = np.array([m[0] @ a, m[1] @ a, m[2] @ a])
        if word & 0x20000:
            if word & 0x40000:
                vector = np.array([vector[3], vector[1], vector[2]])
            out.append(' '.join(str(byte(x * 0.5 + 0.5)) for x in vector[0:3]))
        else:
            out.append('%d %d' % (texel(vector[0]), texel(vector[1])))
    print(' | '.join(out))
)";

}  // namespace

// Runs one generator word per shader and reads the result as a colour, so that coordinates can be
// compared like pixels. A word in coordinate form is seen through a lookup texture; a colour word
// is seen directly in oD0.
TEST(Dx9VertexShader, TextureCoordinatesMatchTheFormulasInNumpy) {
    // The script looks the vector and space up in a table that has entries for view and world
    // space only. A new word here needs its pair in that table, and a reflected one needs a normal
    // for its space.
    const uint32_t CASES[] = {
        Word(TEXGEN_EYE, TEXGEN_SPACE_WORLD, TEXGEN_REFLECT | TEXGEN_BIAS),
        Word(TEXGEN_EYE, TEXGEN_SPACE_VIEW, TEXGEN_BIAS),
        Word(TEXGEN_NORMAL, TEXGEN_SPACE_VIEW, TEXGEN_BIAS),
        Word(TEXGEN_NORMAL, TEXGEN_SPACE_WORLD, TEXGEN_REFLECT | TEXGEN_BIAS),
        Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_WORLD, TEXGEN_BIAS),
        Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_VIEW, TEXGEN_BIAS),
        Word(TEXGEN_LIGHT, TEXGEN_SPACE_WORLD, TEXGEN_BIAS),
        Word(TEXGEN_POSITION, TEXGEN_SPACE_WORLD, TEXGEN_MATRIX3),
        Word(TEXGEN_POSITION, TEXGEN_SPACE_VIEW, TEXGEN_MATRIX2),
        Word(TEXGEN_EYE, TEXGEN_SPACE_VIEW, TEXGEN_REFLECT | TEXGEN_MATRIX3),
        Word(TEXGEN_NORMAL, TEXGEN_SPACE_WORLD, TEXGEN_COLOR),
        Word(TEXGEN_EYE, TEXGEN_SPACE_WORLD, TEXGEN_COLOR | TEXGEN_COLOR_WYZX),
    };
    std::map<uint32_t, std::vector<float>> constants = GridConstants();
    constants[DX_GC_CAMERA_POSITION] = {0.5f, -1.0f, 5.0f, 1};
    // Three rows of a 3x4 matrix, set so that the origin maps near the middle of the lookup. The
    // third column tells the two matrix flags apart: for (0, 0, 2), TEXGEN_MATRIX3 gives v = 2 x
    // 0.05 + 0.45 = 0.55, while TEXGEN_MATRIX2 puts 1 in place of z and gives 0.5.
    constants[DX_GC_TEX_TRANS0] = {0.2f, 0.1f, 0, 0.5f, -0.1f, 0.25f, 0.05f, 0.45f, 0, 0, 1, 0};

    std::ostringstream input;
    input.precision(9);
    for (const auto& [id, values] : constants) {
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
    for (uint32_t word : CASES)
        input << "w " << word << "\n";
    LinuxResult expected =
        LinuxRun({"python3", "python3-numpy"}, "/usr/bin/python3 -c " + LinuxQuote(TEXGEN_FORMULAS), input.str());
    ASSERT_EQ(0, expected.exitCode) << expected.err;

    Device device;
    ASSERT_NE(nullptr, device.device);
    // Texel (x, y) holds red x and green y: a point-sampled lookup shows the coordinates.
    IDirect3DTexture9* lookup = nullptr;
    // With 256 texels per axis a coordinate maps to one 8-bit channel value: u = 0.5 falls on
    // texel 128 and comes back as red 128.
    ASSERT_EQ(D3D_OK, device.device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &lookup, nullptr));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, lookup->LockRect(0, &locked, nullptr, 0));
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            uint32_t texel = 0xFF000000 | x << 16 | y << 8;
            // Rows start at multiples of the lock's pitch, which may exceed 256 x 4 bytes.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, &texel, 4);
        }
    }
    lookup->UnlockRect(0);
    device.device->SetTexture(0, lookup);
    // Point sampling without mip levels returns one texel as stored; filtering would mix
    // neighbours and blur the coordinate.
    device.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device.device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // Clamping matches the script, which limits texels to 0 to 255. With wrapping, u = 1.0 would
    // come back as 0 and not 255.
    device.device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device.device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    std::istringstream lines(expected.out);
    // The script prints one line per word in the order it received them, so this loop must go
    // through CASES in the same order.
    for (uint32_t word : CASES) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << expected.out;
        DxShaderBindings bindings;
        std::vector<uint32_t> tokens = Generate({"", HAZE_NONE, 0x12, {word}}, &bindings);
        IDirect3DVertexShader9* shader = nullptr;
        ASSERT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader));
        bool colour = word & TEXGEN_COLOR;
        // DrawGrid uploads from GridConstants: the words' own constants go up here, after it.
        std::vector<uint32_t> pixels;
        {
            // Splits the shader's constants. `own` gathers those GridConstants has values for, and
            // DrawGrid uploads them; the others are set on the device here. They survive the call
            // because DrawGrid writes only the registers of the bindings it is given, and no two
            // bindings share a register.
            DxShaderBindings own;
            for (const DxShaderBinding& binding : bindings) {
                if (!GridConstants().count(binding.id))
                    device.device->SetVertexShaderConstantF(binding.registers & 0xFFFF, constants[binding.id].data(),
                                                            UINT(constants[binding.id].size() / 4));
                else
                    own.Add(binding);
            }
            // The texture stage shows oD0 for a colour word and the lookup for the rest. Fog is
            // off, so the fog colour of 0 has no effect.
            pixels = DrawGrid(device.device, shader, own, colour ? D3DTA_DIFFUSE : D3DTA_TEXTURE, false, 0);
        }
        shader->Release();
        ASSERT_EQ(size_t(GRID * GRID), pixels.size());
        std::istringstream values(line);
        for (int k = 0; k < GRID * GRID; ++k) {
            // A colour word is compared in three channels. A coordinate word has two, u in red and
            // v in green, as the lookup leaves blue at 0.
            int channels = colour ? 3 : 2;
            for (int channel = 0; channel < channels; ++channel) {
                int want;
                values >> want;
                int got = int(pixels[k] >> (16 - 8 * channel) & 0xFF);
                EXPECT_NEAR(want, got, 2)
                    << "word 0x" << std::hex << word << std::dec << ", vertex " << k << ", channel " << channel;
            }
            std::string bar;
            // The script separates vertices by a bar, which is read away here; none follows the
            // last vertex.
            if (k + 1 < GRID * GRID)
                values >> bar;
        }
        ASSERT_TRUE(values) << line;
    }
    // Unbinds the texture first, so that the device gives up its own hold on it before this
    // reference is released.
    device.device->SetTexture(0, nullptr);
    lookup->Release();
}

namespace {

// Writes one line per constant: "c", the generator id and its floats, row after row. The script
// finds the number of rows by cutting the list into fours, so no count is written.
std::string ConstantLines(const std::map<uint32_t, std::vector<float>>& constants) {
    std::ostringstream lines;
    lines.precision(9);
    for (const auto& [id, values] : constants) {
        lines << "c " << id;
        for (float value : values)
            lines << " " << value;
        lines << "\n";
    }
    return lines.str();
}

// The offsets 0, 12 and 16 are repeated in SKINNED_DECL; a change here must be made there as well.
struct SkinnedVertex {
    float position[3];
    D3DCOLOR bone;  // the group index in blue, as the blend-index colour carries it
    float normal[3];
};

// The offsets 0, 12, 16 and 20 are repeated in FRAME_DECL. A D3DCOLOR element reaches the shader
// as red, green, blue in x, y, z, each from 0 to 1.
struct FrameVertex {
    float position[3];
    D3DCOLOR normal;  // each vector packed from [-1, 1] into the colour's bytes
    D3DCOLOR tangent;
    D3DCOLOR binormal;
};

// Maps -1 to 0 and 1 to 255. Zero falls on 127.5 and is rounded to 128, so it has no exact byte.
// The value must lie within [-1, 1], or the cast drops its upper bits.
uint8_t Pack(float value) {
    return uint8_t(std::lround((value + 1.0f) * 127.5f));
}

// The value that a packed byte stands for. It is not an exact inverse of Pack: 0 goes to 128 and
// returns as about 0.004.
float Unpack(uint8_t value) {
    return 2.0f * float(value) / 255.0f - 1.0f;
}

}  // namespace

// Repeats the comparison with the formulas for the two vertex layouts that plain D3DFVF_XYZ |
// D3DFVF_NORMAL does not cover: a bone index carried in a colour, and a tangent frame packed into
// colours.
TEST(Dx9VertexShader, SkinnedAndPackedFrameVerticesMatchTheFormulasInNumpy) {
    const uint32_t LIGHTING = DX_LIGHTING_DIFFUSE | Lights(2, 1);
    const D3DCOLOR FOG = D3DCOLOR_XRGB(0x20, 0xC0, 0x60);
    Device device;
    ASSERT_NE(nullptr, device.device);

    // Each bone turns about z and moves; the grid position is carried back through it, so that every
    // vertex still lands on its own pixel while its normal, height and depth follow its bone.
    std::map<uint32_t, std::vector<float>> constants = GridConstants();
    // The same rows as the grid's world-view-projection matrix. A skinned position is already in
    // world space after its bone, so this one carries it to clip space.
    constants[DX_GC_VIEW_PROJ] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1};
    std::vector<float>& bones = constants[DX_GC_BONES];
    for (uint32_t b = 0; b < BONES; ++b) {
        float angle = 0.6f * float(b);
        // Three rows per bone, in the form the palette registers take. Besides the turn about z,
        // the third row mixes x and y into the height: bone 1 gives z + 0.2x - 0.1y + 0.2.
        float row[12] = {std::cos(angle),
                         -std::sin(angle),
                         0,
                         0.05f * float(b),
                         std::sin(angle),
                         std::cos(angle),
                         0,
                         -0.04f * float(b),
                         0.2f,
                         -0.1f * float(b),
                         1.0f,
                         0.3f - 0.1f * float(b)};
        bones.insert(bones.end(), row, row + 12);
    }
    std::vector<SkinnedVertex> skinned;
    std::vector<FrameVertex> frames;
    std::ostringstream skinnedLines;
    std::ostringstream frameLines;
    skinnedLines.precision(9);
    frameLines.precision(9);
    int k = 0;
    for (const GridVertex& v : Grid()) {
        // Picks a bone by a fixed rule, so neighbouring vertices need not share one and repeated
        // runs agree.
        uint32_t b = uint32_t(k * 7 + k / GRID) % BONES;
        const float* m = &bones[12 * b];
        // Undoes the bone: the translation is taken off first, then the turn is reversed with the
        // transposed 2x2 part. This works because that part is a pure rotation and x and y do not
        // depend on z. Applying the bone then returns the grid's x and y, so the pixel stays the
        // same.
        float x = v.position[0] - m[3];
        float y = v.position[1] - m[7];
        SkinnedVertex s = {{m[0] * x + m[4] * y, m[1] * x + m[5] * y, v.position[2]}, b, {}};
        // The normal is copied without being turned back, so the bone's rotation shows in the
        // lighting.
        std::memcpy(s.normal, v.normal, sizeof(s.normal));
        skinned.push_back(s);
        // The bone index goes last as a seventh number. Its presence makes the script take that
        // bone's three rows from the palette and not the world matrix.
        skinnedLines << "v " << s.position[0] << " " << s.position[1] << " " << s.position[2] << " " << s.normal[0]
                     << " " << s.normal[1] << " " << s.normal[2] << " " << b << "\n";

        // The grid's normals can be longer than 1, with a z part of up to 2.4, and Pack takes
        // values up to 1, so they are normalised first.
        float length = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
        uint8_t packed[3];
        for (int i = 0; i < 3; ++i)
            packed[i] = Pack(v.normal[i] / length);
        // The tangent and binormal are constant and lie close to the x and y axes: byte 255
        // unpacks to 1 and byte 128 to almost 0.
        FrameVertex f = {{v.position[0], v.position[1], v.position[2]},
                         D3DCOLOR_XRGB(packed[0], packed[1], packed[2]),
                         D3DCOLOR_XRGB(255, 128, 128),
                         D3DCOLOR_XRGB(128, 255, 128)};
        frames.push_back(f);
        // The script gets the normal as the bytes hold it, not the one before packing, so the loss
        // of precision in packing does not count as a difference.
        frameLines << "v " << f.position[0] << " " << f.position[1] << " " << f.position[2] << " " << Unpack(packed[0])
                   << " " << Unpack(packed[1]) << " " << Unpack(packed[2]) << "\n";
        ++k;
    }

    const D3DVERTEXELEMENT9 SKINNED_DECL[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 FRAME_DECL[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 20, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* skinnedDecl = nullptr;
    IDirect3DVertexDeclaration9* frameDecl = nullptr;
    ASSERT_EQ(D3D_OK, device.device->CreateVertexDeclaration(SKINNED_DECL, &skinnedDecl));
    ASSERT_EQ(D3D_OK, device.device->CreateVertexDeclaration(FRAME_DECL, &frameDecl));

    struct {
        const char* what;
        uint32_t fvf;
        // Holds raw pointers to the vertex vectors' storage and to `constants`, so none of these
        // may be resized or replaced from here on.
        GridLayout layout;
        std::string vertexLines;
    } const CASES[] = {
        {"skinned",
         FVF_SKINNED | 0x10,
         {skinned.data(), sizeof(SkinnedVertex), skinnedDecl, &constants},
         skinnedLines.str()},
        {"packed tangent frame",
         0x40002,
         {frames.data(), sizeof(FrameVertex), frameDecl, &constants},
         frameLines.str()},
    };
    std::ostringstream input;
    // Both cases send the full constant set, palette included; whether the script uses the palette
    // depends on the vertex lines.
    for (const auto& c : CASES) {
        input << "case\n"
              << LIGHTING << "\n"
              << 0x20 / 255.0 << " " << 0xC0 / 255.0 << " " << 0x60 / 255.0 << "\n"
              << ConstantLines(constants) << c.vertexLines;
    }
    LinuxResult expected =
        LinuxRun({"python3", "python3-numpy"}, "/usr/bin/python3 -c " + LinuxQuote(FORMULAS), input.str());
    ASSERT_EQ(0, expected.exitCode) << expected.err;
    std::istringstream lines(expected.out);
    for (const auto& c : CASES) {
        DxShaderBindings bindings;
        std::vector<uint32_t> tokens = Generate({c.what, LIGHTING, c.fvf, {}}, &bindings);
        IDirect3DVertexShader9* shader = nullptr;
        ASSERT_EQ(D3D_OK, device.device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader));
        std::vector<uint32_t> d0 = DrawGrid(device.device, shader, bindings, D3DTA_DIFFUSE, false, FOG, &c.layout);
        std::vector<uint32_t> fogged = DrawGrid(device.device, shader, bindings, D3DTA_DIFFUSE, true, FOG, &c.layout);
        shader->Release();
        ASSERT_EQ(size_t(GRID * GRID), d0.size());
        int checked = 0;
        for (int v = 0; v < GRID * GRID; ++v) {
            int edge;
            int bytes[9];
            // The whole line is read before an edge vertex is skipped, so the stream stays in step
            // with the vertices.
            lines >> edge;
            for (int& b : bytes)
                lines >> b;
            ASSERT_TRUE(lines) << c.what << ": numpy printed\n" << expected.out;
            if (edge)
                continue;
            // Of the nine bytes the first three are oD0 and the last three the fogged colour. The
            // middle three belong to oD1, which this lighting word does not ask for.
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(bytes[channel], int(d0[v] >> (16 - 8 * channel) & 0xFF), 2)
                    << c.what << ", vertex " << v << ", oD0 channel " << channel;
                EXPECT_NEAR(bytes[6 + channel], int(fogged[v] >> (16 - 8 * channel) & 0xFF), 2)
                    << c.what << ", vertex " << v << ", fogged channel " << channel;
            }
            ++checked;
        }
        std::string end;
        lines >> end;
        ASSERT_EQ("end", end) << c.what;
        EXPECT_GT(checked, GRID * GRID - 4) << c.what;
    }
    skinnedDecl->Release();
    frameDecl->Release();
}

// Goes through the shader cache and not through the generator directly, so lowering a key that the
// device refuses or that needs too many registers is exercised too.
TEST(Dx9VertexShader, FuzzedGeneratorWordsMakeShadersDirect3DTakes) {
    // Generator words come with downloaded pass data: any word makes a shader. The lighting word
    // and the vertex format are the program's own, so they are taken from valid ones.
    const uint32_t FORMATS[] = {FVF_XYZ, 0x12,           0x112, 0x252, FVF_SKINNED | 0x110, FVF_SKINNED | 0x30210,
                                0x40102, 0x30012 | 0x300};
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    // The cache works on the wrapped device, which is how the shader creations that really failed
    // can be counted at the end.
    DxShaderCache* cache = Dx9ShaderCacheCreate(controlled.Get());
    // Lays out an input as the fuzz callback reads it: the lighting word, a number that selects a
    // format, then the generator words, four bytes each.
    auto sample = [](uint32_t lighting, uint32_t format, std::vector<uint32_t> words) {
        std::string bytes(8 + 4 * words.size(), '\0');
        std::memcpy(&bytes[0], &lighting, 4);
        std::memcpy(&bytes[4], &format, 4);
        std::memcpy(&bytes[8], words.data(), 4 * words.size());
        return bytes;
    };
    // The second argument is an index into FORMATS, not a format: 2 selects 0x112, 4 a skinned
    // format and 6 the packed frame 0x40102.
    const std::vector<std::string> SAMPLES = {
        sample(DX_LIGHTING_DIFFUSE | Lights(2, 2), 2, {0, Word(TEXGEN_EYE, TEXGEN_SPACE_WORLD, TEXGEN_REFLECT)}),
        sample(DX_LIGHTING_DUAL | Lights(3, 1) | HAZE_HEIGHT, 4,
               {TEXGEN_DEPTH, Word(TEXGEN_HALF_ANGLE, TEXGEN_SPACE_TANGENT, TEXGEN_BIAS | TEXGEN_MATRIX3), TEXGEN_NONE,
                Word(TEXGEN_NORMAL, TEXGEN_SPACE_VIEW, TEXGEN_COLOR | TEXGEN_COLOR_WYZX)}),
        sample(DX_LIGHTING_DIFFUSE | DX_LIGHTING_EYE_FACING | Lights(7, 7), 6,
               {Word(TEXGEN_LIGHT, TEXGEN_SPACE_OBJECT, TEXGEN_XYZW | TEXGEN_MATRIX2), 1, 2, 3,
                Word(TEXGEN_POSITION, TEXGEN_SPACE_VIEW, TEXGEN_COLOR)}),
    };
    uint32_t made = 0;
    TestFuzz(SAMPLES, 0x5EED0120, 200, [&](const uint8_t* data, size_t bytes) {
        // An input shorter than the two leading words makes no key and is passed over.
        if (bytes < 8)
            return;
        uint32_t lighting;
        uint32_t format;
        std::memcpy(&lighting, data, 4);
        std::memcpy(&format, data + 4, 4);
        // Haze mode 3 is not one of the three defined modes. Clearing the lower of its two bits
        // turns it into 2, which is no haze.
        if ((lighting & DX_LIGHTING_HAZE_MASK) == DX_LIGHTING_HAZE_MASK)
            lighting &= ~(1u << DX_LIGHTING_HAZE_SHIFT);
        uint32_t words[DX_TEXGEN_SLOTS - 1];
        // Whole words only, and at most the seven a key may use: an input of 15 bytes gives one
        // word and leaves three bytes unread.
        uint32_t count = uint32_t(std::min<size_t>((bytes - 8) / 4, DX_TEXGEN_SLOTS - 1));
        std::memcpy(words, data + 8, 4 * size_t(count));
        const DxShaderBindings* bindings = nullptr;
        // The mask keeps bits 0 to 12, the ones the lighting word defines up to
        // DX_LIGHTING_HALF_OUTPUT. The remainder maps any number onto one of the eight formats.
        IDirect3DVertexShader9* shader =
            Dx9ShaderCacheGetVertexShader(cache, &bindings, DX_SHADER_GENERATED, lighting & 0x1FFF,
                                          FORMATS[format % std::size(FORMATS)], count, words, BONES);
        // A null shader is not counted as a failure here. The checks at the end ask that some
        // shaders were made and that the device refused none.
        made += shader != nullptr;
        for (const DxShaderBinding& binding : *bindings) {
            // The first register past the constant. One that ends in register 52, the last for
            // named constants, gives 53 and still passes.
            uint32_t end = (binding.registers & 0xFFFF) + (binding.registers >> 16);
            ASSERT_TRUE(binding.id == DX_GC_BONES || end <= SHADER_MAX_VS_CONST) << binding.id;
        }
    });
    // The cache holds no reference to its device, so it has to go while `controlled` and `device`
    // are still alive.
    Dx9ShaderCacheDestroy(cache);
    EXPECT_GT(made, 0u);
    EXPECT_EQ(0u, controlled.realFailures);  // Wine took every shader the cache offered it
}

TEST(Dx9VertexShader, ConstantsAndLiteralsAreNumberedByFirstUse) {
    DxShaderBindings bindings;
    TArray<uint32_t> tokens(64);
    // The generator's state is driven by hand here, so the fields it works on are filled in before
    // the first register is asked for.
    DxShaderGen gen;
    std::memset(gen.constMap, 0xFF, sizeof(gen.constMap));
    gen.bindings = &bindings;
    gen.boneCount = BONES;
    gen.tokens = &tokens;

    EXPECT_EQ(DX_REG_CONST | 0, gen.ConstReg(DX_GC_WORLD, 3));
    EXPECT_EQ(DX_REG_CONST | 0, gen.ConstReg(DX_GC_WORLD, 4));  // the first count stays
    // The palette has a fixed place and takes nothing from the running count: the next named
    // constant still gets register 3.
    EXPECT_EQ(DX_REG_CONST | 53, gen.ConstReg(DX_GC_BONES, 3 * BONES));
    EXPECT_EQ(DX_REG_CONST | 3, gen.ConstReg(DX_GC_HAZE_PARAMS, 1));
    // Four calls have left three bindings, because the second request for the world matrix found
    // the first.
    ASSERT_EQ(3u, bindings.Count());
    EXPECT_EQ(3u << 16, bindings[0].registers);
    EXPECT_EQ(53u | 3 * BONES << 16, bindings[1].registers);
    for (uint32_t i = 0; i < 7; ++i)
        gen.ConstReg(DX_GC_TEX_TRANS0 + i, 7);  // registers 4 to 52
    // Three world registers, one for the haze and seven times seven make 53, which fills the range
    // exactly and is still allowed.
    EXPECT_FALSE(gen.overflow);
    EXPECT_EQ(SHADER_MAX_VS_CONST, gen.m_constRegIndex);
    gen.ConstReg(DX_GC_TIME, 1);
    // One register more is reported through the flag; the call itself returns normally, and the
    // caller looks at the flag afterwards.
    EXPECT_TRUE(gen.overflow);

    // Literals are numbered from 512 while code is being written, clear of the real registers,
    // because their place is known only once the named constants are counted. An equal value
    // returns its first number. In the finished shader four literals share a register, as the text
    // check below shows.
    EXPECT_EQ(DX_REG_CONST | 512, gen.Literal(0.5f));
    EXPECT_EQ(DX_REG_CONST | 513, gen.Literal(1.0f));
    EXPECT_EQ(DX_REG_CONST | 512, gen.Literal(0.5f));
    EXPECT_EQ(DX_REG_CONST | 514, gen.Literal(768.0f));
    EXPECT_EQ(0u, gen.AllocTemp());
    EXPECT_EQ(1u, gen.AllocTemp());
    gen.FreeTemp(0);
    EXPECT_EQ(0u, gen.AllocTemp());  // the lowest free register

    // Six literals in order of first use, after the named registers: the skinning scale, the
    // frame's 2 and -1, 1 for the world position, then 0 and 0.5 of wrapped lighting.
    const Key KEY = {"", DX_LIGHTING_DIFFUSE | DX_LIGHTING_WRAP | Lights(1, 0) | HAZE_NONE, FVF_SKINNED | 0x40000, {}};
    DxShaderBindings shaderBindings;
    std::string text = Disassemble(Generate(KEY, &shaderBindings));
    // Counts the registers in use below the palette, which is where the literal pool must begin.
    // The palette is left out because it sits at its own fixed place.
    uint32_t named = 0;
    for (const DxShaderBinding& binding : shaderBindings) {
        if (binding.id != DX_GC_BONES)
            named += binding.registers >> 16;
    }
    char defs[128];
    // Four literals fill the first register and two start the next, whose free components are
    // written as 0. The fifth, value 0, is thus the x of the second register.
    std::snprintf(defs, sizeof(defs), "def c%u, 768, 2, -1, 1\ndef c%u, 0, 0.5, 0, 0\n", named, named + 1);
    EXPECT_NE(std::string::npos, text.find(defs)) << defs << text;
}

TEST(Dx9VertexShader, ColourWordsTakeNoCoordinateOutput) {
    // A colour word before them shifts the later words down one output, an empty slot included
    // (so that two slots never write one output); the texture matrix stays the slot's own.
    DxShaderBindings bindings;
    // Five slots: a colour, an empty one, set 0 through a matrix, a colour from a set the vertex
    // lacks, and set 0 plain. They should end up in oD0, oT0, oT1, oD1 and oT2 in that order.
    std::string text = Disassemble(Generate({"", HAZE_NONE, 0x112,
                                             {Word(TEXGEN_NORMAL, TEXGEN_SPACE_WORLD, TEXGEN_COLOR), TEXGEN_NONE,
                                              Word(0, 0, TEXGEN_MATRIX2), Word(5, 0, TEXGEN_COLOR), 0}},
                                            &bindings));
    // A single mad scales and offsets the normal, bringing it from [-1, 1] into the range a colour
    // output can hold.
    EXPECT_NE(std::string::npos, text.find("mad oD0, r0, c")) << text;
    // The empty slot writes a constant into oT0, so the output that falls to it is not left unset.
    EXPECT_NE(std::string::npos, text.find("mov oT0.xy, c")) << text;
    EXPECT_NE(std::string::npos, text.find("mov oT1.xy, r")) << text;
    EXPECT_NE(std::string::npos, text.find("mov oD1, c")) << text;  // set 5 is missing: zero
    EXPECT_NE(std::string::npos, text.find("mov oT2.xy, v7")) << text;
    // Five words less two colours leave three coordinate outputs, so oT3 must not appear.
    EXPECT_EQ(std::string::npos, text.find("oT3")) << text;
    bool slotMatrix = false;
    // Slot 2 writes to oT1 but must bind texture matrix 2: the matrix follows the slot and the
    // output follows the count of coordinate words.
    for (const DxShaderBinding& binding : bindings)
        slotMatrix |= binding.id == DX_GC_TEX_TRANS0 + 2;
    EXPECT_TRUE(slotMatrix);
}
