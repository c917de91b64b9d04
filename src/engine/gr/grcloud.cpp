// The particle clouds of grcloud.h: random ranges, creation, emitters, obstacles and the update.
#include "engine/gr/grcloud.h"

#include <cmath>
#include <cstdlib>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grcloudint.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/grwarn.h"

namespace {

// Simulates clouds of particles. A cloud owns its particles, emitters and obstacles; GrCloudCreate
// and the setters prepare these, and GrCloudUpdate runs a frame. It first ages and moves the
// particles already there, then lets the enabled emitters place new ones along the curve they
// travelled, each newborn being moved on for what is left of the frame. That order keeps newborns
// from being moved twice. Both stages feed one box, which becomes the cloud's bounds. All chance
// comes from std::rand, whose state is shared by the whole program.
const float GR_CLOUD_TWO_PI = 6.2831855f;
// An emitter reserves room for at most this many of its particles.
const double GR_CLOUD_ROOM_PER_EMITTER = 128;
// Vertex format of the model emitter's vertex list: position and normal.
const uint32_t GR_CLOUD_MODEL_FVF = GR_FVF_POSITION | GR_FVF_NORMAL;

float Extent(const GrRange& range) {
    return range.max - range.min;
}

bool RangeIsZero(const GrRange& range) {
    return range.min != 0 || Extent(range) != 0 ? false : true;
}

float PlaneValue(const GrPlane& plane, const GrVec3& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d;
}

float MaximumLifetime(const CIGrCloud* cloud) {
    return cloud->m_lifetime.min + Extent(cloud->m_lifetime);
}

struct Box {
    bool empty = true;
    GrVec3 min = {};
    GrVec3 max = {};

    void Extend(const GrVec3& p) {
        if (empty) {
            min = max = p;
            empty = false;
            return;
        }
        min = {MathMinF(min.x, p.x), MathMinF(min.y, p.y), MathMinF(min.z, p.z)};
        max = {MathMaxF(max.x, p.x), MathMaxF(max.y, p.y), MathMaxF(max.z, p.z)};
    }
};

// The cubic Hermite path of an emitter over one update.
struct Path {
    // Coefficients of a*u^3 + b*u^2 + c*u + d, with u running from 0 at the start of the update to
    // 1 at its end.
    GrVec3 a, b, c, d;

