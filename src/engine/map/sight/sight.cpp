// Implements sight.h. The chunk comes from the archive: every offset and index is checked once at
// import, so the queries read the three byte arrays in place without checks of their own.
#include "engine/map/sight/sight.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/services/mschunk.h"

namespace {

const uint32_t MAGIC = 0x53474854;  // "THGS"
const uint32_t VERSION = 2;
const uint32_t NODE_HEADER_BYTES = 16;
const uint32_t SOLID_HEADER_BYTES = 8;
const uint32_t PLANE_BYTES = 16;
// The root sits at offset 0 and a child must lie after its parent, so no child can have offset 0
// and the value is free to mean none.
const uint32_t NO_CHILD = 0;

// Copying with memcpy lets `at` have any alignment. Nothing is checked here: the caller must
// already know that four bytes fit at `at`.
uint32_t Word(const TArray<uint8_t>& bytes, uint64_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.Ptr() + at, 4);
    return value;
}

float Float(const TArray<uint8_t>& bytes, uint64_t at) {
    float value;
    std::memcpy(&value, bytes.Ptr() + at, 4);
    return value;
}

// The first test keeps the subtraction in the second from wrapping, and no sum of `at` and
// `length` is formed that could overflow. With 20 bytes, a range of 8 at offset 16 fails because
// only 4 are left.
bool Fits(const TArray<uint8_t>& bytes, uint64_t at, uint64_t length) {
    return at <= bytes.Count() && length <= bytes.Count() - at;
}

// Every node reachable from the root lies inside the bytes, its children after it, and lists only
// placements that exist.
bool TreeIsSound(const SightData* sight) {
    const TArray<uint8_t>& nodes = sight->nodes;
    if (!nodes.Count())
        return true;
    std::vector<uint32_t> stack = {0};
    // Indexed by byte offset, so a node reached through two parents is checked once.
    std::vector<bool> seen(nodes.Count(), false);
    while (!stack.empty()) {
        uint32_t at = stack.back();
        stack.pop_back();
        // Must come before `seen[at]`: child offsets are pushed without a range check and could
        // index past the vector.
        if (!Fits(nodes, at, NODE_HEADER_BYTES))
            return false;
        if (seen[at])
            continue;
        seen[at] = true;
        uint32_t count = Word(nodes, at + 12);
        // The product is taken in 64 bits. A count of 0x40000000 times 4 would wrap to 0 in 32
        // bits and pass.
        if (!Fits(nodes, uint64_t(at) + NODE_HEADER_BYTES, uint64_t(count) * 4))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (Word(nodes, uint64_t(at) + NODE_HEADER_BYTES + 4 * i) >= sight->placements.Count())
                return false;
        }
        for (uint32_t side = 0; side < 2; ++side) {
            uint32_t child = Word(nodes, at + 4 * side);
            if (child == NO_CHILD)
                continue;
            // Offsets that grow with each step down rule out cycles. Walk keeps no record of
            // visited nodes and relies on this to end.
            if (child <= at)
                return false;
            stack.push_back(child);
        }
    }
    return true;
}

// Checks the solid count, the offset list, then each solid's header and planes, each before the
// next is read through it. Solid offsets count from the start of the model bytes, not from the
// model.
bool ModelIsSound(const TArray<uint8_t>& models, uint32_t model) {
    if (!Fits(models, model, 4))
        return false;
    uint32_t solids = Word(models, model);
    if (!Fits(models, uint64_t(model) + 4, uint64_t(solids) * 4))
        return false;
    for (uint32_t s = 0; s < solids; ++s) {
        uint32_t solid = Word(models, uint64_t(model) + 4 + 4 * s);
        if (!Fits(models, solid, SOLID_HEADER_BYTES))
            return false;
        if (!Fits(models, uint64_t(solid) + SOLID_HEADER_BYTES, uint64_t(Word(models, solid + 4)) * PLANE_BYTES))
            return false;
    }
    return true;
}

// Moves `*at` past the payload, so the calls must follow the order of the records in the chunk.
bool CopyRecord(const uint8_t** at, const uint8_t* end, uint32_t tag, TArray<uint8_t>* out) {
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, at, end, tag, &length))
        return false;
    out->SetCount(length);
    std::memcpy(out->Ptr(), *at, length);
    *at += length;
    return true;
}

