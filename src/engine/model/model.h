// Models: model files loaded into model instances (HModel) that the map's props and zones, the
// agent view, composite characters and the interface place, animate by sequences on the model
// clock and hand to the graphics core to draw. A missing or invalid model file still gives an
// instance, unbuilt and drawn as a placeholder ring. Start-up sets how models are kept; every
// frame ModelTick runs once, then every 3D view sets its camera and animates its instances; the
// shutdown handler releases what is left. Models' thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

typedef HHandle HModel;

// The blit textures a caller composes into a model's materials.
const uint32_t MODEL_NUM_TEX_BLITIDS = 6;

// Creation flags.
const uint32_t MODEL_CREATE_NO_IMPOSTOR = 0x2;
const uint32_t MODEL_CREATE_NO_AMBIENT_SOUNDS = 0x4;
const uint32_t MODEL_CREATE_FULL_DETAIL = 0x10;
const uint32_t MODEL_CREATE_MATERIALS_READY = 0x20;

// ModelLink options.
const uint32_t MODEL_LINK_FOLLOWER = 0x1;
const uint32_t MODEL_LINK_OWN_ALPHA = 0x2;
const uint32_t MODEL_LINK_ALWAYS_UPDATED = 0x4;
const uint32_t MODEL_LINK_WORLD = 0x8;
const uint32_t MODEL_LINK_NO_SEQUENCE = 0x10;

// ModelAnimate flags.
const uint32_t MODEL_ANIMATE_NO_IMPOSTOR_FADE = 0x1;
const uint32_t MODEL_ANIMATE_KEEP_DETAIL = 0x2;
const uint32_t MODEL_ANIMATE_HIDE_CLOUDS = 0x4;
const uint32_t MODEL_ANIMATE_NO_QUEUE = 0x8;
const uint32_t MODEL_ANIMATE_HIDE_MESHES = 0x10;

// --- Records kept for reuse ---

// Keeps records whose last user released them (nonzero) until ModelFlushUnused or ModelShutdown
// frees them, instead of freeing them when the last live instance goes.
void ModelSetKeepUnused(uint32_t flag);

// Frees the loaded records that nobody has used for a second; the model tick calls it.
void ModelFlushUnused();

// Releases every unused record; called once after the callers released their models.
void ModelShutdown();

// --- Creation and linking ---

// An instance of the model file `fileName` at `position` with the creation flags; `blitTexs`
// (six handles, each may be null) are duplicated into it. Release it with HandleClose.
HModel ModelCreate(const wchar_t* fileName, const float position[3], uint32_t flags, const HGrTexture* blitTexs);
HModel ModelCreateFromFile(const wchar_t* fileName, const float position[3]);
// A composited model with the skeleton of `skelFileName` and no geometry yet.
HModel ModelCreateFromSkeleton(const wchar_t* skelFileName, const float position[3], uint32_t flags,
                               const HGrTexture* blitTexs);

// Rebuilds a composited model around the geometry files `fileNames` (`fileIds`) combined for its
// skeleton; `results` (count words, may be null) receives each file's result of the combine.
void ModelAddGeometry(HModel model, uint32_t count, const wchar_t* const* fileNames, uint32_t* results);
void ModelAddGeometryIds(HModel model, uint32_t count, const uint32_t* fileIds, uint32_t* results);

// Links `child` to the first action point of `parent` whose key is `key` (options MODEL_LINK_*);
// the parent holds a reference to it until it is unlinked or the parent goes.
void ModelLink(HModel parent, uint32_t key, HModel child, uint32_t options);
void ModelUnlink(HModel parent, uint32_t key, HModel child);

// --- Queries and setters ---

bool ModelIsBuilt(HModel model);
bool ModelHasTransforms(HModel model);
// The bounding cylinder `index` (0..2): radius, top, bottom.
void ModelGetBoundingCylinder(HModel model, uint32_t index, float* radius, float* top, float* bottom);
// The skeleton file's name, at most `maxChars` characters with the terminator.
void ModelGetFileName(HModel model, uint32_t maxChars, wchar_t* fileName);
uint32_t ModelGetGeometryFlags(HModel model);
uint32_t ModelGetSkeletonFlags(HModel model);
uint32_t ModelGetSkeletonTypeId(HModel model);
float ModelGetSkeletonScale(HModel model);
void ModelGetActionPointKeys(HModel model, TArray<uint32_t>* keys);
// Appends the world position (and forward) of every action point whose key is `key`.
void ModelFindActionPoints(HModel model, uint32_t key, TArray<GrVec3>* positions, TArray<GrVec3>* forwards);
// Appends the sound paths of the skeleton's sound records of `key`; they belong to the model.
void ModelGetSoundFiles(HModel model, uint32_t key, TArray<const wchar_t*>* files);
// Kind 2 only: the position of the skeleton's one action point of the size key and the radius of
// bounding cylinder 2; false otherwise.
bool ModelGetRadius(HModel model, uint32_t kind, float centre[3], float* radius);
// Duplicates of the instance's blit texture `blitTexId` (0..5) and of the file's default one, or
// null; each output may be null. The caller closes what it receives.
void ModelGetTexture(HModel model, uint32_t blitTexId, HGrTexture* texture, HGrTexture* defaultTexture);
// The distance beyond which the instance may draw as an impostor (0: the skeleton's; +infinity:
// never), for built instances whose skeleton allows impostors.
void ModelSetImpostorDistance(HModel model, float distance);
// Sets the target alpha (low 8 bits); linked children that inherit alpha follow.
void ModelSetAlpha(HModel model, uint32_t alpha);
void ModelSetRenderGroup(HModel model, uint32_t group);

