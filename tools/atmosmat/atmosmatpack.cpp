// The packer of atmosmatpack.h.
#include "atmosmat/atmosmatpack.h"

#include "dx9s/amatwriter.h"
#include "dx9s/dx9sasm.h"

namespace {

// A named constant of a shader: its first register and how many it takes.
struct Constant {
    const char* name;
    // With first 4 and count 3 the constant takes c4, c5 and c6.
    uint32_t first;
    uint32_t count;
};

using Constants = std::vector<Constant>;

// The name becomes a C++ identifier in the generated source, so it must be a valid one and unique
// among programs and materials.
struct ProgramText {
    const char* name;
    const char* file;
    const Constants* constants;
};

// A layer may repeat: two stages can sample one texture, as the cloud materials do with layer 0.
struct SamplerText {
    uint32_t layer;
    bool clamp;
};

// A coordinate set the pass's own vertex shader writes, as the back end should treat it: whether
// it is projected, and which of the material's texture transforms it reads (-1 none), through the
// stage's bump matrix or not.
struct CoordText {
    bool projected;
    int32_t transform;
    bool bump;
};

// The material's textures, the texture-transform indices its creator passes, and its sort code.
struct HeaderText {
    uint8_t textureCount;
    uint8_t transformCount;
    uint8_t sortCode;
};

struct MaterialText {
    const char* name;
    const char* vertexShader;
    const Constants* vertexConstants;
    const char* pixelShader;
    const Constants* pixelConstants;
    HeaderText header;
    std::vector<SamplerText> samplers;  // sampler i feeds stage i
    // Entry i describes coordinate set i. Left empty, as in the sky materials, the pass gets
    // neither texture generation nor transforms.
    std::vector<CoordText> coords;
    bool blend;
};

// The sky programs' one table, register by register.
const Constants SKY_PROGRAM_CONSTANTS = {
    {"grWorldViewProj", 0, 3}, {"skyCloudScroll1", 3, 1}, {"skyHazeScale", 4, 1},
    {"skyCloudScroll2", 5, 1}, {"grFogColor", 6, 1},      {"skyBlendWeights0", 7, 1},
};
// The matrix takes four registers here against three in SKY_PROGRAM_CONSTANTS, so skyCloudScroll1
// begins at c4 instead of c3.
const Constants SKY_VERTEX_CONSTANTS = {
    {"grWorldViewProj", 0, 4}, {"skyCloudScroll1", 4, 1},  {"skyCloudScroll2", 5, 1},
    {"skyHazeScale", 6, 1},    {"skyBlendWeights0", 7, 1},
};
// Nothing is named below c6. That works for a material, whose constants carry their own register,
// but ProgramConstants would refuse such a table.
const Constants SKY_PIXEL_CONSTANTS = {{"grHazeColor", 6, 1}};
// Used for a program as well as for WATER_MATERIAL, so it must run from c0 without a gap. There is
// no grTexTrans2, and coordinate set 2 of the material has no transform.
const Constants WATER_VERTEX_CONSTANTS = {
    {"grWorldViewProj", 0, 4}, {"grWorldView", 4, 3},  {"grTexTrans0", 7, 4},
    {"grTexTrans1", 11, 4},    {"grTexTrans3", 15, 4},
};
const Constants WATER_GLINT_CONSTANTS = {
    {"grWorldViewProj", 0, 4}, {"grWorldView", 4, 3}, {"grTexTrans0", 7, 4}, {"grTexTrans1", 11, 4}};
const Constants WATER_PIXEL_CONSTANTS = {
    {"waterAbsorption", 0, 1}, {"waterFresnel", 1, 1}, {"waterPattern", 2, 1}, {"waterSpecularColor", 3, 1}};

// Material file sort codes of the back end's sort orders 3, 6 and 7.
const uint8_t SORT_CODE_3 = 2;
const uint8_t SORT_CODE_6 = 6;
const uint8_t SORT_CODE_7 = 4;

// Programs, in the order of EAtmosMaterial.
const std::vector<ProgramText>& Programs() {
    // The position is the index in the generated table, so an entry must move together with its
    // enumerator; swapping two would pair an enumerator with the wrong bytes and raise no error
    // here.
    static const std::vector<ProgramText> s_programs = {
        {"WATER_VERTEX0", "water.vsh", &WATER_VERTEX_CONSTANTS},
        {"WATER_VERTEX1", "waterglint.vsh", &WATER_GLINT_CONSTANTS},
        {"WATER_PIXEL0", "water.psh", &WATER_PIXEL_CONSTANTS},
        {"WATER_PIXEL1", "waterglint.psh", &WATER_PIXEL_CONSTANTS},
        {"SKY_RAMP_PROGRAM1", "skyrampprog1.vsh", &SKY_PROGRAM_CONSTANTS},
        {"SKY_RAMP_PROGRAM2", "skyrampprog2.vsh", &SKY_PROGRAM_CONSTANTS},
        {"SKY_CLOUD_PROGRAM1", "skycloudprog1.vsh", &SKY_PROGRAM_CONSTANTS},
        {"SKY_CLOUD_PROGRAM2", "skycloudprog2.vsh", &SKY_PROGRAM_CONSTANTS},
        {"SKY_CLOUD_PIXEL", "skycloud.psh", &SKY_PROGRAM_CONSTANTS},
        {"SKY_RAMP_PIXEL", "skyramp.psh", &SKY_PROGRAM_CONSTANTS},
    };
    return s_programs;
}

// Compiled materials, after the programs.
const std::vector<MaterialText>& Materials() {
    // These continue the table at index 10, after the ten programs. Together they make fifteen
    // entries, and ATMOS_MATERIALS must not be smaller, or the generated array will not compile.
    static const std::vector<MaterialText> s_materials = {
        // Perturbation, reflection, Fresnel ramp and pattern; transforms pattern, reflection, noise.
        {"WATER_MATERIAL",
         "water.vsh",
         &WATER_VERTEX_CONSTANTS,
         "water.psh",
         &WATER_PIXEL_CONSTANTS,
         {4, 3, SORT_CODE_6},
         {{0, false}, {1, true}, {2, true}, {3, false}},
         {{false, 2, false}, {true, 1, true}, {false, -1, false}, {false, 0, false}},
         true},
        {"SKY_RAMP_MATERIAL1",
         "skyramp1.vsh",
         &SKY_VERTEX_CONSTANTS,
         "skyramp.psh",
         &SKY_PIXEL_CONSTANTS,
         {2, 0, SORT_CODE_3},
         {{0, false}, {1, false}},
         {},
         false},
        {"SKY_RAMP_MATERIAL2",
         "skyramp2.vsh",
         &SKY_VERTEX_CONSTANTS,
         "skyramp.psh",
         &SKY_PIXEL_CONSTANTS,
         {4, 0, SORT_CODE_3},
         {{0, false}, {1, false}, {2, false}, {3, false}},
         {},
         false},
        {"SKY_CLOUD_MATERIAL1",
         "skycloud1.vsh",
         &SKY_VERTEX_CONSTANTS,
         "skycloud.psh",
         &SKY_PIXEL_CONSTANTS,
         {1, 0, SORT_CODE_7},
         {{0, false}, {0, false}},
         {},
         true},
        {"SKY_CLOUD_MATERIAL2",
         "skycloud2.vsh",
         &SKY_VERTEX_CONSTANTS,
         "skycloud.psh",
         &SKY_PIXEL_CONSTANTS,
         {2, 0, SORT_CODE_7},
         {{0, false}, {0, false}, {1, false}, {1, false}},
         {},
         true},
    };
    return s_materials;
}

bool Shader(const Dx9sReadText& readText, const char* file, const Constants& constants, Dx9sShader* shader,
            std::string* error) {
    if (!Dx9sAssembleFile(readText, file, &shader->tokens, error))
        return false;
    // The first register goes in the low 16 bits and the count in the high 16: first 4 with count
    // 3 gives 0x00030004.
    for (const Constant& constant : constants)
        shader->constants.push_back({constant.name, constant.first | constant.count << 16});
    return true;
}

// One name per register from c0: a constant of several registers names each by its row.
bool ProgramConstants(const ProgramText& program, std::vector<std::string>* names, std::string* error) {
    for (const Constant& constant : *program.constants) {
        // There is one name per register so far, so the size is the next free register, and the
        // list must arrive empty. A gap, an overlap or an unsorted table fails here. After
        // grWorldViewProj at 0 with 3 registers has added its T0 to T2, skyCloudScroll1 must be at
        // 3.
        if (constant.first != names->size()) {
            *error = std::string(program.file) + ": register c" + std::to_string(names->size()) + " has no name";
            return false;
        }
        for (uint32_t row = 0; row < constant.count; ++row)
            names->push_back(constant.count > 1 ? constant.name + std::string("T") + std::to_string(row)
                                                : constant.name);
    }
    return true;
}

// Builds one chunk with two shaders and a single technique of one pass, which refers to shaders
// and samplers by index. The output bytes are written only once both shaders have assembled.
bool Material(const Dx9sReadText& readText, const MaterialText& text, std::string* bytes, std::string* error) {
    Dx9sChunk chunk;
    chunk.shaders.resize(2);
    if (!Shader(readText, text.pixelShader, *text.pixelConstants, &chunk.shaders[0], error) ||
        !Shader(readText, text.vertexShader, *text.vertexConstants, &chunk.shaders[1], error))
        return false;
    Dx9sTechnique technique;
    technique.name = "high";
    technique.passes.resize(1);
    Dx9sPass& pass = technique.passes[0];
    for (const SamplerText& sampler : text.samplers) {
        // The index is taken before the push, when the size is the position the sampler is about
        // to get.
        pass.samplers.push_back(uint32_t(chunk.samplers.size()));
        chunk.samplers.push_back({sampler.layer, Dx9sSamplerBlock(true, sampler.clamp)});
    }
    for (const CoordText& coord : text.coords) {
        // A negative transform turns generation off for the set and stores 0xFFFFFFFF below, which
        // keeps the two lists in step. Water's set 1, {true, 1, true}, gets the three DX9S_TEXGEN
        // bits and transform 1 with DX9S_TRANSFORM_BUMP.
        pass.texGen.push_back(coord.transform < 0 ? DX9S_TEXGEN_NONE
                                                  : DX9S_TEXGEN_VIEW_POSITION | DX9S_TEXGEN_MATRIX3 |
                                                        (coord.projected ? DX9S_TEXGEN_XYZW : 0));
        pass.transforms.push_back(
            coord.transform < 0 ? 0xFFFFFFFF : uint32_t(coord.transform) | (coord.bump ? DX9S_TRANSFORM_BUMP : 0));
        // One set with a transform, or one with a bump, is enough to flag the whole pass.
        if (coord.transform >= 0)
            pass.flags |= DX9S_PASS_TEX_TRANSFORMS;
        if (coord.bump)
            pass.flags |= DX9S_PASS_PERTURBATION;
    }
    if (text.blend)
        pass.renderBlock = Dx9sAlphaBlendBlock();
    pass.pixelShader = 0;
    pass.vertexShader = 1;
    chunk.techniques.push_back(technique);
    AmatHeader header = AmatHeaderOfTextures(text.header.textureCount, text.header.sortCode);
    header.transformCount = text.header.transformCount;
    *bytes = AmatWrite(header, AmatTextureLayers(text.header.textureCount), chunk);
    return true;
}

}  // namespace

