// The range of a value preference, as the window that owns it widens it.
#pragma once

#include <cstdint>

// Lets the window that owns value preference `pref` widen the range `*minimum`..`*maximum` its
// caller set: the tournament window's view modes for preference 0. Interim for the skill list's
// preferences, whose range stays as given.
void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum);