// Shows debug view `type` beside the model (0 none; 1 sight planes, 2 collision layers and paths,
// 3 both, 4 flat paths, 7 and 8 bounding cylinders 0 and 1, 9 lights, 10 sound effects).
void ModelSetEffectModel(HModel model, uint32_t type);

// --- Collision queries against the geometry's collision layers (numbered from 1), in world space ---

// The world-space triangles of `layer` that the vertical ray from 12000 above `point` passes
// within `radius` (0: the ray itself) as a geoset in `*geoset`, made again (the old one closed)
// only when the points' checksum differs from `*checksum`; none found: null and checksum 0.
// 1 when the caller's geoset changed, else 0 (as `*changed`).
uint32_t ModelQueryCollisionGeoset(HModel model, const float point[3], uint32_t layer, float radius,
                                   HGrGeoset* geoset, uint32_t* checksum, uint32_t* changed);
// The first layer, in order, that the ray from `a` towards `b` (or the cylinder of `radius` around
// it) hits nearer than `*dist`: its number in `*layer` and the distance in `*dist`; none: layer 0.
bool ModelQueryLine(HModel model, const float a[3], const float b[3], float radius, float* dist, uint32_t* layer);
// The height at which the vertical ray from 12000 above `point` meets `layer`; false for no hit or
// a layer above the count.
bool ModelQueryHeight(HModel model, const float point[3], uint32_t layer, float radius, float* height);

// --- Materials ---

// Adds, respectively removes, model effect `id` (1..255; at most four at once, the largest kept)
// and rebuilds the materials by the effect files. Nothing for an instance that is not built.
void ModelEffectAdd(HModel model, uint32_t id);
void ModelEffectRemove(HModel model, uint32_t id);
// Sets blit texture `blitTexId` (0..5) of the instance (the model duplicates it; null: the file's
// own) and rebuilds its materials.
void ModelSetTexture(HModel model, uint32_t blitTexId, HGrTexture texture);
// Copies the file's blit source texture `blitTexId` into the instance's blit texture of that slot.
void ModelBlitTexture(HModel model, uint32_t blitTexId);
// Sets material parameter vector `index` (0..3): 0 colours the parts in draw mode 2, 3 is the
// part colour.
void ModelSetMaterialColor(HModel model, uint32_t index, const float color[4]);
// Draws with the materials (0), the mip levels of the textures coloured (1) or flat colours by the
// number of parts (2); other modes change nothing.
void ModelSetDrawMode(HModel model, uint32_t mode);
// The material mode (0 or 1) the map and the pre-game scene choose; a change drops idle materials.
void ModelSetMaterialMode(uint32_t mode);
uint32_t ModelGetMaterialMode();
// Raises (true) or lowers (false) the count of passes that render the world into a texture; while
// it is above 0 new materials do not wait for their textures.
void ModelSetPlainMaterials(bool on);

// --- Cluster models: ground cover drawn as merged copies of small models ---

// For each of `fileNameCount` model files that is one mesh with one simple material: a new handle
// to its geoset in `geosets`, the index of its first texture in the list of distinct textures
// (`textures`, `*textureCount` of them, the rest null) and its cluster flags (1: class flag 0x1000,
// 2: the mesh has texture coordinates). A missing file gets a null geoset; one that fails the check
// is logged and its geoset and flags are left as the caller gave them. The caller closes the handles.
void ClusterModel(uint32_t fileNameCount, const wchar_t* const* fileNames, HGrGeoset* geosets, uint32_t* textureCount,
                  uint32_t* textureIndices, HGrTexture* textures, uint32_t* clusterFlags);

// --- Collision data of a model file, read without an instance ---

// A 16-byte record of the collision data: a plane {a, b, c, d} or a record of the file's own.
struct ModelFileRecord {
    uint32_t words[4];
};

