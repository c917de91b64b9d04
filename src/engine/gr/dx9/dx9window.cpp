#include "engine/gr/dx9/dx9window.h"

#include "base/rtl/assertion.h"
#include "base/os/win32/osfpu.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/str.h"

const char DX9_WINDOW_CLASS[] = "Tulvanic_Dx_Window_Class";

namespace {

const size_t DX9_DEVICE_INFO_CHARS = 1024;

LONG s_deviceInfoRecorded;

bool IsBeingDestroyed(UINT message) {
    return message == WM_DESTROY || message == WM_NCDESTROY;
}

}  // namespace

HWND Dx9WindowCreate(const char* title, int width, int height, bool topmost) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Dx9WindowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.lpszClassName = DX9_WINDOW_CLASS;
    RegisterClassA(&windowClass);  // fails harmlessly when the class exists
    return CreateWindowExA(topmost ? WS_EX_TOPMOST : 0, DX9_WINDOW_CLASS, title, WS_POPUP | WS_VISIBLE, 0, 0, width,
                           height, nullptr, nullptr, module, nullptr);
}

LRESULT CALLBACK Dx9WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    uint16_t precision = OsSetFpuPrecision(0);
    bool handled = !IsBeingDestroyed(message) && OsInputFilterMessage(window, message, wParam, lParam);
    LRESULT result = handled ? 0 : DefWindowProcA(window, message, wParam, lParam);
    OsSetFpuPrecision(precision);
    return result;
}

void Dx9RecordDeviceInfo(const D3DADAPTER_IDENTIFIER9& identifier, uint32_t compatFlags, uint64_t videoMemory) {
    if (InterlockedExchange(&s_deviceInfoRecorded, 1))
        return;
    LARGE_INTEGER version = identifier.DriverVersion;
    char text[DX9_DEVICE_INFO_CHARS];
    StrPrintfA(text, DX9_DEVICE_INFO_CHARS,
               "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\n"
               "Description = %s\r\nCompat      = 0x%08x\r\nVidMem      = %u MB\r\n",
               unsigned(identifier.VendorId), unsigned(identifier.DeviceId), unsigned(HIWORD(version.HighPart)),
               unsigned(LOWORD(version.HighPart)), unsigned(HIWORD(version.LowPart)), unsigned(LOWORD(version.LowPart)),
               identifier.Description, unsigned(compatFlags), unsigned((videoMemory + 0x80000) >> 20));
    ErrDumpAddSection("DirectX Device Info", text);
}
