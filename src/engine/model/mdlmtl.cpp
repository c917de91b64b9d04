// Material tables: building one for an effect key, the cache on the geometry record, references,
// the idle queue aged by model time, the material mode and the plain-materials counter.
#include "engine/model/mdlmtl.h"

#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/model/mdltex.h"

namespace {

// How long a table nobody holds is kept: 10 seconds of model time.
const uint32_t IDLE_KEEP_TIME = 1000000;
// FindCached compares this flag with the rest, so a table built while textures were pending is not
// reused once the instance's materials are ready.
const uint32_t BUILD_FLAG_WAIT_TEXTURES = 0x2;

// One state serves the tables of all geometry records. The clock moves only by what
// MdlMtlTableTick is given, and release times are readings of it.
struct MtlState {
    TList<MdlMtlTable> idle{int32_t(offsetof(MdlMtlTable, idleLink))};
    uint32_t clock = 0;
    int32_t plainMaterials = 0;
    uint32_t materialMode = 0;
};

MtlState& MtlStateGet() {
    static MtlState s_state;
    return s_state;
}

// State bits 0x40 and 0x80 together contribute 0x1000 | 0x100 = 0x1100. A change in these bits
// selects another cache entry for the same key.
uint32_t BuildFlags(uint32_t state) {
    uint32_t flags = 0;
    if (!(state & MDL_STATE_MATERIALS_READY) && MtlStateGet().plainMaterials <= 0)
        flags |= BUILD_FLAG_WAIT_TEXTURES;
    if (state & 0x40)
        flags |= 0x1000;
    if (state & 0x80)
        flags |= 0x100;
    if (state & 0x100)
        flags |= 0x800;
    return flags;
}

// `effects`, `firstConst` and `endConst` need no free of their own because they lie in the block
// of `mtls`. Unlinking from both lists is also what lets the loops that destroy the list head
// reach the next table.
void Destroy(MdlMtlTable* table) {
    ASSERT_MSG(!table->refCount, "!refCount");
    for (uint32_t i = 0; i < table->mtlCount; ++i)
        HandleCloseSafe(table->mtls[i]);
    MemFree(table->mtls);
    MemFree(table->constants);
    table->cacheLink.Unlink();
    table->idleLink.Unlink();
    MemDeleteObject(table);
}

// Texture handles are compared as raw bytes, slot by slot. Held and idle tables are both found,
// and taking the reference is left to the caller.
MdlMtlTable* FindCached(CMdlGeom* geom, uint32_t key, const HGrTexture* blitTexs, uint32_t buildFlags) {
    for (MdlMtlTable* table = geom->m_lMtls.Head(); table; table = geom->m_lMtls.Next(table)) {
        if (table->key == key && table->buildFlags == buildFlags &&
            !std::memcmp(table->blitTexs, blitTexs, sizeof(table->blitTexs)))
            return table;
    }
    return nullptr;
}

// The animated constants of binary material `m` under the table's key, appended to its list.
void AddConstants(const MdlMtlTable* table, const CMdlGeom* geom, uint32_t m, TArray<uint32_t>* constants) {
    const MdlBinaryMtls& binary = geom->m_binaryMtls;
    const MdlBinaryMtl& mtl = binary.mtls[m];
    const AmetMtlEffect* entry = table->effects[geom->m_layeredMtls.mtlCount + m];
    uint32_t key = table->key;
    if (key == MDL_MTL_KEY_FLAT || key == MDL_MTL_KEY_EFFECT2)
        return;
    // Without an effect entry the material keeps its own constants, so its whole range is listed;
    // the translucent table lists none.
    if (!entry) {
        if (key == MDL_MTL_KEY_TRANSLUCENT)
            return;
        for (uint32_t c = mtl.firstConst; c < mtl.endConst; ++c)
            constants->Add(c);
        return;
    }
    const uint32_t* kinds = AmetArray(&entry->constType);
    const uint32_t* values = AmetArray(&entry->valueIndex);
    for (uint32_t c = 0; c < entry->constCount; ++c) {
        if (kinds[c] != AMET_CONST_ANIMATED)
            continue;
        // The value is an offset from the material's first constant, summed in 64 bits so it
        // cannot wrap past the check. With firstConst 10, value 3 and constCount 12, number 13 is
        // out of range and 0 is listed instead, or nothing for the translucent key.
        uint64_t number = uint64_t(mtl.firstConst) + values[c];
        if (number < binary.constCount)
            constants->Add(uint32_t(number));
        else if (key != MDL_MTL_KEY_TRANSLUCENT)
            constants->Add(0);
    }
}

void Fill(MdlMtlTable* table, CMdlGeom* geom, const HGrTexture* blitTexs, uint32_t texAnimCount) {
    MdlMtlBuild build = {geom, table->key, blitTexs, texAnimCount, table->buildFlags, 0,
                         (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_BY_PATH) ? ModelEffectDiskTable()
                                                                              : ModelEffectArchiveTable()};
    uint32_t key = table->key;
    const MdlLayeredMtls& layered = geom->m_layeredMtls;
    // Shader numbers run on across materials: layer counts 2, 3 and 1 give first shaders 0, 2 and
    // 5. `firstTex` and `firstUv` below advance the same way.
    uint32_t first = 0;
    for (uint32_t m = 0; m < layered.mtlCount; ++m) {
        table->mtls[m] = MdlLayeredMtlMake(&build, m, first);
        first += layered.mtls[m].layerCount;
    }
    bool special = key == MDL_MTL_KEY_MIP_VIEW || key == MDL_MTL_KEY_FLAT;
    if (key && !special)
        table->effectData = build.effects->effectData;
    const MdlBinaryMtls& binary = geom->m_binaryMtls;
    TArray<uint32_t> constants(64);
    uint32_t firstTex = 0, firstUv = 0;
    for (uint32_t m = 0; m < binary.mtlCount; ++m) {
        uint32_t at = layered.mtlCount + m;
        // This has to come before AddConstants, which reads the effect entry stored here. The two
        // counts around that call form a half-open range into the shared constant list.
        table->mtls[at] = MdlBinaryMtlMake(&build, m, firstTex, firstUv, &table->effects[at]);
        table->firstConst[at] = constants.Count();
        AddConstants(table, geom, m, &constants);
        table->endConst[at] = constants.Count();
        firstTex += binary.mtls[m].texCount;
        firstUv += binary.mtls[m].uvAnimCount;
        uint32_t index;
        if (key && key != MDL_MTL_KEY_TRANSLUCENT && key != MDL_MTL_KEY_EFFECT2 && !special &&
            ModelEffectFindKey(build.effects, key, &index) &&
            (ModelEffectLayered(build.effects, index)->flags & AMET_LAYERED_GLOW))
            build.resultFlags |= MDL_MTL_RESULT_GLOW;
    }
    if (constants.Count()) {
        table->constantCount = constants.Count();
        table->constants = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * constants.Count(), 0, __FILE__, __LINE__));
        std::memcpy(table->constants, constants.Ptr(), sizeof(uint32_t) * constants.Count());
    }
    // The translucent table reports its own flag alone, dropping glow and projection; the mip
    // view, flat and EFFECT2 tables keep 0.
    if (key == MDL_MTL_KEY_TRANSLUCENT)
        table->resultFlags = MDL_MTL_RESULT_TRANSLUCENT;
    else if (!special && key != MDL_MTL_KEY_EFFECT2)
        table->resultFlags = build.resultFlags & (MDL_MTL_RESULT_GLOW | MDL_MTL_RESULT_PROJECTED);
}

