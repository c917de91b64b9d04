// Shared by the travel dialog's files (gmmapinfo.h).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// Puts the wedge from the dialog's rectangle `window` to `anchor` (in the parent's coordinates) on
// the dialog's layer 0, which is being rebuilt.
void GmMapInfoDrawWedge(uint32_t frameId, const MathRect& window, Vec2 anchor);