    GrVec3 Point(float u) const {
        return GrVec3Add(GrVec3Scale(GrVec3Add(GrVec3Scale(GrVec3Add(GrVec3Scale(a, u), b), u), c), u), d);
    }
    // The slope per unit of u, 3a*u^2 + 2b*u + c, not per second; Birth divides it by the update's
    // length to get a velocity.
    GrVec3 Derivative(float u) const {
        return GrVec3Add(GrVec3Scale(GrVec3Add(GrVec3Scale(a, 3 * u), GrVec3Scale(b, 2)), u), c);
    }
};

// Factor 1 takes out the part of the vector along the normal, factor 2 mirrors it. With n = (0, 0,
// 1), (3, 0, -4) becomes (3, 0, 0) or (3, 0, 4). The normal must have length 1.
void RemoveNormal(GrVec3* v, const GrVec3& n, float factor) {
    *v = GrVec3Add(*v, GrVec3Scale(n, -factor * GrVec3Dot(*v, n)));
}

// Runs the obstacles over one step of a particle from `oldPosition`; false when it died.
bool HitObstacles(const CIGrCloud* cloud, CloudParticle* particle, const GrVec3& oldPosition, GrVec3 oldVelocity,
                  float t) {
    for (const CloudObstacle& obstacle : cloud->m_obstacles) {
        const GrVec3 n = {obstacle.plane.x, obstacle.plane.y, obstacle.plane.z};
        float s1 = PlaneValue(obstacle.plane, particle->position);
        float s0 = PlaneValue(obstacle.plane, oldPosition);
        // Only a crossing from the front to the plane or behind it counts. Particles that start
        // behind pass freely, so an obstacle works from one side.
        if (!(s1 <= 0 && s0 > 0))
            continue;
        if (obstacle.type == GR_CLOUD_OBSTACLE_KILL)
            return false;
        // Share of the step before contact: s0 = 3 and s1 = -1 give 0.75. The test above makes the
        // divisor positive and keeps f above 0 and at most 1.
        float f = s0 / (s0 - s1);
        particle->position = GrVec3Add(oldPosition, GrVec3Scale(GrVec3Sub(particle->position, oldPosition), f));
        particle->velocity = GrVec3Add(oldVelocity, GrVec3Scale(GrVec3Sub(particle->velocity, oldVelocity), f));
        if (PlaneValue(obstacle.plane, GrVec3Add(particle->position, particle->velocity)) > 0) {
            RemoveNormal(&particle->velocity, n, 1);
            RemoveNormal(&oldVelocity, n, 1);
            RemoveNormal(&particle->acceleration, n, 1);
        }
        switch (obstacle.type) {
        case GR_CLOUD_OBSTACLE_BOUNCE:
            RemoveNormal(&particle->velocity, n, 2);
            RemoveNormal(&oldVelocity, n, 2);
            break;
        case GR_CLOUD_OBSTACLE_SLIDE:
            break;
        case GR_CLOUD_OBSTACLE_STICK:
            // The acceleration goes too, or Advance would pull the particle off again by gravity.
            // Skipping the rest leaves it at the point of contact.
            particle->velocity = oldVelocity = particle->acceleration = {0, 0, 0};
            continue;
        default:
            ASSERT_NO_SWITCH_CASE(obstacle->type);
        }
        particle->velocity = GrVec3Scale(particle->velocity, 1 - obstacle.damping);
        oldVelocity = GrVec3Scale(oldVelocity, 1 - obstacle.damping);
        // Spends what is left of the step at the new velocity: with t = 0.1 and f = 0.75, another
        // 0.025 s.
        particle->position = GrVec3Add(particle->position, GrVec3Scale(particle->velocity, t * (1 - f)));
    }
    return true;
}

// Advances particles `first` .. last by `t`; the dead are replaced by the last one.
void Advance(CIGrCloud* cloud, uint32_t first, float t, Box* box) {
    TArray<CloudParticle>& particles = cloud->m_particleArray;
    const float k = cloud->m_drag;
    // Runs backwards because a deletion moves the last particle into slot i. That one has already
    // been advanced; going forwards, it would be passed over.
    for (uint32_t i = particles.Count(); i-- > first;) {
        CloudParticle& p = particles[i];
        p.age += t;
        bool alive = !(p.age > p.lifetime);
        if (alive) {
            const GrVec3 oldPosition = p.position;
            const GrVec3 oldVelocity = p.velocity;
            // Adding half of the change in velocity makes the path exact under constant
            // acceleration. From rest at -10 with t = 0.1 and no drag, the particle falls 0.05 and
            // ends at speed 1.
            const GrVec3 dv = GrVec3Scale(GrVec3Sub(p.acceleration, GrVec3Scale(p.velocity, k)), t);
            p.position = GrVec3Add(p.position, GrVec3Scale(GrVec3Add(p.velocity, GrVec3Scale(dv, 0.5f)), t));
            p.velocity = GrVec3Add(p.velocity, dv);
            if (cloud->m_obstacles.Count())
                alive = HitObstacles(cloud, &p, oldPosition, oldVelocity, t);
        }
        if (!alive) {
            particles.DeleteUnordered(i);
            continue;
        }
        box->Extend(p.position);
    }
}

// The vertices (position and normal) of a random listed submodel of the emitter's model, when
// it is a geoset.
void ModelVertices(const CloudEmitter& emitter, TArray<float>* vertices) {
    // One submodel is drawn per call, so all births of an update share it. GrCloudSetEmitterModel,
    // which sets the model, refuses an empty list, so the count isn't zero.
    uint32_t submodel = emitter.submodels[GrRandomInt() % emitter.submodels.Count()];
    CIGrIdObject* geometry = IGrModelGetPartGeometry(emitter.model, submodel);
    if (!geometry || geometry->GetType() != DDI_TYPE_GEOSET)
        return;
    const CIGrGeosetData* data = static_cast<CIGrGeoset*>(geometry)->m_data;
    uint32_t transformCount = 0;
    const GrMatrix* transforms = IGrModelGetPartTransforms(emitter.model, submodel, &transformCount);
    if (!data->m_vertexCount || !transformCount)
        return;
    vertices->SetCount(data->m_vertexCount * 6);
    ConvertFvf(vertices->Ptr(), 0, GR_CLOUD_MODEL_FVF, data->m_vertices, data->m_vertexFvf, data->m_vertexCount,
               transforms, true);
}

GrVec3 Row(const GrMatrix& m, uint32_t row) {
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

// The shape offset of a birth; a model emitter may also move the birth onto one of its vertices.
GrVec3 ShapeOffset(const CloudEmitter& emitter, const TArray<float>& modelVertices, GrVec3* position) {
    if (emitter.shape == GR_CLOUD_EMIT_MODEL && modelVertices.Count()) {
        const float* v = &modelVertices[(GrRandomInt() % (modelVertices.Count() / 6)) * 6];
        *position = {v[0], v[1], v[2]};
        if (RangeIsZero(emitter.spread))
            return {0, 0, 0};
        return GrRangeRandomHemisphere(emitter.spread, {v[3], v[4], v[5]});
    }
    if (RangeIsZero(emitter.spread))
        return {0, 0, 0};
    const GrMatrix& m = emitter.transform;
    switch (emitter.shape) {
    case GR_CLOUD_EMIT_CIRCLE: {
        float angle = float(GrRandomInt()) / 32767.0f * GR_CLOUD_TWO_PI;
        float r = GrRangeRandomValue(emitter.spread);
        return GrVec3Add(GrVec3Scale(Row(m, 0), r * std::cos(angle)), GrVec3Scale(Row(m, 1), r * std::sin(angle)));
    }
    case GR_CLOUD_EMIT_LINE:
        return GrVec3Scale(Row(m, 0), GrRangeRandomValue(emitter.spread));
    case GR_CLOUD_EMIT_MODEL:
        return {0, 0, 0};
    case GR_CLOUD_EMIT_RECT: {
        // The spread is no range here but two half sizes: with rows of length 1, min 1 and max 3
        // fill 6 units along row 0 and 2 along row 1.
        float s1 = 2 * (float(GrRandomInt()) / 32767.0f - 0.5f);
        float s2 = 2 * (float(GrRandomInt()) / 32767.0f - 0.5f);
        return GrVec3Add(GrVec3Scale(Row(m, 0), emitter.spread.max * s1),
                         GrVec3Scale(Row(m, 1), emitter.spread.min * s2));
    }
    case GR_CLOUD_EMIT_SPHERE:
        return GrRangeRandomVector(emitter.spread);
    default:
        ASSERT_NO_SWITCH_CASE(emitter->shape);
    }
}

// Makes a particle as it is at the moment of birth; t is the length of the whole update, not the
// time left to the newborn.
void Birth(CIGrCloud* cloud, const CloudEmitter& emitter, const Path& path, float u, float t,
           const TArray<float>& modelVertices) {
    CloudParticle p = {};
    p.position = path.Point(u);
    const GrVec3 offset = ShapeOffset(emitter, modelVertices, &p.position);
    p.position = GrVec3Add(p.position, offset);
    p.velocity = emitter.velocity;
    // A steady move of 2 units in 0.1 s has a slope of 2; an inherit value of 0.5 then adds 2 *
    // 0.5 / 0.1 = 10 units per second.
    if (!RangeIsZero(emitter.inherit))
        p.velocity = GrVec3Add(p.velocity, GrVec3Scale(path.Derivative(u), GrRangeRandomValue(emitter.inherit) / t));
    if (!RangeIsZero(emitter.push))
        p.velocity = GrVec3Add(p.velocity, GrVec3Scale(offset, GrRangeRandomValue(emitter.push)));
    if (!RangeIsZero(emitter.jitter))
        p.velocity = GrVec3Add(p.velocity, GrRangeRandomVector(emitter.jitter));
    p.inverseMass = 1 / GrRangeRandomValue(emitter.mass);
    p.age = 0;
    p.lifetime = GrRangeRandomValue(cloud->m_lifetime);
    // Mass weakens the force but not gravity: force 6, mass 2 and gravity -10 give -7. Advance
    // reuses this value for as long as the particle lives.
    p.acceleration = GrVec3Add(GrVec3Scale(cloud->m_force, p.inverseMass), cloud->m_gravity);
    p.turn = GrRandomInt() & 15;
    cloud->m_particleArray.Add(p);
}

void UpdateEmitter(CIGrCloud* cloud, CloudEmitter* emitter, float t, Box* box) {
    if (emitter->time + t < emitter->period) {
        emitter->time += t;
        return;
    }
    const GrVec3 p1 = {emitter->transform.m[0][3], emitter->transform.m[1][3], emitter->transform.m[2][3]};
    const GrVec3 p0 = emitter->pathPosition;
    const GrVec3 v1 = GrVec3Scale(GrVec3Sub(p1, p0), 1 / t);
    const GrVec3 v0t = GrVec3Scale(emitter->pathVelocity, t);
    const GrVec3 v1t = GrVec3Scale(v1, t);
    Path path;
    // Cubic Hermite form, with velocities times t as tangents because u covers the whole update.
    // From rest at 0 to 4, a = -4 and b = 8: u = 0.5 lies at 1.5 and u = 1 at 4.
    path.a = GrVec3Add(GrVec3Add(GrVec3Sub(GrVec3Scale(p0, 2), GrVec3Scale(p1, 2)), v0t), v1t);
    path.b = GrVec3Sub(GrVec3Sub(GrVec3Sub(GrVec3Scale(p1, 3), GrVec3Scale(p0, 3)), GrVec3Scale(v0t, 2)), v1t);
    path.c = v0t;
    path.d = p0;
    TArray<float> modelVertices;
    if (emitter->shape == GR_CLOUD_EMIT_MODEL && emitter->model)
        ModelVertices(*emitter, &modelVertices);

    emitter->time += t;
    const float lifetime = MaximumLifetime(cloud);
    if (emitter->time > lifetime) {
        // Births whose particles would already be dead are skipped; counted in double, as a long
        // pause over a short period overflows any float-to-integer rounding.
        double periods = std::floor((double(emitter->time) - lifetime) / emitter->period + 0.5);
        // Lifetime 2, period 0.5 and 10 s on the clock: 16 periods go, 2 s stay, and the loop
        // below makes 4 births.
        emitter->time = float(double(emitter->time) - double(emitter->period) * periods);
        // What precision loses on a huge pause would be dead too.
        emitter->time = MathMinF(emitter->time, lifetime + emitter->period);
    }
    while (emitter->time >= emitter->period) {
        // The clock keeps only the part under one period, 0.11 over 0.03 leaving 0.02, so no burst
        // follows once there is room again.
        if (cloud->m_particleArray.Count() >= GR_CLOUD_MAX_PARTICLES) {
            // A full cloud drops the births it has no room for.
            emitter->time = float(std::fmod(double(emitter->time), double(emitter->period)));
            break;
        }
        // What stays on the clock is the newborn's age at the end of the update. With 0.11 s,
        // period 0.03 and t = 0.1 the ages are 0.08, 0.05 and 0.02, at u = 0.2, 0.5 and 0.8.
        emitter->time -= emitter->period;
        float u = (t - emitter->time) / t;
        Birth(cloud, *emitter, path, u, t, modelVertices);
        // Add has put the newborn at the end, so starting there moves it alone. An obstacle may
        // still remove it at once.
        uint32_t last = cloud->m_particleArray.Count() - 1;
        Advance(cloud, last, emitter->time, box);
    }
    // End point and end velocity start the next curve, so that the two join without a kink.
    emitter->pathPosition = p1;
    emitter->pathVelocity = v1;
}

// Also called by GrCloudStop on a cloud that lives on, hence the clearing: the array holds plain
// pointers, which would otherwise outlast their objects.
void ReleaseEmitters(CIGrCloud* cloud) {
    for (CloudEmitter* emitter : cloud->m_emitters) {
        if (emitter->model)
            emitter->model->Release();
        MemDeleteObject(emitter);
    }
    cloud->m_emitters.Clear();
}

}  // namespace

// The mask gives 0 to 32767 even where RAND_MAX is larger; the divisions by 32767 in this code
// depend on that range.
uint32_t GrRandomInt() {
    return uint32_t(std::rand()) & 0x7FFF;
}

void GrRandomSeed(uint32_t seed) {
    std::srand(seed);
}

bool GrRangeCheck(const GrRange& range, const char* what) {
    if (range.min <= range.max)
        return true;
    LogMsg(2, "%s: range %g to %g is not ordered", what, double(range.min), double(range.max));
    return false;
}

// Both ends can come up: a draw of 0 gives min, 32767 gives max. A range of one value uses no
// draw.
float GrRangeRandomValue(const GrRange& range) {
    float extent = Extent(range);
    if (extent == 0)
        return range.min;
    return range.min + float(GrRandomInt()) * extent / 32767.0f;
}

// With min 0, spreads points evenly through a ball of radius max. Otherwise draws a direction
// first and then a length, evenly from the range.
GrVec3 GrRangeRandomVector(const GrRange& range) {
    float extent = Extent(range);
    if (range.min == 0) {
        if (extent == 0)
            return {0, 0, 0};
        GrVec3 v;
        do {
            float k = 2 * extent / 32767.0f;
            v.x = float(GrRandomInt()) * k - extent;
            v.y = float(GrRandomInt()) * k - extent;
            v.z = float(GrRandomInt()) * k - extent;
        } while (GrVec3Dot(v, v) > extent * extent);
        return v;
    }
    GrVec3 v;
    float lengthSq;
    do {
        v.x = float(GrRandomInt()) * 0.00006103702f - 1;
        v.y = float(GrRandomInt()) * 0.00006103702f - 1;
        v.z = float(GrRandomInt()) * 0.00006103702f - 1;
        // A zero vector is drawn again too, as its length is the divisor below.
        lengthSq = GrVec3Dot(v, v);
    } while (lengthSq == 0 || lengthSq > 1);
    return GrVec3Scale(v, GrRangeRandomValue(range) / MathSqrt(lengthSq));
}

GrVec3 GrRangeRandomHemisphere(const GrRange& range, const GrVec3& normal) {
    GrVec3 v = GrRangeRandomVector(range);
    return GrVec3Dot(v, normal) < 0 ? GrVec3Scale(v, -1) : v;
}

CIGrCloud::~CIGrCloud() {
    ReleaseEmitters(this);
    if (m_companion)
        m_companion->Release();
    if (m_flipbook)
        MemDeleteObject(m_flipbook);
}

CIGrCloud* IGrCloudGet(HGrCloud cloud) {
    CIGrIdObject* ptr = IGrIdFromHandle(cloud, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC);
    ASSERT(ptr);
    return static_cast<CIGrCloud*>(ptr);
}

HGrCloud GrCloudCreate(uint32_t group, float size, const GrVec3& force, const GrVec3& gravity, float drag,
                       const GrRange& particleLifetime, float rebirthProbability, HGrCloud rebirthCloud,
                       uint32_t flags) {
    ASSERT(PropIsInteractive());
    if (!GrRangeCheck(particleLifetime, "GrCloudCreate(): particleLifetime"))
        return nullptr;
    if (!(particleLifetime.min > 0))
        return IGrWarn("GrCloudCreate", "particleLifetime.min > 0 fails"), nullptr;
    if (!(size >= 0))
        return IGrWarn("GrCloudCreate", "size >= 0 fails"), nullptr;
    if (!rebirthCloud && rebirthProbability != 0)
        return IGrWarn("GrCloudCreate", "rebirthCloudPtr || !rebirthProbability fails"), nullptr;
    CIGrCloud* companion = rebirthCloud ? IGrCloudGet(rebirthCloud) : nullptr;
    CIGrCloud* cloud = MemNewObject<CIGrCloud>(__FILE__, __LINE__, group);
    cloud->m_size = size;
    cloud->m_force = force;
    cloud->m_gravity = gravity;
    cloud->m_drag = drag;
    cloud->m_lifetime = particleLifetime;
    cloud->m_flags = (flags & GR_CLOUD_FLAT_QUADS) ? flags | GR_CLOUD_QUAD_GEOMETRY : flags;
    if (companion) {
        companion->AddRef();
        cloud->m_companion = companion;
        // Stored on the 0 to 32767 scale of GrRandomInt: 0.5 becomes 16384.
        float scaled = rebirthProbability * 32767.0f;
        cloud->m_rebirthProbability = scaled > 0 && scaled < 65535.0f ? uint32_t(scaled + 0.5f) : 0;
    }
    cloud->m_colors.Add(0xFFFFFFFF);
    return HandleCreate(cloud, "HGrCloud", GR_GEOMETRY_KEY, nullptr, nullptr);
}

// Returns the index the other emitter calls take, or -1. All checks come before the allocation, so
// a refusal leaves the cloud as it was.
int32_t GrCloudAddEmitter(HGrCloud cloud, uint32_t shape, float period, const GrRange& spread, const GrVec3& velocity,
                          const GrRange& inherit, const GrRange& push, const GrRange& jitter,
                          const GrRange& particleMass) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    if (!(period > 0))
        return IGrWarn("GrCloudAddEmitter", "period > 0 fails"), -1;
    if (!GrRangeCheck(particleMass, "GrCloudAddEmitter(): particleMass") || !(particleMass.min > 0))
        return IGrWarn("GrCloudAddEmitter", "particleMass.min > 0 fails"), -1;
    if (shape >= GR_CLOUD_SHAPES)
        return IGrWarn("GrCloudAddEmitter", "shape out of range"), -1;
    if (!GrRangeCheck(spread, "GrCloudAddEmitter(): spread") ||
        !GrRangeCheck(inherit, "GrCloudAddEmitter(): inherit") || !GrRangeCheck(push, "GrCloudAddEmitter(): push") ||
        !GrRangeCheck(jitter, "GrCloudAddEmitter(): jitter"))
        return -1;
    CloudEmitter* emitter = MemNewObject<CloudEmitter>(__FILE__, __LINE__);
    emitter->shape = shape;
    // A full period on the clock makes the first enabled update give birth at once, at u = 0.
    emitter->time = period;
    emitter->period = period;
    emitter->spread = spread;
    emitter->velocity = velocity;
    emitter->inherit = inherit;
    emitter->push = push;
    emitter->jitter = jitter;
    emitter->mass = particleMass;
    GrMatrixIdentity(&emitter->transform);
    int32_t index = int32_t(ptr->m_emitters.Add(emitter));

