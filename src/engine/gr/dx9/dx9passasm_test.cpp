// The post-processing pass shaders, the models' shader materials, the terrain's, the zones' and the
// footprints': the tokens our own assembler makes from their text are the tokens Direct3D's
// assembler (Wine's d3dx9) makes from the same text, and the post-processing passes drawn with them
// on Wine's device give what their formulas give in numpy: the composites over uniform images, the
// trail and the wave over a gradient.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dx9s/dx9sasm.h"
#include "engine/gr/dx9/dx9vshader_test.h"
#include "testkit/linux.h"

namespace {

// The assembler's result buffer: a COM object of which the test calls these four methods.
struct AsmBuffer;
// The members stand in the slot order of the COM method table, so none may be moved or dropped.
// The first two are held as bare pointers only to keep release, getBufferPointer and getBufferSize
// in the third, fourth and fifth slots.
struct AsmBufferMethods {
    void* queryInterface;
    void* addRef;
    ULONG(WINAPI* release)(AsmBuffer* self);
    void*(WINAPI* getBufferPointer)(AsmBuffer* self);
    DWORD(WINAPI* getBufferSize)(AsmBuffer* self);
};
// A COM object begins with the pointer to its method table, so a call is written out as
// buffer->methods->release(buffer), with the object itself passed as `self`.
struct AsmBuffer {
    const AsmBufferMethods* methods;
};
// The signature of D3DXAssembleShader, which is looked up at run time so that the test needs no
// d3dx9 import library. `length` counts bytes, and both output buffers belong to the caller.
typedef HRESULT(WINAPI* AssembleShaderProc)(const char* text, UINT length, const void* defines, void* include,
                                            DWORD flags, AsmBuffer** shader, AsmBuffer** errors);

const char* const PASS_SHADERS[] = {
    "quad.vsh",  "downsample.vsh", "blurh.vsh",      "blurv.vsh",      "motionblur.vsh", "wave.vsh", "copy.psh",
    "bloom.psh", "blur.psh",       "downsample.psh", "motionblur.psh", "saturation.psh", "tint.psh", "screenbloom.psh",
};
// The terrain chunk materials' shaders (tools/terrainmat).
const char* const TERRAIN_SHADERS[] = {
    "atlas.psh", "atlas2x.psh", "blended.psh", "blended2x.psh", "shiny.psh", "shiny.vsh", "bumpy.psh", "bumpy.vsh",
};

// The file is read by running cat through LinuxRun, with the path quoted for the shell. A failed
// read is recorded without ending the test, because gtest's fatal assertions work only in
// functions that return void; the caller goes on with whatever text came back.
std::string ToolText(const std::string& path) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/" + path));
    EXPECT_EQ(0, text.exitCode) << path;
    return text.out;
}

const char* const MODEL_SHADERS[] = {"twolayer.psh", "twolayerbright.psh", "threelayerbright.psh", "glow.psh"};

// The water's and the sky's shaders, in tools/atmosmat.
const char* const ATMOSPHERE_SHADERS[] = {
    "water.vsh",        "water.psh",        "waterglint.vsh",    "waterglint.psh",    "skyramp.psh",
    "skycloud.psh",     "skyramp1.vsh",     "skyramp2.vsh",      "skycloud1.vsh",     "skycloud2.vsh",
    "skyrampprog1.vsh", "skyrampprog2.vsh", "skycloudprog1.vsh", "skycloudprog2.vsh",
};

// The zones' cluster shaders, in tools/zonemat.
const char* const ZONE_SHADERS[] = {"cluster.psh", "cluster2x.psh", "cluster.vsh", "clustersway.vsh"};

// The footprints' bumped material's shader, in tools/footmat.
const char* const FOOT_SHADERS[] = {"footbump.psh"};

// Takes the bare names listed in PASS_SHADERS, whereas the assembler test puts the directory in
// front itself and calls ToolText.
std::string ShaderText(const std::string& name) {
    return ToolText("postprocmat/" + name);
}

