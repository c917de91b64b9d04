/*
 * Manages the lifetime of geometry and skeleton records, from creation under a file name to
 * destruction. A new record is entered in a hash table keyed by kind and name, and is then counted
 * through MdlRecordAcquire and MdlRecordRelease. At a count of zero it normally stays findable in
 * the table while it waits on a list of unused records; an acquire takes it off that list, and
 * ModelFlushUnused destroys it once its time has passed. Destroying a skeleton releases its parent
 * and the lineage records it owns, so one destruction can put further records on the list.
 */
#include "engine/model/mdlrecord.h"

#include <cstring>
#include <new>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/model/mdldebug.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/model.h"

namespace {

using RecordCache = THashTable<MdlRecordBase, MdlRecordKey>;

// Set up on first use, so that records made by any static initialiser find them ready; never
// destroyed, so that no exit-time destructor can unlink records out from under a late user.
RecordCache& Cache() {
    // The table is told the offset of m_cacheLink because it threads records through a link inside
    // them. A record can therefore leave the table by unlinking itself, as its destructor does.
    static RecordCache* s_cache =
        new (MemAlloc(sizeof(RecordCache), MEM_ZERO, __FILE__, __LINE__)) RecordCache(
            int32_t(offsetof(MdlRecordBase, m_cacheLink)));
    return *s_cache;
}

TList<MdlRecordBase>& Unused() {
    static TList<MdlRecordBase>* s_unused =
        new (MemAlloc(sizeof(TList<MdlRecordBase>), MEM_ZERO, __FILE__, __LINE__)) TList<MdlRecordBase>(
            int32_t(offsetof(MdlRecordBase, m_unusedLink)));
    return *s_unused;
}

// Neither MdlRecordRelease nor ModelFlushUnused reads this flag; it has effect only through
// callers of MdlGetKeepUnused.
uint32_t s_keepUnused;

CMdlRecord* FromBase(MdlRecordBase* base) {
    return static_cast<CMdlRecord*>(base);
}

// Places the record and its file name in one block, the name directly behind the object. The name
// "abc" takes 4 characters with its terminator, so the block is sizeof(T) + 4 * sizeof(wchar_t)
// bytes. The name thus lives exactly as long as the record and must not be freed by itself. The
// new record is neither in the cache nor counted yet.
template <class T>
T* CreateRecord(const wchar_t* fileName) {
    size_t chars = StrLen(fileName) + 1;
    size_t bytes = sizeof(T) + chars * sizeof(wchar_t);
    void* block = MemAlloc(bytes, MEM_ZERO, __FILE__, __LINE__);
    wchar_t* name = reinterpret_cast<wchar_t*>(static_cast<uint8_t*>(block) + sizeof(T));
    MemCopy(name, fileName, chars * sizeof(wchar_t));
    return new (block) T(name);
}

// Frees the memory only; handles or references held in the elements have to be released
// beforehand. Clearing the pointer lets Reset run again, as it does when the destructor follows an
// explicit Reset.
template <class T>
void FreeArray(T*& array) {
    MemFree(array);
    array = nullptr;
}

// A derived skeleton shares its parent's arrays and frees only its own.
template <class T>
void FreeOwn(T*& array, T* parentArray) {
    // If a derived skeleton's m_seqs equals its parent's, the pointer is merely cleared. Without a
    // parent the caller passes null, so any array present counts as owned.
    if (array != parentArray)
        MemFree(array);
    array = nullptr;
}

// Closes the handles but neither frees the array nor clears its entries; that is left to the
// caller. Null entries are expected, hence HandleCloseSafe.
void CloseHandles(HHandle* handles, uint32_t count) {
    if (!handles)
        return;
    for (uint32_t i = 0; i < count; ++i)
        HandleCloseSafe(handles[i]);
}

}  // namespace

uint32_t g_mdlLiveInstances;

