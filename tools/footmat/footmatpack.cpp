// The footprint material packer of footmatpack.h.
#include "footmat/footmatpack.h"

#include <cstdint>

#include "dx9s/amatwriter.h"

namespace {

const char* const BUMP_PIXEL_SHADER = "footbump.psh";

// The pixel shader's constants as the draw path binds them: {name, first register | count << 16}.
const std::vector<std::pair<std::string, uint32_t>> BUMP_PIXEL_CONSTANTS = {
    {"grLightAmbient", 0 | 1u << 16},
    {"grLightDirDiffuse0", 1 | 1u << 16},
};

// Coordinate-generator words of the generated vertex shader: coordinate set 0 as it stands, and the
// direction towards directional light 0 in the frame of the vertex's normal, tangent (the side
// vector) and binormal (the back vector), three components packed as a colour into v0.
const uint32_t TEXGEN_SET_0 = 0;
const uint32_t TEXGEN_LIGHT = 10;
const uint32_t TEXGEN_SPACE_TANGENT = 1 << 4;
const uint32_t TEXGEN_XYZ = 0x200;
const uint32_t TEXGEN_COLOR = 0x20000;
const uint32_t TEXGEN_LIGHT_IN_FRAME = TEXGEN_LIGHT | TEXGEN_SPACE_TANGENT | TEXGEN_XYZ | TEXGEN_COLOR;
const uint32_t NO_TRANSFORM = 0xFFFFFFFF;

// A sort code of material data giving sort order 4, that of the footprints' layered material; the
// material bits of lit materials (the draw gathers the lights for them) and of materials blended
// into the frame.
const uint8_t SORT_CODE_ORDER_4 = 3;
const uint8_t MATERIAL_BIT_LIT = 0x2;
const uint8_t MATERIAL_BIT_TRANSLUCENT = 0x80;

// One pass over the print texture, blended over the ground by its alpha.
Dx9sChunk BumpChunk(const std::vector<uint32_t>& tokens) {
    Dx9sChunk chunk;
    chunk.shaders.resize(1);
    chunk.shaders[0].tokens = tokens;
    chunk.shaders[0].constants = BUMP_PIXEL_CONSTANTS;
    Dx9sSampler sampler;
    sampler.block = Dx9sSamplerBlock(true, false);
    chunk.samplers.push_back(sampler);
    Dx9sTechnique technique;
    technique.name = "high";
    Dx9sPass pass;
    pass.samplers = {0};
    pass.texGen = {TEXGEN_SET_0, TEXGEN_LIGHT_IN_FRAME};
    pass.transforms = {NO_TRANSFORM, NO_TRANSFORM};
    pass.renderBlock = Dx9sAlphaBlendBlock();
    pass.pixelShader = 0;
    technique.passes.push_back(pass);
    chunk.techniques.push_back(technique);
    return chunk;
}

}  // namespace

bool FootMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error) {
    blobs->clear();
    std::vector<uint32_t> tokens;
    if (!Dx9sAssembleFile(readText, BUMP_PIXEL_SHADER, &tokens, error))
        return false;
    AmatHeader header = AmatHeaderOfTextures(1, SORT_CODE_ORDER_4);
    header.materialBits = MATERIAL_BIT_LIT | MATERIAL_BIT_TRANSLUCENT;
    // Only devices that run shaders take the bumped prints: no layers for the others.
    blobs->push_back({"BUMP", AmatWrite(header, BumpChunk(tokens))});
    return true;
}

std::string FootMatSource(const std::vector<CppByteArray>& blobs) {
    const std::string& bump = blobs.front().name;
    return CppGeneratedSource(
        "// The footprints' bumped material, written by tools/footmat from the shader text there:\n", "footmat",
        "src/client/agentview/avfootmatdata.cpp", "client/agentview/avfootmatdata.h", CppByteArraysSource(blobs),
        "const FootMatData FOOT_MAT_BUMP = {" + bump + ", sizeof(" + bump + ")};\n");
}
