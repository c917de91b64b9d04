// The post-processing pass shaders: the tokens our own assembler makes from their text are the
// tokens Direct3D's assembler (Wine's d3dx9) makes from the same text.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dx9s/dx9sasm.h"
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
    "quad.vsh",       "downsample.vsh", "blurh.vsh",   "blurv.vsh",       "downsample.psh", "blur.psh",
    "copy.psh",       "bloom.psh",      "screenbloom.psh", "saturation.psh", "tint.psh",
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
    auto assemble = reinterpret_cast<AssembleShaderProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "D3DXAssembleShader")));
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

}  // namespace
