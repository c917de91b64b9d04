// The impostor manager of mdlimpostor.h: impostor records, the target sets their images are shared
// through, the sheets the images live on, the per-instance decision and the frame step.
#include "engine/model/mdlimpostor.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexsheet.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlimpostorint.h"

namespace {

// Up is -z here, so this is subtracted from z to raise the eye above the model's origin.
const float EYE_HEIGHT = 76.0f + 129.4f;
// Entry i is where the eye stands, relative to the model, for sector i. It points against the
// viewing direction that IMdlImpostorSector maps to i: from entry 0 the eye looks along (-0.89,
// 0.37), which is sector 0. The order of both must stay in step. The entries are about 0.966 long
// rather than 1, so the eye's horizontal distance is a little less than the impostor distance.
const float ANGLE_DIRECTIONS[MODEL_IMPOSTOR_ANGLES][2] = {
    {0.892399f, -0.369644f}, {0.369644f, -0.892399f}, {-0.369644f, -0.892399f}, {-0.892399f, -0.369644f},
    {-0.892399f, 0.369644f}, {-0.369644f, 0.892399f}, {0.369644f, 0.892399f},   {0.892399f, 0.369644f}};
const uint32_t SMALL = 32;
const uint32_t LARGE = 64;
// A model must be within both limits to get the small square target.
const float SMALL_RADIUS = 45.0f;
const float SMALL_HEIGHT = 90.0f;
const uint32_t HASH_SEED = 0x325D1EAE;
// In units of the clock passed to Frame.
const int32_t REFRESH_INTERVAL = 50000;
// Without this capability bit Startup makes no sheets, and Frame shuts the manager down when it
// finds the bit gone.
const uint32_t CAPS_SHEETS = 0x100000;

CImpostorManager& Manager() {
    static CImpostorManager manager;
    return manager;
}

// Hashes the two addresses, not the records' contents, low byte first. Sector and build flag are
// left out, so sets that differ just in those collide and AcquireSet has to compare all four keys.
uint32_t SetHash(const CMdlGeom* geom, const CMdlSkel* skel) {
    uint32_t hash = HASH_SEED;
    for (const void* record : {static_cast<const void*>(geom), static_cast<const void*>(skel)}) {
        uintptr_t value = reinterpret_cast<uintptr_t>(record);
        for (size_t b = 0; b < sizeof(value); ++b)
            hash = HashStep(hash, uint8_t(value >> (8 * b)));
    }
    return hash;
}

// q0 and q1 of a placement: the turn that stands a billboard on an instance's up vector.
void Orientation(const float forward[3], const float up[3], float q0[4], float q1[4]) {
    // Multiplying by the absolute value squares e and g but keeps their signs.
    float e = forward[1] * up[0] - up[1] * forward[0], f = e * std::fabs(e);
    float g = up[0] * forward[0] + forward[1] * up[1], gg = g * std::fabs(g);
    float l = -1.0f, m = -1.0f;
    // Up is -z, so a positive z means the instance is upside down, and the fixed -1 moves to the
    // other component of each pair. Upright, up (0, 0, -1) gives q0 = q1 = (0, 0, 0, -1); turned
    // over, (0, 0, 1) gives (0, -1, 0, 0) for both.
    if (up[2] > 0) {
        l = gg;
        m = f;
        f = -1.0f;
        gg = -1.0f;
    }
    // One member of each pair is -1, so neither length can fall below 1 and the divisions need no
    // zero check.
    float n0 = std::sqrt(m * m + f * f), n1 = std::sqrt(gg * gg + l * l);
    const float q0v[4] = {0, f / n0, 0, m / n0}, q1v[4] = {0, gg / n1, 0, l / n1};
    std::copy(q0v, q0v + 4, q0);
    std::copy(q1v, q1v + 4, q1);
}

// Uses just the horizontal part of the direction. A vertical forward has none and falls into the
// sector of (0, 0), which is 5.
uint32_t FacingSector(const float forward[3]) {
    float length = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1]);
    return length > 0 ? IMdlImpostorSector(forward[0] / length, forward[1] / length) : IMdlImpostorSector(0, 0);
}

