// Model combining: the merging of several geometry files made for one skeleton into the geometry
// of one model (composite characters). This header holds the steps built so far: the skeleton's
// remapping to the nodes still in use, and the merging of geosets with their seam vertices welded.
// A combine runs on the models' thread; its working state lives in the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/model/mdlrecord.h"

// --- Skeleton remapping ---

// Node kinds of a remap entry.
const uint32_t MDL_COMBINE_NODE_UNUSED = 0;
const uint32_t MDL_COMBINE_NODE_TRANSFORM = 1;  // used by geometry, a cloth, a cloud or a seam
const uint32_t MDL_COMBINE_NODE_KEPT = 2;       // an ancestor of a used node, or one carrying action points

const uint32_t MDLEXP_GEOANIMFLAG_POPCOUNTMASK = 0xFF;
const uint32_t MDLEXP_CHUNKFLAG_LASTPOPCOUNTMASK = 0xFF;
const uint32_t MDLEXP_MAX_ANIM_ACTIONPOINTS = 31;
const uint32_t MDL_COMBINE_NO_TRANSFORM_FLAG = 0x10000000;

// One entry per skeleton node, zeroed at the start of a combine.
struct MdlCombineRemap {
    float words[3];          // the node's data, copied by the remapping
    uint32_t flags;          // the node's new flags word
    uint32_t kind;           // MDL_COMBINE_NODE_*
    int32_t node;            // new node number, -1 when dropped
    int32_t transform;       // new transform number, -1 when none
    uint32_t actionPtCount;
};

// Marks `node` as carrying one more action point: an unused node is kept without a transform.
void MdlCombineMarkActionPoint(MdlCombineRemap* remap, uint32_t node);

// Keeps the ancestors of every used node and numbers the kept nodes and their transforms densely
// in node order, writing each kept node's new flags (pop count of the matrix stack, action point
// count, no-transform bit, node flags 30-31) and the stack depth after the last node into bits
// 0-7 of `*chunkFlags`. The loaded records' flags hold pop counts: the parents are read from them.
// False, logged, when the skeleton nests deeper than 255 or a node carries 31 or more action points.
bool MdlCombineRemapTransforms(uint32_t nodeCount, const MdlGeoAnim* geoAnims, MdlCombineRemap* remap,
                               uint32_t* keptCount, int32_t* chunkFlags, uint32_t* transformCount);

// The kept nodes' geo-anim records in node order: words and flags from `remap`, keys from the
// source records. `keptCount` entries, allocated with MemAlloc (null when none).
MdlGeoAnim* MdlCombineBuildGeoAnims(const MdlCombineRemap* remap, uint32_t nodeCount, const MdlGeoAnim* source,
                                    uint32_t keptCount);

// The node-reference records renumbered: one block of `count` pointers followed by the records
// (words 0-3 kept, each node number k, 1-based, becoming the kept node's new number + 1, and 0,
// "none", or a dropped or unknown node becoming 0). MemAlloc'd; null when `count` is 0.
uint8_t** MdlCombineRemapNodeRefs(const MdlCombineRemap* remap, uint32_t nodeCount, uint32_t count,
                                  uint8_t* const* records);

// An emitter's action point request: its node and position.
struct MdlCombineEmitterPoint {
    uint32_t node;
    float position[3];
};

// Merges the skeleton's action points (24-byte records; left out with `skipSkeleton`) and one
// point per emitter (id 0, track 0), marks their nodes, and sorts them by node. `out` receives
// the 24-byte records, `emitterActPtMap` each emitter's position among them. False, logged, when
// a point names a node past the skeleton.
bool MdlCombineMergeActionPoints(MdlCombineRemap* remap, uint32_t nodeCount, uint32_t actionPointCount,
                                 const uint8_t* actionPoints, bool skipSkeleton, uint32_t emitterCount,
                                 const MdlCombineEmitterPoint* emitters, TArray<uint8_t>* out,
                                 TArray<uint32_t>* emitterActPtMap);

// --- Combined geometry and seams ---

