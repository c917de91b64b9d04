// The program's door to locks: the OS layer's critical section, held by a scope so that an early
// return cannot leave it held. Any module that locks uses this header.
#pragma once

#include "base/os/win32/oscritsect.h"

// Holds `section` from construction to the end of the scope. Leave and Enter let go of it around
// a call that must run unlocked (a notify procedure that may take other locks, a wait).
class CScopedLock {
public:
    explicit CScopedLock(OsCritSect* section) : m_section(section) { OsCritSectEnter(section); }
    ~CScopedLock() {
        if (m_held)
            OsCritSectLeave(m_section);
    }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    // Lets go of the section before the scope ends; it must be held.
    void Leave() {
        m_held = false;
        OsCritSectLeave(m_section);
    }
    // Takes the section again after Leave.
    void Enter() {
        OsCritSectEnter(m_section);
        m_held = true;
    }

private:
    OsCritSect* m_section;
    bool m_held = true;
};

// Lets go of `section`, which a CScopedLock of a caller holds, from construction to the end of
// the scope: for a wait inside a function that runs under a lock it does not own.
class CScopedUnlock {
public:
    explicit CScopedUnlock(OsCritSect* section) : m_section(section) { OsCritSectLeave(section); }
    ~CScopedUnlock() { OsCritSectEnter(m_section); }
    CScopedUnlock(const CScopedUnlock&) = delete;
    CScopedUnlock& operator=(const CScopedUnlock&) = delete;

private:
    OsCritSect* m_section;
};
