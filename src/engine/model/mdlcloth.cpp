// The cloths of an instance: made of the geometry's bloated cloth records at build, stepped every
// frame under gravity and the wind, and switched to their lighter level at low detail.
#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdevice.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdldecompcloth.h"
#include "engine/model/mdldecompint.h"

namespace {

const uint32_t CAPS_NORMALIZED_CLOTH = 0x100;
const uint8_t CLOTH_DOUBLE_SIDED = 0x01;
const uint32_t MIN_RIGIDNESS = 1;
// Runnable rejects anything outside 1 to 31 before a cloth is made; the value goes to
// GrClothUpdate with every step.
const uint32_t MAX_RIGIDNESS = 31;
const float GRAVITY = 980.0f;
// A bit of the instance's m_detail that records which level the cloths were last switched to, so
// IMdlAnimCloth can tell when a switch is due.
const uint32_t DETAIL_CLOTH_LOW = 0x100;

// Where the arrays of a bloated cloth record lie.
struct ClothRecord {
    const uint8_t* at;
    uint32_t groupCount, transformCount, texSets, vertexCount, indexCount, lockCount, attachedCount, softLockCount;
    uint32_t edgeCount, reducedEdgeCount, reducedVertexCount, reducedIndexCount;
    uint8_t flags, rigidness;
    float weight;
    const uint32_t *groupSizes, *transforms, *vertexGroups;
    const float* vertices;
    const uint16_t* indices;
    const uint8_t* attached;
    const float* softLocks;
    const uint16_t *edges, *reducedEdges, *reducedIndices, *sources;
    const float *restLengths, *reducedRestLengths, *weights;