// Direct3D's tokens of `text`; empty with the assembler's message in `error` when it refuses.
std::vector<uint32_t> Direct3dTokens(const std::string& text, std::string* error) {
    HMODULE library = LoadLibraryW(L"d3dx9_43.dll");
    if (!library) {
        *error = "no d3dx9_43.dll";
        return {};
    }
    // The detour through void* avoids the compiler's warning about casting between unlike function
    // types. The result may be null, which is tested just before the call.
    auto assemble =
        reinterpret_cast<AssembleShaderProc>(reinterpret_cast<void*>(GetProcAddress(library, "D3DXAssembleShader")));
    AsmBuffer* shader = nullptr;
    AsmBuffer* errors = nullptr;
    std::vector<uint32_t> tokens;
    // Only S_OK counts as success. The text is passed with its length, without macro definitions,
    // an include handler or flags, so the tokens depend on the text alone.
    if (assemble && assemble(text.data(), UINT(text.size()), nullptr, nullptr, 0, &shader, &errors) == S_OK) {
        // The buffer's size is in bytes and a token has four, so a buffer of 40 bytes gives 10
        // tokens. They are copied out here because the buffer is released before the function
        // returns.
        tokens.resize(shader->methods->getBufferSize(shader) / 4);
        memcpy(tokens.data(), shader->methods->getBufferPointer(shader), tokens.size() * 4);
    } else if (errors) {
        *error = static_cast<const char*>(errors->methods->getBufferPointer(errors));
    }
    // Both buffers are tested separately, since either may have been set whatever the result was.
    // They must be released before FreeLibrary, because the code of their release methods lives in
    // that DLL.
    if (shader)
        shader->methods->release(shader);
    if (errors)
        errors->methods->release(errors);
    FreeLibrary(library);
    return tokens;
}

// For each listed file, Direct3D's tokens are made first and must not be empty, so a missing DLL
// or a refused text stops the test instead of comparing nothing. The two token vectors are then
// compared whole, in length and in every value. A new shader is covered once its name is in one of
// the lists.
TEST(Dx9PassAsm, EveryShaderOfOursAssemblesAsDirect3dAssemblesIt) {
    std::vector<std::string> paths;
    for (const char* name : PASS_SHADERS)
        paths.push_back(std::string("postprocmat/") + name);
    for (const char* name : MODEL_SHADERS)
        paths.push_back(std::string("modelshader/") + name);
    for (const char* name : TERRAIN_SHADERS)
        paths.push_back(std::string("terrainmat/") + name);
    for (const char* name : ATMOSPHERE_SHADERS)
        paths.push_back(std::string("atmosmat/") + name);
    for (const char* name : ZONE_SHADERS)
        paths.push_back(std::string("zonemat/") + name);
    for (const char* name : FOOT_SHADERS)
        paths.push_back(std::string("footmat/") + name);
    for (const std::string& name : paths) {
        std::string text = ToolText(name);
        std::string direct3dError;
        std::vector<uint32_t> expected = Direct3dTokens(text, &direct3dError);
        ASSERT_FALSE(expected.empty()) << name << ": " << direct3dError;
        std::vector<uint32_t> tokens;
        std::string error;
        ASSERT_TRUE(Dx9sAssemble(text, &tokens, &error)) << name << ": " << error;
        EXPECT_EQ(expected, tokens) << name;
    }
}

// One row of the composite test. The numbers are the raw settings: numpy receives them as they
// stand, while the test passes bloom and saturation through PassConstant before they become shader
// constants.
struct Composite {
    const char* name;  // as tools/postprocmat/composites.py knows it
    const char* pixelShader;
    float bloom;
    float saturation;
    float amount;
    uint8_t tint[3];
};

