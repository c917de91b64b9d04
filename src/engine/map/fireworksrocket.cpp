// The fireworks a show launches: sky flashes, and rockets that burst into a ring or a sphere.
#include <cmath>
#include <cstdlib>

#include "base/rtl/mem.h"
#include "base/rtl/random.h"
#include "engine/map/fireworksint.h"

namespace {

const float FLIGHT_TIME = 1.0f;
// 0.025 s between trail puffs.
const float TRAIL_INTERVAL = FLIGHT_TIME / 40;
const float SKY_RADIUS = 14036.0f;
const float SKY_ELEVATION[2] = {0.19634955f, 1.2566371f};
const float PI = 3.14159265358979f;
// Both spark counts include the last spark, so a ring is 59 moving sparks and one still one.
const uint32_t RING_SPARKS = 60;
const uint32_t SPHERE_SPARKS = 100;
const uint32_t COLOR_SET_SIZE = 6;
// ARGB words.
const uint32_t COLOR_SETS[2][COLOR_SET_SIZE] = {
    {0xFF10F7FF, 0xFF0096E9, 0xFF00D3FF, 0xFFEE4500, 0xFFC82900, 0xFFF79E00},
    {0xFF21875A, 0xFF07FFE6, 0xFF4CC83F, 0xFF298906, 0xFF2CB983, 0xFFA36990},
};

// Raised by the CFirework constructor and lowered by its destructor, across shows. It has no lock,
// as fireworks belong to the main thread.
uint32_t s_fireworks;

// Fields without a parameter stay zero: a particle starts at age 0, at rest and without the light,
// which only FireworksAddParticle hands out. The colour word is split from its low byte up, so
// 0xFF10F7FF is stored as FF, F7, 10, FF.
FireworksParticle Particle(const Vec3& position, float life, float startSize, float endSize, uint32_t argb,
                           float fadeIn, float hold) {
    FireworksParticle p = {};
    p.position = position;
    p.life = life;
    p.startSize = startSize;
    p.endSize = endSize;
    p.color[0] = uint8_t(argb);
    p.color[1] = uint8_t(argb >> 8);
    p.color[2] = uint8_t(argb >> 16);
    p.color[3] = uint8_t(argb >> 24);
    p.fadeIn = fadeIn;
    p.hold = hold;
    return p;
}

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// `v` must not be zero, or this divides by zero; the callers replace vectors that are too short
// first.
Vec3 Normalized(const Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// Lives for a single update: it adds its particle and reports itself finished, while the particle
// plays on in the show's bucket.
class CFlash : public CFirework {
public:
    using CFirework::CFirework;
    bool Update(float) override {
        FireworksAddParticle(m_show, 0, Particle(FireworksSkyPoint(), 0.6f, 250, 5000, 0xFFFFFFFF, 0.1f, 0), true);
        return false;
    }
};

// Climbs straight up from height 0 to its burst point in one second, leaving trail puffs, then
// calls the derived class's Burst. Up is negative z.
class CRocket : public CFirework {
public:
    explicit CRocket(FireworksShow* show) : CFirework(show), m_end(FireworksSkyPoint()) {
        // m_start is declared before m_end and so initialised first; filling it here, in the body,
        // is what lets it read m_end.
        m_start = {m_end.x, m_end.y, 0};
    }
    bool Update(float dt) override {
        m_age += dt;
        // Clamped so that a long frame cannot carry the trail past the burst point: an age of 1.1
        // s still gives t = 1.
        const float t = std::fmin(m_age / FLIGHT_TIME, 1.0f);
        const Vec3 at = {m_start.x + t * (m_end.x - m_start.x), m_start.y + t * (m_end.y - m_start.y),
                         m_start.z + t * (m_end.z - m_start.z)};
        m_trailClock += dt;
        if (m_trailClock > TRAIL_INTERVAL) {
            // The overshoot is dropped, so a frame leaves one puff at most. With steps of 1/60 s
            // the interval is passed on every second frame, giving about 30 puffs a second.
            m_trailClock = 0;
            FireworksAddParticle(m_show, 2, Particle(at, 2.0f, 100, 2000, 0x30FFFFFF, 0.1f, 0.4f), false);
        }
        // The update that bursts also returns false, so a rocket bursts no more than once.
        if (m_age > FLIGHT_TIME)
            Burst(COLOR_SETS[m_show->colorSet ? 1 : 0][std::rand() % COLOR_SET_SIZE]);
        return m_age < FLIGHT_TIME;
    }

protected:
    virtual void Burst(uint32_t color) = 0;
    // The spark that ends a burst: it stays put at size 0 and may light the scene.
    void LastSpark(uint32_t bucket, uint32_t color) {
        FireworksAddParticle(m_show, bucket, Particle(m_end, 2.0f, 0, 0, color, 0.1f, 0.3f), true);
    }

    Vec3 m_start;
    Vec3 m_end;
    float m_age = 0;
    float m_trailClock = 0;
};

class CRingRocket : public CRocket {
public:
    using CRocket::CRocket;

private:
    void Burst(uint32_t color) override {
        const float r = RandomFloat();
        // One draw sets both the speed and the flash size, so a faster ring has a bigger flash: r
        // = 0 gives 1200 and 4000, r = 1 gives 2500 and 7500.
        const float speed = 1200 + 1300 * r;
        const Vec3 axis = FireworksRandomDirection();
        FireworksAddParticle(
            m_show, 0,
            Particle(m_end, 0.6f, 250, 5000 * (0.8f + 0.7f * r), 0xFFFFFFFF, RandomFloatRange(0.05f, 0.15f),
                     RandomFloatRange(0, 0.6f)),
            false);
        for (uint32_t i = 0; i + 1 < RING_SPARKS; ++i) {
            // A direction within about 18 degrees of the axis is drawn again, but only once; the
            // second draw is not tested, so the projection below must cope with whatever it gets.
            Vec3 d = FireworksRandomDirection();
            if (Dot(d, axis) >= 0.95f)
                d = FireworksRandomDirection();
            const float along = Dot(d, axis);
            // Removing the part along the axis leaves the part in the ring's plane. With axis (0,
            // 0, 1) and d = (0.6, 0, 0.8), `along` is 0.8 and `across` is (0.6, 0, 0), which
            // normalizes to (1, 0, 0). The fallback chooses between two perpendiculars because the
            // first one vanishes when the axis lies along x.
            Vec3 across = {d.x - along * axis.x, d.y - along * axis.y, d.z - along * axis.z};
            // A direction along the axis has nothing across it: any perpendicular serves.
            if (!(Dot(across, across) > 1e-12f))
                across = std::fabs(axis.x) < 0.9f ? Vec3{0, -axis.z, axis.y} : Vec3{axis.z, 0, -axis.x};
            FireworksParticle spark = Particle(m_end, 2.0f, 100, 500, color, 0.1f, 0.3f);
            const Vec3 unit = Normalized(across);
            spark.velocity = {speed * unit.x, speed * unit.y, speed * unit.z};
            FireworksAddParticle(m_show, 0, spark, false);
        }
        LastSpark(0, color);
    }
};

class CSphereRocket : public CRocket {
public:
    using CRocket::CRocket;

private:
    // The directions are unit vectors, so the sparks share one speed and spread as a shell. They
    // ask for no light, leaving it to the last spark.
    void Burst(uint32_t color) override {
        for (uint32_t i = 0; i + 1 < SPHERE_SPARKS; ++i) {
            FireworksParticle spark = Particle(m_end, 2.0f, 100, 1000, color, 0.1f, 0.3f);
            const Vec3 d = FireworksRandomDirection();
            spark.velocity = {2000 * d.x, 2000 * d.y, 2000 * d.z};
            FireworksAddParticle(m_show, 1, spark, false);
        }
        LastSpark(1, color);
    }
};

}  // namespace

CFirework::CFirework(FireworksShow* show) : m_show(show) {
    ++s_fireworks;
}

CFirework::~CFirework() {
    --s_fireworks;
}

uint32_t FireworksCount() {
    return s_fireworks;
}

CFirework* FireworkCreate(FireworksShow* show, FireworkKind kind) {
    switch (kind) {
    case FIREWORK_FLASH:
        return MemNewObject<CFlash>(__FILE__, __LINE__, show);
    case FIREWORK_RING:
        return MemNewObject<CRingRocket>(__FILE__, __LINE__, show);
    default:
        return MemNewObject<CSphereRocket>(__FILE__, __LINE__, show);
    }
}

// The angle `a` covers half a circle, keeping y at or below 0. Only the height depends on `e`: it
// runs from about 2738 to 13349 units up, which is negative z.
Vec3 FireworksSkyPoint() {
    const float a = RandomFloatRange(-PI, 0);
    const float e = RandomFloatRange(SKY_ELEVATION[0], SKY_ELEVATION[1]);
    return {SKY_RADIUS * std::cos(a), SKY_RADIUS * std::sin(a), -SKY_RADIUS * std::sin(e)};
}

Vec3 FireworksRandomDirection() {
    Vec3 p;
    // Maps 0 to -1 and 32767, the largest std::rand value on Windows, to 1.
    p.x = float(std::rand()) * (2.0f / 32767) - 1;
    p.y = float(std::rand()) * (2.0f / 32767) - 1;
    p.z = float(std::rand()) * (2.0f / 32767) - 1;
    // The squared length is compared, so the limit is a distance of 0.1 from the centre. It also
    // keeps a zero vector away from Normalized.
    if (Dot(p, p) < 0.01f)
        return {0, 0, -1};
    return Normalized(p);
}
