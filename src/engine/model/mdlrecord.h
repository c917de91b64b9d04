// Loaded model records: the geometry record and the skeleton record into which the loader reads a
// model file, shared by every instance (and derived skeleton) made from that file. A record is
// found by kind and file name in the record cache; its users are counted, and a record nobody uses
// waits on the unused list for one second before it is freed, so that a model released and
// created again at once is not read again. The loader (mdlload.h) fills the records; instances,
// the build, animation and combining read them. Models' thread only; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/hash.h"
#include "base/rtl/handle.h"
#include "base/rtl/list.h"

// Record kinds.
const uint32_t MDL_RECORD_SKELETON = 0;
const uint32_t MDL_RECORD_GEOMETRY = 1;

// How long a record nobody uses is kept, in milliseconds.
const uint32_t MDL_RECORD_KEEP_MS = 1000;

// Geometry flags (CMdlGeom::m_geometryFlags).
const uint32_t MODEL_GEOMETRY_FLAG_ROOT_ATTACHED = 0x1;  // a cloud or streak system hangs from the root, or lightning
const uint32_t MODEL_GEOMETRY_FLAG_SIMULATED = 0x2;      // clouds, cloth or lightning
const uint32_t MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM = 0x4;
const uint32_t MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM = 0x8;
const uint32_t MODEL_GEOMETRY_FLAG_CLASS_1000 = 0x20;
const uint32_t MODEL_GEOMETRY_FLAG_BY_PATH = 0x40;       // the file was given by a path, not an archive id

// Skeleton flags (CMdlSkel::m_skeletonFlags).
const uint32_t MODEL_SKELETON_FLAG_IMPOSTOR = 0x1;
const uint32_t MODEL_SKELETON_FLAG_ANIMATED = 0x2;
const uint32_t MODEL_SKELETON_FLAG_COMPOSITED = 0x4;

// The default bounding cylinder {radius, top, bottom} of every slot.
const float MDL_CYLINDER_DEFAULT[3] = {36.0f, 72.0f, 0.0f};

// The key of the record cache: the first fields of every record.
struct MdlRecordKeyArg {
    uint32_t kind;
    const wchar_t* fileName;
};
struct MdlRecordKey {
    using Arg = MdlRecordKeyArg;
    uint32_t m_kind;
    const wchar_t* m_fileName;
    static uint32_t Hash(const MdlRecordKeyArg& key);
    bool Equals(const MdlRecordKeyArg& key) const;
};

// The common part of both records; its first fields are those of MdlRecordKey.
struct MdlRecordBase {
    uint32_t m_kind;                    // MDL_RECORD_GEOMETRY or MDL_RECORD_SKELETON
    const wchar_t* m_fileName;          // stored right behind the record, in the same allocation
    uint32_t m_instanceCount = 0;       // instances and derived records using the record
    void* m_block = nullptr;            // a block the record owns, freed with it
    uint32_t m_blockBytes = 0;
    uint32_t m_expiry = 0;              // TimeGetMs after which an unused record may be freed
    TLink<MdlRecordBase> m_unusedLink;  // in the unused list
    THashLink<MdlRecordBase> m_cacheLink;  // in the record cache; its m_hash is StrHashI of the name
};

class CMdlRecord : public MdlRecordBase {
public:
    CMdlRecord(uint32_t kind, const wchar_t* fileName);
    virtual ~CMdlRecord();
    CMdlRecord(const CMdlRecord&) = delete;
    CMdlRecord& operator=(const CMdlRecord&) = delete;
    // Frees everything the body owns and zeroes it; the record stays in the cache.
    virtual void Reset() = 0;
};

// --- Geometry record ---

struct MdlMtlTable;  // a material table of one effect key (the materials' own module)

// A layered material (7 words).
struct MdlLayeredMtl {
    uint32_t renderFlags;   // translated render flags
    uint32_t flags;         // bits 2-3, bit 1 from the render flags; bit 0 alpha layer; bit 3 used by a cloud
    uint32_t layerCount;
    uint32_t blendMode;     // converted
    uint32_t trackKey;      // key of a colour track, 0 = none
    uint32_t trackNumber;   // 1-based colour track, set by the build
    uint32_t pixelShaderId;
};

