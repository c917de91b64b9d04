// The terrain material packer of terrainmatpack.h.
#include "terrainmat/terrainmatpack.h"

#include "dx9s/amatwriter.h"

namespace {

// The pixel shaders' named constants, from register 0 on.
const std::vector<std::string> LIGHT_CONSTANTS = {"lightAmbient", "lightDiffusePlusAmbient"};

// The reflection vertex shader's constants as the draw path binds them: {name, first register |
// count << 16}. The program form binds the same registers by a name table of its own.
const std::vector<std::pair<std::string, uint32_t>> SHINY_VERTEX_CONSTANTS = {
    {"grWorldViewProj", 0 | 4u << 16}, {"grWorld", 4 | 3u << 16},           {"trnShinyHeight", 7 | 1u << 16},
    {"trnShinyStep", 8 | 1u << 16},    {"trnShinyStrength", 10 | 1u << 16}, {"grCameraPosition", 11 | 1u << 16},
    {"trnConst0", 13 | 1u << 16},
};
// The bumped one reads the texture and normal scales as well.
const std::vector<std::pair<std::string, uint32_t>> BUMPY_VERTEX_CONSTANTS = [] {
    std::vector<std::pair<std::string, uint32_t>> constants = SHINY_VERTEX_CONSTANTS;
    constants.push_back({"trnShinyScale", 12 | 1u << 16});
    constants.push_back({"trnNScale", 14 | 1u << 16});
    return constants;
}();

// Sampler states of Direct3D 9: bilinear filtering between linearly blended mip levels.
const uint32_t SAMP_MAGFILTER = 5;
const uint32_t SAMP_MINFILTER = 6;
const uint32_t SAMP_MIPFILTER = 7;
const uint32_t FILTER_LINEAR = 2;
const std::vector<uint32_t> TRILINEAR = {1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER | 1u << SAMP_MIPFILTER,
                                         FILTER_LINEAR, FILTER_LINEAR, FILTER_LINEAR};

// The reflection adds to the lit ground: D3DRS_SRCBLEND (19) and D3DRS_DESTBLEND (20) one,
// D3DRS_ALPHABLENDENABLE (27) on (masks of states 0-31 and 32-63, then the values); haze turns it
// black rather than adding the haze colour again.
const uint32_t BLEND_ONE = 2;
const std::vector<uint32_t> ADDITIVE = {1u << 19 | 1u << 20 | 1u << 27, 0, BLEND_ONE, BLEND_ONE, 1};
const uint32_t PASS_FOG_BLACK = 0x80;

// Layer operations of material data: load, and lay over by the layer's alpha.
const uint32_t FILE_OP_LOAD = 0;
const uint32_t FILE_OP_BLEND_ALPHA = 6;

// A sort code of material data giving the opaque sort order 2.
const uint8_t SORT_CODE_OPAQUE = 1;

// One kind of chunk: its textures before the cube texture, and the coordinate set of each.
struct ChunkKind {
    const char* pixelShader;
    const char* pixelShader2x;
    std::vector<int32_t> texArrays;
};

const ChunkKind ATLAS = {"atlas.psh", "atlas2x.psh", {0, 1, 2, 3}};
const ChunkKind BLENDED = {"blended.psh", "blended2x.psh", {0, 0}};

uint32_t AddSampler(Dx9sChunk* chunk, uint32_t layer) {
    Dx9sSampler sampler;
    sampler.layer = layer;
    sampler.block = TRILINEAR;
    chunk->samplers.push_back(sampler);
    return uint32_t(chunk->samplers.size() - 1);
}

// The reflection pass a library material may add after its lit pass.
enum EReflection { REFLECTION_NONE, REFLECTION_PLAIN, REFLECTION_BUMPED };

// A sampler that feeds its stage no texture: a layer beyond the material's.
const uint32_t NO_LAYER = 0xFF;

// A library material of the kind: the lit pass with a generated vertex shader, and the reflection
// pass over the textures that follow the kind's: the cube texture, or the normal texture and the
// cube texture.
bool LibraryMaterial(const Dx9sReadText& readText, const ChunkKind& kind, bool doubled, EReflection reflect,
                     std::string* bytes, std::string* error) {
    const bool shiny = reflect != REFLECTION_NONE;
    const bool bumped = reflect == REFLECTION_BUMPED;
    Dx9sChunk chunk;
    chunk.shaders.resize(shiny ? 3 : 1);
    if (!Dx9sAssembleFile(readText, doubled ? kind.pixelShader2x : kind.pixelShader, &chunk.shaders[0].tokens, error))
        return false;
    for (uint32_t i = 0; i < LIGHT_CONSTANTS.size(); ++i)
        chunk.shaders[0].constants.push_back({LIGHT_CONSTANTS[i], i | 1u << 16});
    const uint32_t textures = uint32_t(kind.texArrays.size());
    Dx9sTechnique technique;
    technique.name = "high";
    Dx9sPass lit;
    for (uint32_t layer = 0; layer < textures; ++layer) {
        lit.samplers.push_back(AddSampler(&chunk, layer));
        lit.texGen.push_back(uint32_t(kind.texArrays[layer]));
        lit.transforms.push_back(0xFFFFFFFF);
    }
    technique.passes.push_back(lit);
    if (shiny) {
        if (!Dx9sAssembleFile(readText, bumped ? "bumpy.psh" : "shiny.psh", &chunk.shaders[1].tokens, error) ||
            !Dx9sAssembleFile(readText, bumped ? "bumpy.vsh" : "shiny.vsh", &chunk.shaders[2].tokens, error))
            return false;
        chunk.shaders[2].constants = bumped ? BUMPY_VERTEX_CONSTANTS : SHINY_VERTEX_CONSTANTS;
        Dx9sPass reflection;
        // The bumped pass reads the normal texture in stage 0 and the cube texture in stage 3.
        if (bumped) {
            for (uint32_t layer : {textures, NO_LAYER, NO_LAYER})
                reflection.samplers.push_back(AddSampler(&chunk, layer));
        }
        reflection.samplers.push_back(AddSampler(&chunk, textures + (bumped ? 1 : 0)));
        reflection.pixelShader = 1;
        reflection.vertexShader = 2;
        reflection.renderBlock = ADDITIVE;
        reflection.flags = PASS_FOG_BLACK;
        technique.passes.push_back(reflection);
    }
    chunk.techniques.push_back(technique);

    AmatHeader header = AmatHeaderOfTextures(uint8_t(textures + (shiny ? 1 : 0) + (bumped ? 1 : 0)), SORT_CODE_OPAQUE);
    header.texArrayRange = uint8_t(kind.texArrays.back() + 1);
    header.textureTypes = uint16_t(shiny ? 1u << (header.textureCount - 1) : 0);
    // Without shaders the tile colours are laid over by the light map's colour where it is dark.
    std::vector<AmatLayer> layers(textures);
    for (uint32_t layer = 0; layer < textures; ++layer) {
        layers[layer].op = layer ? FILE_OP_BLEND_ALPHA : FILE_OP_LOAD;
        layers[layer].texArray = kind.texArrays[layer];
        layers[layer].texture = int32_t(layer);
    }
    *bytes = AmatWrite(header, layers, chunk);
    return true;
}

}  // namespace

