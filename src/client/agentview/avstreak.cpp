// Implements avstreak.h.
#include "client/agentview/avstreak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/agentview/avseq.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"

namespace {

const uint32_t STREAK_POINT_KEY = 0x5D820664;
const uint32_t VERTEX_FORMAT = 265;
// A segment is two triangles that share no vertices, so a slot can be rewritten without touching
// its neighbours.
const uint32_t VERTICES_PER_SLOT = 6;
const uint32_t TEXTURE_FLAGS = 64;
const uint32_t UNTEXTURED_COLOR = 0xFFC04040;
const uint32_t TEXTURE_OP = 7;
const uint32_t LAYER_FLAGS = 0x42;
const uint32_t MATERIAL_FLAGS = 0xC2;
const uint32_t MATERIAL_SORT = 0;
const uint32_t STREAK_RENDER_GROUP = 2;
// The texture coordinate gained per segment: ten segments span the texture once.
const float TEXTURE_STEP = 0.1f;
// The white the streak's vertices carry under their alpha; the texture gives the colour.
const uint32_t VERTEX_RGB = 0x00FFFFFF;
// A hundredth of a full turn in radians, so 100 hue units go once round.
const float HUE_STEP = 0.06283186f;
const float DURATION_LIMIT = 60.0f;

// `segments` is the total made over a streak's life, and `fadeTime` the seconds from full `alpha`
// to 0. Hue, saturation and value are signed amounts kept in unsigned bytes.
struct StreakClass {
    uint32_t segments;
    float fadeTime;
    uint32_t textureFile;
    uint8_t hue, saturation, value, alpha;
};

const StreakClass STREAK_CLASS_TABLE[STREAK_CLASSES] = {
    {0, 0, 0, 0, 0, 0, 0},           {128, 0.1f, 0, 0, 156, 100, 32},      {128, 0.1f, 0, 0, 156, 100, 64},
    {128, 0.3f, 0, 19, 0, 246, 128}, {128, 0.3f, 0, 6, 50, 10, 128},       {128, 0.2f, 9192, 35, 10, 30, 192},
    {128, 0.2f, 9192, 0, 0, 0, 192}, {128, 0.2f, 85014, 91, 4, 249, 192}, {128, 0.2f, 85014, 39, 98, 0, 192},
    {128, 1.5f, 9192, 136, 136, 136, 200}, {128, 0.5f, 0, 46, 20, 125, 100}, {128, 1.0f, 9192, 254, 120, 120, 128},
};

struct StreakVertex {
    Vec3 position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(StreakVertex) == 24, "a streak vertex is 24 bytes");

uint8_t AlphaOf(const StreakVertex& vertex) {
    return uint8_t(vertex.color >> 24);
}

StreakVertex Vertex(const Vec3& position, uint32_t alpha, float u, float v) {
    return {position, alpha << 24 | VERTEX_RGB, u, v};
}

// Reference counted: the module's list holds one reference until the streak finishes, and a
// caller's handle can keep the object alive after that.
class CStreak : public CHandleObject {
public:
    CStreak(const StreakClass* streakClass, HModel source, float duration, const Vec3 points[2]);
    ~CStreak() override;
    // Advances by `elapsed`; whether the streak has finished.
    bool Update(float elapsed, TArray<uint32_t>* freeSlots);