// The projection window of a set: the bounding cylinder's corners seen from the eye.
void Projection(ImpTargetSet* set, const CMdlSkel* skel) {
    float r = skel->m_cylinders[0][0], t = skel->m_cylinders[0][1], b = skel->m_cylinders[0][2];
    float eyeX = skel->m_impostorDistance * IMP_HORIZONTAL;
    // Looking from (eyeX, 0, -EYE_HEIGHT) at (0, 0, -IMP_LOOK_HEIGHT) with up -z.
    GrVec3 eye = {eyeX, 0, -EYE_HEIGHT};
    // Builds an orthonormal view basis: axisZ looks from the eye to the aim point, axisX is
    // perpendicular to it and to up, and axisY completes the three.
    GrVec3 axisZ = {-eyeX, 0, EYE_HEIGHT - IMP_LOOK_HEIGHT};
    float lz = std::sqrt(axisZ.x * axisZ.x + axisZ.z * axisZ.z);
    axisZ = {axisZ.x / lz, 0, axisZ.z / lz};
    GrVec3 up = {0, 0, -1};
    GrVec3 axisX = GrVec3Cross(up, axisZ);
    float lx = std::sqrt(GrVec3Dot(axisX, axisX));
    axisX = {axisX.x / lx, axisX.y / lx, axisX.z / lx};
    GrVec3 axisY = GrVec3Cross(axisZ, axisX);
    float px[8], py[8], pz[8];
    float nearest = 0, farthest = 0;
    for (int c = 0; c < 8; ++c) {
        // The bits of c pick the corner of the box around the cylinder: bit 0 the x side, bit 1
        // the y side, bit 2 top or bottom. Heights are negated because up is -z.
        GrVec3 corner = {(c & 1) ? r : -r, (c & 2) ? r : -r, (c & 4) ? -t : -b};
        GrVec3 d = {corner.x - eye.x, corner.y - eye.y, corner.z - eye.z};
        px[c] = GrVec3Dot(d, axisX);
        py[c] = GrVec3Dot(d, axisY);
        pz[c] = GrVec3Dot(d, axisZ);
        // The first corner seeds both depths, so their initial zeros don't take part.
        nearest = c ? std::min(nearest, pz[c]) : pz[c];
        farthest = c ? std::max(farthest, pz[c]) : pz[c];
    }
    set->nearDistance = nearest;
    set->farDistance = farthest;
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int c = 0; c < 8; ++c) {
        // Perspective scaling onto the plane at the nearest depth: with nearest 1000, a corner 50
        // to the side at depth 1250 lands at 40. A corner level with or behind the eye is left
        // unscaled, which avoids dividing by zero or flipping its sign.
        float k = pz[c] > 0 ? nearest / pz[c] : 1.0f;
        box[0] = std::min(box[0], px[c] * k);
        box[1] = std::min(box[1], py[c] * k);
        box[2] = std::max(box[2], px[c] * k);
        box[3] = std::max(box[3], py[c] * k);
    }
    // The window is stored as min x, min y, max x, max y on the near plane.
    std::copy(box, box + 4, set->window);
}

}  // namespace

// Splits the plane into eight 45-degree sectors by the sign of each coordinate and by which is
// larger. (0.6, 0.8) has y > 0, x >= 0 and is steep, so it is 2. On a diagonal the steep sector
// wins, and y = 0 belongs to the lower half.
uint32_t IMdlImpostorSector(float x, float y) {
    bool steep = std::fabs(x) <= std::fabs(y);
    if (y > 0)
        return x >= 0 ? (steep ? 2 : 3) : (steep ? 1 : 0);
    return x >= 0 ? (steep ? 5 : 4) : (steep ? 6 : 7);
}