// The kind is left out of the hash, so a geometry and a skeleton of the same file hash alike and
// Equals tells them apart. Both the hash and the comparison ignore case; they have to agree, or
// names differing only in case would be missed.
uint32_t MdlRecordKey::Hash(const MdlRecordKeyArg& key) {
    return StrHashI(key.fileName);
}

bool MdlRecordKey::Equals(const MdlRecordKeyArg& key) const {
    return m_kind == key.kind && !StrCmpI(m_fileName, key.fileName);
}

CMdlRecord::CMdlRecord(uint32_t kind, const wchar_t* fileName) {
    ASSERT(!m_instanceCount);
    m_kind = kind;
    m_fileName = fileName;
}

// Runs after the derived destructor. Unlinking from both the unused list and the cache keeps
// either from reaching freed memory, and it is also what moves the loops that destroy the head of
// the list forward.
CMdlRecord::~CMdlRecord() {
    MemFree(m_block);
    m_block = nullptr;
    m_unusedLink.Unlink();
    m_cacheLink.Unlink();
}

CMdlGeom::CMdlGeom(const wchar_t* fileName) : CMdlRecord(MDL_RECORD_GEOMETRY, fileName) {
    // The list needs the place of the link inside MdlMtlTable before any table can be linked.
    m_lMtls.SetLinkOffset(int32_t(offsetof(MdlMtlTable, cacheLink)));
}

CMdlGeom::~CMdlGeom() {
    Reset();
}

// Returns the geometry to its empty state, for reuse or destruction. Handles are closed before
// their array is freed, and the counts are zeroed last because the closing loops depend on them.
// m_block is not touched here; the base destructor frees it.
void CMdlGeom::Reset() {
    // The tables nobody holds any longer go with the record.
    MdlMtlTableDestroyAll(this);
    MdlDebugCacheDestroy(this);
    FreeArray(m_lights);
    FreeArray(m_lightAnims);
    FreeArray(m_sClouds);
    FreeArray(m_emitterClouds);
    FreeArray(m_emitterOrdinals);
    FreeArray(m_clothHdrs);
    FreeArray(m_lightning);
    FreeArray(m_streakSystems);
    FreeArray(m_geoHdrs);
    // All levels have m_geoCount entries, so that count must stay intact until the last level is
    // done.
    for (HHandle*& level : m_geosets) {
        CloseHandles(level, m_geoCount);
        FreeArray(level);
    }
    CloseHandles(m_collisionGeosets, m_collisionCount);
    FreeArray(m_collisionGeosets);
    FreeArray(m_collision);
    FreeArray(m_block400);
    FreeArray(m_visTracks);
    CloseHandles(m_baseTextures, m_baseTexCount);
    FreeArray(m_baseTextures);
    CloseHandles(m_mipTexs, m_baseTexCount);
    FreeArray(m_mipTexs);
    FreeArray(m_baseTexs);
    // The blit textures sit in fixed arrays inside the record: their handles are closed, but there
    // is no array to free, and the entries are nulled further down.
    CloseHandles(m_blitTexs, 6);
    CloseHandles(m_defaultBlitTexs, 6);
    FreeArray(m_amatPaths);
    FreeArray(m_layeredMtls.mtls);
    CloseHandles(m_buildHandles, m_buildHandleCount);
    FreeArray(m_buildHandles);
    FreeArray(m_layerColumns);
    FreeArray(m_binaryMtls.mtls);
    // Reset may run only when no build is in progress and the effects are already gone.
    ASSERT(!m_buildObject && !m_effects);

    // Zero the body, keeping the base and the (empty) list of material tables.
    m_geometryFlags = m_modelSignature = m_visSignature = m_classFlags = 0;
    m_lightCount = m_lightAnimCount = m_transformCount = 0;
    m_cloudCount = m_emitterCount = m_obstacleCount = 0;
    m_emitters = nullptr;
    m_clothCount = 0;
    m_lightningSystemCount = m_lightningSourceCount = m_lightningTargetCount = 0;
    m_lightningSources = m_lightningTargets = nullptr;
    m_streakSystemCount = m_streakCount = 0;
    m_streaks = nullptr;
    m_geoCount = m_collisionCount = m_block400Count = m_visTrackCount = 0;
    m_baseTexCount = m_amatPathCount = m_buildHandleCount = 0;
    for (uint32_t i = 0; i < 6; ++i)
        m_blitTexs[i] = m_defaultBlitTexs[i] = nullptr;
    m_layeredMtls = {};
    m_binaryMtls = {};
}