    // Reads the header field by field and then lays the pointers over the arrays behind it. MdlGet
    // is used because several fields sit at odd or unaligned offsets, such as the weight at 13.
    // Nothing is copied or checked against the record's size, so the record must be complete and
    // must outlive this view.
    explicit ClothRecord(const uint8_t* record) : at(record) {
        groupCount = MdlGet<uint32_t>(record + 0);
        transformCount = MdlGet<uint32_t>(record + 4);
        flags = record[12];
        weight = MdlGet<float>(record + 13);
        rigidness = record[17];
        texSets = record[19];
        vertexCount = MdlGet<uint16_t>(record + 20);
        indexCount = MdlGet<uint32_t>(record + 22);
        lockCount = MdlGet<uint32_t>(record + 26);
        attachedCount = MdlGet<uint32_t>(record + 30);
        softLockCount = MdlGet<uint16_t>(record + 34);
        edgeCount = MdlGet<uint16_t>(record + 36);
        reducedEdgeCount = MdlGet<uint16_t>(record + 38);
        reducedVertexCount = MdlGet<uint16_t>(record + 40);
        reducedIndexCount = MdlGet<uint32_t>(record + 42);
        const uint8_t* p = record + MDL_CLOTH_HEADER_BYTES;
        // Returns the current position and moves past the array. The order of the calls below is
        // therefore the storage layout, and swapping two of them would misplace everything after.
        auto take = [&p](size_t bytes) {
            const uint8_t* here = p;
            p += bytes;
            return here;
        };
        groupSizes = reinterpret_cast<const uint32_t*>(take(4 * size_t(groupCount)));
        transforms = reinterpret_cast<const uint32_t*>(take(4 * size_t(transformCount)));
        // A soft-locked cloth stores a group entry for each vertex, any other cloth just for its
        // locked ones. With 6 vertices and 3 locks that is 24 bytes against 12.
        uint32_t grouped = (flags & MDL_CLOTH_FLAG_SOFT_LOCK) ? vertexCount : lockCount;
        vertexGroups = reinterpret_cast<const uint32_t*>(take(4 * size_t(grouped)));
        // Each vertex takes 12 bytes plus 8 for every texture set, so 20 bytes with one set.
        vertices = reinterpret_cast<const float*>(take(size_t(vertexCount) * (12 + 8 * size_t(texSets))));
        indices = reinterpret_cast<const uint16_t*>(take(2 * size_t(indexCount)));
        attached = take(size_t(MDL_CLOTH_ATTACHED_BYTES) * attachedCount);
        softLocks = reinterpret_cast<const float*>(take(4 * size_t(softLockCount)));
        edges = reinterpret_cast<const uint16_t*>(take(4 * size_t(edgeCount)));
        restLengths = reinterpret_cast<const float*>(take(4 * size_t(edgeCount)));
        reducedEdges = reinterpret_cast<const uint16_t*>(take(4 * size_t(reducedEdgeCount)));
        reducedRestLengths = reinterpret_cast<const float*>(take(4 * size_t(reducedEdgeCount)));
        reducedIndices = reinterpret_cast<const uint16_t*>(take(2 * size_t(reducedIndexCount)));
        // One entry for each vertex the lighter level drops: going from 6 vertices to 4 leaves 2
        // entries, which take 24 bytes of weights and 12 bytes of sources. The reduced count must
        // not exceed the full one, as the subtraction is unsigned.
        uint32_t transitions = (flags & MDL_CLOTH_FLAG_NO_LOD) ? 0 : vertexCount - reducedVertexCount;
        weights = reinterpret_cast<const float*>(take(12 * size_t(transitions)));
        sources = reinterpret_cast<const uint16_t*>(take(6 * size_t(transitions)));
    }
};

// The values the simulation divides by or loops over must be sound.
bool Runnable(const ClothRecord& r) {
    // Where soft locks are present and flagged, there must be one for each vertex that is not
    // locked: 10 vertices with 4 locked need 6.
    bool softLocks =
        !r.softLockCount || !(r.flags & MDL_CLOTH_FLAG_SOFT_LOCK) || r.softLockCount == r.vertexCount - r.lockCount;
    // The weight must be above zero and finite because IMdlAnimCloth divides the wind by it on
    // every step.
    return r.rigidness >= MIN_RIGIDNESS && r.rigidness <= MAX_RIGIDNESS && std::isfinite(r.weight) && r.weight > 0 &&
           softLocks;
}

HGrCloth MakeCloth(const ClothRecord& r) {
    uint32_t flags = (r.flags & CLOTH_DOUBLE_SIDED) ? GR_CLOTH_DOUBLE_SIDED : 0;
    // Without a device (tests of other modules) nothing tells what normals the device needs.
    if (GrDeviceHasDefault() && !(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_NORMALIZED_CLOTH))
        flags |= GR_CLOTH_NORMALIZE;
    if (r.flags & MDL_CLOTH_FLAG_SOFT_LOCK)
        flags |= GR_CLOTH_SOFT_LOCK;
    HGrCloth cloth = GrClothCreate(r.texSets, r.vertexCount, r.vertices, r.indexCount, r.indices, r.lockCount,
                                   r.vertexGroups, r.groupCount, r.groupSizes, r.transformCount, r.transforms, flags);
    if (!cloth)
        return nullptr;
    // From here on one failed step clears the flag and the remaining steps are skipped.
    bool made = GrClothSetConstraints(cloth, 0, r.edgeCount, r.edges, r.restLengths);
    if (made && !(r.flags & MDL_CLOTH_FLAG_NO_LOD)) {
        // The lighter level has to be added before its constraints, which are addressed to level
        // 1.
        made =
            GrClothAddLod(cloth, r.reducedVertexCount, r.reducedIndexCount, r.reducedIndices, r.weights, r.sources) &&
            GrClothSetConstraints(cloth, 1, r.reducedEdgeCount, r.reducedEdges, r.reducedRestLengths);
    }
    for (uint32_t a = 0; made && a < r.attachedCount; ++a) {
        const uint8_t* record = r.attached + size_t(MDL_CLOTH_ATTACHED_BYTES) * a;
        // The record's second word is passed before its first; the two vectors and the last number
        // follow in storage order.
        made = GrClothAddCollider(cloth, MdlGet<uint32_t>(record + 4), MdlGet<uint32_t>(record),
                                  {MdlGet<float>(record + 8), MdlGet<float>(record + 12), MdlGet<float>(record + 16)},
                                  {MdlGet<float>(record + 20), MdlGet<float>(record + 24), MdlGet<float>(record + 28)},
                                  MdlGet<float>(record + 32));
    }
    if (made && r.softLockCount)
        made = GrClothSetSoftLock(cloth, r.softLockCount, r.softLocks);
    if (made)
        return cloth;
    // A half-made cloth is closed here, so the caller gets either a complete cloth or null.
    HandleClose(cloth);
    return nullptr;
}

}  // namespace

