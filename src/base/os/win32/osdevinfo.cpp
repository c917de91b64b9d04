/*
 * Finds out facts about the machine: a modem connection, a DVD drive, the display adapter with its
 * video memory, and the installed DirectX level. The system libraries for the first three are
 * loaded at run time and their functions looked up by name, so that a missing one leads to a
 * fallback flag or an unfilled field instead of a failed start. Whatever a library handed out is
 * released before the library is freed. The DirectX level is judged from file versions alone,
 * without loading Direct3D. The four queries at the end share no state and can run in any order.
 */
#include <windows.h>

#include <d3d8.h>
#include <ddraw.h>
#include <setupapi.h>
#include <wininet.h>
#include <winioctl.h>

#include "base/os/win32/osexcept.h"
#include "base/os/win32/oslibrary.h"
#include "base/os/win32/ossysinfo.h"
#include "base/os/win32/ossysinfoint.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

const GUID OS_GUID_DEVINTERFACE_CDROM = {0x53f56308, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
const GUID OS_IID_DIRECTDRAW7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};

const UINT OS_D3D8_SDK_VERSION = 120;
const DWORD OS_D3D8_NO_WHQL_LEVEL = 2;
const DWORD OS_DEVICE_TYPE_DVD = 0x33;
// Sizes the stack buffer in `SystemFileVersion`, which turns away larger blocks before reading
// them.
const DWORD OS_VERSION_BLOCK_MAX = 8192;

// --- Internet connection ---

struct InternetQuery {
    // Carries the function, its output and its result through the single pointer that a guarded
    // call passes on.
    BOOL(WINAPI* proc)(DWORD* flags, DWORD reserved);
    DWORD flags;
    BOOL connected;
};

// Has the shape `OsCallGuarded` takes, so that an exception inside the system function ends up
// there and not in the caller.
void CallInternetQuery(void* param) {
    InternetQuery* query = static_cast<InternetQuery*>(param);
    query->connected = query->proc(&query->flags, 0);
}

// --- Optical drives ---

struct SetupApi {
    // These pointers lead into setupapi.dll and are good only while it stays loaded.
    HDEVINFO(WINAPI* getClassDevs)(const GUID*, const wchar_t*, HWND, DWORD);
    BOOL(WINAPI* enumInterfaces)(HDEVINFO, SP_DEVINFO_DATA*, const GUID*, DWORD, SP_DEVICE_INTERFACE_DATA*);
    BOOL(WINAPI* getInterfaceDetail)(HDEVINFO, SP_DEVICE_INTERFACE_DATA*, SP_DEVICE_INTERFACE_DETAIL_DATA_W*, DWORD,
                                     DWORD*, SP_DEVINFO_DATA*);
    BOOL(WINAPI* destroyList)(HDEVINFO);
};

// All four functions are needed; when one is missing the result is false and the table must not be
// used.
bool LoadSetupApi(HMODULE library, SetupApi* api) {
    api->getClassDevs = OsGetProc<decltype(api->getClassDevs)>(library, "SetupDiGetClassDevsW");
    api->enumInterfaces = OsGetProc<decltype(api->enumInterfaces)>(library, "SetupDiEnumDeviceInterfaces");
    api->getInterfaceDetail =
        OsGetProc<decltype(api->getInterfaceDetail)>(library, "SetupDiGetDeviceInterfaceDetailW");
    api->destroyList = OsGetProc<decltype(api->destroyList)>(library, "SetupDiDestroyDeviceInfoList");
    return api->getClassDevs && api->enumInterfaces && api->getInterfaceDetail &&
           api->destroyList;
}

// Whether the drive behind `path` reports DVD media types; a CD-ROM drive or one that cannot be
// asked is no DVD drive.
bool DriveReportsDvd(const wchar_t* path) {
    // Sharing both ways lets the open succeed while others are using the drive.
    HANDLE device = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    alignas(8) unsigned char buffer[2048];
    DWORD bytes = 0;
    // `DeviceType` is the first DWORD of the answer. The byte count is checked before it is read,
    // since the buffer is not initialized and a shorter answer would leave stack contents there.
    bool dvd = DeviceIoControl(device, IOCTL_STORAGE_GET_MEDIA_TYPES_EX, nullptr, 0, buffer, sizeof(buffer), &bytes,
                               nullptr) &&
               bytes >= sizeof(DWORD) && reinterpret_cast<GET_MEDIA_TYPES*>(buffer)->DeviceType == OS_DEVICE_TYPE_DVD;
    CloseHandle(device);
    return dvd;
}

