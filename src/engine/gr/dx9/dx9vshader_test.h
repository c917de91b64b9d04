// Helpers of the vertex-shader and shader-cache tests: a Direct3D device of Wine's, shader keys
// and their generation, and a device whose shader creation a test controls.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/oslibrary.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/dx9/dx9vshaderint.h"

// --- A Direct3D device of Wine's, on a hidden window ---

struct Device {
    HMODULE module = OsLoadSystemLibrary(L"d3d9.dll");
    IDirect3D9* d3d = nullptr;
    HWND window = nullptr;
    IDirect3DDevice9* device = nullptr;
    static const UINT SIZE = 64;

    Device() {
        typedef IDirect3D9*(WINAPI * CreateProc)(UINT);
        CreateProc create = module ? OsGetProc<CreateProc>(module, "Direct3DCreate9") : nullptr;
        d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        window =
            CreateWindowExW(0, L"STATIC", L"vshader", WS_POPUP, 0, 0, SIZE, SIZE, nullptr, nullptr, nullptr, nullptr);
        if (!d3d || !window)
            return;
        D3DPRESENT_PARAMETERS present = {};
        present.BackBufferWidth = SIZE;
        present.BackBufferHeight = SIZE;
        present.BackBufferFormat = D3DFMT_X8R8G8B8;
        present.BackBufferCount = 1;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.hDeviceWindow = window;
        present.Windowed = TRUE;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &present, &device)))
            device = nullptr;
    }
    ~Device() {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        if (window)
            DestroyWindow(window);
        if (module)
            FreeLibrary(module);
    }
};

struct Key {
    const char* what;
    uint32_t lighting;
    uint32_t fvf;
    std::vector<uint32_t> texGen;
};

const uint32_t FVF_XYZ = 0x2;
const uint32_t FVF_SKINNED = 0x1006;  // one blend value, the last as a colour: a group index
const uint32_t FVF_TEX1 = 0x100;
const uint32_t FVF_TEX2 = 0x200;
const uint32_t HAZE_NONE = DX_HAZE_NONE << DX_LIGHTING_HAZE_SHIFT;
const uint32_t HAZE_HEIGHT = DX_HAZE_HEIGHT << DX_LIGHTING_HAZE_SHIFT;
const uint32_t BONES = 10;

inline uint32_t Lights(uint32_t directional, uint32_t point) {
    return directional | point << DX_LIGHTING_POINT_COUNT_SHIFT;
}

inline uint32_t Word(uint32_t coord, uint32_t space, uint32_t flags = 0) {
    return coord | space << TEXGEN_SPACE_SHIFT | flags;
}

inline std::vector<uint32_t> Generate(const Key& key, DxShaderBindings* bindings, bool* fits = nullptr) {
    TArray<uint32_t> tokens(64);
    bool ok = Dx9ShaderGenerate(&tokens, bindings, key.lighting, key.fvf, uint32_t(key.texGen.size()),
                                key.texGen.data(), BONES);
    if (fits)
        *fits = ok;
    return std::vector<uint32_t>(tokens.begin(), tokens.end());
}

// Wine's assembler writes the declarations before the defs, wherever the text has them; Direct3D
// takes either order. Our stream (defs first) in the assembler's order, to compare it token by token.

inline std::string Hex(const std::vector<uint32_t>& tokens) {
    std::string text;
    char word[12];
    for (uint32_t token : tokens) {
        std::snprintf(word, sizeof(word), "%08x ", token);
        text += word;
    }
    return text;
}

// --- A device whose shader creation the test controls ---

// The Itanium C++ ABI, which g++ follows on Windows too, keeps a virtual function's vtable offset
// plus one in a member pointer.
template <class Member>
inline size_t VtableIndex(Member member) {
    uintptr_t raw[2];
    static_assert(sizeof(Member) == sizeof(raw), "a member pointer of two words");
    std::memcpy(raw, &member, sizeof(raw));
    return (raw[0] - 1) / sizeof(void*);
}

// Wine's device with CreateVertexShader and CreatePixelShader replaced: shaders of more than
// `limit` tokens are refused, the others made by Wine. Only the cache's two calls may be made on it.
struct ControlledDevice {
    void** vtable;
    IDirect3DDevice9* real;
    size_t limit = SIZE_MAX;
    uint32_t vertexCalls = 0;
    uint32_t pixelCalls = 0;
    uint32_t realFailures = 0;       // shaders Wine itself refused
    std::vector<uint32_t> accepted;  // the last vertex shader made
    std::vector<void*> table;

    static size_t Length(const DWORD* tokens) {
        size_t count = 1;
        while (tokens[count - 1] != DX_VS_END_TOKEN)
            ++count;
        return count;
    }
    static HRESULT STDMETHODCALLTYPE CreateVertex(IDirect3DDevice9* self, const DWORD* tokens,
                                                  IDirect3DVertexShader9** shader) {
        ControlledDevice* device = reinterpret_cast<ControlledDevice*>(self);
        ++device->vertexCalls;
        *shader = nullptr;
        if (Length(tokens) > device->limit)
            return D3DERR_INVALIDCALL;
        device->accepted.assign(tokens, tokens + Length(tokens));
        HRESULT result = device->real->CreateVertexShader(tokens, shader);
        device->realFailures += FAILED(result);
        return result;
    }
    static HRESULT STDMETHODCALLTYPE CreatePixel(IDirect3DDevice9* self, const DWORD* tokens,
                                                 IDirect3DPixelShader9** shader) {
        ControlledDevice* device = reinterpret_cast<ControlledDevice*>(self);
        ++device->pixelCalls;
        *shader = nullptr;
        if (Length(tokens) > device->limit)
            return D3DERR_INVALIDCALL;
        return device->real->CreatePixelShader(tokens, shader);
    }

    explicit ControlledDevice(IDirect3DDevice9* device) : real(device) {
        void** original = *reinterpret_cast<void***>(device);
        table.assign(original, original + VtableIndex(&IDirect3DDevice9::CreateQuery) + 1);
        table[VtableIndex(&IDirect3DDevice9::CreateVertexShader)] = reinterpret_cast<void*>(&CreateVertex);
        table[VtableIndex(&IDirect3DDevice9::CreatePixelShader)] = reinterpret_cast<void*>(&CreatePixel);
        vtable = table.data();
    }
    IDirect3DDevice9* Get() { return reinterpret_cast<IDirect3DDevice9*>(this); }
};
