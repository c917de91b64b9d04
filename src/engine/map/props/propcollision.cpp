// Implements propcollision.h.
#include "engine/map/props/propcollision.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/map/props/props.h"
#include "engine/map/services/mspathpack.h"

namespace {

// Compared with a point's distance from a line before the prop's scale is applied, so at scale 2 a
// dropped point may lie almost 4 world units off.
const float SIMPLIFY_TOLERANCE = 2.0f;  // model units
// A record is this fixed part followed by as many 8-byte footprint points as its byte 47 says:
// with 2 points it takes 48 + 16 = 64 bytes.
const uint32_t RECORD_BYTES = 48;
const uint32_t FOOTPRINT_POINT_BYTES = 8;

// Copies the bytes because record fields sit at offsets such as 2 and 38, which are not aligned
// for a float.
float FloatAt(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The radius value of a model's info pairs: that of the first pair with key 0, else of the last.
float RadiusOf(const TArray<ModelFileRecord>& info) {
    // Also keeps Count() - 1 below from wrapping.
    if (!info.Count())
        return 0.0f;
    const ModelFileRecord* chosen = &info[info.Count() - 1];
    for (const ModelFileRecord& pair : info) {
        if (!pair.words[0]) {
            chosen = &pair;
            break;
        }
    }
    return FloatAt(reinterpret_cast<const uint8_t*>(&chosen->words[1]));
}

// Moves the innermost task of the pass's progress to `done` of its range, without ending it.
void ReportProgress(MsProgress* progress, float done) {
    if (!progress)
        return;
    // Needs at least one task on the list. The task's range is mapped onto the whole: a task from
    // 0.2 to 0.6 that is half done gives 0.4.
    const MsProgressTask& task = progress->m_tasks[progress->m_tasks.Count() - 1];
    progress->fraction = task.start + (task.end - task.start) * done;
    if (progress->callback) {
        progress->reported = progress->fraction;
        progress->callback(nullptr, progress->user, progress->fraction);
    }
}

// A point that is a seed or ends a polyline anchors no run of merged points.
bool AnchorsRun(const PropOutlinePoint& a) {
    return !(a.flags & (PROP_POINT_SEED | PROP_POINT_OPEN));
}

// B may be merged into the edge from A to C.
bool Mergeable(const PropOutlinePoint& a, const PropOutlinePoint& b, const PropOutlinePoint& c) {
    if ((b.flags & PROP_POINT_OPEN) || b.flags != a.flags || b.layer != a.layer || b.portal != a.portal)
        return false;
    // (nx, ny) is perpendicular to A-C, so once it has about unit length the difference of the two
    // dot products is B's distance from that line. A (0, 0), B (5, 1.9) and C (10, 0) give the
    // normal (0, -1) and a distance of 1.9, which merges.
    float nx = c.y - a.y, ny = a.x - c.x;
    float unit = MathRsqrtFast(nx * nx + ny * ny);
    nx *= unit;
    ny *= unit;
    return std::abs(nx * b.x + ny * b.y - (nx * a.x + ny * a.y)) < SIMPLIFY_TOLERANCE;
}

bool SameSpot(const PropCollisionPoint& a, const PropCollisionPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

PropCollisionModel::~PropCollisionModel() {
    // The name is the copy that PropCollisionGetModel made with StrDup.
    MemFree(const_cast<wchar_t*>(m_key.m_str));
}

PropCollisionBuilder::PropCollisionBuilder() : m_cacheModels(offsetof(PropCollisionModel, m_link)) {}

PropCollisionBuilder::~PropCollisionBuilder() {
    // The table links the models through m_link and the builder deletes them; unlinking first
    // makes Head() move on to the next model.
    while (PropCollisionModel* model = m_cacheModels.Head()) {
        model->m_link.Unlink();
        delete model;
    }
}

// Opens a model's file once per builder. The returned points lie inside m_cachePoints, which grows
// when another model is read, so they must be used before the next call.
bool PropCollisionGetModel(PropCollisionBuilder* builder, const wchar_t* name, uint32_t* count,
                           const PropOutlinePoint** points, float* radius) {
    PropCollisionModel* model = builder->m_cacheModels.Find(name);
    if (!model) {
        // The bloat runs during downloads: a model that has not arrived fails it, to be run again.
        uint32_t id = ExtractArchiveFileId(name, nullptr);
        // Checked before an entry is made, so a model that is still missing leaves nothing cached
        // and a later call looks again. A name that gives id 0 skips the check.
        if (id && !FileExistsId(nullptr, id, 0)) {
            LogMsg(2, "Prop FileExists: %08x", id);
            return false;
        }
        model = new PropCollisionModel;
        model->m_key.m_str = StrDup(name);
        model->pointCount = 0;
        model->firstPoint = builder->m_cachePoints.Count();
        model->radius = 0.0f;
        // The entry goes in before the file is opened, so a model without collision data is cached
        // too, with no points and radius 0.
        builder->m_cacheModels.Add(model, StrHashI(name));
        if (HFile file = ModelOpenCollisionData(name, nullptr)) {
            TArray<ModelFileRecord> records;
            builder->m_cacheInfo.SetCount(0);
            ModelFileReadInfo(file, nullptr, nullptr, &records, &builder->m_cacheInfo);
            HandleClose(file);
            // The cast below reads the records as outline points: the first word holds the layer,
            // flags, portal and target bytes, the other three x, y and z.
            static_assert(sizeof(ModelFileRecord) == sizeof(PropOutlinePoint));
            builder->m_cachePoints.AddRange(reinterpret_cast<const PropOutlinePoint*>(records.Ptr()), records.Count());
            model->pointCount = records.Count();
            model->radius = RadiusOf(builder->m_cacheInfo);
        }
    }
    *count = model->pointCount;
    *points = model->pointCount ? &builder->m_cachePoints[model->firstPoint] : nullptr;
    *radius = model->radius;
    return true;
}

// A failure part way leaves the radii of earlier records written and their points in the builder;
// PropCollisionBuild then drops its builder without output.
bool PropCollisionAddProps(PropCollisionBuilder* builder, uint32_t count, uint32_t bytes, uint8_t* records,
                           const wchar_t* names) {
    if (count && !names)
        return false;
    MsPathPack pack;
    if (names)
        MsPathPackInit(&pack, names);
    // 64 bits wide, so the sums in the two bounds checks cannot wrap.
    uint64_t at = 0;
    float done = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        // The fixed part must fit before byte 47, the footprint's point count, may be read.
        if (at + RECORD_BYTES > bytes)
            return false;
        uint8_t* record = records + at;
        uint32_t footprint = record[47];
        if (at + RECORD_BYTES + uint64_t(footprint) * FOOTPRINT_POINT_BYTES > bytes)
            return false;
        uint16_t modelIndex;
        std::memcpy(&modelIndex, record, sizeof(modelIndex));
        const wchar_t* name = MsPathPackGetName(pack, modelIndex);
        if (!name)
            return false;
        uint32_t pointCount;
        const PropOutlinePoint* points;
        float radius;
        if (!PropCollisionGetModel(builder, name, &pointCount, &points, &radius))
            return false;
        // Footprint points are world positions already, so neither the prop's position nor its
        // scale is applied to them.
        const uint8_t* foot = record + RECORD_BYTES;
        for (uint32_t k = 0; k < footprint; ++k, foot += FOOTPRINT_POINT_BYTES)
            builder->groundPoints.Add({FloatAt(foot), FloatAt(foot + 4), 0.0f, 0, 0, 0, 0});
        // Without this end an edge would run from the footprint to whichever ground point is added
        // next.
        if (footprint)
            builder->groundPoints[builder->groundPoints.Count() - 1].flags = PROP_POINT_OPEN;
        float scale = FloatAt(record + 38);
        float partitionRadius = scale * radius;
        // The radius goes back into the record even when the prop takes no collision: scale 2 and
        // model radius 40 store 80.
        std::memcpy(record + 42, &partitionRadius, sizeof(partitionRadius));
        if (pointCount && !(record[46] & PROP_FLAG_NO_COLLISION)) {
            Vec3 position = {FloatAt(record + 2), FloatAt(record + 6), FloatAt(record + 10)};
            PropCollisionAddOutline(builder, i, pointCount, points, position, FloatAt(record + 26),
                                    FloatAt(record + 30), scale);
        }
        done += 1.0f / float(count);
        ReportProgress(builder->progress, done);
        at += RECORD_BYTES + uint64_t(footprint) * FOOTPRINT_POINT_BYTES;
    }
    return true;
}

bool PropCollisionBuild(uint32_t count, uint32_t bytes, uint8_t* records, const wchar_t* names, MsProgress* progress,
                        TArray<PropCollisionPoint>* points, TArray<uint16_t>* layerProps,
                        TArray<PropPortalPoint>* portals) {
    PropCollisionBuilder builder;
    builder.progress = progress;
    if (!PropCollisionAddProps(&builder, count, bytes, records, names))
        return false;
    PropCollisionOutput(builder, points, layerProps, portals);
    return true;
}

void PropCollisionSimplify(const PropOutlinePoint* first, const PropOutlinePoint* end, TArray<PropOutlinePoint>* out) {
    // A is kept, B runs ahead while it can be merged, and the B that stops the run is the next A.
    // B is tested against its direct successor, so the last point has none and is always kept.
    const PropOutlinePoint* a = first;
    while (a < end) {
        out->Add(*a);
        const PropOutlinePoint* b = a + 1;
        if (AnchorsRun(*a)) {
            while (b + 1 < end && Mergeable(*a, *b, *(b + 1)))
                ++b;
        }
        a = b;
    }
}

bool PropCollisionAddOutline(PropCollisionBuilder* builder, uint32_t propIndex, uint32_t count,
                             const PropOutlinePoint* points, const Vec3& position, float forwardX, float forwardY,
                             float scale) {
    ASSERT_MSG(!builder->m_tmpPointArray.Count(), "!m_tmpPointArray.Count()");
    PropCollisionSimplify(points, points + count, &builder->m_tmpPointArray);

    // No rounded point equals this start value, so the first point of an outline is never taken
    // for a duplicate.
    const float inf = std::numeric_limits<float>::infinity();
    PropCollisionPoint last = {inf, inf, inf, 0, 0, 0, 0};
    uint32_t lastLayer = 255;
    uint32_t maxLayer = 0, maxPortal = 0;
    for (const PropOutlinePoint& q : builder->m_tmpPointArray) {
        PropCollisionPoint p;
        // Forward (0, 1) leaves the outline as it is and (0, -1) turns it half round: (3, 1)
        // becomes (-3, -1). Z is scaled and moved but not turned.
        p.x = float(MathRoundToInt(position.x + scale * (q.x * forwardY + q.y * forwardX)));
        p.y = float(MathRoundToInt(position.y + scale * (q.y * forwardY - q.x * forwardX)));
        p.z = position.z + scale * q.z;
        // Rounding can bring neighbours together, and a repeat would make an edge of no length.
        // After an end the same spot starts a new polyline, so it stays.
        if (SameSpot(p, last) && q.layer == lastLayer && !(last.flags & PROP_POINT_OPEN))
            continue;
        // Local layer n becomes layerCount + n, and 0 stays the ground. Both counters rise only
        // after the loop, so one prop's points share the same base.
        p.layer = q.layer ? q.layer + builder->layerCount : 0;
        p.flags = q.flags;
        p.portal = 0;
        p.targetLayer = 0;
        if (q.portal) {
            p.portal = uint16_t(q.portal + builder->portalCount);
            p.targetLayer = uint16_t(q.targetLayer ? q.targetLayer + builder->layerCount : 0);
            p.flags |= PROP_POINT_PORTAL;
            maxPortal = std::max<uint32_t>(maxPortal, q.portal);
        }
        (q.layer ? builder->layerPoints : builder->groundPoints).Add(p);
        maxLayer = std::max<uint32_t>(maxLayer, q.layer);
        last = p;
        lastLayer = q.layer;
    }
    builder->m_tmpPointArray.SetCount(0);
    // Rises by the highest local number, not by how many portals were met, so unused numbers in
    // between are taken as well.
    builder->portalCount = uint16_t(builder->portalCount + maxPortal);
    if (!maxLayer)
        return false;
    // The first prop with layers also creates entry 0: with 2 layers the table grows from 0 to 3
    // entries, 0 for the ground and propIndex twice. Later the table already ends at `first`.
    uint32_t grown = builder->layerProps.Count(), first = builder->layerCount + 1;
    builder->layerProps.SetCount(first + maxLayer);
    for (uint32_t layer = grown; layer < first + maxLayer; ++layer)
        builder->layerProps[layer] = layer < first ? 0 : uint16_t(propIndex);
    builder->layerCount += maxLayer;
    return true;
}

void PropCollisionOutput(const PropCollisionBuilder& builder, TArray<PropCollisionPoint>* points,
                         TArray<uint16_t>* layerProps, TArray<PropPortalPoint>* portals) {
    points->SetCount(0);
    points->AddRange(builder.groundPoints.Ptr(), builder.groundPoints.Count());
    points->AddRange(builder.layerPoints.Ptr(), builder.layerPoints.Count());
    layerProps->SetCount(0);
    layerProps->AddRange(builder.layerProps.Ptr(), builder.layerProps.Count());
    const TArray<PropCollisionPoint>& ground = builder.groundPoints;
    // An edge needs a following point, so a portal flag on the last ground point yields no pair.
    // The pairs are appended to `portals`, while the other two arrays are replaced.
    for (uint32_t i = 0; i + 1 < ground.Count(); ++i) {
        if (ground[i].flags & PROP_POINT_PORTAL) {
            portals->Add({ground[i].x, ground[i].y, ground[i].z});
            portals->Add({ground[i + 1].x, ground[i + 1].y, ground[i + 1].z});
        }
    }
}