// Radius 40 and height 80 give 32x32. Radius 30 and height 130 exceed the small height and are
// more than four radii tall, so they give 32x64. Radius 100 and height 40 give 64x32. The two
// halvings can't both apply.
void IMdlImpostorTargetSize(float radius, float top, float bottom, uint32_t* width, uint32_t* height) {
    float h = std::fabs(top - bottom);
    if (radius <= SMALL_RADIUS && h <= SMALL_HEIGHT) {
        *width = *height = SMALL;
        return;
    }
    *width = *height = LARGE;
    if (radius > 2 * h)
        *height /= 2;
    if (h > 4 * radius)
        *width /= 2;
}

// --- The manager ---

CImpostorManager::CImpostorManager() {
    // Slot 0 of both lists is a placeholder, which leaves id 0 free to mean no impostor. Loops
    // over the sets therefore start at 1.
    m_records.emplace_back();
    m_sets.emplace_back();
}

CImpostorManager::~CImpostorManager() {
    Shutdown();
}

CImpostorManager& IMdlImpostorManager() {
    return Manager();
}

// Finds the set that instances of the same model, sector and build flag share, and adds a
// reference, or builds a new one with a single reference. Each call must be paired with a
// ReleaseSet. A new set takes its eye positions and facing from the instance that caused it, and
// later sharers use the images as they are. No image is made here; Decide does that when one is
// wanted.
uint32_t CImpostorManager::AcquireSet(const CMdlGeom* geom, const CMdlSkel* skel, uint32_t sector, uint32_t buildFlag,
                                      const float position[3], const float forward[3]) {
    uint32_t hash = SetHash(geom, skel);
    auto range = m_setIndex.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        ImpTargetSet& set = m_sets[it->second];
        // Equal hashes aren't enough, because different keys can share one.
        if (set.geom == geom && set.skel == skel && set.sector == sector && set.buildFlag == buildFlag) {
            ASSERT_MSG(set.refCount, "existing->refCount");
            ++set.refCount;
            return it->second;
        }
    }
    uint32_t index;
    if (!m_freeSets.empty()) {
        index = m_freeSets.back();
        m_freeSets.pop_back();
        // Wipes what the slot's former set left behind, since ReleaseSet leaves its fields in
        // place.
        m_sets[index] = ImpTargetSet();
    } else {
        index = uint32_t(m_sets.size());
        m_sets.emplace_back();
    }
    ImpTargetSet& set = m_sets[index];
    set.hash = hash;
    set.geom = geom;
    set.skel = skel;
    set.sector = sector;
    set.buildFlag = buildFlag;
    set.singlePass = geom->m_layeredMtls.mtlCount == 0;
    set.refCount = 1;
    set.position = {position[0], position[1], position[2]};
    float length = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1]);
    // A vertical forward has no horizontal direction and gets (0, 1) instead of a division by
    // zero.
    set.facing[0] = length > 0 ? forward[0] / length : 0.0f;
    set.facing[1] = length > 0 ? forward[1] / length : 1.0f;
    Projection(&set, skel);
    uint32_t width, height;
    IMdlImpostorTargetSize(skel->m_cylinders[0][0], skel->m_cylinders[0][1], skel->m_cylinders[0][2], &width, &height);
    float d = skel->m_impostorDistance;
    for (uint32_t i = 0; i < MODEL_IMPOSTOR_ANGLES; ++i) {
        ImpTarget& target = set.targets[i];
        target.width = width;
        target.height = height;
        // With d = 3000, angle 0 puts the eye about 2677 along x and -1109 along y from the
        // instance.
        target.eye = {position[0] + d * ANGLE_DIRECTIONS[i][0], position[1] + d * ANGLE_DIRECTIONS[i][1],
                      position[2] - EYE_HEIGHT};
    }
    m_setIndex.emplace(hash, index);
    return index;
}

