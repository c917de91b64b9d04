// The spatial tree of the occlusion geometry: a binary partition over axis-aligned boxes whose
// centres are quantised to 31 bits. Internal nodes split at a power-of-two bit of one axis,
// cycling x, y, z at each size; items too large for a cell hang in a chain, kept in increasing
// size, on the node that encloses them. The one query visits every item whose box a segment may
// touch, front to back, until a callback stops it. Items bring their own spare node for the
// internal node they may need, so the tree never allocates.
#pragma once

#include <cstdint>

// Node flags.
const uint32_t AUD_GEOMETRY_AXIS = 0x3;
const uint32_t AUD_GEOMETRY_ITEM = 0x4;
const uint32_t AUD_GEOMETRY_BOUNDS = 0x8;
const uint32_t AUD_GEOMETRY_CHAINED = 0x10;
const uint32_t AUD_GEOMETRY_FREE = 0x20;
const uint32_t AUD_GEOMETRY_IN_TREE = 0x40;
const uint32_t AUD_GEOMETRY_DONATED = 0x400;

struct AudGeometryNode {
    float box[6];  // minimum x, maximum x, minimum y, maximum y, minimum z, maximum z
    uint32_t flags;
    uint32_t size;     // an item's quantised extent, an internal node's split bit (a power of two)
    uint32_t cell[3];  // an item's quantised centre; an internal node's common high bits
    AudGeometryNode* parent;  // for a chained node, the node before it in the chain
    AudGeometryNode* child[2];  // 0: at or above the split, 1: below
    AudGeometryNode* next;      // the first node of this node's chain
};

struct AudGeometryTree {
    AudGeometryNode* root;
    float origin[3];
    float scale;  // maps world extents to the unit range
    AudGeometryNode* freeList;
};

// Returns whether the trace goes on: the low byte 0 stops it.
typedef uint16_t (*AudGeometryTraceCallback)(AudGeometryNode* item, void* user);

// An empty tree over a world of `worldSize` around the origin.
void AudGeometryTreeInit(AudGeometryTree* tree, float worldSize);
// Adds an item whose box is set; nothing when it is in the tree already.
void AudGeometryTreeInsert(AudGeometryTree* tree, AudGeometryNode* item);
// Follows a change of an item's box (inserting it when it is not in the tree).
void AudGeometryTreeUpdate(AudGeometryTree* tree, AudGeometryNode* item);
// Takes an item out; nothing when it is not in the tree.
void AudGeometryTreeRemove(AudGeometryTree* tree, AudGeometryNode* item);
// Gives `node` to the tree as a spare internal node (once per node).
void AudGeometryTreeDonate(AudGeometryTree* tree, AudGeometryNode* node);
// Takes back a donated node whose item has left the tree: when it serves as an internal node, a
// free spare takes its place.
void AudGeometryTreeReclaim(AudGeometryTree* tree, AudGeometryNode* node);
// The box of everything in the tree; all zero when it is empty.
void AudGeometryTreeBounds(const AudGeometryTree* tree, float box[6]);
// Calls `callback` for every item whose box the segment may touch; false when a callback stopped
// the walk.
bool AudGeometryTreeTraceSegment(const AudGeometryTree* tree, const float start[3], const float end[3],
                                 AudGeometryTraceCallback callback, void* user);
