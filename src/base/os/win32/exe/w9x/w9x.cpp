/*
 * Builds the executive's table of entry points from the functions here, the worker and run code,
 * and the file and socket code. W9xApiFill resets the table and sets the general slots, then lets
 * the file and socket fills add theirs.
 */
#include "base/os/win32/exe/w9x/w9x.h"

#include <windows.h>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/mem.h"
#include "base/os/win32/exe/w9x/w9xfile.h"
#include "base/os/win32/exe/w9x/w9xsock.h"
#include "base/os/win32/exe/w9x/w9xworker.h"

namespace {

void W9xSleep(uint32_t milliseconds) {
    Sleep(milliseconds);
}

void SpareNotImplemented() {
    ASSERT_FAIL("Not implemented");
}

// Blocks are recorded under this file and line, not the caller's.
void* SpareAlloc(size_t bytes) {
    return MemAlloc(bytes, 0, __FILE__, __LINE__);
}

void SpareFree(void* block) {
    MemFree(block);
}

uint32_t SpareOne() {
    return 1;
}

uint32_t SpareZero() {
    return 0;
}

void SpareNothing() {}

void SpareSetNotifyProc(HExeSocket, ExeSocketNotifyProc) {
    ASSERT_FAIL("SocketSetNotifyProc");
}

}  // namespace

// The reset has to come first: done after the two nested fills, it would wipe their slots.
void W9xApiFill(ExeApi* api) {
    *api = ExeApi{};
    api->signalShutdown = W9xSignalShutdown;
    api->run = W9xRun;
    api->initialize = ExeThreadsInitialize;
    api->destroy = W9xDestroy;
    api->sleep = W9xSleep;
    api->spare5 = SpareNotImplemented;
    api->alloc = SpareAlloc;
    api->free = SpareFree;
    api->spare14 = SpareOne;
    api->socketSetNotifyProc = SpareSetNotifyProc;
    api->spare25 = SpareNothing;
    api->spare27 = SpareZero;
    api->spare28 = SpareNothing;
    api->spare29 = SpareNothing;
    W9xFileApiFill(api);
    W9xSocketApiFill(api);
}
