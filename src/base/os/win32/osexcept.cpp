#include "base/os/win32/osexcept.h"

#include <windows.h>

#include "base/os/win32/oslibrary.h"

#if defined(_WIN64)
#define OS_CONTEXT_IP Rip
#else
#define OS_CONTEXT_IP Eip
#endif

namespace {

const uint8_t OS_OPCODE_INT3 = 0xCC;
const uint8_t OS_OPCODE_RET = 0xC3;

// The guarded call running on a thread: where to resume when it faults.
struct GuardFrame {
    CONTEXT resume;
    volatile LONG faulted;
    LPTOP_LEVEL_EXCEPTION_FILTER previous;
};

DWORD s_guardSlot = TlsAlloc();
// The filter that was in place before the first guard: exceptions of threads that run no guarded
// call go on to it while a guard is set.
LPTOP_LEVEL_EXCEPTION_FILTER volatile s_chainedFilter;

LONG WINAPI GuardFilter(EXCEPTION_POINTERS* info) {
    GuardFrame* frame = static_cast<GuardFrame*>(TlsGetValue(s_guardSlot));
    if (!frame || frame->faulted) {
        LPTOP_LEVEL_EXCEPTION_FILTER chained = s_chainedFilter;
        return chained ? chained(info) : EXCEPTION_CONTINUE_SEARCH;
    }
    frame->faulted = 1;
    *info->ContextRecord = frame->resume;
    return EXCEPTION_CONTINUE_EXECUTION;
}

DWORD PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// The stack guarantee of the calling thread in bytes; 0 where the system cannot tell.
ULONG StackGuarantee() {
    using GuaranteeProc = BOOL(WINAPI*)(PULONG);
    GuaranteeProc guarantee = OsGetProc<GuaranteeProc>(GetModuleHandleW(L"kernel32.dll"), "SetThreadStackGuarantee");
    ULONG bytes = 0;
    if (!guarantee || !guarantee(&bytes))
        return 0;
    return bytes;
}

}  // namespace

int OsExceptionSkipBreakpoint(const _EXCEPTION_RECORD* record, _CONTEXT* context) {
    if (record->ExceptionCode != OS_EXCEPTION_BREAKPOINT)
        return OS_FILTER_HANDLE;
    uint8_t code[2];
    SIZE_T read = 0;
    if (ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(context->OS_CONTEXT_IP), code, sizeof(code),
                          &read) &&
        read == sizeof(code) && code[0] == OS_OPCODE_INT3 && (code[1] == OS_OPCODE_RET || code[1] == OS_OPCODE_INT3))
        return OS_FILTER_HANDLE;
    context->OS_CONTEXT_IP += 1;
    return OS_FILTER_CONTINUE;
}

bool OsExceptionResetStackGuard(uint32_t code) {
    if (code != OS_EXCEPTION_STACK_OVERFLOW)
        return false;
    uintptr_t page = PageSize();
    uintptr_t size = (uintptr_t(StackGuarantee()) + page - 1) / page * page + page;
    if (size < 2 * page)
        size = 2 * page;
    uintptr_t stackPage = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & ~(page - 1);
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(reinterpret_cast<void*>(stackPage), &region, sizeof(region)))
        return false;
    uintptr_t base = reinterpret_cast<uintptr_t>(region.AllocationBase);
    if (stackPage < size || stackPage - size < base + page)
        return false;
    void* area = reinterpret_cast<void*>(stackPage - size);
    DWORD old;
    return VirtualAlloc(area, size, MEM_COMMIT, PAGE_READWRITE) &&
           VirtualProtect(area, size, PAGE_READWRITE | PAGE_GUARD, &old);
}

__attribute__((noinline)) bool OsCallGuarded(void (*proc)(void* param), void* param) {
    if (s_guardSlot == TLS_OUT_OF_INDEXES) {
        proc(param);
        return true;
    }
    volatile GuardFrame frame;
    GuardFrame* self = const_cast<GuardFrame*>(&frame);
    void* outer = TlsGetValue(s_guardSlot);
    self->faulted = 0;
    self->previous = nullptr;
    // Like setjmp: a fault resumes right after this capture with `faulted` set. Everything read
    // afterwards lives in the volatile frame.
    RtlCaptureContext(&self->resume);
    if (!frame.faulted) {
        TlsSetValue(s_guardSlot, self);
        self->previous = SetUnhandledExceptionFilter(GuardFilter);
        if (frame.previous != GuardFilter)
            s_chainedFilter = frame.previous;
        proc(param);
    }
    SetUnhandledExceptionFilter(frame.previous);
    TlsSetValue(s_guardSlot, outer);
    return !frame.faulted;
}

#undef OS_CONTEXT_IP