// The layered materials: the records, then seven arrays of one entry per layer (shader).
struct MdlLayeredMtls {
    uint32_t mtlCount;
    uint32_t shaderCount;
    uint32_t texTypeFlag;
    MdlLayeredMtl* mtls;        // the allocation; the arrays below lie inside it
    uint32_t* texType;
    uint32_t* texFlags;
    int32_t* texArray;
    uint32_t* texTransformHash;
    uint32_t* texAnim;          // texture animation number, set by the build
    uint32_t* texOp;
    uint32_t* texRef;           // texture path index in bits 0-6
};

struct MdlBinaryMtl {
    uint32_t renderFlags;
    uint32_t flags;             // bit 0 always set; bit 3 used by a cloud
    uint32_t amatIndex;         // into the AMAT path list
    uint32_t texCount;
    uint32_t trackKey;
    uint32_t trackNumber;       // set by the build
    uint32_t firstConst;
    uint32_t endConst;
    uint32_t uvAnimCount;
};
struct MdlBinaryTex {
    uint32_t flags;
    uint32_t texRef;
    uint32_t texType;
};
struct MdlBinaryConst {
    uint32_t flags;
    uint32_t trackKey;
    uint32_t trackNumber;       // set by the build
    uint32_t constId;           // GrMaterialConstGet of the name
    const char* name;
};
struct MdlUvAnim {
    uint32_t flags;
    uint32_t texAnim;           // set by the build
    uint32_t texAnimKey;
};

struct MdlBinaryMtls {
    uint32_t mtlCount;
    uint32_t texCount;
    uint32_t constCount;
    uint32_t uvAnimCount;
    uint32_t texTypeFlag;
    MdlBinaryMtl* mtls;         // the allocation; the arrays below and the names lie inside it
    MdlBinaryTex* texs;
    MdlBinaryConst* consts;
    MdlUvAnim* uvAnims;
};

// Sizes of the fixed records of a geometry chunk.
const uint32_t MDL_LIGHT_BYTES = 28;
const uint32_t MDL_CLOUD_BYTES = 88;
const uint32_t MDL_EMITTER_BYTES = 80;
const uint32_t MDL_LIGHTNING_SYSTEM_BYTES = 48;
const uint32_t MDL_LIGHTNING_SOURCE_BYTES = 24;
const uint32_t MDL_LIGHTNING_TARGET_BYTES = 16;
const uint32_t MDL_STREAK_SYSTEM_BYTES = 16;
const uint32_t MDL_STREAK_BYTES = 84;
const uint32_t MDL_SEAM_BYTES = 12;

// Words of a bloated geoset header (the record starts with nine u32).
struct MdlGeoHdr {
    uint32_t mtlAndFlags;       // low half material index, high half flags
    uint32_t indexCount[3];     // per detail level
    uint32_t vertexCount;
    uint32_t vertexFormat;      // graphics vertex format once loaded
    uint32_t groupCount;
    uint32_t transformCount;
    uint32_t seamCount;
};
const uint32_t MDL_GEO_HDR_BYTES = 36;

class CMdlGeom : public CMdlRecord {
public:
    explicit CMdlGeom(const wchar_t* fileName);
    ~CMdlGeom() override;
    void Reset() override;

