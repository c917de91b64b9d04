/*
 * Makes a property context current before setting the game clock in it, and unwinds in reverse,
 * leaving the thread with no context.
 */
#include "testkit/gameclock.h"

#include "base/rtl/prop.h"

CTestGameClock::CTestGameClock(uint64_t fileTime, uint32_t ms) {
    m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(m_context);
    TimeSetMode();
    TimeSetContextTime(fileTime, ms);
}

CTestGameClock::~CTestGameClock() {
    TimeClearMode();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
}

void CTestGameClock::Advance(uint32_t ms) {
    TimeAdvance(ms);
}