// A texture of `size` x `size` texels, texel (x, y) of colour `colour`(x, y).
template <typename Colour>
IDirect3DTexture9* FilledTexture(IDirect3DDevice9* device, UINT size, Colour colour) {
    // The texture has a single level, so there are no smaller mip levels to fill. The managed pool
    // lets the processor lock it directly. The caller owns the result and must release it; null
    // means that creation failed.
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < size; ++y) {
            for (UINT x = 0; x < size; ++x) {
                D3DCOLOR texel = colour(x, y);
                // Rows are addressed by the locked pitch, which may be larger than the 4 * size
                // bytes that a row of texels takes up.
                memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, &texel, 4);
            }
        }
        texture->UnlockRect(0);
    }
    return texture;
}

IDirect3DTexture9* UniformTexture(IDirect3DDevice9* device, UINT size, D3DCOLOR colour) {
    // The function given ignores the coordinates. With one colour everywhere, the result of a
    // sample depends neither on where it is taken nor on the filter.
    return FilledTexture(device, size, [colour](UINT, UINT) { return colour; });
}

// A pass drawn as the pass materials draw it: the named constants from register 4 on.
struct PassDraw {
    std::string vertexText;
    std::string pixelText;
    // Constants are uploaded in registers of four floats, so each list's length must be a multiple
    // of four; the division in DrawPass drops a remainder.
    std::vector<float> vertexConstants;
    std::vector<float> pixelConstants;
    std::vector<float> vertices;  // x, y, z
    // Three indices make a triangle, and each counts whole vertices, not floats.
    std::vector<uint16_t> indices;
    D3DCOLOR clear = 0;
};

// The unit quad of the passes.
void Quad(PassDraw* draw) {
    // The corners are (0,0), (1,0), (0,1) and (1,1). The triangles 0-1-2 and 2-1-3 share the
    // diagonal from corner 1 to corner 2 and so cover the square once, without overlap.
    draw->vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    draw->indices = {0, 1, 2, 2, 1, 3};
}