// Drops one reference; the last one frees the images, the index entry and the slot. The caller's
// targetId is stale afterwards and must be replaced or cleared.
void CImpostorManager::ReleaseSet(uint32_t index) {
    ImpTargetSet& set = m_sets[index];
    ASSERT_MSG(set.refCount, "refCount");
    if (--set.refCount)
        return;
    for (uint32_t i = 0; i < MODEL_IMPOSTOR_ANGLES; ++i)
        ReleaseImage(index, i);
    // The freed images may have opened room on full sheets, which Room and Allocate don't search.
    MoveSheets();
    auto range = m_setIndex.equal_range(set.hash);
    for (auto it = range.first; it != range.second; ++it) {
        // Several sets can sit under one hash, so the entry is picked by its index and not by its
        // key.
        if (it->second == index) {
            m_setIndex.erase(it);
            break;
        }
    }
    m_freeSets.push_back(index);
}

// Turns an id into its record. Zero, an id past the end, or a record that doesn't carry its own id
// is a fatal assertion.
ImpRecord& CImpostorManager::Record(uint32_t id) {
    ASSERT_MSG(id && id < m_records.size(), "impostorId");
    ASSERT_MSG(m_records[id].index == id, "m_impostors[impostorId]->index == impostorId");
    return m_records[id];
}

// Picks the image by the horizontal direction from the viewer to the instance. Height plays no
// part, and a viewer straight above or below gets the sector of (0, 0).
ImpTarget& CImpostorManager::TargetOf(const ImpRecord& record, const float view[3], uint32_t* angle) {
    float dx = record.position.x - view[0], dy = record.position.y - view[1];
    float length = std::sqrt(dx * dx + dy * dy);
    *angle = length > 0 ? IMdlImpostorSector(dx / length, dy / length) : IMdlImpostorSector(0, 0);
    return m_sets[record.targetId].targets[*angle];
}

bool CImpostorManager::Room(const ImpTarget& target) const {
    for (HGrTextureSheet sheet : m_freeSheets) {
        if (GrTextureSheetTestFit(sheet, {target.width, target.height}))
            return true;
    }
    return false;
}

// Reserves a place on the first sheet that takes the target and answers false when none does. The
// target then has an image but no material, so the caller has to Render it before it can be shown.
bool CImpostorManager::Allocate(uint32_t setIndex, uint32_t angle) {
    ImpTarget& target = m_sets[setIndex].targets[angle];
    ASSERT_MSG(target.status == IMP_STATUS_NOT_AVAILABLE, "status==IMP_STATUS_NOT_AVAILABLE");
    for (HGrTextureSheet sheet : m_freeSheets) {
        ImgRect rect;
        HGrTexture texture = GrTextureSheetAlloc(sheet, {target.width, target.height}, &rect);
        if (!texture)
            continue;
        target.image = texture;
        // Sheet pixels become fractions of the sheet: on a sheet 1024 wide, 64 to 128 becomes
        // 0.0625 to 0.125.
        target.rect[0] = float(rect.x0) / float(m_sheetSize);
        target.rect[1] = float(rect.y0) / float(m_sheetSize);
        target.rect[2] = float(rect.x1) / float(m_sheetSize);
        target.rect[3] = float(rect.y1) / float(m_sheetSize);
        target.status = IMP_STATUS_AVAILABLE;
        ++m_counts[IMP_COUNTER_TARGETS];
        // Space has shrunk, so the next periodic check in Frame should look at the sheets again.
        m_refreshRequested = true;
        return true;
    }
    return false;
}