CMdlSkel::CMdlSkel(const wchar_t* fileName) : CMdlRecord(MDL_RECORD_SKELETON, fileName) {
    for (auto& cylinder : m_cylinders)
        for (uint32_t i = 0; i < 3; ++i)
            cylinder[i] = MDL_CYLINDER_DEFAULT[i];
}

CMdlSkel::~CMdlSkel() {
    Reset();
}

// Frees what this skeleton owns and gives up its references. An array counts as shared if its
// pointer equals the parent's, so the parent must stay alive, with its arrays in place, until the
// comparisons are done.
void CMdlSkel::Reset() {
    const CMdlSkel* parent = m_parent;
#define KV_FREE_OWN(field) FreeOwn(field, parent ? parent->field : nullptr)
    KV_FREE_OWN(m_seqs);
    KV_FREE_OWN(m_soundEffects);
    KV_FREE_OWN(m_soundPaths);
    KV_FREE_OWN(m_events);
    KV_FREE_OWN(m_spawnTimes);
    KV_FREE_OWN(m_spawnValues);
    KV_FREE_OWN(m_spawnFiles);
    KV_FREE_OWN(m_nodeRefs);
    KV_FREE_OWN(m_geoAnims);
    KV_FREE_OWN(m_geoAnimKeys);
    KV_FREE_OWN(m_visTracks);
    KV_FREE_OWN(m_texAnims);
    KV_FREE_OWN(m_texAnimKeys);
    // The track tables are structures of pointer and count, so they are walked by member pointer
    // instead of the macro; the same ownership test applies to their tracks.
    for (MdlTrackTable CMdlSkel::*table : {&CMdlSkel::m_cloudScaleTracks, &CMdlSkel::m_colorTracks,
                                           &CMdlSkel::m_scalarTracks, &CMdlSkel::m_vectorTracks,
                                           &CMdlSkel::m_byteTracks}) {
        FreeOwn((this->*table).tracks, parent ? (parent->*table).tracks : nullptr);
        (this->*table).count = 0;
    }
    KV_FREE_OWN(m_actionPoints);
    ASSERT(!m_buildObject);

    // Lineage records are released only by the skeleton that owns the lineage array.
    if (m_lineage && (!parent || m_lineage != parent->m_lineage)) {
        // This must come before m_lineage is freed and m_lineageCount is zeroed. Entries may be
        // null.
        for (uint32_t i = 0; i < m_lineageCount; ++i) {
            if (m_lineage[i])
                MdlRecordRelease(m_lineage[i], 0);
        }
    }
    KV_FREE_OWN(m_lineage);
    KV_FREE_OWN(m_lineageNames);
#undef KV_FREE_OWN

    // The block needs no ownership test, since MdlSkelCopyBody does not copy it. Clearing the
    // pointer keeps the base destructor from freeing it again.
    MemFree(m_block);
    m_block = nullptr;
    m_blockBytes = 0;

    m_skeletonFlags = m_modelSignature = m_visSignature = m_classFlags = 0;
    m_seqCount = m_soundEffectCount = m_soundRecordCount = m_soundPathCount = 0;
    m_eventCount = m_spawnEventCount = m_spawnFileCount = m_nodeRefCount = 0;
    m_geoAnimCount = 0;
    m_geoAnimFlags = 0;
    m_visTrackCount = m_texAnimCount = m_actionPointCount = m_typeId = 0;
    m_scale = 0.0f;
    m_impostorDistance = 0.0f;
    m_lineageCount = 0;
    for (auto& cylinder : m_cylinders)
        for (uint32_t i = 0; i < 3; ++i)
            cylinder[i] = MDL_CYLINDER_DEFAULT[i];

    // The parent goes last, after every comparison with its arrays. m_parent is cleared before the
    // release, so a second Reset cannot release it twice.
    if (CMdlSkel* parentRecord = m_parent) {
        m_parent = nullptr;
        MdlRecordRelease(parentRecord, 0);
    }
}

