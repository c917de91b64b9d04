// Implements the vertex set of pathbuildint.h: the snapped points of a path map in creation
// order, found again through an open-addressed table that holds each point with its index, so
// that a look-up costs one cache line and nothing is allocated per vertex.
#include <cmath>
#include <cstring>

#include "engine/map/path/pathbuildint.h"

namespace {

const size_t FIRST_SLOTS = 1024;

PathVertexKey Snap(const PathVec2d& p) {
    return {std::trunc(p.x / PATH_BUILD_SNAP) * PATH_BUILD_SNAP, std::trunc(p.y / PATH_BUILD_SNAP) * PATH_BUILD_SNAP};
}

uint64_t DoubleBits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Points are told apart by their bits, as they are hashed: a snapped -0 is not a snapped +0.
bool SameKey(const PathVertexKey& a, const PathVertexKey& b) {
    return DoubleBits(a.x) == DoubleBits(b.x) && DoubleBits(a.y) == DoubleBits(b.y);
}

// The slot where the search for `key` starts.
size_t Home(const std::vector<PathVertexSlot>& slots, const PathVertexKey& key) {
    const uint64_t hash = ((DoubleBits(key.x) * 0x9E3779B97F4A7C15ull) ^ DoubleBits(key.y)) * 0xC2B2AE3D27D4EB4Full;
    return size_t(hash >> 32) & (slots.size() - 1);
}

// The slot that holds `key`, or the empty slot where it belongs.
size_t Probe(const std::vector<PathVertexSlot>& slots, const PathVertexKey& key) {
    const size_t mask = slots.size() - 1;
    for (size_t i = Home(slots, key);; i = (i + 1) & mask) {
        if (slots[i].index < 0 || SameKey(slots[i].key, key))
            return i;
    }
}

// Doubles the table, which stays at most half full.
void Grow(PathBuildContext* context) {
    std::vector<PathVertexSlot>& slots = context->vertexSlots;
    slots.assign(slots.empty() ? FIRST_SLOTS : 2 * slots.size(), {{0, 0}, -1});
    for (size_t i = 0; i < context->vertices.size(); ++i)
        slots[Probe(slots, context->vertices[i])] = {context->vertices[i], int32_t(i)};
}

}  // namespace

int32_t PathBuildAddVertex(PathBuildContext* context, const PathVec2d& point) {
    if (2 * (context->vertices.size() + 1) > context->vertexSlots.size())
        Grow(context);
    const PathVertexKey key = Snap(point);
    PathVertexSlot& slot = context->vertexSlots[Probe(context->vertexSlots, key)];
    if (slot.index >= 0)
        return slot.index;
    slot = {key, int32_t(context->vertices.size())};
    context->vertices.push_back(key);
    return slot.index;
}

void PathBuildFetchVertex(const PathBuildContext* context, const PathVec2d& point) {
    if (!context->vertexSlots.empty())
        __builtin_prefetch(&context->vertexSlots[Home(context->vertexSlots, Snap(point))]);
}