    float m_age = 0;
    const StreakClass* m_class;
    // Segments per second: class 3 over half a second makes 128 / 0.5 = 256.
    float m_createRate;
    HGrDynaset m_vertices;
    // Alpha units lost per second: class 3 loses 128 / 0.3, about 427.
    float m_fadeRate;
    HGrModel m_model = nullptr;
    // The point pairs of the last two updates that added segments, `m_newer` the later one; the
    // spline needs both.
    Vec3 m_older[2];
    Vec3 m_newer[2];
    // The slot of the newest segment, which the next one joins on to, or -1 when there is none or
    // it has faded.
    int32_t m_lastSlot = -1;
    Vec3 m_max;
    Vec3 m_min;
    // Counts each segment ever made, faded ones too, whereas `m_slots` is the room taken in the
    // vertex buffer and never shrinks.
    uint32_t m_made = 0;
    HModel m_source;
    uint32_t m_slots = 0;
    TLink<CStreak> m_link;

private:
    void Extend(const Vec3& point);
    void Build(StreakVertex* vertices, int32_t previous, uint32_t slot, float t, const Vec3 current[2]);
};

struct StreakModule {
    TList<CStreak> list{PriqLinkOffset(&CStreak::m_link)};
    // Scratch space for one streak's update, emptied at the start of each, so the streaks can
    // share it.
    TArray<uint32_t> freeSlots;
};

StreakModule& Streaks() {
    static StreakModule s_module;
    return s_module;
}

float SignedByte(uint8_t byte) {
    return float(int8_t(byte));
}

CStreak::CStreak(const StreakClass* streakClass, HModel source, float duration, const Vec3 points[2])
    : m_class(streakClass), m_createRate(float(streakClass->segments) / duration),
      m_vertices(GrDynasetCreate(VERTEX_FORMAT, 0)), m_fadeRate(float(streakClass->alpha) / streakClass->fadeTime),
      m_max{-INFINITY, -INFINITY, -INFINITY}, m_min{INFINITY, INFINITY, INFINITY}, m_source(HandleDuplicate(source)) {
    // With no earlier motion known, both history pairs start at the same points.
    for (uint32_t i = 0; i < 2; ++i)
        m_older[i] = m_newer[i] = points[i];
    HGrTexture texture;
    if (streakClass->textureFile) {
        wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
        FileMakeIdName(streakClass->textureFile, name);
        texture = GrTextureCreateFromFile(name, TEXTURE_FLAGS);
    } else {
        texture = GrTextureCreateSolidEx(UNTEXTURED_COLOR, TEXTURE_FLAGS);
    }
    uint8_t hue = streakClass->hue;
    // Adding 100 to a negative hue is one whole turn and leaves the colour the same: 254 reads as
    // -2 and becomes 98.
    float hueShift = (hue >= 128 ? SignedByte(hue) + 100 : SignedByte(hue)) * HUE_STEP;
    // Saturation and value are percentages around 1: a stored 156 reads as -100 and gives factor
    // 0, while 100 gives factor 2.
    GrTextureAdjustColor(texture, 0, 1, hueShift, SignedByte(streakClass->saturation) * 0.01f + 1,
                         SignedByte(streakClass->value) * 0.01f + 1);
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &TEXTURE_OP, &LAYER_FLAGS, nullptr, nullptr, MATERIAL_FLAGS, MATERIAL_SORT);
    HandleCloseSafe(texture);
    HGrGeometry geometry = m_vertices;
    m_model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleCloseSafe(material);
    // The vertices hold the action points' positions unchanged, so the model must not move them
    // again.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(m_model, 0);
    GrModelSetGroup(m_model, STREAK_RENDER_GROUP);
}

CStreak::~CStreak() {
    HandleCloseSafe(m_source);
    HandleCloseSafe(m_vertices);
    HandleCloseSafe(m_model);
    m_link.Unlink();
}

// The box starts inverted at the infinities, so the first point sets both corners. It never
// shrinks when segments fade.
void CStreak::Extend(const Vec3& point) {
    ASSERT_MSG(std::isfinite(point.x), "position.x != (float)HUGE_VAL");
    m_max = {std::max(m_max.x, point.x), std::max(m_max.y, point.y), std::max(m_max.z, point.z)};
    m_min = {std::min(m_min.x, point.x), std::min(m_min.y, point.y), std::min(m_min.z, point.z)};
}