    uint32_t m_geometryFlags = 0;
    uint32_t m_modelSignature = 0;
    uint32_t m_visSignature = 0;
    uint32_t m_classFlags = 0;
    uint32_t m_lightCount = 0;
    uint8_t* m_lights = nullptr;              // 28-byte records
    uint32_t m_lightAnimCount = 0;
    uint8_t** m_lightAnims = nullptr;         // pointer table; key times in model time units
    uint32_t m_transformCount = 0;            // highest transform number used + 1; the root uses this slot
    uint32_t m_cloudCount = 0;
    uint32_t m_emitterCount = 0;
    uint32_t m_obstacleCount = 0;
    uint8_t* m_sClouds = nullptr;             // the cloud block: clouds, emitters, planes, drags, types
    uint8_t* m_emitters = nullptr;            // inside the cloud block, sorted by sort key
    uint8_t* m_emitterClouds = nullptr;       // cloud number per emitter
    uint8_t* m_emitterOrdinals = nullptr;     // position of each emitter among its cloud's
    uint32_t m_clothCount = 0;
    uint8_t** m_clothHdrs = nullptr;          // pointer table of bloated cloth records
    uint32_t m_lightningSystemCount = 0;
    uint32_t m_lightningSourceCount = 0;
    uint32_t m_lightningTargetCount = 0;
    uint8_t* m_lightning = nullptr;           // systems, then sources and targets
    uint8_t* m_lightningSources = nullptr;
    uint8_t* m_lightningTargets = nullptr;
    uint32_t m_streakSystemCount = 0;
    uint8_t* m_streakSystems = nullptr;       // the streak block: systems, then streaks
    uint32_t m_streakCount = 0;
    uint8_t* m_streaks = nullptr;
    uint8_t** m_geoHdrs = nullptr;            // pointer table of bloated geoset records (MdlGeoHdr first)
    uint32_t m_geoCount = 0;
    HHandle* m_geosets[3] = {};               // per detail level, m_geoCount geosets each (the build)
    uint32_t m_collisionCount = 0;
    HHandle* m_collisionGeosets = nullptr;    // one position-only geoset per collision layer
    uint8_t* m_collision = nullptr;           // the copied collision block
    uint32_t m_block400Count = 0;             // records of geometry block 0x400, as expansion writes them
    uint8_t* m_block400 = nullptr;
    uint32_t m_visTrackCount = 0;
    uint8_t** m_visTracks = nullptr;
    uint32_t m_baseTexCount = 0;
    wchar_t** m_baseTexs = nullptr;           // string table of the texture paths
    HHandle* m_baseTextures = nullptr;        // loaded by the build
    HHandle* m_mipTexs = nullptr;             // the mip-view textures, one per path, made on first use
    void* m_debugCache = nullptr;             // what the debug views read of the file
    HHandle m_blitTexs[6] = {};
    HHandle m_defaultBlitTexs[6] = {};
    uint32_t m_amatPathCount = 0;
    wchar_t** m_amatPaths = nullptr;
    MdlLayeredMtls m_layeredMtls = {};
    void* m_buildObject = nullptr;            // the build's
    HHandle* m_buildHandles = nullptr;        // the build's per-mesh graphics handles
    uint32_t m_buildHandleCount = 0;
    void* m_layerColumns = nullptr;           // layered-material column block of the build
    MdlBinaryMtls m_binaryMtls = {};
    void* m_effects = nullptr;                // effect list
    TList<MdlMtlTable> m_lMtls;               // material tables per effect key
};

// --- Skeleton record ---

struct MdlEvent {
    uint32_t value;
    float time;                 // seconds
};

struct MdlSequence {
    uint32_t key;
    uint32_t skelIndex;         // 0 this skeleton, k the k-th animation file
    uint32_t start;             // model time units
    uint32_t end;
    float value;
    uint32_t loopOffset;
    uint32_t eventCount;
    MdlEvent* events;
};

struct MdlGeoAnim {
    float rest[3];
    uint32_t flags;             // node flags: bits 0-7 pop count, 8-12 action points ...
    const uint8_t* keys;        // {u16 p, r, s, times and values}
};

struct MdlTexAnim {
    uint32_t words[5];
    const uint8_t* keys;        // {u16 p, s, times and values}
};

// A table of variable-size value tracks {u32 key, u32 k, k times, k values}.
struct MdlTrackTable {
    uint32_t count;
    uint8_t** tracks;
};

const uint32_t MDL_ACTION_POINT_BYTES = 24;
const uint32_t MDL_SOUND_EFFECT_BYTES = 22;     // u32 sequence number + 18-byte effect
const uint32_t MDL_SOUND_RECORD_BYTES = 12;

class CMdlSkel : public CMdlRecord {
public:
    explicit CMdlSkel(const wchar_t* fileName);
    ~CMdlSkel() override;
    void Reset() override;

