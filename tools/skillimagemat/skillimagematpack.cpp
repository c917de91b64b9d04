// The skill icon material packer of skillimagematpack.h.
#include "skillimagemat/skillimagematpack.h"

#include <cstdint>

#include "dx9s/amatwriter.h"

namespace {

// Coordinate-generator words: the vertex's coordinate sets as they stand.
const uint32_t TEXGEN_SET_0 = 0;
const uint32_t TEXGEN_SET_1 = 1;
const uint32_t NO_TRANSFORM = 0xFFFFFFFF;
// The interface's sort code and the material bit of blending into the frame.
const uint8_t SORT_CODE_INTERFACE = 0;
const uint8_t MATERIAL_BIT_TRANSLUCENT = 0x80;
// Layer operations of devices without shaders: load a texture, blend one over by its alpha.
const uint32_t LAYER_LOAD = 0;
const uint32_t LAYER_BLEND = 6;

struct SkImageMaterial {
    const char* name;
    const char* shader;
    uint8_t textures;  // icon, border atlas, then the fallback grey
};
const SkImageMaterial MATERIALS[] = {{"PLAIN", "skillimage.psh", 2}, {"GREY", "skillimagegrey.psh", 3}};

// Texture i is read through sampler i; the icon by coordinate set 0, the border and the fallback
// grey (whose one colour needs no coordinates of its own) by set 1.
Dx9sChunk SkImageChunk(const std::vector<uint32_t>& tokens, uint8_t textures) {
    Dx9sChunk chunk;
    chunk.shaders.resize(1);
    chunk.shaders[0].tokens = tokens;
    Dx9sTechnique technique;
    technique.name = "high";
    Dx9sPass pass;
    for (uint32_t t = 0; t < textures; ++t) {
        chunk.samplers.push_back({t, Dx9sSamplerBlock(true, true)});
        pass.samplers.push_back(t);
        pass.texGen.push_back(t == 0 ? TEXGEN_SET_0 : TEXGEN_SET_1);
        pass.transforms.push_back(NO_TRANSFORM);
    }
    pass.renderBlock = Dx9sAlphaBlendBlock();
    pass.pixelShader = 0;
    technique.passes.push_back(pass);
    chunk.techniques.push_back(technique);
    return chunk;
}

// Without shaders: the icon, the fallback grey over it for the grey material, the border on top.
std::vector<AmatLayer> SkImageLayers(uint8_t textures) {
    std::vector<AmatLayer> layers;
    layers.push_back({LAYER_LOAD, 0, -1, 0, 0});
    if (textures == 3)
        layers.push_back({LAYER_BLEND, 1, -1, 0, 2});
    layers.push_back({LAYER_BLEND, 1, -1, 0, 1});
    return layers;
}

}  // namespace

bool SkImageMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error) {
    blobs->clear();
    for (const SkImageMaterial& material : MATERIALS) {
        std::vector<uint32_t> tokens;
        if (!Dx9sAssembleFile(readText, material.shader, &tokens, error))
            return false;
        AmatHeader header = AmatHeaderOfTextures(material.textures, SORT_CODE_INTERFACE);
        header.texArrayRange = 2;
        header.materialBits = MATERIAL_BIT_TRANSLUCENT;
        blobs->push_back({material.name, AmatWrite(header, SkImageLayers(material.textures),
                                                   SkImageChunk(tokens, material.textures))});
    }
    return true;
}

std::string SkImageMatSource(const std::vector<CppByteArray>& blobs) {
    const std::string& plain = blobs[0].name;
    const std::string& grey = blobs[1].name;
    return CppGeneratedSource(
        "// The skill image's icon materials, written by tools/skillimagemat from the shader text there:\n",
        "skillimagemat", "src/ui/game/controls/gmctlskimagematdata.cpp", "ui/game/controls/gmctlskimagematdata.h",
        CppByteArraysSource(blobs),
        "const GmCtlSkImageMatData GM_CTL_SK_IMAGE_MAT_PLAIN = {" + plain + ", sizeof(" + plain +
            ")};\nconst GmCtlSkImageMatData GM_CTL_SK_IMAGE_MAT_GREY = {" + grey + ", sizeof(" + grey + ")};\n");
}