bool TerrainMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error) {
    blobs->clear();
    const struct {
        const char* name;
        EReflection reflect;
    } reflections[] = {{"", REFLECTION_NONE}, {"_SHINY", REFLECTION_PLAIN}, {"_BUMPY", REFLECTION_BUMPED}};
    const struct {
        const char* name;
        const ChunkKind* kind;
    } kinds[] = {{"ATLAS", &ATLAS}, {"BLENDED", &BLENDED}};
    for (const auto& reflection : reflections) {
        for (const auto& kind : kinds) {
            for (bool doubled : {false, true}) {
                std::string bytes;
                if (!LibraryMaterial(readText, *kind.kind, doubled, reflection.reflect, &bytes, error))
                    return false;
                blobs->push_back({std::string(kind.name) + reflection.name + (doubled ? "_2X" : ""), bytes});
            }
        }
    }
    const struct {
        const char* name;
        const char* file;
    } programs[] = {
        {"PROGRAM_ATLAS", "atlas.psh"},       {"PROGRAM_BLENDED", "blended.psh"},
        {"PROGRAM_SHINY_PIXEL", "shiny.psh"}, {"PROGRAM_SHINY_VERTEX", "shiny.vsh"},
        {"PROGRAM_BUMPY_PIXEL", "bumpy.psh"}, {"PROGRAM_BUMPY_VERTEX", "bumpy.vsh"},
    };
    for (const auto& program : programs) {
        if (!Dx9sAddProgram(readText, program.name, program.file, blobs, error))
            return false;
    }
    return true;
}

std::string TerrainMatSource(const std::vector<CppByteArray>& blobs) {
    return CppGeneratedSource(
        "// The terrain chunk materials and programs, written by tools/terrainmat from the shader text there:\n",
        "terrainmat", "src/engine/map/terrain/terrainmatdata.cpp", "engine/map/terrain/terrainmatdata.h",
        CppByteArraysSource(blobs),
        CppByteArrayTable("TerrainMatBlob", "TERRAIN_MAT_BLOBS[TERRAIN_MAT_BLOB_COUNT]", blobs));
}
