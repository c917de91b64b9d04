// Signals between a test and the code it drives on other threads, and reads of the test's own memory.
#pragma once

#include <cstddef>
#include <cstdint>

// A manual-reset event: once set it stays set. Handle() is what code under test waits on where its
// interface takes an event handle.
class CTestEvent {
public:
    explicit CTestEvent(bool initiallySet = false);
    CTestEvent(const CTestEvent&) = delete;
    CTestEvent& operator=(const CTestEvent&) = delete;
    ~CTestEvent();

    void Set();
    // Whether the event was set within `timeoutMs`.
    bool Wait(uint32_t timeoutMs);
    void* Handle() const { return m_handle; }

private:
    void* m_handle;
};

// Copies `bytes` bytes at `address` of this process into `out`, whether or not the heap still counts
// them as allocated (to show that freed memory was wiped); false when some page is not readable.
bool TestReadMemory(const void* address, void* out, size_t bytes);
