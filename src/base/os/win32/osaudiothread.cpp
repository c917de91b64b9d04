// Implements the audio-thread start and end of osaudiothread.h.
#include "base/os/win32/osaudiothread.h"

#include <objbase.h>
#include <windows.h>

bool OsAudioThreadBegin() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    return SUCCEEDED(CoInitialize(nullptr));
}

void OsAudioThreadEnd() {
    CoUninitialize();
}