// Examines the present CD-ROM interfaces until a DVD drive is found; counts those examined.
bool FindDvdDrive(const SetupApi& api, HDEVINFO interfaces, uint32_t* examined) {
    SP_DEVICE_INTERFACE_DATA data = {};
    data.cbSize = sizeof(data);
    // The enumeration ends when the call returns false, which also covers a machine without such
    // interfaces.
    for (DWORD index = 0; api.enumInterfaces(interfaces, nullptr, &OS_GUID_DEVINTERFACE_CDROM, index, &data);
         ++index) {
        alignas(8) unsigned char buffer[1024];
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer);
        // This is the size of the fixed structure, which SetupAPI checks; the room for the path is
        // given separately as the buffer's size.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        // An interface whose path cannot be read is passed over and not counted, so it does not
        // make the machine look as if it had a drive.
        if (!api.getInterfaceDetail(interfaces, &data, detail, sizeof(buffer), nullptr, nullptr))
            continue;
        ++*examined;
        // A path that names a DVD settles it without opening the device; only other drives are
        // asked.
        if (StrStrI(detail->DevicePath, L"dvd") || DriveReportsDvd(detail->DevicePath))
            return true;
    }
    return false;
}

// --- File versions of the Direct3D libraries ---

// The file version of the system library `name` as its four 16-bit parts, highest first, in one
// number; 0 when it has none or its version block is too large.
uint64_t SystemFileVersion(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    if (!OsGetSystemPath(path, name))
        return 0;
    DWORD handle = 0;
    DWORD bytes = GetFileVersionInfoSizeW(path, &handle);
    if (!bytes || bytes > OS_VERSION_BLOCK_MAX)
        return 0;
    alignas(8) unsigned char block[OS_VERSION_BLOCK_MAX];
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedBytes = 0;
    // `VerQueryValueW` sets `fixed` to a place inside `block`, so it needs no freeing but must be
    // read before this function returns. The backslash asks for the root block with the fixed
    // version numbers.
    if (!GetFileVersionInfoW(path, 0, bytes, block) ||
        !VerQueryValueW(block, L"\\", reinterpret_cast<void**>(&fixed), &fixedBytes) || fixedBytes < sizeof(*fixed))
        return 0;
    return (uint64_t(fixed->dwFileVersionMS) << 32) | fixed->dwFileVersionLS;
}

// Uses the same layout as `SystemFileVersion`, so a plain comparison of two numbers orders
// versions part by part from the highest.
constexpr uint64_t Version(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    return (uint64_t(a) << 48) | (uint64_t(b) << 32) | (uint64_t(c) << 16) | d;
}

// A library without a version has 0 here, which matches no major version tested below.
uint16_t MajorOf(uint64_t version) {
    return uint16_t(version >> 48);
}

// Fills the three fields together, or leaves them as they were when the library, the object or the
// identifier cannot be had.
void ReadAdapterIdentifier(OsSystemInfo* info) {
    HMODULE library = OsLoadSystemLibrary(L"d3d8.dll");
    auto create = OsGetProc<IDirect3D8*(WINAPI*)(UINT)>(library, "Direct3DCreate8");
    if (IDirect3D8* d3d = create ? create(OS_D3D8_SDK_VERSION) : nullptr) {
        D3DADAPTER_IDENTIFIER8 identifier = {};
        if (SUCCEEDED(d3d->GetAdapterIdentifier(0, OS_D3D8_NO_WHQL_LEVEL, &identifier))) {
            info->displayDeviceId = identifier.DeviceId;
            // The low word of the low half is the last of the four parts of the driver's version.
            info->displayDriverBuild = LOWORD(identifier.DriverVersion.LowPart);
            info->displayVendorId = identifier.VendorId;
        }
        // The object's code lives in d3d8.dll, so it has to go before the library does.
        d3d->Release();
    }
    if (library)
        FreeLibrary(library);
}

