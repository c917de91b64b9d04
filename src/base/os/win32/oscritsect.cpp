/*
 * Runs each lock call on a CRITICAL_SECTION that lives in the caller's raw bytes. The two asserts
 * keep that cast valid: a size or alignment that does not fit stops the build instead of
 * overwriting the memory behind the lock.
 */
#include "base/os/win32/oscritsect.h"

#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) == sizeof(OsCritSect::m_storage), "OsCritSect holds a CRITICAL_SECTION");
static_assert(alignof(CRITICAL_SECTION) <= alignof(OsCritSect), "OsCritSect holds a CRITICAL_SECTION");

namespace {

CRITICAL_SECTION* Win32Section(OsCritSect* section) {
    return reinterpret_cast<CRITICAL_SECTION*>(section->m_storage);
}

}  // namespace

void OsCritSectInit(OsCritSect* section) {
    InitializeCriticalSection(Win32Section(section));
}

void OsCritSectDestroy(OsCritSect* section) {
    DeleteCriticalSection(Win32Section(section));
}

void OsCritSectEnter(OsCritSect* section) {
    EnterCriticalSection(Win32Section(section));
}

void OsCritSectLeave(OsCritSect* section) {
    LeaveCriticalSection(Win32Section(section));
}