void Install(MdlMtlTable** slot, MdlMtlTable* table, CMdlGeom* geom, uint32_t* state) {
    // The old flags go before the new ones come, so a flag both tables share ends up set. The
    // caller already holds its reference on the new table, so if the slot held that same table its
    // count goes 1, 2, 1 and it does not become idle.
    if (*slot) {
        *state &= ~(*slot)->resultFlags;
        MdlMtlTableRelease(geom, *slot);
    }
    *slot = table;
    *state |= table->resultFlags;
}

}  // namespace

void MdlMtlTableBuild(CMdlGeom* geom, uint32_t key, const HGrTexture* blitTexs, uint32_t texAnimCount,
                      MdlMtlTable** slot, uint32_t* state) {
    ASSERT_MSG(blitTexs, "blitTexs");
    if (!MdlTexIsInitialized())
        MdlTexInit();
    uint32_t buildFlags = BuildFlags(*state);
    if (MdlMtlTable* cached = FindCached(geom, key, blitTexs, buildFlags)) {
        // A table taken back into use must leave the idle list, or a later tick would destroy it
        // while it is held.
        if (!cached->refCount)
            cached->idleLink.Unlink();
        ++cached->refCount;
        Install(slot, cached, geom, state);
        return;
    }
    auto* table = MemNewObject<MdlMtlTable>(__FILE__, __LINE__);
    table->key = key;
    std::memcpy(table->blitTexs, blitTexs, sizeof(table->blitTexs));
    table->buildFlags = buildFlags;
    uint32_t count = geom->m_layeredMtls.mtlCount + geom->m_binaryMtls.mtlCount;
    table->mtlCount = count;
    // One zeroed block holds four arrays, the handles and pointers ahead of the 32-bit numbers to
    // keep them aligned. With 8-byte handles and pointers, 3 materials take 72 bytes, the arrays
    // starting at 0, 24, 48 and 60.
    size_t bytes = (sizeof(HGrMaterial) + 2 * sizeof(uint32_t) + sizeof(AmetMtlEffect*)) * size_t(count);
    auto* block = static_cast<uint8_t*>(MemAlloc(bytes ? bytes : 1, MEM_ZERO, __FILE__, __LINE__));
    table->mtls = reinterpret_cast<HGrMaterial*>(block);
    table->effects = reinterpret_cast<const AmetMtlEffect**>(static_cast<void*>(table->mtls + count));
    table->firstConst = reinterpret_cast<uint32_t*>(table->effects + count);
    table->endConst = table->firstConst + count;
    Fill(table, geom, blitTexs, texAnimCount);
    geom->m_lMtls.Link(table);
    Install(slot, table, geom, state);
}