    double room = ptr->m_particleArray.Count();
    const double lifetime = MaximumLifetime(ptr);
    for (const CloudEmitter* e : ptr->m_emitters) {
        // An upper count of this emitter's particles alive together: lifetime 2 over period 0.5
        // gives 5. A period of 0.01 gives 201, cut to 128. Doubles hold the count even for a tiny
        // period.
        double births = std::floor(lifetime / e->period) + 1;
        room += births < GR_CLOUD_ROOM_PER_EMITTER ? births : GR_CLOUD_ROOM_PER_EMITTER;
    }
    room = room < GR_CLOUD_MAX_PARTICLES ? room : GR_CLOUD_MAX_PARTICLES;
    if (room > ptr->m_particleArray.Alloc())
        ptr->m_particleArray.SetAlloc(uint32_t(room), ptr->m_particleArray.Count());
    return index;
}

void GrCloudSetEmitterTransform(HGrCloud cloud, uint32_t emitter) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    if (emitter >= ptr->m_emitters.Count())
        return;
    CloudEmitter* e = ptr->m_emitters[emitter];
    e->transform = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    // Before the first update the path starts at the emitter's new place too, so no births are
    // strung out from the old one. Later the start is kept, and births follow the move.
    if (!ptr->m_updated)
        e->pathPosition = {e->transform.m[0][3], e->transform.m[1][3], e->transform.m[2][3]};
}