// Leaves `videoMemoryMb` as it was when any step fails.
void ReadVideoMemory(OsSystemInfo* info) {
    HMODULE library = OsLoadSystemLibrary(L"ddraw.dll");
    auto create = OsGetProc<HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*)>(library, "DirectDrawCreate");
    IDirectDraw* draw = nullptr;
    if (create && SUCCEEDED(create(nullptr, &draw, nullptr))) {
        IDirectDraw7* draw7 = nullptr;
        // `DirectDrawCreate` only gives the first interface; the memory query with `DDSCAPS2`
        // needs version 7.
        if (SUCCEEDED(draw->QueryInterface(OS_IID_DIRECTDRAW7, reinterpret_cast<void**>(&draw7)))) {
            DDSCAPS2 caps = {};
            // Asks for memory on the card itself, leaving out system memory used through AGP.
            caps.dwCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE;
            DWORD total = 0;
            DWORD free = 0;
            // The total is kept, not the free amount, which changes with what is running.
            if (SUCCEEDED(draw7->GetAvailableVidMem(&caps, &total, &free)))
                info->videoMemoryMb = IOsRoundedMb(total);
            draw7->Release();
        }
        draw->Release();
    }
    if (library)
        FreeLibrary(library);
}

}  // namespace

// Returns 0 when the query fails with an exception, when there is no connection and when the
// connection uses no modem. Only a missing function has a flag of its own.
uint32_t IOsQueryInternet() {
    HMODULE library = OsLoadSystemLibrary(L"wininet.dll");
    InternetQuery query = {};
    query.proc = OsGetProc<decltype(query.proc)>(library, "InternetGetConnectedState");
    uint32_t flags = 0;
    if (!query.proc) {
        flags = OS_MACHINE_NO_INTERNET_QUERY;
    } else if (!OsCallGuarded(CallInternetQuery, &query)) {
        LogMsg(2, "InternetGetConnectedState() has thrown an exception.");
    } else if (query.connected && (query.flags & INTERNET_CONNECTION_MODEM)) {
        // The modem bit counts only together with a reported connection.
        flags = OS_MACHINE_MODEM;
    }
    if (library)
        FreeLibrary(library);
    return flags;
}

// Tells three cases apart: a DVD drive, drives of which none is a DVD drive (0), and no drive that
// could be examined. A missing setupapi.dll or a failed listing falls into the last.
uint32_t IOsQueryOpticalDrives() {
    HMODULE library = OsLoadSystemLibrary(L"setupapi.dll");
    SetupApi api;
    if (!LoadSetupApi(library, &api)) {
        if (library)
            FreeLibrary(library);
        return OS_MACHINE_NO_OPTICAL_DRIVE;
    }
    uint32_t examined = 0;
    bool dvd = false;
    HDEVINFO interfaces =
        api.getClassDevs(&OS_GUID_DEVINTERFACE_CDROM, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    // SetupAPI reports failure with this value, not with null.
    if (interfaces != INVALID_HANDLE_VALUE) {
        dvd = FindDvdDrive(api, interfaces, &examined);
        // The list must be destroyed while `api` still points into the loaded library.
        api.destroyList(interfaces);
    }
    FreeLibrary(library);
    if (dvd)
        return OS_MACHINE_DVD;
    return examined ? 0 : OS_MACHINE_NO_OPTICAL_DRIVE;
}

void IOsQueryDisplay(OsSystemInfo* info) {
    ReadAdapterIdentifier(info);
    ReadVideoMemory(info);
}

// Tests run from the newest level to the oldest and the first match wins, so their order matters.
// A library that is missing has version 0, which is below each threshold; 0 as the result means no
// level was recognized.
uint16_t IOsQueryDirectXLevel() {
    // Any version will do, as the library's presence already shows DirectX 9.
    if (SystemFileVersion(L"d3d9.dll"))
        return OS_DIRECTX_9;
    uint64_t d3d8 = SystemFileVersion(L"d3d8.dll");
    if (d3d8 >= Version(4, 8, 1, 901) || (MajorOf(d3d8) == 5 && d3d8 >= Version(5, 1, 2600, 901)))
        return OS_DIRECTX_81;
    if (d3d8 >= Version(4, 8, 1, 881) || (MajorOf(d3d8) == 5 && d3d8 >= Version(5, 1, 2600, 881)))
        return OS_DIRECTX_81_EARLY;
    uint64_t ddraw = SystemFileVersion(L"ddraw.dll");
    if ((MajorOf(ddraw) == 4 && ddraw >= Version(4, 8, 0, 400)) || (MajorOf(ddraw) == 5 && ddraw >= Version(5, 1, 2258, 400)))
        return OS_DIRECTX_8;
    return 0;
}
