#include "base/os/win32/osident.h"

#include <windows.h>

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/oslibrary.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/log.h"

namespace {

// The names come as ANSI text of these sizes, terminator included.
const DWORD OS_COMPUTER_NAME_BYTES = 16;
const DWORD OS_USER_NAME_BYTES = 257;

using CreateGuidProc = HRESULT(WINAPI*)(GUID* guid);

// Loaded on first use and kept for the rest of the run.
CreateGuidProc CreateGuidEntry() {
    static const CreateGuidProc s_createGuid =
        OsGetProc<CreateGuidProc>(OsLoadSystemLibrary(L"ole32.dll"), "CoCreateGuid");
    return s_createGuid;
}

// The name `get` answers as ANSI text of at most `bytes` bytes (terminator included), widened
// into `dst` of `chars` characters; empty when it fails.
void GetName(BOOL(WINAPI* get)(LPSTR name, LPDWORD bytes), DWORD bytes, size_t chars, wchar_t* dst) {
    ASSERT_MSG(chars, "chars");
    ASSERT(dst);
    char name[OS_USER_NAME_BYTES] = {};
    if (!get(name, &bytes))
        name[0] = 0;
    dst[0] = 0;
    OsStrToWide(dst, name, chars < UINT32_MAX ? uint32_t(chars) : UINT32_MAX);
}

}  // namespace

bool OsCreateGuid(uint8_t* guid) {
    ASSERT(guid);
    GUID created = {};
    CreateGuidProc createGuid = CreateGuidEntry();
    if (!createGuid || FAILED(createGuid(&created))) {
        std::memset(guid, 0, sizeof(created));
        return false;
    }
    std::memcpy(guid, &created, sizeof(created));
    return true;
}

void OsGetComputerName(size_t chars, wchar_t* dst) {
    GetName(GetComputerNameA, OS_COMPUTER_NAME_BYTES, chars, dst);
}

void OsGetUserName(size_t chars, wchar_t* dst) {
    GetName(GetUserNameA, OS_USER_NAME_BYTES, chars, dst);
}

bool OsIsAdmin() {
    using CheckTokenMembershipProc = BOOL(WINAPI*)(HANDLE, PSID, PBOOL);
    static HMODULE s_advapi = OsLoadSystemLibrary(L"advapi32.dll");
    auto check = OsGetProc<CheckTokenMembershipProc>(s_advapi, "CheckTokenMembership");
    if (!check)
        return true;
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &administrators)) {
        LogMsg(2, "AllocateAndInitializeSid failed: %#x", unsigned(GetLastError()));
        return false;
    }
    BOOL member = FALSE;
    if (!check(nullptr, administrators, &member)) {
        LogMsg(2, "Failed to check if member of the Administrators group: %#x", unsigned(GetLastError()));
        member = FALSE;
    }
    FreeSid(administrators);
    return member != FALSE;
}
