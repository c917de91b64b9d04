// Inside the path data: what its own files share.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/priqueue.h"
#include "engine/map/path/path.h"

// The path chunk: its magic, its version and the tags of its records.
const uint32_t PATH_MAGIC = 0xEEFE704C;
const uint32_t PATH_VERSION = 12;

enum PathTag : uint32_t {
    PATH_TAG_COUNTS = 0,
    PATH_TAG_VERTICES = 1,
    PATH_TAG_TRAPEZOIDS = 2,
    PATH_TAG_ROOT = 3,
    PATH_TAG_X_NODES = 4,
    PATH_TAG_Y_NODES = 5,
    PATH_TAG_SINK_NODES = 6,
    PATH_TAG_START_POINTS = 7,
    PATH_TAG_MAPS = 8,
    PATH_TAG_PORTALS = 9,
    PATH_TAG_PORTAL_REFS = 10,
    PATH_TAG_SEEDS = 11,
    PATH_TAG_PROP_LAYERS = 12,
    PATH_TAG_OBSTACLES = 13,
    PATH_TAG_SYNC = 14,
};

// The most trapezoids a portal may list.
const uint32_t PATH_MAX_PORTAL_TRAPEZOIDS = 1024;

// Appends the bytes of `value` to `buffer`, as the chunk stores its fields.
template <class T>
void PathPut(TArray<uint8_t>* buffer, T value) {
    buffer->AddRange(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
}

// The bits of `value`, which the searches compare and hash exactly.
inline uint32_t PathFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

inline float PathVec2Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

inline float PathVec2Cross(const Vec2& a, const Vec2& b) {
    return a.x * b.y - a.y * b.x;
}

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
