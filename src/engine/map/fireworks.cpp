// Implements fireworks.h: the show, its emitters, particles and geometry.
#include "engine/map/fireworks.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/random.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grtransform.h"
#include "engine/map/fireworksint.h"

namespace {

// Each emitter launches after a random share of a period between a and b seconds.
const float EMITTER_PERIODS[FIREWORKS_EMITTERS][2] = {{5.0f, 1.0f}, {3.0f, 0.25f}, {3.0f, 0.5f}};
// Paired by index with EMITTER_PERIODS, so both tables must change together.
const FireworkKind EMITTER_KINDS[FIREWORKS_EMITTERS] = {FIREWORK_FLASH, FIREWORK_RING, FIREWORK_SPHERE};
// A new firework is kept only while the count, itself included, stays below this.
const uint32_t FIREWORKS_MAX = 20;
const float LIGHT_INTENSITY = 2.0f;
const uint32_t TEXTURE_OP = 4;
const uint32_t TRAIL_TEXTURE_OP = 7;
const uint32_t TRAIL_BUCKET = 2;
const uint32_t FIREWORKS_LAYER_FLAGS = 0x1E2;
const uint32_t FIREWORKS_MATERIAL_FLAGS = 0x1C0;

// The field order and sizes must match VERTEX_FVF: position, diffuse color, one texture coordinate
// pair, 24 bytes in all.
struct FireworksVertex {
    float position[3];
    uint32_t color;
    float uv[2];
};

const uint32_t VERTEX_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);

Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Scale(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// Darkens the show's single light and marks it free, so that the next particle asking for it can
// take it. The light object itself lives as long as the show.
void FreeLight(FireworksShow* show) {
    const uint8_t black[4] = {0, 0, 0, 0};
    GrLightSetColor(show->light, black, 0);
    show->lightInUse = 0;
}

// Each emitter launches at most once per call, however large dt is, because the timer is set anew
// and time overshot is not carried over.
void RunEmitters(FireworksShow* show, float dt) {
    for (uint32_t i = 0; i < FIREWORKS_EMITTERS; ++i) {
        float& timer = show->emitterTimers[i];
        timer -= dt;
        if (timer > 0)
            continue;
        const float a = EMITTER_PERIODS[i][0], b = EMITTER_PERIODS[i][1];
        // Two random numbers are drawn: one picks the period, the other the share of it. If both
        // were 0.5, the first emitter would wait 0.5 * (5 - 4 * 0.5) = 1.5 seconds.
        timer = RandomFloat() * (a + (b - a) * RandomFloat());
        CFirework* firework = FireworkCreate(show, EMITTER_KINDS[i]);
        // The timer has already been reset, so a firework dropped at the limit is not retried
        // before the emitter's next turn.
        if (FireworksCount() < FIREWORKS_MAX)
            show->fireworks.Add(firework);
        else
            MemDeleteObject(firework);
    }
}

// The view direction crossed with up, and the view's up; both halved. A view straight up or down
// has no horizontal: the last axes stay.
void UpdateAxes(FireworksShow* show, const Vec3& view) {
    const float lengthSq = view.y * view.y + view.x * view.x;
    if (!(lengthSq > 0))
        return;
    const float inverse = MathRsqrtFast(lengthSq);
    // For a view along +y this gives right (1, 0, 0) and up (0, 0, -1); halved, these are the axes
    // FireworksCreate starts with.
    const Vec3 right = {view.y * inverse, -view.x * inverse, 0};
    const Vec3 up = {view.y * right.z - view.z * right.y, view.z * right.x - view.x * right.z,
                     view.x * right.y - view.y * right.x};
    // With half axes, the corners lie half a size to either side of the center, so a particle's
    // size is the full edge of its quad.
    show->right = Scale(right, 0.5f);
    show->up = Scale(up, 0.5f);
}

void AgeParticles(FireworksShow* show, float dt, Vec3* low, Vec3* high) {
    *low = {INFINITY, INFINITY, INFINITY};
    *high = {-INFINITY, -INFINITY, -INFINITY};
    for (TArray<FireworksParticle>& bucket : show->buckets) {
        // Walking from the end keeps the indices still to be visited valid when a particle is
        // deleted.
        for (uint32_t i = bucket.Count(); i-- > 0;) {
            FireworksParticle& p = bucket[i];
            p.age += dt;
            if (p.age > p.life) {
                // The light must be given back before its particle goes; otherwise lightInUse
                // would stay set and no later particle could get it.
                if (p.light)
                    FreeLight(show);
                bucket.DeleteUnordered(i);
                continue;
            }
            // The position uses the old velocity plus half the step's acceleration, so it has to
            // be moved before the velocity changes. With velocity 10, acceleration -10 and dt 0.1
            // it moves 0.95, and the velocity then becomes 9.
            p.position = Add(p.position, Scale(Add(p.velocity, Scale(p.acceleration, 0.5f * dt)), dt));
            p.velocity = Add(p.velocity, Scale(p.acceleration, dt));
        }
        // The bounds are taken after the deletions, so expired particles do not widen them. They
        // run on across all buckets, because every vertex set gets the same box.
        for (const FireworksParticle& p : bucket) {
            *low = {std::min(low->x, p.position.x), std::min(low->y, p.position.y), std::min(low->z, p.position.z)};
            *high = {std::max(high->x, p.position.x), std::max(high->y, p.position.y),
                     std::max(high->z, p.position.z)};
        }
    }
}

void RunFireworks(FireworksShow* show, float dt) {
    // The index advances only past a firework that goes on. After a deletion the next one has
    // moved into slot i, and advancing would skip its update.
    for (uint32_t i = 0; i < show->fireworks.Count();) {
        CFirework* firework = show->fireworks[i];
        if (firework->Update(dt)) {
            ++i;
            continue;
        }
        show->fireworks.DeleteOrdered(i);
        MemDeleteObject(firework);
    }
}

// The light shines from the particle toward the origin: a particle at (0, 0, 10) gives the
// direction (0, 0, -1). A particle exactly at the origin has no direction, so the previous one
// stays.
void LightFrom(FireworksShow* show, const FireworksParticle& p, float fade) {
    const float length = std::sqrt(p.position.x * p.position.x + p.position.y * p.position.y +
                                   p.position.z * p.position.z);
    if (length > 0)
        GrLightSetDirection(show->light, Scale(p.position, -1.0f / length), 0);
    const uint8_t color[4] = {p.color[0], p.color[1], p.color[2], 0};
    GrLightSetColor(show->light, color, LIGHT_INTENSITY * fade);
}

void WriteGeometry(FireworksShow* show, const Vec3& low, const Vec3& high) {
    const Vec3 r = show->right, u = show->up;
    // The corners run around the quad in the same order as the texture coordinates below. The
    // indices rely on this: triangles 0, 1, 3 and 3, 1, 2 share the edge between corners 1 and 3.
    const Vec3 corners[4] = {Add(u, Scale(r, -1)), Add(u, r), Add(r, Scale(u, -1)), Scale(Add(r, u), -1)};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t b = 0; b < FIREWORKS_BUCKETS; ++b) {
        const TArray<FireworksParticle>& bucket = show->buckets[b];
        const uint32_t count = bucket.Count();
        auto* vertices = static_cast<FireworksVertex*>(GrDynasetLockVertices(show->vertexSets[b], 4 * count));
        uint16_t* indices = GrDynasetLockIndices(show->vertexSets[b], 6 * count);
        for (uint32_t i = 0; i < count; ++i) {
            const FireworksParticle& p = bucket[i];
            const float j = std::clamp(p.age / p.life, 0.0f, 1.0f);
            const float size = p.startSize + j * (p.endSize - p.startSize);
            const float fade = FireworksFade(p, j);
            // Whole-number arithmetic that rounds down twice: alpha 200 at fade 0.5 gives 200 *
            // 127 / 255 = 99.
            const uint32_t alpha = uint32_t(p.color[3]) * uint32_t(std::floor(fade * 255.0f)) / 255;
            const uint32_t color = alpha << 24 | uint32_t(p.color[2]) << 16 | uint32_t(p.color[1]) << 8 | p.color[0];
            for (uint32_t k = 0; k < 4; ++k) {
                const Vec3 at = Add(p.position, Scale(corners[k], size));
                vertices[4 * i + k] = {{at.x, at.y, at.z}, color, {uv[k][0], uv[k][1]}};
            }
            // Indices have 16 bits, so one bucket can address 16384 particles: the last one starts
            // at vertex 65532 and ends at 65535.
            const uint16_t base = uint16_t(4 * i);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 3),
                                      uint16_t(base + 3), uint16_t(base + 1), uint16_t(base + 2)};
            std::copy(quad, quad + 6, indices + 6 * i);
            if (p.light)
                LightFrom(show, p, fade);
        }
        GrDynasetUnlockIndices(show->vertexSets[b]);
        GrDynasetUnlockVertices(show->vertexSets[b], low, high);
    }
}

}  // namespace