// Draws `draw` into the cleared back buffer; the back buffer's pixels, X8R8G8B8 row by row.
std::vector<uint32_t> DrawPass(IDirect3DDevice9* device, const PassDraw& draw) {
    std::vector<uint32_t> vertexTokens;
    std::vector<uint32_t> pixelTokens;
    std::string error;
    // The shaders come from our own assembler, so a drawing test covers both the shader text and
    // the tokens made from it. The checks are non-fatal because this function returns a value.
    EXPECT_TRUE(Dx9sAssemble(draw.vertexText, &vertexTokens, &error)) << error;
    EXPECT_TRUE(Dx9sAssemble(draw.pixelText, &pixelTokens, &error)) << error;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    device->CreateVertexShader(reinterpret_cast<const DWORD*>(vertexTokens.data()), &vertexShader);
    device->CreatePixelShader(reinterpret_cast<const DWORD*>(pixelTokens.data()), &pixelShader);
    EXPECT_NE(nullptr, vertexShader);
    EXPECT_NE(nullptr, pixelShader);
    // The count is in registers: the 16 floats of a composite fill c4 to c7, and the 8 vertex
    // floats of the trail fill c4 and c5.
    device->SetVertexShaderConstantF(4, draw.vertexConstants.data(), UINT(draw.vertexConstants.size() / 4));
    device->SetPixelShaderConstantF(4, draw.pixelConstants.data(), UINT(draw.pixelConstants.size() / 4));
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetFVF(D3DFVF_XYZ);
    // Without depth test and culling, neither the z of 0 nor the winding of a triangle can make it
    // vanish, which matters for a grid whose vertices the shader moves.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, draw.clear, 1.0f, 0);
    device->BeginScene();
    // Vertices and indices are read straight from the vectors, so no buffers are created. The
    // quad's 12 floats count as 4 vertices and its 6 indices as 2 triangles; the stride is the 12
    // bytes of one position, as D3DFVF_XYZ demands.
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(draw.vertices.size() / 3), UINT(draw.indices.size() / 3),
                                   draw.indices.data(), D3DFMT_INDEX16, draw.vertices.data(), 3 * sizeof(float));
    device->EndScene();
    // The shaders are unbound first, so the device no longer holds them when the references made
    // above are given up.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();

    // The vector starts at zero, so a failed read-back returns black pixels and not random ones.
    std::vector<uint32_t> pixels(Device::SIZE * Device::SIZE);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetRenderTarget(0, &target);
    // GetRenderTargetData copies only into a system memory surface with the size and format of the
    // render target. Reading through this copy spares the back buffer from having to be lockable.
    device->CreateOffscreenPlainSurface(Device::SIZE, Device::SIZE, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    D3DLOCKED_RECT locked;
    if (target && copy && SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // The rows are copied one by one, since the surface's pitch may be larger than a packed
        // row of the result.
        for (UINT y = 0; y < Device::SIZE; ++y)
            memcpy(&pixels[y * Device::SIZE], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                   4 * Device::SIZE);
        copy->UnlockRect();
    }
    if (copy)
        copy->Release();
    // GetRenderTarget added a reference to the back buffer, which has to be given back here.
    if (target)
        target->Release();
    // The top byte of X8R8G8B8 has no defined value, so it is cleared to leave only the three
    // colour channels.
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

// The first vertex constant, c4, of every pass drawn here: the width and height of one target
// pixel in units of the whole target.
const float SCREEN_DIMS_INV[4] = {1.0f / Device::SIZE, 1.0f / Device::SIZE, 0, 0};

// Maps 0 to 0.008 and 1 to 0.988, so a setting of 0 does not switch its term off entirely and a
// setting of 1 falls just short of full. A bloom of 0.3, for example, becomes 0.302.
float PassConstant(float x) {
    return x * 0.98f + 0.008f;
}

TEST(Dx9PassAsm, CompositesOverUniformImagesMatchTheFormulasInNumpy) {
    const uint8_t SCENE[3] = {204, 102, 51};
    const uint8_t BLURRED[3] = {102, 77, 51};
    const Composite CASES[] = {
        {"bloom", "bloom.psh", 0.3f, 1, 0, {255, 255, 255}},
        {"screen", "screenbloom.psh", 0.5f, 1, 0, {255, 255, 255}},
        {"saturation", "saturation.psh", 0.3f, 0.4f, 0, {255, 255, 255}},
        {"tint", "tint.psh", 0.2f, 0.7f, 0.6f, {255, 128, 64}},
    };
    // Each case becomes one line of 13 fields: the name, the scene's and the blurred image's red,
    // green and blue, then bloom, saturation, amount and the tint. Dividing by 255.0 also turns
    // each byte into a double, which the stream prints as a number and not as a character.
    std::ostringstream input;
    for (const Composite& c : CASES) {
        input << c.name;
        for (uint8_t byte : SCENE)
            input << " " << byte / 255.0;
        for (uint8_t byte : BLURRED)
            input << " " << byte / 255.0;
        input << " " << c.bloom << " " << c.saturation << " " << c.amount;
        for (uint8_t byte : c.tint)
            input << " " << byte / 255.0;
        input << "\n";
    }
    LinuxResult expected =
        LinuxRun({"python3", "python3-numpy"},
                 "/usr/bin/python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/postprocmat/composites.py"),
                 input.str());
    // The formulas run before the device and textures exist, so a failure here returns with
    // nothing left to release.
    ASSERT_EQ(0, expected.exitCode) << expected.err;

    Device device;
    ASSERT_NE(nullptr, device.device);
    auto colour = [](const uint8_t* rgb) { return D3DCOLOR_XRGB(rgb[0], rgb[1], rgb[2]); };
    IDirect3DTexture9* scene = UniformTexture(device.device, Device::SIZE, colour(SCENE));
    IDirect3DTexture9* blurred = UniformTexture(device.device, Device::SIZE / 4, colour(BLURRED));
    ASSERT_TRUE(scene && blurred);
    // Stage 0 holds the scene and stage 1 the blurred image. They stay bound through all the
    // cases, because DrawPass changes only the shaders, the constants and the drawing states.
    device.device->SetTexture(0, scene);
    device.device->SetTexture(1, blurred);
    std::string vertexText = ShaderText("quad.vsh");
    // The results are read back in the order in which the cases were written, so both loops must
    // walk CASES the same way.
    std::istringstream lines(expected.out);
    for (const Composite& c : CASES) {
        float tint[3];
        for (int i = 0; i < 3; ++i)
            tint[i] = float(c.tint[i] * (1.0 / 255));
        float bloom = PassConstant(c.bloom);
        float saturation = PassConstant(c.saturation);
        // The four pixel registers are c4 with bloom in all components, c5 with saturation in all,
        // c6 with the tint and the amount, and c7 with the tint's complement and the amount. The
        // tint {255, 128, 64} gives about 1, 0.502, 0.251 in c6 and 0, 0.498, 0.749 in c7.
        std::vector<float> constants = {bloom,       bloom,       bloom,       bloom,   saturation, saturation,
                                        saturation,  saturation,  tint[0],     tint[1], tint[2],    c.amount,
                                        1 - tint[0], 1 - tint[1], 1 - tint[2], c.amount};
        PassDraw draw;
        draw.vertexText = vertexText;
        draw.pixelText = ShaderText(c.pixelShader);
        draw.vertexConstants.assign(SCREEN_DIMS_INV, SCREEN_DIMS_INV + 4);
        draw.pixelConstants = constants;
        Quad(&draw);
        // Nearly black, so that a pixel the quad fails to cover does not pass for a composited
        // one.
        draw.clear = D3DCOLOR_XRGB(1, 2, 3);
        // Both images are uniform, so a single pixel stands for the whole result. The centre one
        // is taken, well away from the edges of the quad.
        uint32_t pixel = DrawPass(device.device, draw)[Device::SIZE / 2 * Device::SIZE + Device::SIZE / 2];
        int want[3] = {-1, -1, -1};
        lines >> want[0] >> want[1] >> want[2];
        const int got[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
        // Two steps out of 255 are allowed for the rounding of textures, shader arithmetic and the
        // target.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(want[i], got[i], 2) << c.name << " channel " << i;
    }
    device.device->SetTexture(0, nullptr);
    device.device->SetTexture(1, nullptr);
    scene->Release();
    blurred->Release();
}

}  // namespace