bool Read(SightData* sight, const uint8_t* at, const uint8_t* end) {
    uint32_t header[2];
    if (end - at < 8)
        return false;
    std::memcpy(header, at, 8);
    at += 8;
    if (header[0] != MAGIC || header[1] != VERSION)
        return false;
    // Placements are first taken as raw bytes, so that a length that is not a multiple of 56 is
    // refused before the typed array is sized.
    TArray<uint8_t> placements;
    if (!CopyRecord(&at, end, 0, &sight->nodes) || !CopyRecord(&at, end, 1, &placements) ||
        placements.Count() % sizeof(StPlacement) || !CopyRecord(&at, end, 2, &sight->models))
        return false;
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &at, end, MSCHUNK_TAG_END, &length))
        return false;
    sight->placements.SetCount(placements.Count() / uint32_t(sizeof(StPlacement)));
    std::memcpy(sight->placements.Ptr(), placements.Ptr(), placements.Count());
    // Needs `placements` filled already, since the node lists are checked against its count.
    if (!TreeIsSound(sight)) {
        LogMsg(2, "Sight: Invalid tree");
        return false;
    }
    for (const StPlacement& placement : sight->placements) {
        if (!ModelIsSound(sight->models, placement.model)) {
            LogMsg(2, "Sight: Invalid model offset %u", placement.model);
            return false;
        }
    }
    // When two placements share an id the later index replaces the earlier one, so a state change
    // reaches only the last of them.
    for (uint32_t i = 0; i < sight->placements.Count(); ++i) {
        if (sight->placements[i].id != SIGHT_NO_ID)
            sight->ids[sight->placements[i].id] = i;
    }
    // Stamps start at 0 and SightQueryLine raises `queryCount` before walking, so the first query,
    // numbered 1, finds no placement already visited.
    sight->visitStamps.SetCount(sight->placements.Count());
    sight->visitStamps.ZeroRange(0, sight->visitStamps.Count());
    sight->states.SetCount(sight->placements.Count());
    sight->states.ZeroRange(0, sight->states.Count());
    return true;
}

// The map is affine, so a fraction along the transformed segment is the same fraction along the
// world segment and needs no conversion back.
Vec3 ToModel(const StPlacement& placement, const Vec3& p) {
    float out[3];
    for (int row = 0; row < 3; ++row) {
        const float* r = placement.rows[row];
        out[row] = r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3];
    }
    return {out[0], out[1], out[2]};
}

// The fraction at which the segment enters the convex solid, or a value of 1 or more for none.
// `wide` widens every plane by `radius`.
float SolidTest(const TArray<uint8_t>& models, uint32_t solid, const Vec3& s, const Vec3& e, bool wide, float radius) {
    uint32_t planes = Word(models, solid + 4);
    float g = -1, h = 1;
    bool startOut = false, endOut = false;
    for (uint32_t i = 0; i < planes; ++i) {
        uint64_t at = uint64_t(solid) + SOLID_HEADER_BYTES + uint64_t(i) * PLANE_BYTES;
        float nx = Float(models, at), ny = Float(models, at + 4), nz = Float(models, at + 8);
        float d = Float(models, at + 12) - (wide ? radius : 0);
        float ds = nx * s.x + ny * s.y + nz * s.z + d;
        float de = nx * e.x + ny * e.y + nz * e.z + d;
        // Both ends lie outside one plane, so the whole segment does, and a convex solid cannot be
        // reached.
        if (ds > 0 && de > 0)
            return 1;
        startOut = startOut || ds > 0;
        endOut = endOut || de > 0;
        if (wide) {
            if (!(nx * (e.x - s.x) + ny * (e.y - s.y) + nz * (e.z - s.z) < 0))
                continue;
        } else if (ds < 0 && de < 0) {
            continue;
        }
        if (ds > de)
            g = std::fmax(g, (ds - 1e-8f) / (ds - de));
        else
            h = std::fmin(h, (ds + 1e-8f) / (ds - de));
    }
    // The start is inside every widened plane, which counts as touching the solid at once.
    if (wide && (planes == 0 || !startOut))
        return radius > 0 ? 0 : 1;
    // Without a radius, a start inside the solid leaves `startOut` false and gives no hit. An end
    // inside needs no comparison with `h`. The clamp covers a start less than 1e-8 outside a
    // plane, where the subtracted 1e-8 makes `g` negative.
    if (startOut && g > -1 && (g < h || !endOut))
        return std::fmax(g, 0);
    return 1;
}

