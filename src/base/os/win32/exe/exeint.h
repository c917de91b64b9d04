// The executive's internal layer, for its own modules only: the table of implementation entry
// points (every public executive operation calls one slot, and the one implementation, w9x, fills
// the table at static initialisation), the idle and I/O bookkeeping its parts share, the hidden
// windows of its service threads and the arithmetic of its clocks apart from the system calls
// that feed it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/exe/exesocket.h"

// The 30 slots in their fixed order. Spare slots are filled but no entry point calls them.
struct ExeApi {
    void (*signalShutdown)();                       // 0
    void (*run)();                                  // 1
    void (*initialize)();                           // 2
    void (*destroy)(uint32_t timeoutMs);            // 3
    void (*sleep)(uint32_t milliseconds);           // 4
    void (*spare5)();                               // 5
    void* (*alloc)(size_t bytes);                   // 6 spare
    void (*free)(void* block);                      // 7 spare
    ExeFile* (*fileOpen)(const wchar_t* fullPath, ExeFileNotifyProc notifyProc, uint32_t* error, uint32_t flags,
                         void* openParam, uint64_t* size, uint64_t* lastWrite);  // 8
    ExeFile* (*fileOpenEx)(const wchar_t* fullPath, ExeFileNotifyProc notifyProc, uint32_t* error, uint32_t access,
                           uint32_t share, uint32_t creation, void* openParam, uint64_t* size,
                           uint64_t* lastWrite);  // 9 spare
    void (*fileClose)(ExeFile* file, uint64_t newSize);  // 10
    uint32_t (*fileRead)(ExeFile* file, void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                         void* param);  // 11
    uint32_t (*fileWrite)(ExeFile* file, const void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                          void* param);  // 12
    uint32_t (*fileFlush)(ExeFile* file, uint32_t notify, uint64_t newSize, void* param);  // 13
    uint32_t (*spare14)();                                                             // 14
    bool (*fileWait)(ExeFile* file, uint32_t id, uint32_t milliseconds);               // 15
    uint32_t (*fileSync)(ExeFile* file, uint32_t notify, void* param);                 // 16
    bool (*fileSetTime)(ExeFile* file, uint64_t lastWrite);                            // 17 spare
    uint32_t (*socketConnect)(uint32_t* connectionId, const ExeSockAddr* address, ExeSocketNotifyProc notifyProc,
                              uintptr_t connectParam, const void* initial, uint32_t initialBytes,
                              const ExeSocketOptions* options);                       // 18
    void (*socketConnectCancel)(ExeSocketNotifyProc notifyProc, uint32_t connectionId);  // 19
    uint32_t (*socketSend)(HExeSocket socket, const void* bytes, uint32_t count);        // 20
    void (*socketQueue)(HExeSocket socket, const void* buffer, uint32_t bytes, uintptr_t param);  // 21 spare
    void (*socketShutdown)(HExeSocket socket, uint32_t notify);                   // 22
    void (*socketClose)(HExeSocket socket);                                       // 23
    void (*socketSetNotifyProc)(HExeSocket socket, ExeSocketNotifyProc notifyProc);  // 24 spare
    void (*spare25)();                                                            // 25
    void (*socketSetNoDelay)(HExeSocket socket, uint32_t delay);                  // 26
    uint32_t (*spare27)();                                                        // 27
    void (*spare28)();                                                            // 28
    void (*spare29)();                                                            // 29
};

// The table the implementation filled, for the entry points outside the executive's core.
const ExeApi& IExeApiTable();

// The number of idle procedures registered.
uint32_t IExeIdleProcCount();

// Sets the calling thread's waits-forbidden word: the idle-procedure runner clears it before the
// idle procedures and sets it afterwards.
void IExeSetWaitsForbidden(uint32_t forbidden);

// Adds `delta` to I/O performance counter `id` (interlocked).
void IExeIoPerfAdd(uint32_t id, int32_t delta);

// --- Hidden windows of service threads (name lookups, sockets) ---

// Makes the calling thread's hidden window of class `className` (also its title), whose messages
// go to `windowProc`; the class is registered on first use and kept for later runs of the thread.
// Failing to make the window is fatal.
HWND IExeWindowCreate(const wchar_t* className, WNDPROC windowProc);

// Dispatches the calling thread's messages until `quitMessage` arrives, which is not dispatched.
void IExeWindowRun(UINT quitMessage);

// --- Clock arithmetic ---

// The offset that ExeClockMs adds to the multimedia timer, chosen from its first value `t` so that
// the clock's first value is 0x7FFF0001 or 0xFFFF0001 plus the low 16 bits of `t`. Always odd,
// so that 0 can mean "not fixed yet".
uint32_t IExeClockCalcOffset(uint32_t t);

// A precise-clock read that saw performance counter `counter` and coarse time `coarseMs`.
uint32_t IExePreciseClockAdvance(ExePreciseClock* clock, uint64_t counter, uint32_t coarseMs);