void GrCloudSetEmitterModel(HGrCloud cloud, uint32_t emitter, HGrModel model, uint32_t submodelCount,
                            const uint32_t* submodel) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    CIGrModel* modelPtr = model ? IGrModelGet(model) : nullptr;
    if (model && !modelPtr)
        return (void)IGrWarn("GrCloudSetEmitterModel", "!model || modelPtr fails");
    if (emitter >= ptr->m_emitters.Count())
        return (void)IGrWarn("GrCloudSetEmitterModel", "emitter beyond the emitters");
    if (!submodelCount || !submodel)
        return (void)IGrWarn("GrCloudSetEmitterModel", "submodelCount && submodel fails");
    for (uint32_t i = 0; modelPtr && i < submodelCount; ++i) {
        if (submodel[i] >= modelPtr->m_submodel.Count())
            return (void)IGrWarn("GrCloudSetEmitterModel", "submodel beyond the model's");
    }
    CloudEmitter* e = ptr->m_emitters[emitter];
    if (e->model)
        e->model->Release();
    e->model = modelPtr;
    if (modelPtr)
        modelPtr->AddRef();
    e->submodels.Set(submodel, submodelCount);
}

void GrCloudSetObstacles(HGrCloud cloud, uint32_t count, const GrPlane* planes, const uint32_t* types,
                         const float* dampings) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    // All types are checked before the old obstacles go, so a refused call changes nothing. A
    // count of 0 removes them all.
    for (uint32_t i = 0; i < count; ++i) {
        if (types[i] >= GR_CLOUD_OBSTACLES)
            return (void)IGrWarn("GrCloudSetObstacles", "obstacle type out of range");
    }
    ptr->m_obstacles.Clear();
    for (uint32_t i = 0; i < count; ++i)
        ptr->m_obstacles.Add({planes[i], types[i], dampings[i]});
}