struct Query {
    SightData* sight;
    Vec3 start;
    Vec3 end;
    uint32_t mask;
    float radius;
    float fraction;
};

// Tests the placements listed at one node against the full segment, not the piece that led Walk
// here, so fractions from different nodes compare directly.
void TestNode(Query* q, uint32_t node) {
    SightData* sight = q->sight;
    uint32_t count = Word(sight->nodes, node + 12);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t index = Word(sight->nodes, uint64_t(node) + NODE_HEADER_BYTES + 4 * k);
        // A placement may be listed at several nodes. Stamping it with the query's number tests it
        // once per query without clearing the array in between. The stamps are shared state, so
        // queries on one SightData must not overlap.
        if (sight->visitStamps[index] == sight->queryCount)
            continue;
        sight->visitStamps[index] = sight->queryCount;
        const StPlacement& placement = sight->placements[index];
        Vec3 s = ToModel(placement, q->start);
        Vec3 e = ToModel(placement, q->end);
        uint32_t state = sight->states[index];
        uint32_t solids = Word(sight->models, placement.model);
        for (uint32_t j = 0; j < solids; ++j) {
            uint32_t solid = Word(sight->models, uint64_t(placement.model) + 4 + 4 * j);
            uint32_t flags = Word(sight->models, solid);
            // SIGHT_CATEGORIES drops the state bits, so a mask of 1 cannot select a solid through
            // its SIGHT_SOLID_STATE1 flag.
            if (!(flags & q->mask & SIGHT_CATEGORIES))
                continue;
            // A solid with both state flags is never active, as the state cannot be 1 and 2 at
            // once.
            if (((flags & SIGHT_SOLID_STATE1) && state != 1) || ((flags & SIGHT_SOLID_STATE2) && state != 2))
                continue;
            q->fraction = std::fmin(q->fraction, SolidTest(sight->models, solid, s, e, q->radius != 0, q->radius));
        }
    }
}

// A pending node with the part of the segment, in x and y only, that concerns it. `axis` is 0 when
// the node splits x and 1 when it splits y.
struct Visit {
    uint32_t node;
    Vec2 a;
    Vec2 b;
    uint32_t axis;
    bool wide;
};

// Goes down from the root, testing each node it reaches and switching the axis at each level. It
// reads the root at once, so the tree must not be empty. The order of visits does not matter,
// because TestNode keeps the smallest fraction.
void Walk(Query* q) {
    const TArray<uint8_t>& nodes = q->sight->nodes;
    std::vector<Visit> stack = {{0, {q->start.x, q->start.y}, {q->end.x, q->end.y}, 0, q->radius > 0}};
    while (!stack.empty()) {
        Visit v = stack.back();
        stack.pop_back();
        TestNode(q, v.node);
        float split = Float(nodes, v.node + 8);
        float t = (v.axis ? v.a.y : v.a.x) - split;
        float u = (v.axis ? v.b.y : v.b.x) - split;
        uint32_t child0 = Word(nodes, v.node), child1 = Word(nodes, v.node + 4);
        float reach = v.wide ? q->radius : 0;
        uint32_t next = 1 - v.axis;
        // Child 1 holds the side above the split and child 0 the rest. With no reach, a segment
        // lying exactly on the split goes to child 0 alone.
        if (t > reach && u > reach) {
            if (child1 != NO_CHILD)
                stack.push_back({child1, v.a, v.b, next, v.wide});
            continue;
        }
        if (t <= -reach && u <= -reach) {
            if (child0 != NO_CHILD)
                stack.push_back({child0, v.a, v.b, next, v.wide});
            continue;
        }
        // `k` is where the segment meets the split: t = -200 and u = 300 give -200 / -500 = 0.4.
        // Without reach, the ends that get here lie on different sides, so the divisor is not
        // zero.
        float k = t / (t - u);
        Vec2 m = {v.a.x + k * (v.b.x - v.a.x), v.a.y + k * (v.b.y - v.a.y)};
        // If t < u the segment begins on the low side, so child 0 gets the part before `m` and
        // child 1 the part after it; otherwise they swap.
        Vec2 low0 = t < u ? v.a : m, high0 = t < u ? m : v.b;
        Vec2 low1 = t < u ? m : v.a, high1 = t < u ? v.b : m;
        if (child1 != NO_CHILD)
            stack.push_back({child1, low1, high1, next, false});
        if (child0 != NO_CHILD)
            stack.push_back({child0, low0, high0, next, false});
    }
}

}  // namespace

