/*
 * Sets up the executive during static initialisation and forwards its public calls to a table of
 * functions. CExeStartup fills s_api, the lock and the thread-local slot, on which the functions
 * below depend. ExeInitialize starts the services and arranges for ExeDestroy to take them down at
 * exit.
 */
#include "base/os/win32/exe/exe.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exeint.h"
#include "base/os/win32/exe/exelookup.h"
#include "base/os/win32/exe/exetimer.h"
#include "base/os/win32/exe/exewatchdog.h"
#include "base/os/win32/exe/w9x/w9x.h"
#include "base/os/win32/oscritsect.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/lock.h"

namespace {

ExeApi s_api;
DWORD s_tlsFailWaitCall = DWORD(-1);
OsCritSect s_exeLock;
LONG s_destroyRegistered;

const WORD EXE_WINSOCK_VERSION = MAKEWORD(1, 1);

// The executive starts before every other static initialiser of the program, so that their
// code may already use it.
class CExeStartup {
public:
    CExeStartup() {
        // Before anything here or in a later initialiser imports a library on first call.
        OsRestrictDllSearch();
        ExeClockMs();  // fixes the clock's offset
        ASSERT_MSG(s_tlsFailWaitCall == DWORD(-1), "s_tlsFailWaitCall == (DWORD) -1");
        s_tlsFailWaitCall = TlsAlloc();
        ASSERT_MSG(s_tlsFailWaitCall != DWORD(-1), "s_tlsFailWaitCall != (DWORD) -1");
        WSADATA data;
        if (WSAStartup(EXE_WINSOCK_VERSION, &data))
            ExeFatal("WSAStartup %#x", unsigned(WSAGetLastError()));
        // Winsock answers with the version it will use, which has to be exactly 1.1 (0x0101).
        if (data.wVersion != EXE_WINSOCK_VERSION)
            ExeFatal("WSA version %#x", unsigned(data.wVersion));
        ASSERT(!s_api.initialize);
        W9xApiFill(&s_api);
        OsCritSectInit(&s_exeLock);
    }
};

// Lower priorities are constructed first, and objects without one come after all that have one.
CExeStartup s_startup __attribute__((init_priority(200)));

}  // namespace

const ExeApi& IExeApiTable() {
    return s_api;
}

void ExeRun() {
    s_api.run();
}

void ExeSignalShutdown() {
    s_api.signalShutdown();
}

void ExeInitialize() {
    // The exchange answers the old value, so only one caller sees 0 even when threads race, and
    // ExeDestroy is registered once.
    if (InterlockedExchange(&s_destroyRegistered, 1) == 0)
        std::atexit(ExeDestroy);
    CScopedLock lock(&s_exeLock);
    s_api.initialize();
}

void ExeSleep(uint32_t milliseconds) {
    s_api.sleep(milliseconds);
}

// The services are shut down before Winsock and the thread-local slot are given up.
void ExeDestroy() {
    s_api.destroy(INFINITE);
    ExeTimerShutdown(INFINITE);
    ExeAddrShutdown(INFINITE);
    ExeWatchdogShutdown(INFINITE);
    WSACleanup();
    TlsFree(s_tlsFailWaitCall);
    s_tlsFailWaitCall = DWORD(-1);
}

// The slot is separate for each thread and starts null, so a thread may wait until
// IExeSetWaitsForbidden stores a nonzero word for it.
void AssertCanWait() {
    ASSERT_MSG(!TlsGetValue(s_tlsFailWaitCall), "!TlsGetValue(s_tlsFailWaitCall)");
}

void IExeSetWaitsForbidden(uint32_t forbidden) {
    TlsSetValue(s_tlsFailWaitCall, reinterpret_cast<void*>(uintptr_t(forbidden)));
}