// A shallow copy: `dest` ends up pointing at the arrays of `source`, and no reference is taken on
// the lineage records. The caller has to make `source` the counted m_parent of `dest`, or Reset
// would free the shared arrays as its own. Arrays already in `dest` are overwritten, not freed, so
// it should be empty. The name, the count, the links, m_parent and m_block are left alone.
void MdlSkelCopyBody(CMdlSkel* dest, const CMdlSkel* source) {
    dest->m_skeletonFlags = source->m_skeletonFlags;
    dest->m_modelSignature = source->m_modelSignature;
    dest->m_visSignature = source->m_visSignature;
    dest->m_classFlags = source->m_classFlags;
    std::memcpy(dest->m_cylinders, source->m_cylinders, sizeof(dest->m_cylinders));
    dest->m_seqCount = source->m_seqCount;
    dest->m_seqs = source->m_seqs;
    dest->m_soundEffectCount = source->m_soundEffectCount;
    dest->m_soundRecordCount = source->m_soundRecordCount;
    dest->m_soundEffects = source->m_soundEffects;
    dest->m_soundPathCount = source->m_soundPathCount;
    dest->m_soundPaths = source->m_soundPaths;
    dest->m_eventCount = source->m_eventCount;
    dest->m_events = source->m_events;
    dest->m_spawnEventCount = source->m_spawnEventCount;
    dest->m_spawnTimes = source->m_spawnTimes;
    dest->m_spawnValues = source->m_spawnValues;
    dest->m_spawnFileCount = source->m_spawnFileCount;
    dest->m_spawnFiles = source->m_spawnFiles;
    dest->m_nodeRefCount = source->m_nodeRefCount;
    dest->m_nodeRefs = source->m_nodeRefs;
    dest->m_geoAnimCount = source->m_geoAnimCount;
    dest->m_geoAnimFlags = source->m_geoAnimFlags;
    dest->m_geoAnims = source->m_geoAnims;
    dest->m_geoAnimKeys = source->m_geoAnimKeys;
    dest->m_visTrackCount = source->m_visTrackCount;
    dest->m_visTracks = source->m_visTracks;
    dest->m_texAnimCount = source->m_texAnimCount;
    dest->m_texAnims = source->m_texAnims;
    dest->m_texAnimKeys = source->m_texAnimKeys;
    dest->m_cloudScaleTracks = source->m_cloudScaleTracks;
    dest->m_colorTracks = source->m_colorTracks;
    dest->m_scalarTracks = source->m_scalarTracks;
    dest->m_vectorTracks = source->m_vectorTracks;
    dest->m_byteTracks = source->m_byteTracks;
    dest->m_actionPointCount = source->m_actionPointCount;
    dest->m_actionPoints = source->m_actionPoints;
    dest->m_typeId = source->m_typeId;
    dest->m_scale = source->m_scale;
    dest->m_impostorDistance = source->m_impostorDistance;
    dest->m_lineageCount = source->m_lineageCount;
    dest->m_lineageNames = source->m_lineageNames;
    dest->m_lineage = source->m_lineage;
}

// Also finds records with a count of zero that are waiting to be destroyed. No reference is added,
// so the caller must acquire the record before anything can flush it.
CMdlRecord* MdlRecordFind(uint32_t kind, const wchar_t* fileName) {
    MdlRecordBase* base = Cache().Find(MdlRecordKeyArg{kind, fileName});
    return base ? FromBase(base) : nullptr;
}

