// Target cycling: stepping with keys through the agents around the controlled character (the
// best-scored one, the next or previous in score order, the next one left or right on screen).
// A cursor and the list of views already visited make repeated presses walk through every
// candidate before the first comes back. The view API turns each step into the manual target;
// the view manager removes destroyed views. Main thread only.
#pragma once

#include <cstdint>

#include "client/agentview/avview.h"

// The best-scored view passing `mask` (scores below the limit only) starts a new cycle; null when
// none scores or the controlled agent has no view.
CAgentView* CycleNearest(uint32_t mask);
// The next view in increasing score order, the not yet visited ones first; when all are visited
// the cycle starts over from its first. Null when none scores or there is no controlled view.
CAgentView* CycleNext(uint32_t mask);
// The mirror of CycleNext: decreasing score order.
CAgentView* CyclePrevious(uint32_t mask);
// The nearest scoring view on screen to the right (`right`) or left of the cursor, wrapping round
// to the farthest one on the other side; the cursor itself when no other view is on screen.
CAgentView* CycleSide(uint32_t mask, bool right);
// Forgets the cursor, the mask and every visited view.
void CycleReset();
// Takes a destroyed view, which must be in the visited list, out of the cycle; a cursor moves on
// to a neighbour that still scores.
void CycleRemove(CAgentView* view);