    uint32_t m_skeletonFlags = 0;
    uint32_t m_modelSignature = 0;
    uint32_t m_visSignature = 0;
    uint32_t m_classFlags = 0;
    float m_cylinders[3][3];                  // {radius, top, bottom} per slot
    uint32_t m_seqCount = 0;
    MdlSequence* m_seqs = nullptr;
    uint32_t m_soundEffectCount = 0;
    uint32_t m_soundRecordCount = 0;
    uint8_t* m_soundEffects = nullptr;        // sequence numbers, 18-byte effects, 12-byte sound records
    uint32_t m_soundPathCount = 0;
    wchar_t** m_soundPaths = nullptr;
    uint32_t m_eventCount = 0;
    MdlEvent* m_events = nullptr;
    uint32_t m_spawnEventCount = 0;
    uint32_t* m_spawnTimes = nullptr;
    uint32_t* m_spawnValues = nullptr;        // pairs {skip flag, spawn file index}
    uint32_t m_spawnFileCount = 0;
    wchar_t** m_spawnFiles = nullptr;
    uint32_t m_nodeRefCount = 0;
    uint8_t** m_nodeRefs = nullptr;
    uint32_t m_geoAnimCount = 0;
    int32_t m_geoAnimFlags = 0;               // chunk flags word; bits 0-7 stack depth after the last node
    MdlGeoAnim* m_geoAnims = nullptr;
    uint8_t* m_geoAnimKeys = nullptr;         // the key blocks the geo-anims point into
    uint32_t m_visTrackCount = 0;
    uint8_t** m_visTracks = nullptr;
    uint32_t m_texAnimCount = 0;
    MdlTexAnim* m_texAnims = nullptr;
    uint8_t* m_texAnimKeys = nullptr;
    MdlTrackTable m_cloudScaleTracks = {};
    MdlTrackTable m_colorTracks = {};
    MdlTrackTable m_scalarTracks = {};
    MdlTrackTable m_vectorTracks = {};
    MdlTrackTable m_byteTracks = {};
    uint32_t m_actionPointCount = 0;
    uint8_t* m_actionPoints = nullptr;        // 24-byte records
    uint32_t m_typeId = 0;
    float m_scale = 1.0f;
    float m_impostorDistance = 0.0f;
    void* m_buildObject = nullptr;            // the build's
    uint32_t m_lineageCount = 0;
    wchar_t** m_lineageNames = nullptr;       // string table of the combined animation files
    CMdlSkel** m_lineage = nullptr;           // one skeleton per animation file, in chunk order
    CMdlSkel* m_parent = nullptr;             // the shared skeleton this one was copied from
};

// --- The record cache ---

// The record of `kind` whose name equals `fileName` but for the case of A-Z, or null.
CMdlRecord* MdlRecordFind(uint32_t kind, const wchar_t* fileName);

// Adds a record just made to the cache.
void MdlRecordAdd(CMdlRecord* record);

// Counts one more user of `record` (not null), taking it off the unused list.
void MdlRecordAcquire(CMdlRecord* record);

// Counts one user less. At 0 the record is destroyed at once with `destroyNow`, else it goes to
// the tail of the unused list to be freed MDL_RECORD_KEEP_MS later.
void MdlRecordRelease(CMdlRecord* record, uint32_t destroyNow);

// Destroys every record that nobody uses any longer, respectively (ModelFlushUnused, model.h) only
// those whose expiry has passed.
void MdlRecordDestroyUnused();

// Empty records, zero-filled, with the name copied behind them; not yet in the cache. A geometry
// record with an empty name (a skeleton-only model) is never entered in the cache.
CMdlGeom* MdlGeomRecordCreate(const wchar_t* fileName);
CMdlSkel* MdlSkelRecordCreate(const wchar_t* fileName);

// Whether a geometry file holds anything to draw or simulate; files without are left out of builds,
// clusters and combined models.
inline bool IMdlGeomHasContent(const CMdlGeom* geom) {
    return geom->m_geoCount || geom->m_cloudCount || geom->m_clothCount || geom->m_lightningSystemCount ||
           geom->m_streakSystemCount;
}

// Copies the body of `source` into `dest` (every field after the common part up to m_parent):
// `dest` shares the source's arrays, which its destruction leaves to the source when `source`
// is its m_parent.
void MdlSkelCopyBody(CMdlSkel* dest, const CMdlSkel* source);

// Destroys `record` (its body, its cache and unused links, its allocation). Records are destroyed
// through here, by release, flush and shutdown.
void MdlRecordDestroy(CMdlRecord* record);

// The live-instance count, which the instances keep, and the keep-unused flag.
extern uint32_t g_mdlLiveInstances;
uint32_t MdlGetKeepUnused();

// For tests: the number of records in the cache, respectively on the unused list.
uint32_t MdlRecordTestCacheCount();
uint32_t MdlRecordTestUnusedCount();
// For tests: destroys every record of the cache that nobody uses, listed as unused or not.
void MdlRecordTestDestroyUnusedAll();
