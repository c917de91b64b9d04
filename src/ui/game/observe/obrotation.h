// The automatic rotation of the observer match browser: which match the countdown observes next.
// Every game offered is observed once, in shuffled order, before any repeats; then the games
// chosen before are replayed, never the one chosen last. The rotation lives for the program's
// run (not the window's), so reopening the browser continues it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// The games now offered, in list order: games no longer offered leave the rotation, new ones join
// the games not yet chosen, which are shuffled again.
void ObRotationUpdate(const TArray<uint32_t>& offered);

// The games the rotation skips (those of collapsed categories), in any order.
void ObRotationSetExcluded(const TArray<uint32_t>& excluded);

// The key of the next game to observe, which becomes the one chosen last; 0 when every game is
// skipped or the only game left is the one chosen last.
uint32_t ObRotationNext();