FireworksShow* FireworksCreate(const wchar_t* const textures[FIREWORKS_BUCKETS], const wchar_t* sound,
                               int32_t colorSet) {
    FireworksShow* show = MemNewObject<FireworksShow>(__FILE__, __LINE__);
    HGrMaterial materials[FIREWORKS_BUCKETS];
    HGrGeometry geometry[FIREWORKS_BUCKETS];
    for (uint32_t b = 0; b < FIREWORKS_BUCKETS; ++b) {
        // The show keeps its own handle of each vertex set, because WriteGeometry refills the sets
        // on every update.
        show->vertexSets[b] = GrDynasetCreate(VERTEX_FVF, 0);
        geometry[b] = show->vertexSets[b];
        HGrTexture texture = GrTextureCreateFromFile(textures[b] ? textures[b] : L"", 0);
        const uint32_t op = b == TRAIL_BUCKET ? TRAIL_TEXTURE_OP : TEXTURE_OP;
        const uint32_t flags = FIREWORKS_LAYER_FLAGS;
        materials[b] = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, FIREWORKS_MATERIAL_FLAGS,
                                        op == TRAIL_TEXTURE_OP ? 9 : 10);
        HandleClose(texture);
    }
    show->model = GrModelCreate(FIREWORKS_BUCKETS, geometry, materials, nullptr, nullptr);
    for (HGrMaterial material : materials)
        HandleClose(material);
    ASSERT_MSG(show->model, "m_model");
    // Vertices are written at the particles' own positions, so the model must not move them any
    // further.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(show->model, 0);
    const uint8_t black[4] = {0, 0, 0, 0};
    show->light = GrLightCreate(GR_LIGHT_DIRECTIONAL, black, 0);
    GrLightSetDirection(show->light, {0, 0, 1}, 0);
    show->lightInUse = 0;
    // Timers at zero make every emitter launch on the first update.
    for (float& timer : show->emitterTimers)
        timer = 0;
    show->sound = sound ? SndPlay(sound, 1) : nullptr;
    show->colorSet = colorSet;
    show->right = {0.5f, 0, 0};
    show->up = {0, 0, -0.5f};
    return show;
}

