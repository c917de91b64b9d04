// The post-processing pass shaders: the tokens our own assembler makes from their text are the
// tokens Direct3D's assembler (Wine's d3dx9) makes from the same text, and the composites drawn
// with them on Wine's device over uniform images give what the passes' formulas give in numpy.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dx9s/dx9sasm.h"
#include "engine/gr/dx9/dx9vshader_test.h"
#include "testkit/linux.h"

namespace {

// The assembler's result buffer: a COM object of which the test calls these four methods.
struct AsmBuffer;
struct AsmBufferMethods {
    void* queryInterface;
    void* addRef;
    ULONG(WINAPI* release)(AsmBuffer* self);
    void*(WINAPI* getBufferPointer)(AsmBuffer* self);
    DWORD(WINAPI* getBufferSize)(AsmBuffer* self);
};
struct AsmBuffer {
    const AsmBufferMethods* methods;
};
typedef HRESULT(WINAPI* AssembleShaderProc)(const char* text, UINT length, const void* defines, void* include,
                                            DWORD flags, AsmBuffer** shader, AsmBuffer** errors);

const char* const PASS_SHADERS[] = {
    "quad.vsh",  "downsample.vsh", "blurh.vsh",      "blurv.vsh",      "motionblur.vsh", "wave.vsh", "copy.psh",
    "bloom.psh", "blur.psh",       "downsample.psh", "motionblur.psh", "saturation.psh", "tint.psh", "screenbloom.psh",
};

std::string ShaderText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/postprocmat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

// Direct3D's tokens of `text`; empty with the assembler's message in `error` when it refuses.
std::vector<uint32_t> Direct3dTokens(const std::string& text, std::string* error) {
    HMODULE library = LoadLibraryW(L"d3dx9_43.dll");
    if (!library) {
        *error = "no d3dx9_43.dll";
        return {};
    }
    auto assemble =
        reinterpret_cast<AssembleShaderProc>(reinterpret_cast<void*>(GetProcAddress(library, "D3DXAssembleShader")));
    AsmBuffer* shader = nullptr;
    AsmBuffer* errors = nullptr;
    std::vector<uint32_t> tokens;
    if (assemble && assemble(text.data(), UINT(text.size()), nullptr, nullptr, 0, &shader, &errors) == S_OK) {
        tokens.resize(shader->methods->getBufferSize(shader) / 4);
        memcpy(tokens.data(), shader->methods->getBufferPointer(shader), tokens.size() * 4);
    } else if (errors) {
        *error = static_cast<const char*>(errors->methods->getBufferPointer(errors));
    }
    if (shader)
        shader->methods->release(shader);
    if (errors)
        errors->methods->release(errors);
    FreeLibrary(library);
    return tokens;
}

TEST(Dx9PassAsm, PassShadersAssembleAsDirect3dAssemblesThem) {
    for (const char* name : PASS_SHADERS) {
        std::string text = ShaderText(name);
        std::string direct3dError;
        std::vector<uint32_t> expected = Direct3dTokens(text, &direct3dError);
        ASSERT_FALSE(expected.empty()) << name << ": " << direct3dError;
        std::vector<uint32_t> tokens;
        std::string error;
        ASSERT_TRUE(Dx9sAssemble(text, &tokens, &error)) << name << ": " << error;
        EXPECT_EQ(expected, tokens) << name;
    }
}

struct Composite {
    const char* name;  // as tools/postprocmat/composites.py knows it
    const char* pixelShader;
    float bloom;
    float saturation;
    float amount;
    uint8_t tint[3];
};

IDirect3DTexture9* UniformTexture(IDirect3DDevice9* device, UINT size, D3DCOLOR colour) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
                memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, &colour, 4);
        texture->UnlockRect(0);
    }
    return texture;
}

// Draws the unit quad with the shaders of the two texts; the back buffer's centre pixel.
uint32_t DrawComposite(IDirect3DDevice9* device, const std::string& vertexText, const std::string& pixelText,
                       const std::vector<float>& pixelConstants) {
    std::vector<uint32_t> vertexTokens;
    std::vector<uint32_t> pixelTokens;
    std::string error;
    EXPECT_TRUE(Dx9sAssemble(vertexText, &vertexTokens, &error)) << error;
    EXPECT_TRUE(Dx9sAssemble(pixelText, &pixelTokens, &error)) << error;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    device->CreateVertexShader(reinterpret_cast<const DWORD*>(vertexTokens.data()), &vertexShader);
    device->CreatePixelShader(reinterpret_cast<const DWORD*>(pixelTokens.data()), &pixelShader);
    EXPECT_NE(nullptr, vertexShader);
    EXPECT_NE(nullptr, pixelShader);
    const float screenDimsInv[4] = {1.0f / Device::SIZE, 1.0f / Device::SIZE, 0, 0};
    device->SetVertexShaderConstantF(4, screenDimsInv, 1);
    device->SetPixelShaderConstantF(4, pixelConstants.data(), UINT(pixelConstants.size() / 4));
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetFVF(D3DFVF_XYZ);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
    const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    device->BeginScene();
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad, sizeof(quad[0]));
    device->EndScene();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();

    uint32_t pixel = 0;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetRenderTarget(0, &target);
    device->CreateOffscreenPlainSurface(Device::SIZE, Device::SIZE, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    D3DLOCKED_RECT locked;
    if (target && copy && SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + Device::SIZE / 2 * locked.Pitch;
        memcpy(&pixel, row + 4 * (Device::SIZE / 2), 4);
        copy->UnlockRect();
    }
    if (copy)
        copy->Release();
    if (target)
        target->Release();
    return pixel & 0xFFFFFF;
}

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
    ASSERT_EQ(0, expected.exitCode) << expected.err;

    Device device;
    ASSERT_NE(nullptr, device.device);
    auto colour = [](const uint8_t* rgb) { return D3DCOLOR_XRGB(rgb[0], rgb[1], rgb[2]); };
    IDirect3DTexture9* scene = UniformTexture(device.device, Device::SIZE, colour(SCENE));
    IDirect3DTexture9* blurred = UniformTexture(device.device, Device::SIZE / 4, colour(BLURRED));
    ASSERT_TRUE(scene && blurred);
    device.device->SetTexture(0, scene);
    device.device->SetTexture(1, blurred);
    std::string vertexText = ShaderText("quad.vsh");
    std::istringstream lines(expected.out);
    for (const Composite& c : CASES) {
        float tint[3];
        for (int i = 0; i < 3; ++i)
            tint[i] = float(c.tint[i] * (1.0 / 255));
        float bloom = PassConstant(c.bloom);
        float saturation = PassConstant(c.saturation);
        std::vector<float> constants = {bloom,       bloom,       bloom,       bloom,   saturation, saturation,
                                        saturation,  saturation,  tint[0],     tint[1], tint[2],    c.amount,
                                        1 - tint[0], 1 - tint[1], 1 - tint[2], c.amount};
        uint32_t pixel = DrawComposite(device.device, vertexText, ShaderText(c.pixelShader), constants);
        int want[3] = {-1, -1, -1};
        lines >> want[0] >> want[1] >> want[2];
        const int got[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(want[i], got[i], 2) << c.name << " channel " << i;
    }
    device.device->SetTexture(0, nullptr);
    device.device->SetTexture(1, nullptr);
    scene->Release();
    blurred->Release();
}

}  // namespace