void MdlRecordAdd(CMdlRecord* record) {
    ASSERT(record);
    // The hash must be the one MdlRecordKey::Hash computes, or MdlRecordFind would look in the
    // wrong place.
    Cache().Add(record, StrHashI(record->m_fileName));
}

void MdlRecordAcquire(CMdlRecord* record) {
    ASSERT_MSG(record, "node");
    // Takes a waiting record off the unused list, so a flush cannot destroy it while it is held.
    record->m_unusedLink.Unlink();
    ++record->m_instanceCount;
}

// Only the last release has a further effect: it destroys the record at once if `destroyNow` is
// set, and otherwise starts its waiting time. The record stays in the cache meanwhile.
void MdlRecordRelease(CMdlRecord* record, uint32_t destroyNow) {
    ASSERT(record && record->m_instanceCount);
    if (--record->m_instanceCount)
        return;
    ASSERT_MSG(!record->m_unusedLink.IsLinked(), "!s_unused.IsLinked(this)");
    if (destroyNow) {
        MdlRecordDestroy(record);
        return;
    }
    record->m_expiry = TimeGetMs() + MDL_RECORD_KEEP_MS;
    Unused().Link(record);
}

// The destructor is called by hand because the object was built in a block from MemAlloc. It is
// called through the base type, so it has to be virtual for the derived Reset to run. The one
// MemFree also releases the file name behind the object.
void MdlRecordDestroy(CMdlRecord* record) {
    record->~CMdlRecord();
    MemFree(record);
}

void MdlRecordDestroyUnused() {
    // The head is read anew each time because a destroyed skeleton can append its parent to the
    // list; such records go in the same call, whatever their expiry.
    while (MdlRecordBase* head = Unused().Head())
        MdlRecordDestroy(FromBase(head));
}

void ModelFlushUnused() {
    uint32_t now = TimeGetMs();
    // Records join the tail as they become unused, so expiries ascend from the head; the signed
    // difference keeps the comparison right across the wrap of the millisecond clock.
    while (MdlRecordBase* head = Unused().Head()) {
        // With an expiry of 5 just past the wrap, a clock of 0xFFFFFFF0 gives -21 and the record
        // stays; a clock of 16 gives 11 and it goes. At the exact expiry the difference is 0 and
        // it still stays.
        if (int32_t(now - head->m_expiry) <= 0)
            break;
        MdlRecordDestroy(FromBase(head));
    }
}

void ModelSetKeepUnused(uint32_t flag) {
    s_keepUnused = flag;
}

uint32_t MdlGetKeepUnused() {
    return s_keepUnused;
}

CMdlGeom* MdlGeomRecordCreate(const wchar_t* fileName) {
    return CreateRecord<CMdlGeom>(fileName);
}

CMdlSkel* MdlSkelRecordCreate(const wchar_t* fileName) {
    return CreateRecord<CMdlSkel>(fileName);
}

uint32_t MdlRecordTestCacheCount() {
    uint32_t count = 0;
    for (MdlRecordBase* node = Cache().Head(); node; node = Cache().Next(node))
        ++count;
    return count;
}

uint32_t MdlRecordTestUnusedCount() {
    uint32_t count = 0;
    for (MdlRecordBase* node = Unused().Head(); node; node = Unused().Next(node))
        ++count;
    return count;
}

void MdlRecordTestDestroyUnusedAll() {
    MdlRecordDestroyUnused();
    // The first call empties the unused list; this walk then finds records with a count of zero
    // that never joined it, such as one created and added but never acquired. Starting again from
    // the head matters because destroying a record may change the count of one already passed.
    for (MdlRecordBase* node = Cache().Head(); node;) {
        MdlRecordBase* next = Cache().Next(node);
        if (!node->m_instanceCount) {
            MdlRecordDestroy(FromBase(node));
            next = Cache().Head();   // a destroyed skeleton may have released others
        }
        node = next;
    }
}
