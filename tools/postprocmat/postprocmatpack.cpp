// The pass material packer of postprocmatpack.h.
#include "postprocmat/postprocmatpack.h"

#include "dx9s/amatwriter.h"

namespace {

// Named constants start at this register in every pass shader; the lower ones are the shaders' own.
const uint32_t FIRST_NAMED_REGISTER = 4;

// How a sampler reads its layer: the filter (point unless bilinear) and the addressing (wrap
// unless clamped), the only states the passes change from the back end's defaults.
struct SamplerText {
    uint32_t layer;
    bool bilinear;
    bool clamp;
};

// One pass, filled by position in the table below. The order of a constant list is part of the
// format: it decides which register each name gets, so it has to match the registers the shader
// text reads.
struct PassText {
    const char* name;
    const char* vertexShader;
    const char* pixelShader;
    std::vector<const char*> vertexConstants;
    std::vector<const char*> pixelConstants;
    // Counts textures, not samplers: DOWNSAMPLE has one texture and four samplers. The sampler
    // layers index these textures, so with a count of 2 they are 0 and 1.
    uint8_t textureCount;
    // Sampler i feeds texture stage i: a shader's tN reads stage N, so the four-tap passes read
    // their one texture through four samplers.
    std::vector<SamplerText> samplers;
    bool blend = false;  // source alpha over the target, else the target replaced
};

const SamplerText POINT_CLAMP = {0, false, true};
const SamplerText BILINEAR_CLAMP = {0, true, true};
// Passes() copies this list into its table on its first call, so that call has to come after this
// file's globals are initialised.
const std::vector<SamplerText> FOUR_TAPS(4, BILINEAR_CLAMP);

// In the order of EPostProcMaterial.
const std::vector<PassText>& Passes() {
    // Built once, on the first call. An entry that leaves out the last field replaces the target;
    // MOTION_BLUR alone sets it and blends.
    static const std::vector<PassText> s_passes = {
        {"DOWNSAMPLE", "downsample.vsh", "downsample.psh", {"ScreenDimsInv"}, {}, 1, FOUR_TAPS},
        {"BLUR_HORIZONTAL", "blurh.vsh", "blur.psh", {"BlurParams"}, {}, 1, FOUR_TAPS},
        {"BLUR_VERTICAL", "blurv.vsh", "blur.psh", {"BlurParams"}, {}, 1, FOUR_TAPS},
        {"COPY", "quad.vsh", "copy.psh", {"ScreenDimsInv"}, {}, 1, {POINT_CLAMP}},
        {"BLOOM", "quad.vsh", "bloom.psh", {"ScreenDimsInv"}, {"BloomAmount"}, 2, {POINT_CLAMP, {1, true, true}}},
        {"SCREEN_BLOOM",
         "quad.vsh",
         "screenbloom.psh",
         {"ScreenDimsInv"},
         {"BloomAmount"},
         2,
         {BILINEAR_CLAMP, {1, true, true}}},
        {"SATURATION",
         "quad.vsh",
         "saturation.psh",
         {"ScreenDimsInv"},
         {"BloomAmount", "PostProcSaturation"},
         2,
         {POINT_CLAMP, {1, false, true}}},
        {"TINT",
         "quad.vsh",
         "tint.psh",
         {"ScreenDimsInv"},
         {"BloomAmount", "PostProcSaturation", "PostProcTintColor", "PostProcTintColorComp"},
         2,
         {{0, false, false}, {1, false, false}}},
        {"MOTION_BLUR",
         "motionblur.vsh",
         "motionblur.psh",
         {"ScreenDimsInv", "MotionBlur"},
         {"MotionBlur"},
         1,
         {POINT_CLAMP},
         true},
        {"WAVE",
         "wave.vsh",
         "tint.psh",
         {"ScreenDimsInv", "DistortAFT"},
         {"BloomAmount", "PostProcSaturation", "PostProcTintColor", "PostProcTintColorComp"},
         2,
         {{0, true, false}, {1, true, false}}},
    };
    return s_passes;
}

// Assembles one file and binds its named constants to consecutive registers. TINT's four pixel
// constants, for example, land in registers 4, 5, 6 and 7 in list order. The names are appended,
// so `shader` has to arrive with an empty constant list.
bool Shader(const Dx9sReadText& readText, const char* file, const std::vector<const char*>& constants,
            Dx9sShader* shader, std::string* error) {
    if (!Dx9sAssembleFile(readText, file, &shader->tokens, error))
        return false;
    uint32_t reg = FIRST_NAMED_REGISTER;
    // The shift binds tighter than the or: the register sits in the low 16 bits with a 1 above it,
    // so register 4 is stored as 0x00010004.
    for (const char* name : constants)
        shader->constants.push_back({name, reg++ | 1u << 16});
    return true;
}

}  // namespace

// On failure `blobs` keeps the passes packed before the failing one, so its contents count only
// when the result is true.
bool PostProcMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error) {
    blobs->clear();
    for (const PassText& pass : Passes()) {
        Dx9sChunk chunk;
        chunk.shaders.resize(2);
        // The pixel shader goes to slot 0 and the vertex shader to slot 1, the indices the pass is
        // given below. The first failure stops the packing, so `error` speaks of that shader.
        if (!Shader(readText, pass.pixelShader, pass.pixelConstants, &chunk.shaders[0], error) ||
            !Shader(readText, pass.vertexShader, pass.vertexConstants, &chunk.shaders[1], error))
            return false;
        Dx9sTechnique technique;
        technique.name = "high";
        technique.passes.resize(1);
        for (const SamplerText& text : pass.samplers) {
            Dx9sSampler sampler;
            sampler.layer = text.layer;
            sampler.block = Dx9sSamplerBlock(text.bilinear, text.clamp);
            // The size before the push is the index the new sampler is about to get. A four-tap
            // pass thus lists samplers 0 to 3, all of them reading layer 0.
            technique.passes[0].samplers.push_back(uint32_t(chunk.samplers.size()));
            chunk.samplers.push_back(sampler);
        }
        if (pass.blend)
            technique.passes[0].renderBlock = Dx9sAlphaBlendBlock();
        technique.passes[0].pixelShader = 0;
        technique.passes[0].vertexShader = 1;
        chunk.techniques.push_back(technique);

        // The header and the texture layers take the same count, so the two agree.
        const AmatHeader header = AmatHeaderOfTextures(pass.textureCount, 0);
        blobs->push_back({pass.name, AmatWrite(header, AmatTextureLayers(pass.textureCount), chunk)});
    }
    return true;
}

// The table's entries follow the order of `blobs`, so they must come from a successful pack,
// complete and unsorted, for an EPostProcMaterial value to index its own material.
std::string PostProcMatSource(const std::vector<CppByteArray>& blobs) {
    return CppGeneratedSource(
        "// The post-processing pass materials, written by tools/postprocmat from the shader text there:\n",
        "postprocmat", "src/engine/services/postproc/postprocmatdata.cpp", "engine/services/postproc/postprocmat.h",
        CppByteArraysSource(blobs),
        CppByteArrayTable("PostProcPassMaterial", "POSTPROC_PASS_MATERIALS[POSTPROC_MATERIALS]", blobs));
}