// Does nothing for a target without an image, so callers can sweep whole ranges of targets.
void CImpostorManager::ReleaseImage(uint32_t setIndex, uint32_t angle) {
    ImpTarget& target = m_sets[setIndex].targets[angle];
    if (target.status == IMP_STATUS_NOT_AVAILABLE)
        return;
    ASSERT_MSG(m_counts[IMP_COUNTER_TARGETS], "s_perfCounts[IMP_COUNTER_TARGETS]");
    // Billboards showing this image get the dummy material first. It has to happen before the
    // handles close, as the target's material is what identifies the records to change.
    for (ImpRecord& record : m_records) {
        if (record.index && record.targetId == setIndex && record.material == target.material && record.billboard) {
            GrModelSetMaterial(record.billboard, 0, m_dummyMaterial);
            record.material = m_dummyMaterial;
        }
    }
    HandleCloseSafe(target.material);
    HandleCloseSafe(target.image);
    target.material = nullptr;
    target.image = nullptr;
    target.status = IMP_STATUS_NOT_AVAILABLE;
    target.useCount = 0;
    --m_counts[IMP_COUNTER_TARGETS];
}

// Re-sorts the sheets between the free and full lists by their present state. It is needed after
// images are released or placed, because allocation looks through the free list alone.
void CImpostorManager::MoveSheets() {
    auto move = [](std::vector<HGrTextureSheet>* from, std::vector<HGrTextureSheet>* to, bool full) {
        for (size_t i = 0; i < from->size();) {
            if (GrTextureSheetIsFull((*from)[i]) == full) {
                to->push_back((*from)[i]);
                // The next sheet slides into position i, so i advances only when nothing was
                // removed.
                from->erase(from->begin() + long(i));
            } else {
                ++i;
            }
        }
    };
    move(&m_freeSheets, &m_fullSheets, true);
    move(&m_fullSheets, &m_freeSheets, false);
}

// Registers an instance and answers its id, reusing the most recently freed one first. The id is
// never 0, since the constructor fills that slot. Images wait until Decide finds a need for them.
uint32_t CImpostorManager::Create(const CMdlSkel* skel, const CMdlGeom* geom, uint32_t angles, const float position[3],
                                  const float forward[3], const float up[3], uint32_t buildFlag) {
    uint32_t id;
    if (!m_freeRecords.empty()) {
        id = m_freeRecords.back();
        m_freeRecords.pop_back();
    } else {
        id = uint32_t(m_records.size());
        m_records.emplace_back();
    }
    ASSERT_MSG(id, "newIndex");
    ImpRecord& record = m_records[id];
    record = ImpRecord();
    record.index = id;
    record.angles = angles;
    record.position = {position[0], position[1], position[2]};
    Orientation(forward, up, record.q0, record.q1);
    record.targetId = AcquireSet(geom, skel, FacingSector(forward), buildFlag, position, forward);
    // This may leave the billboard null; Decide tries again.
    MakeBillboard(&record);
    return id;
}

void CImpostorManager::Release(uint32_t id) {
    ImpRecord& record = Record(id);
    // Must come before the record is reset, which would lose the set's index.
    ReleaseSet(record.targetId);
    HandleCloseSafe(record.billboard);
    record = ImpRecord();
    m_freeRecords.push_back(id);
}

// A turn within the same sector keeps the set and changes just position and orientation. Crossing
// into another sector trades the set for that sector's one, which can free the old images if this
// was their last user.
void CImpostorManager::Move(uint32_t id, const float position[3], const float forward[3], const float up[3]) {
    ImpRecord& record = Record(id);
    record.position = {position[0], position[1], position[2]};
    uint32_t sector = FacingSector(forward);
    const ImpTargetSet& set = m_sets[record.targetId];
    if (sector != set.sector) {
        // Copied out because ReleaseSet may free this slot and AcquireSet may then wipe and reuse
        // it while the reference still points there.
        const CMdlGeom* geom = set.geom;
        const CMdlSkel* skel = set.skel;
        uint32_t buildFlag = set.buildFlag;
        ReleaseSet(record.targetId);
        record.targetId = AcquireSet(geom, skel, sector, buildFlag, position, forward);
        if (m_dummyMaterial && record.billboard)
            GrModelSetMaterial(record.billboard, 0, m_dummyMaterial);
        // No longer equal to a rendered target's material, so the next Decide puts the new image
        // on the billboard.
        record.material = nullptr;
    }
    Orientation(forward, up, record.q0, record.q1);
}