bool GrCloudUpdate(HGrCloud cloud, float elapsed, const GrVec3&, uint32_t emitterCount, const bool* enabled) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    ptr->m_updated = true;
    IGrPerfAdd(GR_COUNTER_CLOUDS, ptr->m_particleArray.Count());
    if (elapsed == 0)
        return ptr->m_particleArray.Count() != 0;
    Box box;
    // Taken before the move, so the box isn't empty even when all particles die in this update.
    if (ptr->m_particleArray.Count())
        box.Extend(ptr->m_particleArray[0].position);
    Advance(ptr, 0, elapsed, &box);
    // Emitters past the count or switched off don't run their clocks, so they owe no births for
    // that time when they come back.
    uint32_t emitters = emitterCount < ptr->m_emitters.Count() ? emitterCount : ptr->m_emitters.Count();
    for (uint32_t i = emitters; i-- > 0;) {
        if (enabled[i])
            UpdateEmitter(ptr, ptr->m_emitters[i], elapsed, &box);
    }
    if (!box.empty) {
        // The box holds bare positions; the margin makes room for the particles' size, 3 units on
        // each side for size 2.
        const float grow = 1.5f * ptr->m_size;
        const float limit = 1e6f;
        bool inside = box.min.x >= -limit && box.min.y >= -limit && box.min.z >= -limit && box.max.x <= limit &&
                      box.max.y <= limit && box.max.z <= limit;
        if (inside)
            IGrDynSetBounds(ptr, GrVec3Add(box.min, {-grow, -grow, -grow}), GrVec3Add(box.max, {grow, grow, grow}));
        else
            GrBoundClear(&ptr->m_bounds);
    }
    return ptr->m_particleArray.Count() != 0;
}

// 0 for an empty cloud. Lifetime 3 at age 1 counts as 2, and the longest such rest is returned.
float GrCloudGetTimeLeft(HGrCloud cloud) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    float longest = 0;
    for (const CloudParticle& p : ptr->m_particleArray)
        longest = MathMaxF(longest, p.lifetime - p.age);
    return longest;
}

// Removes the emitters for good but leaves the particles, which need further updates to die out;
// the result tells how long that takes.
float GrCloudStop(HGrCloud cloud) {
    ReleaseEmitters(IGrCloudGet(cloud));
    return GrCloudGetTimeLeft(cloud);
}
