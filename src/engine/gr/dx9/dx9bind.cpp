// The binding to Direct3D 9 and the fatal result check of dx9int.h, and the count of the devices
// holding the binding of dx9.h.
#include "base/os/win32/osexcept.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/gr/dx9/dx9int.h"

namespace {

const UINT DX_SDK_VERSION = 32;

typedef IDirect3D9*(WINAPI* Direct3DCreate9Proc)(UINT sdkVersion);

struct DxBinding {
    HMODULE module;
    IDirect3D9* d3d;
    uint32_t refCount;

    // The adapter list frees itself at exit; its order against this one is not known.
    ~DxBinding() {
        // A device still holding the binding at exit is a leak to report, not a reason to crash.
        if (refCount)
            LogMsg(2, "Direct3D binding still held by %u devices at exit\n", unsigned(refCount));
        Release();
    }

    void Unbind() {
        Dx9EnumFree();
        Release();
    }

    void Release() {
        if (d3d)
            d3d->Release();
        if (module)
            FreeLibrary(module);
        d3d = nullptr;
        module = nullptr;
    }
};

DxBinding s_binding;

void Load(void* result) {
    bool* loaded = static_cast<bool*>(result);
    if (!s_binding.module)
        s_binding.module = OsLoadSystemLibrary(L"d3d9.dll");
    if (!s_binding.module)
        return;
    if (!s_binding.d3d) {
        Direct3DCreate9Proc create = OsGetProc<Direct3DCreate9Proc>(s_binding.module, "Direct3DCreate9");
        if (!create)
            return;
        s_binding.d3d = create(DX_SDK_VERSION);
        if (!s_binding.d3d)
            return;
        DxEnumAdapters(s_binding.d3d);
    }
    *loaded = true;
}

bool BindLoad() {
    if (s_binding.d3d)
        return true;
    bool loaded = false;
    if (!OsCallGuarded(Load, &loaded)) {
        LogMsg(2, "Direct3D9 initialization exception caught");
        // What an exception left half made is not trusted enough to release.
        s_binding.module = nullptr;
        s_binding.d3d = nullptr;
        return false;
    }
    return loaded;
}

}  // namespace

IDirect3D9* DxGetDirect3D() {
    BindLoad();
    return s_binding.d3d;
}

uint32_t DxBindAddRef() {
    ++s_binding.refCount;
    return BindLoad() ? 1 : 0;
}

void DxBindRelease() {
    ASSERT_MSG(s_binding.refCount, "m_refCount");
    if (--s_binding.refCount)
        return;
    s_binding.Unbind();
}

uint32_t Dx9TestDeviceCount() {
    return s_binding.refCount;
}

void DxCheckFailed(HRESULT error, const char* file, uint32_t line) {
    char text[64];
    StrPrintfA(text, sizeof(text), "!FAILED(result), result = 0x%x", unsigned(error));
    AssertFail(text, file, line);
}
