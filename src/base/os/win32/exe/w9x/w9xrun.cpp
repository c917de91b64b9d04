#include <windows.h>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/w9x/w9x.h"
#include "base/os/win32/exe/w9x/w9xworker.h"

// The shutdown event is made on first use by either side and never reset: a shutdown signalled
// before ExeRun is entered (start-up that ends without a main event context) releases it at once,
// whether or not the executive was ever started. It lives until the process ends.
void* W9xShutdownEvent() {
    static HANDLE s_shutdownEvent = [] {
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_MSG(event, "s_shutdownEvent");
        return event;
    }();
    return s_shutdownEvent;
}

void W9xRun() {
    W9xWorkerWake();
    WaitForSingleObject(W9xShutdownEvent(), INFINITE);
}

void W9xSignalShutdown() {
    SetEvent(W9xShutdownEvent());
}