namespace {

// The gradient texture of the trail and wave checks: texel (x, y) has red 4x + 2 and green 4y + 2,
// so that a bilinear tap at coordinates (u, v) reads red 256u and green 256v.
D3DCOLOR Gradient(UINT x, UINT y) {
    // Texel 10 holds 42, and its centre at u = 10.5 / 64 also gives 256u = 42. The largest value,
    // at texel 63, is 254, so the gradient fits a byte only for textures of up to 64 texels a
    // side.
    return D3DCOLOR_XRGB(4 * x + 2, 4 * y + 2, 0);
}

// Direct3D 9 puts pixel x's centre at x / size of the target (hence the passes' half texel).
// Prints "x y r g b" for every pixel whose texel is not on a texel edge: the previous frame's
// texel at (uv + half a texel) x (2 - zoom) + (zoom - 1) / 2, point sampled and clamped, blended
// by `amount` over the clear colour.
const char* const TRAIL_FORMULA = R"(
import sys
import numpy as np
N = 64
zoom, amount, cr, cg, cb = (float(x) for x in sys.argv[1:6])
centre = np.arange(N) / N
t = ((centre + 0.5 / N) * (2 - zoom) + (zoom - 1) * 0.5) * N
texel = np.clip(np.floor(t), 0, N - 1)
clear_edge = np.abs(t - np.round(t)) > 0.05
for y in range(N):
    for x in range(N):
        if not (clear_edge[x] and clear_edge[y]):
            continue
        previous = np.array([4 * texel[x] + 2, 4 * texel[y] + 2, 0])
        out = amount * previous + (1 - amount) * np.array([cr, cg, cb])
        print(x, y, *(int(round(v)) for v in out))
)";

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream stream(text);
    // Reading stops at the end of the text or at the first thing that is not an integer, so a
    // stray message in the output would cut the list short.
    for (int n; stream >> n;)
        numbers.push_back(n);
    return numbers;
}

