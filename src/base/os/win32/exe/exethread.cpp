#include <windows.h>

#include <process.h>

#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

// The thread list and its lock, ready before any static initialiser can start a thread.
struct ThreadRegistry {
    ThreadRegistry() {
        OsCritSectInit(&lock);
        threads.SetLinkOffset(int32_t(offsetof(ExeThread, m_link)));
    }
    OsCritSect lock;
    TList<ExeThread> threads;
};

ThreadRegistry& Registry() {
    static ThreadRegistry* s_registry = MemNewObject<ThreadRegistry>(__FILE__, __LINE__);
    return *s_registry;
}

// Every executive thread runs in here: counted while alive, listed until its procedure returns.
unsigned __stdcall ThreadStart(void* param) {
    ExeThread* thread = static_cast<ExeThread*>(param);
    IExeIoPerfAdd(EXE_IOPERF_THREADS_STARTED, 1);
    IExeIoPerfAdd(EXE_IOPERF_THREADS_ALIVE, 1);
    uint32_t result = thread->m_proc(thread);

    ThreadRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    registry.threads.Unlink(thread);
    lock.Leave();
    CloseHandle(thread->m_handle);
    MemDeleteObject(thread);
    IExeIoPerfAdd(EXE_IOPERF_THREADS_ALIVE, -1);
    return result;
}

}  // namespace

void* ExeThreadCreate(ExeThreadProc procedure, uintptr_t param, const wchar_t* name) {
    ExeThread* thread = MemNewObject<ExeThread>(__FILE__, __LINE__);
    thread->m_proc = procedure;
    thread->m_param = param;
    StrCopy(thread->m_name, name, EXE_THREAD_NAME_CHARS);
    // Started suspended through the runtime library, so that its per-thread data is set up and
    // the thread is listed before it runs.
    HANDLE handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadStart, thread, CREATE_SUSPENDED, nullptr));
    if (!handle) {
        LogMsg(2, "%s (%u)", __FILE__, unsigned(GetLastError()));
        ASSERT_FAIL("_beginthreadex");
    }
    // The record keeps a handle of its own: the caller closes the one it is given, and the thread
    // dump must reach the thread for as long as it is listed.
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &thread->m_handle, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        ExeFatal("DuplicateHandle %#x", unsigned(GetLastError()));
    ThreadRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    registry.threads.Link(thread);
    lock.Leave();
    ResumeThread(handle);
    return handle;
}

void ExeThreadWait(void* thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

const TList<ExeThread>& ExeThreadListLock() {
    ThreadRegistry& registry = Registry();
    OsCritSectEnter(&registry.lock);
    return registry.threads;
}

void ExeThreadListUnlock() {
    OsCritSectLeave(&Registry().lock);
}
