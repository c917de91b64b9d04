// The program's one kind of lock: a Win32 critical section, recursive on its owning thread. Every
// module that locks uses it; the storage is sized here so that callers need no Windows header.
#pragma once

#include <cstdint>

struct OsCritSect {
    // A CRITICAL_SECTION: 40 bytes on x86_64, 24 on i686.
    alignas(void*) unsigned char m_storage[sizeof(void*) == 8 ? 40 : 24];
};

// Makes `section` ready for use; it must not be in use already.
void OsCritSectInit(OsCritSect* section);

// Releases what OsCritSectInit took; no thread may hold or wait for the section.
void OsCritSectDestroy(OsCritSect* section);

// Waits until the calling thread owns `section`; a thread that owns it already enters again.
void OsCritSectEnter(OsCritSect* section);

// Leaves one level of ownership of `section`, which the calling thread must own.
void OsCritSectLeave(OsCritSect* section);
