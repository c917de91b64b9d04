// The model shader packer of modelshaderpack.h.
#include "modelshader/modelshaderpack.h"

#include <cstdint>

#include "dx9s/amatwriter.h"

namespace {

// Sort codes of the material header: sort order 2 (drawn opaque) and 15 (blended, drawn late).
const uint8_t SORT_CODE_OPAQUE = 1;
const uint8_t SORT_CODE_BLENDED = 9;
// Material bits of the header: the material is lit (the draw gathers the lights for its vertex
// shader), and it blends into the frame.
const uint8_t MATERIAL_BIT_LIT = 0x2;
const uint8_t MATERIAL_BIT_TRANSLUCENT = 0x80;
// The pass's lighting word: the generated vertex shader writes the lit colour to v0.
const uint32_t LIGHTING_DIFFUSE = 1;

struct MaterialText {
    const char* name;
    const char* pixelShader;
    uint8_t layerCount;
    bool blend;  // source alpha over the frame, else the frame replaced
};

// In the order of EMdlShaderMaterial.
const MaterialText MATERIALS[] = {
    {"TWO_LAYER", "twolayer.psh", 2, true},
    {"TWO_LAYER_BRIGHT", "twolayerbright.psh", 2, true},
    {"TWO_LAYER_OPAQUE", "twolayer.psh", 2, false},
    {"TWO_LAYER_OPAQUE_BRIGHT", "twolayerbright.psh", 2, false},
    {"THREE_LAYER_BRIGHT", "threelayerbright.psh", 3, true},
};
const char* const GLOW_PROGRAM = "glow.psh";

// The header: lit, every layer reads coordinate set 0, no texture transforms, no cube textures.
AmatHeader MaterialHeader(const MaterialText& material) {
    AmatHeader header =
        AmatHeaderOfTextures(material.layerCount, material.blend ? SORT_CODE_BLENDED : SORT_CODE_OPAQUE);
    header.materialBits = MATERIAL_BIT_LIT | (material.blend ? MATERIAL_BIT_TRANSLUCENT : 0);
    return header;
}

// One pass: sampler i reads layer i at coordinate set 0 with the back end's default states, the
// pixel shader blends them, the back end generates the vertex shader.
Dx9sChunk MaterialChunk(const MaterialText& material, const std::vector<uint32_t>& tokens) {
    Dx9sChunk chunk;
    chunk.shaders.resize(1);
    chunk.shaders[0].tokens = tokens;
    Dx9sTechnique technique;
    technique.name = "high";
    technique.passes.resize(1);
    Dx9sPass& pass = technique.passes[0];
    for (uint32_t layer = 0; layer < material.layerCount; ++layer) {
        Dx9sSampler sampler;
        sampler.layer = layer;
        pass.samplers.push_back(uint32_t(chunk.samplers.size()));
        chunk.samplers.push_back(sampler);
        pass.texGen.push_back(0);
        pass.transforms.push_back(0xFFFFFFFF);
    }
    if (material.blend)
        pass.renderBlock = Dx9sAlphaBlendBlock();
    pass.pixelShader = 0;
    pass.lighting = LIGHTING_DIFFUSE;
    chunk.techniques.push_back(technique);
    return chunk;
}

}  // namespace

bool ModelShaderPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error) {
    blobs->clear();
    std::vector<uint32_t> tokens;
    for (const MaterialText& material : MATERIALS) {
        if (!Dx9sAssembleFile(readText, material.pixelShader, &tokens, error))
            return false;
        blobs->push_back({material.name, AmatWrite(MaterialHeader(material), MaterialChunk(material, tokens))});
    }
    return Dx9sAddProgram(readText, "GLOW_PROGRAM", GLOW_PROGRAM, blobs, error);
}

std::string ModelShaderSource(const std::vector<CppByteArray>& blobs) {
    const std::vector<CppByteArray> materials(blobs.begin(), blobs.end() - 1);
    const std::string& glow = blobs.back().name;
    return CppGeneratedSource(
        "// The built-in shader materials of models and their glow program, written by tools/modelshader\n"
        "// from the shader text there:\n",
        "modelshader", "src/engine/model/mdlshaderdata.cpp", "engine/model/mdlshader.h", CppByteArraysSource(blobs),
        CppByteArrayTable("MdlShaderData", "MDL_SHADER_MATERIAL_DATA[MDL_SHADER_MATERIALS]", materials) +
            "\nconst MdlShaderData MDL_GLOW_PROGRAM_DATA = {" + glow + ", sizeof(" + glow + ")};\n");
}
