/*
 * Thin wrappers over a Win32 event and over a read of this process's memory.
 */
#include "testkit/sync.h"

#include <windows.h>

CTestEvent::CTestEvent(bool initiallySet) : m_handle(CreateEventW(nullptr, TRUE, initiallySet, nullptr)) {}

CTestEvent::~CTestEvent() {
    CloseHandle(m_handle);
}

void CTestEvent::Set() {
    SetEvent(m_handle);
}

bool CTestEvent::Wait(uint32_t timeoutMs) {
    return WaitForSingleObject(m_handle, timeoutMs) == WAIT_OBJECT_0;
}

bool TestReadMemory(const void* address, void* out, size_t bytes) {
    SIZE_T done = 0;
    // Unlike a plain copy, ReadProcessMemory reports an unreadable page as a failure instead of
    // raising an access violation.
    return ReadProcessMemory(GetCurrentProcess(), address, out, bytes, &done) && done == bytes;
}
