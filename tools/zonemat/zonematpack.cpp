// The cluster material packer of zonematpack.h.
#include "zonemat/zonematpack.h"

#include <cstdint>
#include <utility>

#include "dx9s/amatwriter.h"

namespace {

using Constants = std::vector<std::pair<std::string, uint32_t>>;

// Every cluster shader keeps its constants in the registers the programs bind their names to, so
// that one text serves the compiled materials and the programs: {name, first register | count << 16}.
const Constants PIXEL_CONSTANTS = {{"lightAmbient", 1 | 1u << 16}, {"lightDiffusePlusAmbient", 2 | 1u << 16}};
const Constants VERTEX_CONSTANTS = {
    {"grModelColor", 0 | 1u << 16},
    {"grViewProj", 8 | 4u << 16},
    {"grWorldView", 12 | 3u << 16},
    {"grTexTrans0", 15 | 4u << 16},
};
const Constants SWAY_CONSTANTS = [] {
    Constants constants = VERTEX_CONSTANTS;
    constants.push_back({"znAfs", 3 | 1u << 16});
    return constants;
}();

// The material file's sort code of sort order 10, and its material bit of blending into the frame.
const uint8_t SORT_CODE_10 = 7;
const uint8_t MATERIAL_BIT_TRANSLUCENT = 0x80;
// The light map's coordinates: the camera-space position through the material's only texture
// transform.
const uint32_t LIGHT_MAP_TRANSFORM = 0;

struct MaterialText {
    const char* name;
    const char* vertexShader;
    const Constants* vertexConstants;
    const char* pixelShader;
};

// In the order of EZoneMatBlob: plain and swaying, each lit once and doubled.
const MaterialText MATERIALS[] = {
    {"CLUSTER", "cluster.vsh", &VERTEX_CONSTANTS, "cluster.psh"},
    {"CLUSTER_2X", "cluster.vsh", &VERTEX_CONSTANTS, "cluster2x.psh"},
    {"CLUSTER_SWAY", "clustersway.vsh", &SWAY_CONSTANTS, "cluster.psh"},
    {"CLUSTER_SWAY_2X", "clustersway.vsh", &SWAY_CONSTANTS, "cluster2x.psh"},
};

bool Shader(const Dx9sReadText& readText, const char* file, const Constants& constants, Dx9sShader* shader,
            std::string* error) {
    if (!Dx9sAssembleFile(readText, file, &shader->tokens, error))
        return false;
    shader->constants = constants;
    return true;
}

// Sampler 0 reads the light map, sampler 1 the atlas; both bilinear, the light map clamped.
bool Material(const Dx9sReadText& readText, const MaterialText& text, std::string* bytes, std::string* error) {
    Dx9sChunk chunk;
    chunk.shaders.resize(2);
    if (!Shader(readText, text.pixelShader, PIXEL_CONSTANTS, &chunk.shaders[0], error) ||
        !Shader(readText, text.vertexShader, *text.vertexConstants, &chunk.shaders[1], error))
        return false;
    Dx9sTechnique technique;
    technique.name = "high";
    technique.passes.resize(1);
    Dx9sPass& pass = technique.passes[0];
    chunk.samplers = {{0, Dx9sSamplerBlock(true, true)}, {1, Dx9sSamplerBlock(true, false)}};
    pass.samplers = {0, 1};
    pass.texGen = {DX9S_TEXGEN_VIEW_POSITION | DX9S_TEXGEN_MATRIX3, DX9S_TEXGEN_NONE};
    pass.transforms = {LIGHT_MAP_TRANSFORM, 0xFFFFFFFF};
    pass.flags = DX9S_PASS_TEX_TRANSFORMS;
    pass.renderBlock = Dx9sAlphaBlendBlock();
    pass.pixelShader = 0;
    pass.vertexShader = 1;
    chunk.techniques.push_back(technique);
    AmatHeader header = AmatHeaderOfTextures(2, SORT_CODE_10);
    header.transformCount = 1;
    header.materialBits = MATERIAL_BIT_TRANSLUCENT;
    *bytes = AmatWrite(header, AmatTextureLayers(2), chunk);
    return true;
}

}  // namespace

bool ZoneMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error) {
    blobs->clear();
    for (const MaterialText& material : MATERIALS) {
        std::string bytes;
        if (!Material(readText, material, &bytes, error))
            return false;
        blobs->push_back({material.name, bytes});
    }
    const struct {
        const char* name;
        const char* file;
    } programs[] = {{"PROGRAM_PIXEL", "cluster.psh"}, {"PROGRAM_SWAY", "clustersway.vsh"}};
    for (const auto& program : programs) {
        if (!Dx9sAddProgram(readText, program.name, program.file, blobs, error))
            return false;
    }
    return true;
}

std::string ZoneMatSource(const std::vector<CppByteArray>& blobs) {
    return CppGeneratedSource(
        "// The zones' cluster materials and programs, written by tools/zonemat from the shader text there:\n",
        "zonemat", "src/engine/map/zones/zonematdata.cpp", "engine/map/zones/zonematdata.h", CppByteArraysSource(blobs),
        CppByteArrayTable("ZoneMatBlob", "ZONE_MAT_BLOBS[ZONE_MAT_BLOB_COUNT]", blobs));
}