const uint32_t MAX_TRANSFORM_IDS = 4;
// A combined geoset's vertices are numbered in 16 bits.
const uint32_t MDL_COMBINE_MAX_VERTICES = 65536;

struct MdlCombineCopyVertex;

// A vertex group of a ComboSet: a set of up to four transforms, ascending.
struct MdlCombineGroupData {
    uint32_t flags;           // bit 0 vertices use it, bit 1 a cloth uses it
    int32_t number;           // -1 until numbered
    uint32_t transformCount;
    uint32_t transforms[MAX_TRANSFORM_IDS];
    std::vector<MdlCombineCopyVertex*> copies;
};

// The geometry of one combined material: the source geosets filed under it and what is merged
// from them.
struct MdlComboSet {
    uint32_t fvf = 0;
    uint32_t vertexSize = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCounts[3] = {};
    std::vector<const uint8_t*> geosets;  // loaded geoset records (36-byte header first)
    std::vector<MdlCombineGroupData*> groups;  // in creation order
    std::vector<std::vector<MdlCombineGroupData*>> geosetGroupMaps;
    std::vector<std::vector<uint32_t>> vertexMaps;  // per geoset: source vertex -> combined vertex
    TArray<uint8_t> verts{256};
    TArray<uint16_t> tris[3] = {TArray<uint16_t>(128), TArray<uint16_t>(128), TArray<uint16_t>(128)};
    // The material: layered (0) or binary (1), the file and material that first brought it, its
    // visibility track, and its textures in the combined path table.
    uint32_t mtlType = 0;
    const CMdlGeom* file = nullptr;
    uint32_t mtlIndex = 0;      // within the file's layered or binary materials
    uint32_t firstShader = 0;   // layered: its first shader; binary: first texture
    uint32_t firstUvAnim = 0;   // binary: its first UV animation
    uint32_t visTrack = 0;
    uint32_t amatIndex = 0;     // binary: in the combined AMAT path table
    uint32_t shaderCount = 0;   // layered shaders or binary textures
    uint32_t texPathIndex[16] = {};
    uint32_t texRef[16] = {};
    // The material's number in the combined tables, and its other parts.
    int32_t materialNumber = -1;
    std::vector<const uint8_t*> cloths;        // bloated cloth records
    std::vector<std::vector<uint8_t>> clouds;  // 88-byte records
    std::vector<std::vector<uint8_t>> emitters;  // 80-byte records, the clouds' in cloud order
    std::vector<float> obPlanes;               // four floats per plane
    std::vector<float> obDrags;
    std::vector<uint32_t> obTypes;
    ~MdlComboSet();
};

// Whether the loaded geoset record at `record` (of `bytes` bytes) can be combined onto a skeleton
// of `nodeCount` nodes: a position, group and normal but no diffuse colour, groups of one to four
// transforms that name nodes of the skeleton and take the transform list, vertices naming groups
// of the geoset, indices naming its vertices, seams ascending inside it. Logs why not.
bool MdlCombineCheckGeoset(const uint8_t* record, uint64_t bytes, uint32_t nodeCount);

// Files a checked geoset under `set`. False, logged, when its vertex format differs from the
// set's or the set would pass MDL_COMBINE_MAX_VERTICES vertices: the geoset is then left out.
bool MdlComboSetAddGeoset(MdlComboSet* set, const uint8_t* record);

// The group of `set` with these transforms (any order), made when missing.
MdlCombineGroupData* MdlCombineFindGroup(MdlComboSet* set, uint32_t transformCount, const uint32_t* transforms);

// Merges the geosets of every set: groups found, runs and seam vertices copied (seam vertices
// with equal keys and texture coordinates within 1/256 welded into one vertex, all occurrences
// bound to the union of their used transforms), groups numbered, the vertex buffers written and
// the three index lists built. Marks the transforms it uses in `remap` (`nodeCount` entries).
// `skeletonName` names the skeleton in the warnings.
void MdlCombineMergeGeometry(MdlComboSet* const* sets, uint32_t setCount, MdlCombineRemap* remap,
                             const wchar_t* skeletonName);