// The collision-data container of the model file `fileName` (re-expanded from the downloaded
// stage of an archive file that lacks it), or null, logged, with the open error in `*error`.
HFile ModelOpenCollisionData(const wchar_t* fileName, uint32_t* error);
// Its class flags and records; each output may be null.
void ModelFileReadInfo(HFile file, uint32_t* skeletonFlags, uint32_t* geometryFlags, TArray<ModelFileRecord>* records,
                       TArray<ModelFileRecord>* cylinders);
// Appends per plane record of the container its plane type, its plane count and its planes; 0.
uint32_t ModelFileGetPlanes(HFile file, TArray<uint32_t>* types, TArray<uint32_t>* counts,
                            TArray<ModelFileRecord>* planes);

// --- Sequences ---

// Starts the sequence of `key` (with the fallback table, then the first) as the shown pose.
void ModelSeqStart(HModel model, uint32_t key, uint32_t flags);
void ModelSeqStartIndex(HModel model, uint32_t index, uint32_t flags);
// Blends sequence `index` over the pose; times in seconds, ratio in (0, 1].
void ModelSeqBlend(HModel model, uint32_t index, float offset, float blendTime, float rampIn, float rampOut,
                   float ratio);
// Plays the first sequence of `key` on its deformer bones, sets their phase (0..1) and stops them.
void ModelSeqPlay(HModel model, uint32_t key, float weight, uint32_t flags);
void ModelSeqSetPhase(HModel model, uint32_t key, float phase);
void ModelSeqStop(HModel model, uint32_t key);
// The index of the first sequence whose key is not below `key`, and how many from there have it.
void ModelSeqFind(HModel model, uint32_t key, uint32_t* count, uint32_t* startIndex);
struct ModelSeqData {
    uint32_t key;
    float length;  // seconds
    float value;
};
void ModelSeqGetData(HModel model, uint32_t index, ModelSeqData* data);
struct MdlEvent;
const MdlEvent* ModelSeqGetEvents(HModel model, uint32_t index, uint32_t* count);
void ModelSeqGetKeys(HModel model, TArray<uint32_t>* keys);
// The keys to use when a skeleton lacks one: `count` pairs {key, fallback key}; once per run.
void ModelSeqSetFallback(uint32_t count, const uint32_t (*pairs)[2]);

// --- Animation and placement ---

// Advances the model clock; once per frame before any ModelAnimate.
void ModelTick(float seconds);
// Advances one instance and its linked children; appends the render models to draw to `queue`
// (null: animate only). Flags MODEL_ANIMATE_*.
void ModelAnimate(HModel model, float seconds, TArray<HGrModel>* queue, uint32_t flags);
// Placement: forward and up must be of unit length (squared length within 0.01 of 1).
void ModelSetPosition(HModel model, const float position[3], const float forward[3], const float up[3]);
void ModelSetPosition(HModel model, const float position[3], const float forward[3]);
void ModelSetPositionOnly(HModel model, const float position[3]);
void ModelSetScale(HModel model, float scale);
float ModelGetScale(HModel model);
// The three axis rows of the world transform of a placement (rotation scaled, offset not).
void ModelCalcAxes(const float position[3], const float forward[3], const float up[3], float scale, float rows[3][4]);

// --- View stack and detail ---

// Sets the top view's camera position and, from the viewing direction, its billboard rotations.
void ModelViewSet(float x, float y, float z, float dx, float dy, float dz);
void ModelViewPush();
void ModelViewPop();
// Makes the sheets impostor images are rendered into, once the default device exists (the
// interface start-up); ModelShutdown gives them back.
void ModelImpostorsStartup();
// 1 pushes, 0 pops a count; while it is above 0 models never draw as impostors.
void ModelSuppressImpostors(uint32_t flag);
// 1 pushes, 0 pops a count; while it is above 0 every model draws at full detail.
void ModelForceFullDetail(uint32_t flag);
// For tests: the count ModelForceFullDetail keeps.
int32_t ModelTestGetFullDetailCount();
void ModelSetWindVector(const float wind[3]);

// --- Attachments ---

// Stores a keyed value and passes it to the script of every sound the model plays, now and later;
// an unchanged value sends nothing.
void ModelSetSoundValue(HModel model, uint32_t key, int32_t value);
// The longest time the particles of the model's clouds and of its linked children's still live, in
// seconds; a non-zero `mark` first makes each of them hide its meshes while the clouds finish.
float ModelGetCloudTime(HModel model, uint32_t mark);
// Flips the developer flag that game masters switch; no model reads it.
void ModelDebugToggle();
// For tests: the developer flag.
bool ModelTestGetDebug();
