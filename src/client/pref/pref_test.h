// For test programs whose fixtures each need the preferences: they are set up once per program,
// whichever fixture asks first.
#pragma once

#include "client/pref/pref.h"

inline void PrefTestInitializeOnce() {
    static bool s_ready = (PrefInitialize(), true);
    (void)s_ready;
}
