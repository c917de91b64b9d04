// Inside the path data: what its own files share.
#pragma once

#include "base/rtl/priqueue.h"
#include "engine/map/path/path.h"

// The open list's key: the greatest priority (the smallest estimated length, negated) first.
class PathNodeLink : public TPriLink {
public:
    float m_priority = 0;
    bool Precedes(const TPriLink& other) const override {
        return m_priority > static_cast<const PathNodeLink&>(other).m_priority;
    }
};

// One trapezoid reached by a search.
struct PathNode {
    uint32_t closed;
    float g;  // length of the best known way from the start to `position`
    PathNodeLink link;
    PathPosition position;  // where the way enters the trapezoid
    PathNode* parent;       // toward the start; toward the end once a path is built
};

// A path data over an empty static half holding `keys`.
PathData* IPathAlloc(const uint32_t keys[4]);
