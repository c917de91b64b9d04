// Implements avprojectile.h.
#include "client/agentview/avprojectile.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/agentview/avsound.h"
#include "client/agentview/avstreak.h"
#include "engine/map/map.h"
#include "engine/map/mapterrain.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/model.h"

// Flies models along ballistic arcs and recycles their records. ProjectileCreate takes a record
// from the free list or allocates one, gives it a model and lets ProjectilePlanArc fit the arc to
// the terrain. ProjectileUpdateAll then moves the active records by the elapsed time, and Retire
// closes the model and puts the record on the free list when its time is up or its plan failed.
// Memory is released only in ProjectileShutdown, so a pointer kept after the flight may come to
// stand for a different one. Both lists and the scratch terrain profile live in one shared
// ProjectileState.
struct Projectile {
    HModel model = nullptr;
    Vec3 start = {};
    Vec3 end = {};
    float flightTime = 0;
    ProjectileArc arc = {};
    uint32_t flags = 0;
    float elapsed = 0;
    uint32_t streakClass = 0;
    TLink<Projectile> link;
};

namespace {

// Multiplies t squared without a factor of one half, so the vertical speed changes by twice this,
// 1440 units per second, every second.
const float GRAVITY = 720.0f;
const float GRAVITY_MAX = 7200.0f;
const float VERTICAL_SPEED_MAX = 5000.0f;
const float CLEARANCE_MIN_TIME = 0.25f;
const float RANGE_MIN_SQUARED = 144.0f;
const float RANGE_MAX_SQUARED = 5000.0f * 5000.0f;
const uint32_t FLIGHT_SEQUENCE = 0xF60D3909;
const uint32_t FLIGHT_SEQUENCE_FLAGS = 6;
const uint32_t PROJECTILE_MODEL_FLAGS = 2;
const uint32_t FLAG_TAIL_FIRST = 0x1;
const float IMPACT_LATE = 1.0f;
// Streaks last less than a minute; a longer flight trails one for its last minute's worth.
const float STREAK_SECONDS_MAX = 59.0f;

// Both lists run through the same link field, so a projectile is in one of them at a time and is
// unlinked before it changes over.
struct ProjectileState {
    TList<Projectile> active{PriqLinkOffset(&Projectile::link)};
    TList<Projectile> free{PriqLinkOffset(&Projectile::link)};
    TArray<Vec3> profile;
};

ProjectileState& Projectiles() {
    static ProjectileState s_state;
    return s_state;
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 PositionAt(const Projectile& p, float t) {
    return {p.start.x + p.arc.vx * t, p.start.y + p.arc.vy * t, p.start.z + t * (p.arc.vz + p.arc.g * t)};
}

Vec3 UnitOrZero(Vec3 v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

void Place(const Projectile& p, float t) {
    Vec3 position = PositionAt(p, t);
    // The direction of flight is the derivative of PositionAt, hence the factor 2. With vz -720
    // and g 720 the vertical part is 0 at t = 0.5, the top of a one-second level flight.
    Vec3 f = UnitOrZero({p.arc.vx, p.arc.vy, p.arc.vz + 2 * p.arc.g * t});
    if (p.flags & FLAG_TAIL_FIRST)
        f = {-f.x, -f.y, -f.z};
    ASSERT_MSG(Finite(f), "(float)fabs(forward.x) < (float)HUGE_VAL");
    // UnitOrZero returns zero for a velocity without length; a fixed diagonal of length 1 stands
    // in, since the axes below need a direction.
    if (f.x == 0 && f.y == 0 && f.z == 0) {
        LogMsg(2, "Projectile forward: (%g,%g,%g)", double(f.x), double(f.y), double(f.z));
        f = {0.57735f, 0.57735f, 0.57735f};
    }
    // Perpendicular to f in the vertical plane and leaning toward smaller z, which is up. Level
    // flight along x, f = (1,0,0), gives u = (0,0,-1) and r = (0,1,0).
    Vec3 u = UnitOrZero({f.z * f.x, f.z * f.y, -(f.x * f.x + f.y * f.y)});
    Vec3 r = UnitOrZero({f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x});
    ASSERT_MSG(Finite(r) && Finite(u), "(float)fabs(norm.y) < (float)HUGE_VAL");
    if (r.y == 0 && f.y == 0 && u.y == 0)
        LogMsg(2, "Projectile forward: (%g,%g,%g)", double(f.x), double(f.y), double(f.z));
    const float where[3] = {position.x, position.y, position.z};
    const float forward[3] = {r.y, f.y, u.y};
    const float up[3] = {r.z, f.z, u.z};
    ModelSetPosition(p.model, where, forward, up);
}

// Closes the model at once, so a record waiting on the free list holds none. It also moves the
// link to the other list, so a loop over the active list must fetch its next element before
// calling this.
void Retire(Projectile* projectile) {
    HandleCloseSafe(projectile->model);
    projectile->model = nullptr;
    projectile->link.Unlink();
    Projectiles().free.Link(projectile);
}

}  // namespace

bool ProjectilePlanArc(const Vec3& start, const Vec3& end, float flightTime, TArray<Vec3>* profile,
                       ProjectileArc* arc) {
    ASSERT_MSG(start.x != end.x || start.y != end.y || start.z != end.z, "proj->end != proj->start");
    ASSERT_MSG(profile->Count(), "m_count");
    // Reduces the problem to two dimensions: x becomes the horizontal distance from the start and
    // z the height relative to it.
    for (Vec3& point : *profile)
        point = {std::hypot(point.x - start.x, point.y - start.y), 0, point.z - start.z};
    Vec3& last = (*profile)[profile->Count() - 1];
    // Since z grows downward, the minimum is the higher of the end point and the ground there.
    float landing = std::min(end.z - start.z, last.z);
    last.z = landing;
    float T = flightTime;
    float speed = last.x / T;
    if (speed == 0)
        return false;
    float g = GRAVITY;
    // Solves landing = T * (vz + g * T), so the arc meets the landing height at T for whatever g.
    // A level one-second flight gets vz = -720 and peaks 180 units up.
    float vz = landing / T - T * g;
    if (T > CLEARANCE_MIN_TIME) {
        // The first and last points are the start and the landing, which the arc meets anyway.
        for (uint32_t i = 1; i + 1 < profile->Count(); ++i) {
            float e = (*profile)[i].x, h = (*profile)[i].z;
            float te = e / speed;
            // A larger z is lower, so this holds when the arc is under the ground at that point.
            if (!(te * (te * g + vz) > h))
                continue;
            // The factor (e - speed * T) * (e * T) is zero at the start's or the landing's
            // distance, where no g can change the height and the division would fail.
            float l = (e - speed * T) * (e * T);
            if (l == 0)
                continue;
            // The g whose arc passes exactly through this point. With speed 100, T 2, landing 0
            // and a point at e = 100, h = -1000, the arc is at -720 there, too low; l is -20000, g
            // becomes 1000, vz -2000, and the height after one second is -1000. A larger g lifts
            // the whole arc between its ends, so points already cleared stay cleared.
            g = std::min(speed * (T * speed * h - e * landing) / l, GRAVITY_MAX);
            vz = landing / T - T * g;
        }
    }
    float a = std::atan2(end.y - start.y, end.x - start.x);
    *arc = {std::cos(a) * speed, std::sin(a) * speed, vz, g};
    // The speed limit also bounds long flights: over level ground 7 seconds would need vz = -5040
    // and is refused.
    return (arc->vx != 0 || arc->vy != 0) && std::fabs(g) <= GRAVITY_MAX && std::fabs(vz) <= VERTICAL_SPEED_MAX;
}

Projectile* ProjectileCreate(const wchar_t* fileName, const Vec3& start, const Vec3& end, float flightTime,
                             uint32_t flags) {
    // The points and the time come from the server: anything but finite numbers and a positive
    // time would fly nowhere.
    if (!(flightTime > 0) || !std::isfinite(flightTime) || !Finite(start) || !Finite(end))
        return nullptr;
    if (!ModelPreload(fileName))
        return nullptr;
    // Only the horizontal distance counts. The lower limit also ensures that start and end differ,
    // as ProjectilePlanArc asserts.
    float dx = end.x - start.x, dy = end.y - start.y;
    float q = dx * dx + dy * dy;
    if (q > RANGE_MAX_SQUARED || q < RANGE_MIN_SQUARED || !MapIsCreated())
        return nullptr;
    ProjectileState& state = Projectiles();
    // A recycled record keeps its old values, so the fields are all set again below, the arc by
    // the plan.
    Projectile* projectile = state.free.Head();
    if (projectile)
        projectile->link.Unlink();
    else
        projectile = MemNewObject<Projectile>(__FILE__, __LINE__);
    const float where[3] = {start.x, start.y, start.z};
    projectile->model = ModelCreate(fileName, where, PROJECTILE_MODEL_FLAGS, nullptr);
    projectile->start = start;
    projectile->end = end;
    projectile->flightTime = flightTime;
    projectile->flags = flags;
    projectile->elapsed = 0;
    projectile->streakClass = 0;
    state.profile.SetCount(0);
    // The count is tested before planning because ProjectilePlanArc asserts a profile with at
    // least one point.
    bool planned = MapQueryTerrainLine({start.x, start.y}, {end.x, end.y}, &state.profile) &&
                   state.profile.Count() &&
                   ProjectilePlanArc(start, end, flightTime, &state.profile, &projectile->arc);
    if (!planned) {
        Retire(projectile);
        return nullptr;
    }
    ModelSeqStart(projectile->model, FLIGHT_SEQUENCE, FLIGHT_SEQUENCE_FLAGS);
    state.active.Link(projectile);
    return projectile;
}

void ProjectileSetStreak(Projectile* projectile, uint32_t streakClass) {
    // A class-0 streak would never end; classes past the table do not exist.
    if (!streakClass || streakClass >= STREAK_CLASSES) {
        LogMsg(2, "Projectile streak class %u ignored", streakClass);
        return;
    }
    // Read while the flight's elapsed time is still 0, so it has to be set before the first update
    // that moves the projectile.
    projectile->streakClass = streakClass;
}

void ProjectileUpdateAll(float elapsed, TArray<HGrModel>* models) {
    ProjectileState& state = Projectiles();
    Projectile* next = nullptr;
    for (Projectile* p = state.active.Head(); p; p = next) {
        // Fetched now because Retire relinks p into the free list.
        next = state.active.Next(p);
        float old = p->elapsed;
        p->elapsed += elapsed;
        if (p->flightTime < p->elapsed) {
            // The sound needs the model, so it is played before Retire closes it, and at the
            // landing point, not where the overshoot would put it. A one-second flight that
            // reaches 1.1 seconds sounds; one that jumps to 2 seconds ends silently.
            if (p->elapsed - p->flightTime < IMPACT_LATE)
                HandleCloseSafe(AvSoundPlayModelSound(p->model, 0, PositionAt(*p, p->flightTime), false));
            Retire(p);
            continue;
        }
        Place(*p, p->elapsed);
        ModelAnimate(p->model, elapsed, models, 0);
        // Comes after Place, so the streak starts from a model already on its arc. It lasts for
        // what is left of the flight: 1.9 seconds for a 2-second flight whose first step was 0.1.
        if (old == 0 && p->streakClass)
            StreakCreate(p->streakClass, p->model,
                         std::min(std::max(p->flightTime - p->elapsed, 0.0f), STREAK_SECONDS_MAX), STREAK_NO_HANDLE);
    }
}

void ProjectileShutdown() {
    ProjectileState& state = Projectiles();
    // Retire moves every flying record to the free list, so the loop after it can delete them all
    // from there.
    while (Projectile* p = state.active.Head())
        Retire(p);
    while (Projectile* p = state.free.Head()) {
        p->link.Unlink();
        MemDeleteObject(p);
    }
    state.profile.Clear();
}

uint32_t ProjectileTestCount() {
    uint32_t count = 0;
    for (Projectile* p = Projectiles().active.Head(); p; p = Projectiles().active.Next(p))
        ++count;
    return count;
}