// Answers true when the billboard carries the right image and can be drawn. On the way it advances
// the fade, counts the use that Refresh ranks by, and places and renders a missing image.
// `considered` stays false only on the early return for near instances that skip fading.
bool CImpostorManager::Decide(uint32_t id, const float view[3], float distance2, int32_t clock, uint32_t flags,
                              bool* considered) {
    ImpRecord& record = Record(id);
    *considered = false;
    uint32_t angle;
    ImpTarget& target = TargetOf(record, view, &angle);
    float dx = record.position.x - view[0], dy = record.position.y - view[1], dz = record.position.z - view[2];
    bool room = Room(target);
    // Distances are compared squared, which saves a root. An instance beyond the limit still
    // counts as near while its image neither exists nor has room, so it doesn't fade towards a
    // picture that can't be made.
    bool far = dx * dx + dy * dy + dz * dz >= distance2 && (target.status != IMP_STATUS_NOT_AVAILABLE || room);
    // A negative fade marks the first decision: the instance starts fully in one state instead of
    // fading in from nothing.
    if (record.fade < 0) {
        record.fade = far ? MDL_IMPOSTOR_FADE : 0;
        record.lastUpdate = clock;
    } else if (!(flags & MODEL_ANIMATE_KEEP_DETAIL)) {
        // Unsigned subtraction gives the right elapsed time even when the clock wraps round.
        int32_t passed = int32_t(uint32_t(clock) - uint32_t(record.lastUpdate));
        // Moves up by the elapsed time when far and down when near: 200 with 50 passed becomes 250
        // or 150. The 64-bit sum can't overflow before it is clamped.
        int64_t fade = int64_t(record.fade) + (far ? passed : -int64_t(passed));
        record.fade = int32_t(std::clamp<int64_t>(fade, 0, MDL_IMPOSTOR_FADE));
        record.lastUpdate = clock;
    }
    if ((flags & MODEL_ANIMATE_NO_IMPOSTOR_FADE) && !far)
        return false;
    // An instance that has come near still counts as a user while its fade runs out, so its image
    // isn't ranked as unused.
    if (!(flags & MODEL_ANIMATE_KEEP_DETAIL) && (far || record.fade)) {
        // The first use at a new clock value restarts the count, so useCount covers a single clock
        // value.
        if (target.lastUse != clock) {
            target.lastUse = clock;
            target.useCount = 0;
        }
        ++target.useCount;
    }
    *considered = true;
    if (target.status == IMP_STATUS_NOT_AVAILABLE && !room)
        return false;
    // Missing if Create couldn't make one or Shutdown has closed it since.
    if (!record.billboard)
        MakeBillboard(&record);
    if (!record.billboard)
        return false;
    if (target.status == IMP_STATUS_NOT_AVAILABLE && Allocate(record.targetId, angle))
        Render(record.targetId, angle);
    if (!target.material)
        return false;  // its image could not be rendered
    // The material is swapped only on a change, such as another angle, a new rendering or the
    // dummy.
    if (record.material != target.material) {
        record.material = target.material;
        ShowImage(&record, target);
    }
    return true;
}

