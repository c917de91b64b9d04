// Point containment, centre and radius of a polygon (a TArray of 2-D points without the closing
// point): the environment regions place themselves with them.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"

// Whether `point` lies inside `polygon` by its winding number (either orientation); a point within
// a unit of an edge's line through that edge's vertical extent is not counted by that edge. The
// polygon must not be empty.
bool PolygonContainsPoint(const Vec2& point, const TArray<Vec2>& polygon);

// The mean of the polygon's points and the largest squared distance of a point from it.
void PolygonGetCentre(const TArray<Vec2>& polygon, Vec2* centre, float* radiusSq);