// Writes one segment into `slot`, from the far edge of segment `previous` to the point at `t` on
// the way to `current`. Without a previous segment it starts from the last known points at full
// alpha.
void CStreak::Build(StreakVertex* vertices, int32_t previous, uint32_t slot, float t, const Vec3 current[2]) {
    Vec3 from[2] = {m_newer[0], m_newer[1]};
    uint32_t fromAlpha[2] = {m_class->alpha, m_class->alpha};
    if (previous >= 0) {
        const StreakVertex* p = vertices + uint32_t(previous) * VERTICES_PER_SLOT;
        // Vertices 4 and 5 are the far edge of a segment, sides 0 and 1. Taking over position and
        // alpha from them leaves no seam.
        from[0] = p[4].position;
        from[1] = p[5].position;
        fromAlpha[0] = AlphaOf(p[4]);
        fromAlpha[1] = AlphaOf(p[5]);
    }
    Vec3 to[2];
    uint32_t toAlpha[2];
    for (uint32_t side = 0; side < 2; ++side) {
        if (t != 1) {
            MathSplinePoint3(t, m_older[side], m_newer[side], current[side], &to[side]);
            // Alpha climbs from the faded joint to the class's full value: from 64 towards 128,
            // `t` = 0.5 gives 96, and the last step, with `t` = 1, gives 128.
            toAlpha[side] = uint32_t(std::lround(t * (float(m_class->alpha) - float(fromAlpha[side])) +
                                                 float(fromAlpha[side])));
        } else {
            to[side] = current[side];
            toAlpha[side] = m_class->alpha;
        }
    }
    // Counted by segments made and not by slot, so the texture runs on evenly when slots are
    // reused.
    float u = float(m_made) * TEXTURE_STEP;
    StreakVertex* s = vertices + slot * VERTICES_PER_SLOT;
    s[0] = Vertex(from[1], fromAlpha[1], u, 0);
    s[1] = Vertex(from[0], fromAlpha[0], u, 1);
    s[2] = Vertex(to[0], toAlpha[0], u + TEXTURE_STEP, 1);
    s[3] = s[0];
    s[4] = s[2];
    s[5] = Vertex(to[1], toAlpha[1], u + TEXTURE_STEP, 0);
    Extend(to[0]);
    Extend(to[1]);
}

// Fades the existing segments first, then adds those now due, so new ones start unfaded and can
// take the slots just freed.
bool CStreak::Update(float elapsed, TArray<uint32_t>* freeSlots) {
    bool finished = true;
    freeSlots->SetCount(0);
    StreakVertex* vertices = nullptr;
    if (m_slots) {
        int32_t k = int32_t(std::lround(elapsed * m_fadeRate));
        vertices = static_cast<StreakVertex*>(GrDynasetLockVertices(m_vertices, m_slots * VERTICES_PER_SLOT));
        for (uint32_t slot = 0; slot < m_slots; ++slot) {
            StreakVertex* s = vertices + slot * VERTICES_PER_SLOT;
            // The four distinct corners; vertices 3 and 4 are copies and follow below, or the two
            // triangles would fade apart.
            for (uint32_t i : {0u, 1u, 2u, 5u}) {
                int32_t alpha = std::max(int32_t(AlphaOf(s[i])) - k, 0);
                s[i].color = uint32_t(alpha) << 24 | (s[i].color & VERTEX_RGB);
            }
            s[3].color = s[0].color;
            s[4].color = s[2].color;
            // The far edge is never dimmer than the near one, so once it reaches 0 the whole
            // segment is invisible.
            if (AlphaOf(s[2]) || AlphaOf(s[5])) {
                finished = false;
            } else {
                freeSlots->Add(slot);
                // The slot may be overwritten next, so it can no longer serve as the joint; the
                // next segment starts from `m_newer` instead.
                if (m_lastSlot == int32_t(slot))
                    m_lastSlot = -1;
            }
        }
    }
    // A slow streak may wait several frames for its first segment and must not count as finished
    // meanwhile.
    if (!m_made)
        finished = false;
    m_age += elapsed;
    ASSERT_MSG(m_age >= 0.0f, "m_age >= 0.0f");
    ASSERT_MSG(m_createRate >= 0.0f, "m_createRate >= 0.0f");
    // The total that should exist at this age: at 256 a second, 0.1 seconds gives 25.6 and so 25.
    // The cap ends the growth.
    uint32_t due = uint32_t(std::floor(std::min(m_age * m_createRate, float(m_class->segments))));
    if (m_made < due) {
        Vec3 current[2];
        uint32_t found = AvModelGetActionPoints(m_source, STREAK_POINT_KEY, 2, current);
        ASSERT_MSG(found, "result");
        // An infinite x marks a missing second point, as in StreakCreate. The streak then ends at
        // once, even with segments still showing.
        if (std::isinf(current[1].x)) {
            finished = true;
        } else {
            finished = false;
            if (!m_made) {
                Extend(current[0]);
                Extend(current[1]);
            }
            uint32_t steps = due - m_made;
            // Spreads the segments of one frame evenly: three steps use `t` of 1/3, 2/3 and
            // exactly 1.
            float e = 1.0f / float(steps);
            for (uint32_t step = 1; step <= steps; ++step) {
                uint32_t slot;
                if (freeSlots->Count()) {
                    // A faded slot left unused is no loss: its alpha stays 0, so the next update
                    // lists it again.
                    slot = freeSlots->Pop();
                } else {
                    slot = m_slots++;
                    // A larger buffer needs a new lock, and the old pointer must not be used after
                    // it. For the very first slot nothing is locked yet.
                    if (vertices)
                        GrDynasetUnlockVertices(m_vertices, m_min, m_max);
                    vertices =
                        static_cast<StreakVertex*>(GrDynasetLockVertices(m_vertices, m_slots * VERTICES_PER_SLOT));
                }
                Build(vertices, m_lastSlot, slot, step == steps ? 1.0f : float(step) * e, current);
                ++m_made;
                m_lastSlot = int32_t(slot);
            }
            // Moves on only when segments were added, so `m_newer` stays where the ribbon ends.
            for (uint32_t side = 0; side < 2; ++side) {
                m_older[side] = m_newer[side];
                m_newer[side] = current[side];
            }
        }
    }
    if (vertices)
        GrDynasetUnlockVertices(m_vertices, m_min, m_max);
    return finished;
}

}  // namespace