// The numbered groups of `set` as the graphics core takes them: transform count per group and
// the groups' transforms in their new numbers (after MdlCombineRemapTransforms).
void MdlCombineCollectGroups(const MdlComboSet* set, TArray<uint32_t>* groupCounts, TArray<uint32_t>* transforms,
                             const MdlCombineRemap* remap);

// --- Combined tables ---

const uint32_t MDL_COMBINE_CLOUD_BYTES = 88;
const uint32_t MDL_COMBINE_EMITTER_BYTES = 80;

// Whether the bloated cloth record at `record` (`bytes` long) can be combined onto a skeleton of
// `nodeCount` nodes: its size as its header gives it, groups of one to four transforms naming
// nodes, attached records naming nodes. Logs why not.
bool MdlCombineCheckCloth(const uint8_t* record, uint64_t bytes, uint32_t nodeCount);

// Marks what the cloths of `set` use: each cloth group's transforms and the attached records'
// transforms need transforms, their groups are used by a cloth (flag bit 1).
void MdlCombineMapClothGroups(MdlComboSet* set, MdlCombineRemap* remap);

// Paths as the combined record keeps them: one allocation holding a pointer per path followed
// by the terminated paths, in order (MemAlloc'd; null when there are none).
wchar_t** MdlCombinePathsToArray(const std::vector<std::wstring>& paths);

// Copies every set's cloths into one allocation, a pointer per cloth (of the target's width)
// followed by the records, with their transforms renumbered and their material index the set's
// number. `*clothCount` receives the count; null when there are none.
uint8_t** MdlCombineBuildCloths(MdlComboSet* const* sets, uint32_t setCount, const MdlCombineRemap* remap,
                                uint32_t* clothCount);

// The combined clouds: one allocation of clouds, emitters, planes, drags and types (transforms
// renumbered, material indices the sets' numbers, emitter k taking action point
// `emitterActPtMap[k]`), the emitters ordered by the low 8 bits of their action point, and per
// emitter its cloud and its position among its cloud's emitters. All outputs zero or null when
// the sets have no clouds, emitters or planes.
struct MdlCombinedClouds {
    uint8_t* block = nullptr;
    uint32_t cloudCount = 0;
    uint32_t emitterCount = 0;
    uint32_t planeCount = 0;
    uint8_t* emitters = nullptr;
    float* planes = nullptr;
    float* drags = nullptr;
    uint32_t* types = nullptr;
    std::vector<uint8_t> emitterClouds;
    std::vector<uint8_t> emitterOrdinals;
};
void MdlCombineBuildClouds(MdlComboSet* const* sets, uint32_t setCount, const MdlCombineRemap* remap,
                           const TArray<uint32_t>& emitterActPtMap, MdlCombinedClouds* out);

// The texture animations that the combined materials still use (keys, word 4, matched by nonzero
// layered texture transform hashes and binary UV animation keys; the first of equal keys), in
// their order: a MemAlloc'd array (null when none) and its count in `*count`.
MdlTexAnim* MdlCombineBuildTexAnims(const MdlLayeredMtls& layered, const MdlBinaryMtls& binary,
                                    const MdlTexAnim* texAnims, uint32_t texAnimCount, uint32_t* count);

// --- The driver ---

// Merges `fileCount` geometry files made for `skeleton` (a fresh copy of its parent, rewritten in
// place) into `geom`, whose geosets, cloths, clouds, materials and paths must be empty. Each
// file's result is its part bits (its class flags word), or 0 when it was left out for signatures
// that differ from the skeleton's. Parts that cannot combine (numbers past their tables or the
// skeleton, lights, lightning, streaks, another vertex format under one material, a material
// missing its blit texture under geometry flag 0x10) are left out, logged.
void MdlCombineGeometry(CMdlGeom* geom, uint32_t fileCount, CMdlGeom* const* files, CMdlSkel* skeleton,
                        const HHandle* blitTexs, uint32_t* results);