void MdlMtlTableRelease(CMdlGeom* geom, MdlMtlTable* table) {
    ASSERT_MSG(table->refCount, "mtl->refCount");
    ASSERT_MSG(table->cacheLink.IsLinked(), "m_lMtls.IsLinked(mtl)");
    --table->refCount;
    // Recently released tables are found first.
    geom->m_lMtls.Link(table, LIST_LINK_AFTER);
    if (table->refCount)
        return;
    // The tick stops at the first head that is still young, so it relies on the idle list being in
    // order of release.
    table->releaseTime = MtlStateGet().clock;
    MtlStateGet().idle.Link(table);
}

void MdlMtlTableTick(int32_t elapsed) {
    MtlState& s = MtlStateGet();
    int64_t sum = int64_t(s.clock) + elapsed;
    // A clock moved back below zero would make the stored release times meaningless, so the idle
    // tables go and time restarts at 0.
    if (sum < 0) {
        s.clock = 0;
        MdlMtlTableFlushIdle();
        return;
    }
    s.clock = uint32_t(sum);
    while (MdlMtlTable* head = s.idle.Head()) {
        // The unsigned difference stays right when the clock wraps past 32 bits. An age of exactly
        // IDLE_KEEP_TIME is already too old.
        if (s.clock - head->releaseTime < IDLE_KEEP_TIME)
            break;
        Destroy(head);
    }
}

void MdlMtlTableFlushIdle() {
    while (MdlMtlTable* head = MtlStateGet().idle.Head())
        Destroy(head);
}

// Destroy asserts a zero count, so the instances of the record must have released their tables
// first.
void MdlMtlTableDestroyAll(CMdlGeom* geom) {
    while (MdlMtlTable* table = geom->m_lMtls.Head())
        Destroy(table);
}

uint32_t MdlMtlTableTestIdleCount() {
    uint32_t count = 0;
    for (MdlMtlTable* table = MtlStateGet().idle.Head(); table; table = MtlStateGet().idle.Next(table))
        ++count;
    return count;
}

void ModelSetMaterialMode(uint32_t mode) {
    // FindCached does not compare the mode, so idle tables made under the old one are dropped
    // rather than found again.
    if (mode != MtlStateGet().materialMode)
        MdlMtlTableFlushIdle();
    MtlStateGet().materialMode = mode;
}

uint32_t ModelGetMaterialMode() {
    return MtlStateGet().materialMode;
}

uint32_t MdlGetMaterialMode() {
    return MtlStateGet().materialMode;
}

// Requests are counted, so they nest: two calls with true need two with false before BuildFlags
// sees 0 again.
void ModelSetPlainMaterials(bool on) {
    MtlStateGet().plainMaterials += on ? 1 : -1;
}

int32_t MdlGetPlainMaterials() {
    return MtlStateGet().plainMaterials;
}