// Accepts null. The fireworks go first, while the show they were created with still exists. The
// sound may be null when none was given, hence its different close.
void FireworksDestroy(FireworksShow* show) {
    if (!show)
        return;
    for (CFirework* firework : show->fireworks)
        MemDeleteObject(firework);
    HandleClose(show->model);
    for (HGrDynaset set : show->vertexSets)
        HandleClose(set);
    HandleClose(show->light);
    HandleCloseSafe(show->sound);
    MemDeleteObject(show);
}

// The order matters: aging comes before RunFireworks, so a particle added there starts at its
// given age and is first aged on the next call. The geometry is written last, from the new axes
// and the particles left in the buckets.
void FireworksUpdate(FireworksShow* show, float dt, const Vec3&, const Vec3& viewDirection) {
    RunEmitters(show, dt);
    UpdateAxes(show, viewDirection);
    Vec3 low, high;
    AgeParticles(show, dt, &low, &high);
    RunFireworks(show, dt);
    WriteGeometry(show, low, high);
}

// Adds the show's own handle without duplicating it; FireworksDestroy closes it.
void FireworksCollectRenderModels(FireworksShow* show, TArray<HGrModel>* models) {
    models->Add(show->model);
}

void FireworksAddParticle(FireworksShow* show, uint32_t bucket, const FireworksParticle& particle, bool askLight) {
    ASSERT(bucket < FIREWORKS_BUCKETS);
    FireworksParticle p = particle;
    // The copy's light flag is decided here, whatever the caller put in it. The show has one
    // light, so the first particle to ask holds it until it expires, and others asking meanwhile
    // are added without one.
    p.light = askLight && !show->lightInUse;
    if (p.light)
        show->lightInUse = 1;
    show->buckets[bucket].Add(p);
}

// Opacity at the share j of a particle's life. With fadeIn 0.2 and hold 0.3, it is 0.5 at j = 0.1,
// 1 from 0.2 to 0.5, 0.5 again at 0.75 and 0 at the end. A fadeIn of 0 starts at full opacity and
// avoids the division.
float FireworksFade(const FireworksParticle& p, float j) {
    if (p.fadeIn != 0 && j < p.fadeIn)
        return j / p.fadeIn;
    // A hold to the end of the life never fades out.
    if (j < p.fadeIn + p.hold || p.fadeIn + p.hold >= 1)
        return 1;
    // The divisor is above zero here, because a fade-in and hold that fill the whole life have
    // already returned.
    return 1 - (j - (p.fadeIn + p.hold)) / (1 - (p.fadeIn + p.hold));
}