// Does two separate jobs: it redraws the images when the device's frame count has changed, and at
// intervals it checks whether the sheets are still roomy enough.
void CImpostorManager::Frame(int32_t clock) {
    if (!GrDeviceHasDefault())
        return;
    uint32_t frames = GrDeviceGetFrameCount(nullptr);
    if (frames != m_frameCount) {
        m_frameCount = frames;
        // The capability is tested again here, as the device may no longer report it.
        if (!(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_SHEETS)) {
            Shutdown();
        } else if (m_available) {
            if (m_freeSheets.empty() && m_fullSheets.empty())
                MakeSheets();
            // Each placed image is rendered again at its old place on the sheet, with no new
            // allocation. The material changes, and Decide notices the difference and updates the
            // billboards.
            for (uint32_t s = 1; s < m_sets.size(); ++s) {
                for (uint32_t a = 0; a < MODEL_IMPOSTOR_ANGLES; ++a) {
                    if (m_sets[s].targets[a].status != IMP_STATUS_NOT_AVAILABLE) {
                        HandleCloseSafe(m_sets[s].targets[a].material);
                        m_sets[s].targets[a].material = nullptr;
                        Render(s, a);
                    }
                }
            }
        }
    }
    // The sum is 64-bit so it can't overflow. After a check at 100000 the next one comes at 150001
    // or later.
    if (!(int64_t(m_lastRefresh) + REFRESH_INTERVAL < clock))
        return;
    m_lastRefresh = clock;
    if (m_refreshRequested) {
        MoveSheets();
        // A default-sized target serves as the probe: images are traded only when no free sheet
        // would take one.
        if (!Room(ImpTarget{}))
            Refresh(clock);
    }
    // Cleared even when there was room; the next Allocate sets it again.
    m_refreshRequested = false;
}

// Redistributes the sheet space by use. All targets are ranked by their use at this clock value,
// images outside the top ranks are given up, and the space goes to highly ranked targets that lack
// one.
void CImpostorManager::Refresh(int32_t clock) {
    struct Entry {
        uint32_t priority, set, angle;
    };
    std::vector<Entry> entries;
    for (uint32_t s = 1; s < m_sets.size(); ++s) {
        for (uint32_t a = 0; a < MODEL_IMPOSTOR_ANGLES; ++a) {
            const ImpTarget& target = m_sets[s].targets[a];
            // A count from an earlier clock value is stale and ranks as zero, like a target of a
            // set nobody holds.
            bool used = target.lastUse == clock && m_sets[s].refCount;
            entries.push_back({used ? target.useCount : 0, s, a});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.priority > b.priority; });
    // As many top ranks as there are images now deserve one. The number is read before any release
    // and stays fixed, although the counter falls below it.
    size_t kept = m_counts[IMP_COUNTER_TARGETS];
    size_t end = entries.size();
    // Unused entries go first, from the back. With 16 entries and 5 images it walks from entry 15
    // down to 5 and stops at the first one in use. Entries without an image pass through
    // ReleaseImage unchanged.
    while (end > kept && end > 0 && !entries[end - 1].priority) {
        --end;
        ReleaseImage(entries[end].set, entries[end].angle);
    }
    MoveSheets();
    // Everything past the kept ones was unused: no image of them is worth more room.
    if (end == kept)
        return;
    for (size_t j = 0; j + 1 < kept && j < entries.size(); ++j) {
        const Entry& wanted = entries[j];
        if (m_sets[wanted.set].targets[wanted.angle].status != IMP_STATUS_NOT_AVAILABLE)
            continue;
        bool placed = false;
        // Gives up images one by one, least used first, until the wanted one fits; a single
        // release may free too little or the wrong shape. `end` carries over to the next wanted
        // entry and stops at kept, so the top ranks are never evicted.
        while (end > kept) {
            --end;
            ReleaseImage(entries[end].set, entries[end].angle);
            // Brings a sheet that just gained room onto the free list before Allocate searches it.
            MoveSheets();
            if (Allocate(wanted.set, wanted.angle)) {
                Render(wanted.set, wanted.angle);
                MoveSheets();
                placed = true;
                break;
            }
        }
        // Nothing is left to give up, so the lower ranks can't be served either.
        if (!placed)
            return;
    }
}

// Needs a default device with the sheet capability; otherwise the manager stays unavailable and
// Decide finds no room. The sheets must not exist yet.
void CImpostorManager::Startup() {
    ASSERT_MSG(m_freeSheets.empty(), "!m_freeSheetCount");
    if (!GrDeviceHasDefault() || !(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_SHEETS))
        return;
    m_available = true;
    m_refreshRequested = true;
    m_frameCount = GrDeviceGetFrameCount(nullptr);
    MakeSheets();
    // Shown on billboards whose own image is gone or not rendered yet.
    m_dummyMaterial = MdlImpostorMakeWhite();
}

