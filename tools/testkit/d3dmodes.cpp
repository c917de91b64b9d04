// The Direct3D 9 probe of d3dmodes.h.
#include "testkit/d3dmodes.h"

#include <windows.h>

#include <d3d9.h>

// Asks for the mode count, then reads each mode by index, leaving out those that fail.
std::vector<TestDisplayMode> TestD3d9AdapterModes() {
    std::vector<TestDisplayMode> modes;
    HMODULE library = LoadLibraryW(L"d3d9.dll");
    if (!library)
        return modes;
    typedef IDirect3D9*(WINAPI * CreateProc)(UINT);
    // Found by name at run time, so a missing export gives an empty list.
    auto create = reinterpret_cast<CreateProc>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate9")));
    if (IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr) {
        UINT count = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
        for (UINT index = 0; index < count; ++index) {
            D3DDISPLAYMODE mode;
            if (d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, index, &mode) == D3D_OK)
                modes.push_back({mode.Width, mode.Height, mode.RefreshRate});
        }
        // Released before the library is freed, since the object's code lives in it.
        d3d->Release();
    }
    FreeLibrary(library);
    return modes;
}