// The caller owns the result and frees it with SightDestroy. Its tree is empty, so queries on it
// find nothing.
SightData* SightCreate(const uint32_t keys[4], const float rect[4]) {
    SightData* sight = new SightData();
    std::memcpy(sight->keys, keys, sizeof(sight->keys));
    std::memcpy(sight->rect, rect, sizeof(sight->rect));
    sight->queryCount = 0;
    return sight;
}

SightData* SightImport(const uint32_t keys[4], const float rect[4], uint32_t bytes, const void* data) {
    ASSERT_MSG(data || !bytes, "bloatData || !bloatDataLength");
    SightData* sight = SightCreate(keys, rect);
    const uint8_t* at = static_cast<const uint8_t*>(data);
    // Read fills `sight` as it goes, so a refused chunk leaves it partly filled and it is dropped
    // whole.
    if (!Read(sight, at, at + bytes)) {
        SightDestroy(sight);
        return nullptr;
    }
    return sight;
}

// `buffer` is touched only after the stripped chunk has passed its checks. The contents of `built`
// are not checked here but when the result is imported.
bool SightBloat(uint32_t bytes, const void* data, const SightBuilt& built, TArray<uint8_t>* buffer) {
    ASSERT_MSG(data || !bytes, "stripData || !stripDataLength");
    ASSERT_MSG(buffer, "buffer");
    const uint8_t* at = static_cast<const uint8_t*>(data);
    const uint8_t* end = at + bytes;
    uint32_t header[2];
    if (bytes < 8)
        return false;
    std::memcpy(header, at, 8);
    at += 8;
    if (header[0] != MAGIC || header[1] != VERSION)
        return false;
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &at, end, MSCHUNK_TAG_END, nullptr))
        return false;
    buffer->AddRange(reinterpret_cast<const uint8_t*>(header), 8);
    // The position in this list is the record's tag, and Read expects the same order.
    const TArray<uint8_t>* records[] = {&built.nodes, &built.placements, &built.models};
    for (uint32_t tag = 0; tag < 3; ++tag) {
        MsChunkWriteTag(MAP_STAGE_BLOAT, tag, records[tag]->Count(), nullptr, buffer);
        buffer->AddRange(records[tag]->Ptr(), records[tag]->Count());
    }
    MsChunkWriteTag(MAP_STAGE_BLOAT, MSCHUNK_TAG_END, 0, nullptr, buffer);
    return true;
}

void SightDestroy(SightData* sight) {
    delete sight;
}

// Without a tree it returns before writing `*fraction`; otherwise a miss writes 1. An entry
// exactly at the end of the segment counts as a miss.
bool SightQueryLine(SightData* sight, const Vec3& start, const Vec3& end, uint32_t mask, float* fraction, float radius) {
    ASSERT_MSG(sight, "sight");
    if (!sight->nodes.Count())
        return false;
    Query q = {sight, start, end, mask ? mask : 8, radius, 1.0f};
    ++sight->queryCount;
    Walk(&q);
    *fraction = q.fraction;
    return q.fraction < 1.0f;
}

// Any value is stored, but only 1 and 2 switch solids on; another value turns off those with a
// state flag.
void SightSetPlacementState(SightData* sight, uint32_t id, uint32_t state) {
    ASSERT_MSG(sight, "sight");
    auto found = sight->ids.find(id);
    if (found != sight->ids.end())
        sight->states[found->second] = state;
}