// Expects a flat list of x, y, red, green and blue. More than 100 pixels are required, so a
// formula that prints little or nothing cannot pass. The assertions stop at the first wrong pixel
// but leave only this function, which is why both tests call it last.
void ExpectPixels(const std::vector<uint32_t>& pixels, const std::vector<int>& expected, const char* what) {
    ASSERT_EQ(0u, expected.size() % 5) << what;
    ASSERT_GT(expected.size(), 5u * 100) << what;
    for (size_t i = 0; i < expected.size(); i += 5) {
        uint32_t pixel = pixels[expected[i + 1] * Device::SIZE + expected[i]];
        const int got[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(expected[i + 2 + c], got[c], 2)
                << what << " at " << expected[i] << ", " << expected[i + 1] << " channel " << c;
    }
}

// With a zoom of 1.3, pixel 16 reads at (16.5 / 64) x 0.7 + 0.15, which is 21.15 texels, so texel
// 21 with red 86. Blended over the clear colour's 40 that gives 0.75 x 86 + 0.25 x 40 = 74.5. The
// formula's N of 64 has to equal Device::SIZE.
TEST(Dx9PassAsm, TheTrailBlendsThePreviousFrameEnlargedAboutTheCentreAsNumpySays) {
    const float ZOOM = 1.3f;
    const float AMOUNT = 0.75f;
    const int CLEAR[3] = {40, 80, 200};
    std::ostringstream arguments;
    arguments << ZOOM << " " << AMOUNT << " " << CLEAR[0] << " " << CLEAR[1] << " " << CLEAR[2];
    LinuxResult expected = LinuxRun({"python3", "python3-numpy"},
                                    "/usr/bin/python3 -c " + LinuxQuote(TRAIL_FORMULA) + " " + arguments.str());
    ASSERT_EQ(0, expected.exitCode) << expected.err;

    Device device;
    ASSERT_NE(nullptr, device.device);
    IDirect3DTexture9* previous = FilledTexture(device.device, Device::SIZE, Gradient);
    ASSERT_NE(nullptr, previous);
    device.device->SetTexture(0, previous);
    // As the pass material sets them: point sampled, clamped, blended by source alpha.
    device.device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // No filter is set, because point sampling is Direct3D 9's default; wrapping is the default
    // too, so clamping must be asked for.
    device.device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The clear colour stands in for the current frame: the blend leaves 1 - alpha of it, which
    // matches the formula only if the pass puts out AMOUNT as its alpha.
    device.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The offset 0.15, the scale 0.7, an unused 0 and the blend amount 0.75. The same four values
    // go to c5 of the vertex shader and c4 of the pixel shader.
    const std::vector<float> motionBlur = {(ZOOM - 1) * 0.5f, 2 - ZOOM, 0, AMOUNT};
    PassDraw draw;
    draw.vertexText = ShaderText("motionblur.vsh");
    draw.pixelText = ShaderText("motionblur.psh");
    draw.vertexConstants.assign(SCREEN_DIMS_INV, SCREEN_DIMS_INV + 4);
    draw.vertexConstants.insert(draw.vertexConstants.end(), motionBlur.begin(), motionBlur.end());
    draw.pixelConstants = motionBlur;
    Quad(&draw);
    draw.clear = D3DCOLOR_XRGB(CLEAR[0], CLEAR[1], CLEAR[2]);
    std::vector<uint32_t> pixels = DrawPass(device.device, draw);
    device.device->SetTexture(0, nullptr);
    previous->Release();
    // The pixels are a copy in memory, so the comparison may stop early after the texture has been
    // released.
    ExpectPixels(pixels, Numbers(expected.out), "trail");
}

// Prints the largest displacement of a grid vertex in pixels, then "x y r g b" for interior pixels:
// the grid moved by the wave, each pixel centre's texture coordinates interpolated over the moved
// triangle that holds it, the gradient read there and the tint composite's saturation applied.
const char* const WAVE_FORMULA = R"(
import sys
import numpy as np
N, G = 64, 40
A, F, T, saturation = (float(x) for x in sys.argv[1:5])
j, i = np.meshgrid(np.arange(G), np.arange(G))
x, y = (j / (G - 1)).ravel(), (i / (G - 1)).ravel()
dx, dy = x - 0.5, y - 0.5
d = np.sqrt(dx * dx + dy * dy)
r2 = np.sqrt(2)
s1 = np.sin(F * d + T)
s2 = np.sin(F * r2 * (dx + dy) + T)
s3 = np.sin(F * r2 * (dy - dx) + T)
ox = A * s1 * dx / d + r2 * A * (s2 - s3)
oy = A * s1 * dy / d + r2 * A * (s2 + s3)
fade = np.minimum(10 * np.minimum(x, 1 - x), 1) * np.minimum(10 * np.minimum(y, 1 - y), 1)
fade[fade < 0.001] = 0
px, py = x + ox * fade / 3, y + oy * fade / 3
print(int(np.max(np.hypot(px - x, py - y)) * N))
k = (i[:-1, :-1] * G + j[:-1, :-1]).ravel()
tris = np.concatenate([np.stack([k, k + 1, k + G], 1), np.stack([k + G, k + 1, k + G + 1], 1)])
a, b, c = tris[:, 0], tris[:, 1], tris[:, 2]
W = np.array([0.2125, 0.7154, 0.0721])
for Y in range(12, 52, 3):
    for X in range(12, 52, 3):
        cx, cy = X / N, Y / N
        e0x, e0y = px[b] - px[a], py[b] - py[a]
        e1x, e1y = px[c] - px[a], py[c] - py[a]
        e2x, e2y = cx - px[a], cy - py[a]
        den = e0x * e1y - e1x * e0y
        l1 = (e2x * e1y - e1x * e2y) / den
        l2 = (e0x * e2y - e2x * e0y) / den
        l0 = 1 - l1 - l2
        inside = np.nonzero((l0 >= -1e-6) & (l1 >= -1e-6) & (l2 >= -1e-6))[0]
        if len(inside) != 1:
            continue
        t = inside[0]
        u = l0[t] * x[a[t]] + l1[t] * x[b[t]] + l2[t] * x[c[t]] + 0.5 / N
        v = l0[t] * y[a[t]] + l1[t] * y[b[t]] + l2[t] * y[c[t]] + 0.5 / N
        scene = np.array([256 * u, 256 * v, 0]) / 255
        lum = scene @ W
        out = np.clip(lum + (scene - lum) * saturation, 0, 1) * 255
        print(X, Y, *(int(round(o)) for o in out))
)";

