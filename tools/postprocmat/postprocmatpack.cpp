// The pass material packer of postprocmatpack.h.
#include "postprocmat/postprocmatpack.h"

#include "dx9s/dx9sasm.h"
#include "dx9s/dx9ssource.h"
#include "dx9s/dx9swriter.h"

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

struct PassText {
    const char* name;
    const char* vertexShader;
    const char* pixelShader;
    std::vector<const char*> vertexConstants;
    std::vector<const char*> pixelConstants;
    uint8_t textureCount;
    // Sampler i feeds texture stage i: a shader's tN reads stage N, so the four-tap passes read
    // their one texture through four samplers.
    std::vector<SamplerText> samplers;
    bool blend = false;  // source alpha over the target, else the target replaced
};

const SamplerText POINT_CLAMP = {0, false, true};
const SamplerText BILINEAR_CLAMP = {0, true, true};
const std::vector<SamplerText> FOUR_TAPS(4, BILINEAR_CLAMP);

// In the order of EPostProcMaterial.
const std::vector<PassText>& Passes() {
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

// Sampler-state numbers and values of Direct3D 9.
const uint32_t SAMP_ADDRESSU = 1;
const uint32_t SAMP_ADDRESSV = 2;
const uint32_t SAMP_MAGFILTER = 5;
const uint32_t SAMP_MINFILTER = 6;
const uint32_t ADDRESS_CLAMP = 3;
const uint32_t FILTER_LINEAR = 2;

// The render-state block of a blending pass: D3DRS_SRCBLEND (19) source alpha, D3DRS_DESTBLEND (20)
// inverse source alpha, D3DRS_ALPHABLENDENABLE (27) on.
const std::vector<uint32_t> ALPHA_BLEND = {1u << 19 | 1u << 20 | 1u << 27, 0, 5, 6, 1};

// The sampler-state block: a mask of the states set, then their values, lowest state first.
std::vector<uint32_t> SamplerBlock(const SamplerText& sampler) {
    std::vector<uint32_t> block = {0};
    if (sampler.clamp) {
        block[0] |= 1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV;
        block.insert(block.end(), {ADDRESS_CLAMP, ADDRESS_CLAMP});
    }
    if (sampler.bilinear) {
        block[0] |= 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER;
        block.insert(block.end(), {FILTER_LINEAR, FILTER_LINEAR});
    }
    return block;
}

bool Shader(const std::function<std::string(const std::string&)>& readText, const char* file,
            const std::vector<const char*>& constants, Dx9sShader* shader, std::string* error) {
    std::string message;
    if (!Dx9sAssemble(readText(file), &shader->tokens, &message)) {
        *error = std::string(file) + ": " + message;
        return false;
    }
    uint32_t reg = FIRST_NAMED_REGISTER;
    for (const char* name : constants)
        shader->constants.push_back({name, reg++ | 1u << 16});
    return true;
}

// One layer per texture, each its own texture through a sampler of its own: the layers only say
// which texture feeds which sampler; the shaders do the blending.
std::vector<AmatLayer> MaterialLayers(uint8_t textureCount) {
    std::vector<AmatLayer> layers(textureCount);
    for (uint8_t i = 0; i < textureCount; ++i)
        layers[i].texture = i;
    return layers;
}

}  // namespace

bool PostProcMatPack(const std::function<std::string(const std::string&)>& readText,
                     std::vector<PostProcMatBlob>* blobs, std::string* error) {
    blobs->clear();
    for (const PassText& pass : Passes()) {
        Dx9sChunk chunk;
        chunk.shaders.resize(2);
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
            technique.passes[0].samplers.push_back(uint32_t(chunk.samplers.size()));
            chunk.samplers.push_back(sampler);
        }
        if (pass.blend)
            technique.passes[0].renderBlock = Dx9sAlphaBlendBlock();
        technique.passes[0].pixelShader = 0;
        technique.passes[0].vertexShader = 1;
        chunk.techniques.push_back(technique);

        // One texture array of the pass's textures, sort code 0, no material bits.
        AmatHeader header;
        header.texArrayRange = 1;
        header.textureCount = pass.textureCount;
        for (uint32_t& mask : header.textureMasks)
            mask = (1u << pass.textureCount) - 1;
        blobs->push_back({pass.name, AmatWrite(header, MaterialLayers(pass.textureCount), chunk)});
    }
    return true;
}

std::string PostProcMatSource(const std::vector<PostProcMatBlob>& blobs) {
    std::string source =
        "// The post-processing pass materials, written by tools/postprocmat from the shader text there:\n"
        "//   scripts/wine-exec build/x86_64 build/x86_64/tools/postprocmat/kv_postprocmatgen.exe\n"
        "//     Z:<repo>/tools/postprocmat Z:<repo>/src/engine/services/postproc/postprocmatdata.cpp\n"
        "// Do not edit; change the shader text and run the command again.\n"
        "#include \"engine/services/postproc/postprocmat.h\"\n\nnamespace {\n";
    for (const PostProcMatBlob& blob : blobs)
        source += "\n" + Dx9sByteArraySource(blob.name, blob.bytes);
    source += "\n}  // namespace\n\nconst PostProcPassMaterial POSTPROC_PASS_MATERIALS[POSTPROC_MATERIALS] = {\n";
    for (const PostProcMatBlob& blob : blobs)
        source += "    {" + blob.name + ", sizeof(" + blob.name + ")},\n";
    source += "};\n";
    return source;
}