bool MdlClothBuild(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* materials) {
    const CMdlGeom* geom = instance->m_geom;
    if (!geom->m_clothCount)
        return true;
    instance->m_cloths =
        static_cast<HGrCloth*>(MemAlloc(sizeof(HGrCloth) * geom->m_clothCount, MEM_ZERO, __FILE__, __LINE__));
    for (uint32_t i = 0; i < geom->m_clothCount; ++i) {
        ClothRecord record(geom->m_clothHdrs[i]);
        HGrCloth cloth = Runnable(record) ? MakeCloth(record) : nullptr;
        if (!cloth) {
            wchar_t* display = FileMakeDisplayName(geom->m_fileName);
            LogMsgUnicode(2, L"Model: cloth %u of '%s' cannot be made", i, display);
            MemFree(display);
            // Cloths made before the failure stay on the instance. MdlBuild answers the false
            // result with MdlAttachRelease and puts up the placeholder ring.
            return false;
        }
        instance->m_cloths[i] = cloth;
        // Counts the cloths made so far, so that a release after a failure closes exactly those.
        ++instance->m_clothParts;
        parts->Add(cloth);
        // The material index lies at byte 8, which ClothRecord does not read. It is added together
        // with the part to keep the two lists parallel.
        materials->Add(MdlGet<uint32_t>(geom->m_clothHdrs[i] + 8));
    }
    return true;
}

void MdlClothRelease(CMdlInstance* instance) {
    if (instance->m_cloths) {
        for (uint32_t i = 0; i < instance->m_clothParts; ++i)
            HandleCloseSafe(instance->m_cloths[i]);
        MemFree(instance->m_cloths);
        instance->m_cloths = nullptr;
    }
    // With the array pointer cleared and the count at zero, a second release does nothing.
    instance->m_clothParts = 0;
}

uint32_t MdlClothMaterial(const CMdlInstance* instance, uint32_t cloth) {
    return MdlGet<uint32_t>(instance->m_geom->m_clothHdrs[cloth] + 8);
}

void IMdlAnimCloth(CMdlInstance* instance, int32_t delta, bool maySwitch) {
    if (!instance->m_clothParts)
        return;
    uint32_t level = instance->m_detail & MDL_DETAIL_LEVELS;
    // Detail levels 2 and 4 use the lighter cloth, the others the full one.
    bool low = level == 2 || level == 4;
    // The cloths are switched when the wanted level differs from the recorded one. If switching is
    // not allowed now, the difference remains and is caught by a later call that allows it.
    if (maySwitch && low != ((instance->m_detail & DETAIL_CLOTH_LOW) != 0)) {
        for (uint32_t i = 0; i < instance->m_clothParts; ++i)
            GrClothSetLod(instance->m_cloths[i], low ? 1 : 0);
        instance->m_detail ^= DETAIL_CLOTH_LOW;
    }
    GrVec3 wind = MdlWindVector();
    // The render model's parts are ordered meshes, clouds, cloths. With 2 geosets and 1 cloud
    // part, cloth 0 is part 3.
    uint32_t first = instance->m_geom->m_geoCount + instance->m_cloudParts;
    for (uint32_t i = 0; i < instance->m_clothParts; ++i) {
        ClothRecord record(instance->m_geom->m_clothHdrs[i]);
        float w = record.weight;
        // The wind is divided by the weight while gravity is multiplied by it: at weight 2, a wind
        // of (10, 0, 0) gives (5, 0, 1960). The time step is converted to seconds first.
        GrClothUpdate(instance->m_cloths[i], float(delta) * MDL_SECONDS_PER_TIME, record.rigidness, instance->m_grModel,
                      first + i, {wind.x / w, wind.y / w, wind.z / w + GRAVITY * w}, w);
    }
}