// Gives back the device resources but keeps records, sets and ids, so impostors can be decided
// again after a new Startup.
void CImpostorManager::Shutdown() {
    // Images go first, while the dummy material that ReleaseImage puts on billboards is still
    // open.
    for (uint32_t s = 1; s < m_sets.size(); ++s) {
        for (uint32_t a = 0; a < MODEL_IMPOSTOR_ANGLES; ++a)
            ReleaseImage(s, a);
    }
    for (ImpRecord& record : m_records) {
        HandleCloseSafe(record.billboard);
        record.billboard = nullptr;
        record.material = nullptr;
    }
    for (std::vector<HGrTextureSheet>* list : {&m_freeSheets, &m_fullSheets}) {
        for (HGrTextureSheet sheet : *list)
            HandleClose(sheet);
        list->clear();
    }
    std::fill(std::begin(m_counts), std::end(m_counts), 0u);
    // Keeps Frame from building the sheets again until the next Startup.
    m_available = false;
    HandleCloseSafe(m_dummyMaterial);
    m_dummyMaterial = nullptr;
}

void CImpostorManager::MakeSheets() {
    for (uint32_t i = 0; i < IMP_SHEET_COUNT; ++i) {
        HGrTextureSheet sheet = GrTextureSheetCreate({m_sheetSize, m_sheetSize});
        HGrTexture texture = GrTextureSheetGetTexture(sheet);
        GrDeviceMarkTexturesUsed(nullptr, 1, &texture);
        // The texture handle was needed just for the marking; the sheet itself is what the list
        // keeps.
        HandleClose(texture);
        m_freeSheets.push_back(sheet);
    }
}

// --- The interface ---

uint32_t IMdlImpostorCreate(const CMdlSkel* skel, const CMdlGeom* geom, uint32_t angles, const float position[3],
                            const float forward[3], const float up[3], uint32_t buildFlag) {
    return Manager().Create(skel, geom, angles, position, forward, up, buildFlag);
}

void IMdlImpostorRelease(uint32_t id) {
    // Zero stands for no impostor and is ignored here and in IMdlImpostorMove. Deciding or reading
    // the fade with it is a fatal assertion.
    if (id)
        Manager().Release(id);
}

void IMdlImpostorMove(uint32_t id, const float position[3], const float forward[3], const float up[3]) {
    if (id)
        Manager().Move(id, position, forward, up);
}

bool IMdlImpostorDecide(uint32_t id, const float view[3], float distance2, int32_t clock, uint32_t flags,
                        bool* considered) {
    return Manager().Decide(id, view, distance2, clock, flags, considered);
}

int32_t IMdlImpostorFade(uint32_t id) {
    return Manager().Record(id).fade;
}

void IMdlImpostorFrame(int32_t clock) {
    Manager().Frame(clock);
}

void IMdlImpostorStartup() {
    Manager().Startup();
}

void ModelImpostorsStartup() {
    IMdlImpostorStartup();
}

void IMdlImpostorShutdown() {
    Manager().Shutdown();
}

bool IMdlImpostorAvailable() {
    return Manager().m_available;
}

HGrModel IMdlImpostorTestBillboard(uint32_t id) {
    return Manager().Record(id).billboard;
}

HGrTexture IMdlImpostorTestImage(uint32_t id) {
    ImpRecord& record = Manager().Record(id);
    for (const ImpTarget& target : Manager().m_sets[record.targetId].targets) {
        // Finds the angle on show by its material. A record with the dummy or no material matches
        // none, and the answer is null.
        if (target.material && target.material == record.material)
            return target.image;
    }
    return nullptr;
}