// Programs go first and materials after them, in the order the generated table keeps. On false,
// the list may already hold entries made before the failure, so a caller can use it only on true.
bool AtmosMatPack(const Dx9sReadText& readText, std::vector<AtmosMatBlob>* blobs, std::string* error) {
    blobs->clear();
    for (const ProgramText& program : Programs()) {
        AtmosMatBlob blob;
        blob.name = program.name;
        std::vector<uint32_t> tokens;
        if (!Dx9sAssembleFile(readText, program.file, &tokens, error) ||
            !ProgramConstants(program, &blob.constants, error))
            return false;
        blob.bytes = Dx9sTokenBytes(tokens);
        blobs->push_back(blob);
    }
    for (const MaterialText& material : Materials()) {
        AtmosMatBlob blob;
        blob.name = material.name;
        if (!Material(readText, material, &blob.bytes, error))
            return false;
        blobs->push_back(blob);
    }
    return true;
}

// Definitions and table grow side by side in one pass but stay apart, because a table row names
// arrays that must be defined before it.
std::string AtmosMatSource(const std::vector<AtmosMatBlob>& blobs) {
    std::string definitions;
    std::string table = "const AtmosMaterialData ATMOS_MATERIAL_DATA[ATMOS_MATERIALS] = {\n";
    for (const AtmosMatBlob& blob : blobs) {
        definitions += CppByteArraySource({blob.name, blob.bytes});
        table += "    {" + blob.name + ", sizeof(" + blob.name + "), ";
        // AtmosMatPack gives materials no constant names, so they end here with a count of 0 and
        // no name array.
        if (blob.constants.empty()) {
            table += "0, nullptr},\n";
            continue;
        }
        definitions += "const char* const " + blob.name + "_CONSTANTS[] = {";
        // Four names go on a line: i of 0, 4 and 8 begin a new one.
        for (size_t i = 0; i < blob.constants.size(); ++i)
            definitions += (i % 4 ? " \"" : "\n    \"") + blob.constants[i] + "\",";
        definitions += "\n};\n";
        table += std::to_string(blob.constants.size()) + ", " + blob.name + "_CONSTANTS},\n";
    }
    return CppGeneratedSource(
        "// The water's and the sky's programs and compiled materials, written by tools/atmosmat from the\n"
        "// shader text there:\n",
        "atmosmat", "src/engine/map/atmosmatdata.cpp", "engine/map/atmosmat.h", definitions, table + "};\n");
}
