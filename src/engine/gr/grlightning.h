// Lightning: short-lived jagged bolts between sources and targets (arcs between two hands,
// sparks from a weapon, a storm hitting the ground). Each source fires a bolt periodically at a
// random target of its set; a bolt lives a random time, flickers into new shapes several times a
// second and is drawn as a flat strip turned toward the eye with a scrolling texture. The model
// builder makes the effects from model files, so creators and setters refuse bad values with a
// warning. Graphics thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grcloud.h"

typedef HHandle HGrLightning;

// Flags: each bolt's texture starts at its own random phase.
const uint32_t GR_LIGHTNING_PHASE = 0x1;

// Where an end of a bolt lands about its endpoint.
enum EGrLightningEnd : uint32_t {
    GR_LIGHTNING_END_CIRCLE = 0,
    GR_LIGHTNING_END_HEMISPHERE = 1,
    GR_LIGHTNING_END_SPHERE = 2,
    GR_LIGHTNING_ENDS = 3,
};

// Sources and targets are addressed by 32-bit sets.
const uint32_t GR_LIGHTNING_MAX_TARGETS = 32;

// An effect placed by transform `group` whose bolts live a random time of `lifetime`, re-shape
// `flickerRate` times a second (0: never), bend at `numSegments` interior points (>= 1), scroll
// their texture by `scrollSpeed` lengths a second over `textureLength` units each, are 2 x
// `halfWidth` wide and jagged by `jaggedness` of their length. Null, with a warning, for bad values.
HGrLightning GrLightningCreate(uint32_t group, const GrRange& lifetime, float flickerRate, uint32_t numSegments,
                               float scrollSpeed, float textureLength, float halfWidth, float jaggedness,
                               uint32_t flags);
// Appends a source of EGrLightningEnd `shape` that fires every `period` seconds (at least 0.01)
// at a target of `targetSet`. Returns its index, or -1 with a warning.
int32_t GrLightningAddSource(HGrLightning lightning, uint32_t shape, float period, const GrRange& spread,
                             const GrVec3& position, uint32_t targetSet);
// Appends a target (at most 32). Returns its index, or -1 with a warning.
int32_t GrLightningAddTarget(HGrLightning lightning, uint32_t shape, const GrRange& spread, const GrVec3& position);
// Replaces source `index`; its live bolts move with its position. The period is kept as given
// down to 1 ms. Refused with a warning for bad values.
void GrLightningSetSource(HGrLightning lightning, uint32_t index, uint32_t shape, float period, const GrRange& spread,
                          const GrVec3& position, uint32_t targetSet);
// Replaces target `index`; bolts to it move with its position.
void GrLightningSetTarget(HGrLightning lightning, uint32_t index, uint32_t shape, const GrRange& spread,
                          const GrVec3& position);
// Steps the effect by `elapsed` seconds (at most 1) with the sources of `sourceSet` firing at the
// targets of `targetSet`. True while bolts live.
bool GrLightningUpdate(HGrLightning lightning, float elapsed, uint32_t sourceSet, uint32_t targetSet);
// Bakes the bolts' colour over their age from `keyCount` keys.
void GrLightningSetColorRamp(HGrLightning lightning, uint32_t keyCount, const float* keyTime, const uint32_t* keyColor);