HStreak StreakCreate(uint32_t streakClass, HModel model, float duration, uint32_t flags) {
    ASSERT_MSG(streakClass < STREAK_CLASSES, "streakClass < STREAK_CLASSES");
    // Class 0 makes no segments and so would never finish.
    if (!streakClass || !model || !(duration > 0))
        return nullptr;
    // Also turns an infinite duration into a finite one, without which the creation rate would be
    // 0. NaN was refused above by the negated comparison.
    duration = std::min(duration, std::nextafter(DURATION_LIMIT, 0.0f));
    Vec3 points[2];
    if (!AvModelGetActionPoints(model, STREAK_POINT_KEY, 2, points) || std::isinf(points[1].x))
        return nullptr;
    // One sum tests all six coordinates, since an infinity or NaN in any of them makes the total
    // non-finite.
    if (!std::isfinite(points[0].x + points[0].y + points[0].z + points[1].x + points[1].y + points[1].z)) {
        LogMsg(2, "StreakCreate: a streak point is not a finite number; no streak");
        return nullptr;
    }
    CStreak* streak = MemNewObject<CStreak>(__FILE__, __LINE__, &STREAK_CLASS_TABLE[streakClass], model, duration,
                                           points);
    // This is the list's reference, given back when the streak finishes or at shutdown. Closing
    // the caller's handle therefore does not stop the streak.
    streak->AddRef();
    Streaks().list.Link(streak);
    // Null here does not mean failure: the streak is already in the list and runs.
    if (flags & STREAK_NO_HANDLE)
        return nullptr;
    return HandleCreate(streak, "HStreak", 0, nullptr, nullptr);
}

bool StreakUpdateAll(float elapsed, TArray<HGrModel>* models) {
    StreakModule& module = Streaks();
    uint32_t first = models->Count();
    for (CStreak* streak = module.list.Head(); streak;) {
        // Fetched before the update, because a finished streak is unlinked and may be destroyed.
        CStreak* next = module.list.Next(streak);
        if (streak->Update(elapsed, &module.freeSlots)) {
            // Unlinked explicitly, since a caller's handle may keep the object alive past the
            // release and it must not be updated again.
            streak->m_link.Unlink();
            streak->Release();
        } else {
            models->Add(streak->m_model);
        }
        streak = next;
    }
    // `models` may already hold other models, so only those from `first` on get the frustum.
    uint32_t added = models->Count() - first;
    // Frustums belong to the device; without one nothing is drawn.
    if (added && GrDeviceHasDefault())
        GrModelsSetFrustum(added, models->Ptr() + first);
    return added != 0;
}

void StreakShutdown() {
    StreakModule& module = Streaks();
    // Unlinking moves the head on, which ends the loop even when handles keep some streaks alive.
    while (CStreak* streak = module.list.Head()) {
        streak->m_link.Unlink();
        streak->Release();
    }
    module.freeSlots.Clear();
}

// Counts the list only; a finished streak that a handle still holds is not included.
uint32_t StreakTestCount() {
    uint32_t count = 0;
    for (CStreak* streak = Streaks().list.Head(); streak; streak = Streaks().list.Next(streak))
        ++count;
    return count;
}

uint32_t StreakTestSegments(HStreak streak) {
    return static_cast<CStreak*>(HandleGet(streak, 0))->m_made;
}

uint32_t StreakTestSlots(HStreak streak) {
    return static_cast<CStreak*>(HandleGet(streak, 0))->m_slots;
}