// The vertex shader moves a grid of 40 x 40 points, and the formula repeats the movement and then
// the rasteriser's interpolation within each moved triangle. Grid size, triangle split and target
// size must therefore be the same on both sides.
TEST(Dx9PassAsm, TheWaveMovesTheGridAsNumpySays) {
    const float A = 0.05f;
    const float F = 3 * 3.14159265f;
    const float T = 0.7f;
    // The formula applies saturation as it is given, so it gets the mapped value 0.988 that the
    // shader constant holds, not the setting 1.
    const float SATURATION = PassConstant(1);
    std::ostringstream arguments;
    arguments << A << " " << F << " " << T << " " << SATURATION;
    LinuxResult expected = LinuxRun({"python3", "python3-numpy"},
                                    "/usr/bin/python3 -c " + LinuxQuote(WAVE_FORMULA) + " " + arguments.str());
    ASSERT_EQ(0, expected.exitCode) << expected.err;
    std::vector<int> numbers = Numbers(expected.out);
    ASSERT_FALSE(numbers.empty());
    // The first number printed is the largest displacement, cut down to whole pixels. Below 3, an
    // unmoved grid might come too close to the expected colours for the test to mean anything.
    EXPECT_GE(numbers[0], 3) << "the wave moves the grid by too little to be seen";

    Device device;
    ASSERT_NE(nullptr, device.device);
    IDirect3DTexture9* scene = FilledTexture(device.device, Device::SIZE, Gradient);
    // The blurred image is black because the formula has no bloom term.
    IDirect3DTexture9* blurred = UniformTexture(device.device, Device::SIZE / 4, 0);
    ASSERT_TRUE(scene && blurred);
    device.device->SetTexture(0, scene);
    device.device->SetTexture(1, blurred);
    // As the pass material sets them: bilinear and wrapped.
    for (DWORD stage : {0u, 1u}) {
        // Only the filters are set: wrapping is already the default address mode.
        device.device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device.device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    PassDraw draw;
    draw.vertexText = ShaderText("wave.vsh");
    draw.pixelText = ShaderText("tint.psh");
    draw.vertexConstants.assign(SCREEN_DIMS_INV, SCREEN_DIMS_INV + 4);
    // The c5 register: A scales the displacement, while F and T are the factor and the offset
    // inside the sines.
    draw.vertexConstants.insert(draw.vertexConstants.end(), {A, F, T, 0});
    const float bloom = PassConstant(0);
    // The same four registers as in the composite test. A white tint, a zero complement and an
    // amount of 0 are meant to leave only the saturation at work, as in the formula.
    draw.pixelConstants = {bloom, bloom, bloom, bloom, SATURATION, SATURATION, SATURATION, SATURATION,
                           1,     1,     1,     0,     0,          0,          0,          0};
    // Equal to the formula's G. The 1600 vertices fit 16-bit indices.
    const uint16_t side = 40;
    for (uint16_t i = 0; i < side; ++i) {
        for (uint16_t j = 0; j < side; ++j) {
            draw.vertices.insert(draw.vertices.end(), {float(j) / (side - 1), float(i) / (side - 1), 0});
            if (i + 1 < side && j + 1 < side) {
                // Point (row 1, column 2) is k = 42 and gives the triangles 42-43-82 and 82-43-83.
                // The last row and column start no cell. The diagonal must run as in the formula,
                // since a moved cell interpolates differently when split the other way.
                uint16_t k = uint16_t(i * side + j);
                draw.indices.insert(draw.indices.end(), {k, uint16_t(k + 1), uint16_t(k + side), uint16_t(k + side),
                                                         uint16_t(k + 1), uint16_t(k + side + 1)});
            }
        }
    }
    draw.clear = D3DCOLOR_XRGB(1, 2, 3);
    std::vector<uint32_t> pixels = DrawPass(device.device, draw);
    device.device->SetTexture(0, nullptr);
    device.device->SetTexture(1, nullptr);
    scene->Release();
    blurred->Release();
    // The leading displacement is dropped so that groups of five remain. The formula tries 14 x 14
    // = 196 pixels and skips those not inside exactly one triangle, so over half must remain to
    // satisfy ExpectPixels.
    ExpectPixels(pixels, std::vector<int>(numbers.begin() + 1, numbers.end()), "wave");
}

}  // namespace
