// Animated attachments of an instance: the effect objects the build makes beside its meshes
// (clouds, lightning, streaks) and the per-frame steps that make them, its lights, sounds, spawned
// models, visibility switches and material colours follow the animation. The instance update and
// the slot advance call the steps. Models' thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/model/mdlinst.h"

// --- Build ---

// Appends the clouds, cloths, lightning and streak systems of the geometry to `parts` with their material
// indices in `materials`; false, logged, when the file's values do not make one of them.
bool MdlAttachBuild(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* materials);
// The cloth share of it, and of the release; the material index of cloth `cloth`.
bool MdlClothBuild(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* materials);
void MdlClothRelease(CMdlInstance* instance);
uint32_t MdlClothMaterial(const CMdlInstance* instance, uint32_t cloth);
// Closes what MdlAttachBuild made; the destructor and adding geometry again use it.
void MdlAttachRelease(CMdlInstance* instance);
// Makes the child's surface emitters emit from the parent's meshes (`attach`) or from nothing; the
// links bind and unbind, the build binds every child still linked.
void MdlCloudBind(CMdlInstance* parent, CMdlInstance* child, bool attach);
void MdlCloudBindChildren(CMdlInstance* parent);
// The first render part of the lightning systems (after the meshes, clouds and cloths).
uint32_t MdlFirstLightningPart(const CMdlInstance* instance);

// While an instance of `fileName` is being built no spawn event makes another of it: a file that
// spawns itself at its start would otherwise build without end.
class MdlBuildGuard {
public:
    explicit MdlBuildGuard(const wchar_t* fileName);
    ~MdlBuildGuard();
    MdlBuildGuard(const MdlBuildGuard&) = delete;
    MdlBuildGuard& operator=(const MdlBuildGuard&) = delete;
    static bool UnderWay(const wchar_t* fileName);

private:
    const wchar_t* m_fileName;
};

// --- The action point pass ---

// Hands the emitters and streak emitters that hang on action point `point` (whose local position
// is `local`) their transforms, continuing the running indices.
void IMdlAnimPointEmitters(CMdlInstance* instance, uint32_t point, const GrVec3& local, uint32_t* emitter,
                           uint32_t* streak);

// --- Events of a slot's advance ---

// The sound events of `seq` in [from, to) on its own time line, and its spawn events in [from, to).
void IMdlAnimSoundEvents(CMdlInstance* instance, const MdlSequence* seq, int32_t from, int32_t to);
void IMdlAnimSpawnEvents(CMdlInstance* instance, const MdlSequence* seq, int32_t from, int32_t to);
// Creates the model of the skeleton's spawn file `fileIndex` and links it at the action point of
// its type id, as a follower unless `follower` is false.
void IMdlAnimSpawn(CMdlInstance* instance, uint32_t fileIndex, bool follower);
// The build's last step: the spawn event at the end of time is spawned at once.
void IMdlAnimSpawnAtStart(CMdlInstance* instance);

// --- Per-frame steps, in the update's order ---

void IMdlAnimSounds(CMdlInstance* instance);
void IMdlAnimColors(CMdlInstance* instance);
// The shader constants the binary materials animate, set on the parts that draw with them.
void IMdlAnimConstants(CMdlInstance* instance);
void IMdlAnimVisibility(CMdlInstance* instance);
// Whether anything of the clouds is still active.
bool IMdlAnimClouds(CMdlInstance* instance, int32_t delta);
// Steps the cloths; `maySwitch` lets them follow the detail level to their lighter level.
void IMdlAnimCloth(CMdlInstance* instance, int32_t delta, bool maySwitch);
void IMdlAnimLightning(CMdlInstance* instance, int32_t delta);
void IMdlAnimStreaks(CMdlInstance* instance, int32_t delta);
void IMdlAnimLights(CMdlInstance* instance);

// The longest time the clouds of the instance and its children still live; `mark` first makes
// every instance visited hide its meshes while its clouds finish.
float IMdlAnimCloudTime(CMdlInstance* instance, bool mark);

// The colour of a colour track at `t` with its alpha scaled by `factor`, as an ARGB word.
uint32_t IMdlAnimColorTrack(const uint8_t* track, int32_t t, float factor);
// The time at which a value track is evaluated: `synced` the primary slot's time, else the model
// clock modulo the span of its key times (0 for an empty span).
int32_t IMdlAnimTrackTime(const CMdlInstance* instance, const uint8_t* track, bool synced);

// The wind the clouds are stepped with (ModelSetWindVector).
GrVec3 MdlWindVector();
