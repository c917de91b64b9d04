/*
 * Opens web pages through the Windows shell, but only after the address has passed a check of its
 * scheme. A refused address and a shell failure are both logged and both answer false.
 */
#include "base/os/win32/osweb.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

bool OsIsWebAddress(const wchar_t* address) {
    static const wchar_t* const s_schemes[] = {L"http://", L"https://"};
    for (const wchar_t* scheme : s_schemes) {
        size_t length = StrLen(scheme);
        if (StrCmpI(address, scheme, length) == 0 && address[length])
            return true;
    }
    return false;
}

bool OsOpenWebAddress(const wchar_t* address) {
    ASSERT(address);
    if (!OsIsWebAddress(address)) {
        LogMsgUnicode(2, L"Os: not opening '%s', which is not a web address", address);
        return false;
    }
    // The shell answers a value above 32 once it has handed the address on.
    intptr_t result =
        reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWDEFAULT));
    if (result > 32)
        return true;
    LogMsgUnicode(2, L"Os: the shell could not open '%s' (%d)", address, int(result));
    return false;
}
