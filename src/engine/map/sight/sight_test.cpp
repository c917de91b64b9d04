/*
 * Builds small Sight chunks of turned cubes in memory, loads them through SightImport and checks
 * what the queries answer. One test compares random segments with an independent calculation in
 * numpy, and another follows states, masks and radius through cases worked out by hand. The last
 * two damage chunks, first at chosen offsets and then by fuzzing, to show that import turns away
 * what the unchecked queries could not survive. Each successful import belongs to its test, which
 * must pass it to SightDestroy.
 */
#include "engine/map/sight/sight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/random.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"

namespace {

// The type of the argument sets how many bytes are written, which is why callers cast plain
// numbers to uint32_t: a different width would shift all that follows.
template <class T>
void SightTestPut(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// One tag byte and four length bytes come before the payload, five in all. The patch offsets in
// the refusal test depend on this.
std::string SightTestRecord(uint8_t tag, const std::string& payload) {
    std::string out;
    SightTestPut(&out, tag);
    SightTestPut(&out, uint32_t(payload.size()));
    return out + payload;
}

// `half` is half the edge of the cube, and `angle` is its turn about z in radians.
struct SightTestBox {
    float cx, cy, cz, half, angle;
    uint32_t flags;
    uint32_t id;
};

// A chunk of boxes: each its own model of one solid (six planes of a cube of `half` around the
// origin), placed by a turn about z and a shift; the tree splits at x = 0 and lists each box on
// the sides it reaches.
std::string SightTestChunk(const std::vector<SightTestBox>& boxes) {
    std::string models, placements;
    for (const SightTestBox& box : boxes) {
        uint32_t model = uint32_t(models.size());
        SightTestPut(&models, uint32_t(1));
        // The solid's offset counts from the start of all model bytes. It follows the count and
        // this one offset, hence 8. A model takes 16 + 6 * 16 = 112 bytes, so the second starts at
        // 112 and its solid at 120.
        SightTestPut(&models, model + 8);
        SightTestPut(&models, box.flags);
        SightTestPut(&models, uint32_t(6));
        const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& n : normals) {
            for (float v : n)
                SightTestPut(&models, v);
            // A point is outside where n . p - half is positive: with half 50, x = 60 gives 10 for
            // the +x plane.
            SightTestPut(&models, -box.half);
        }
        // World to model: turn by -angle about z after moving the centre to the origin.
        float c = std::cos(box.angle), s = std::sin(box.angle);
        StPlacement p = {model,
                         {{c, s, 0, -(c * box.cx + s * box.cy)}, {-s, c, 0, -(-s * box.cx + c * box.cy)},
                          {0, 0, 1, -box.cz}},
                         box.id};
        placements.append(reinterpret_cast<const char*>(&p), sizeof(p));
    }
    std::vector<uint32_t> left, right;
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        // A turned square reaches at most about 1.42 times `half` along x, so 1.5 covers any
        // angle. A box with cx 100 and half 100 spans -50 to 250 and is listed on both sides,
        // which also exercises the visit stamps.
        float reach = boxes[i].half * 1.5f;
        if (boxes[i].cx - reach <= 0)
            left.push_back(i);
        if (boxes[i].cx + reach > 0)
            right.push_back(i);
    }
    std::string nodes;
    // Writes the fields in the order the queries read them: two children, the split, the count,
    // then the list.
    auto node = [&nodes](uint32_t child0, uint32_t child1, float split, const std::vector<uint32_t>& list) {
        SightTestPut(&nodes, child0);
        SightTestPut(&nodes, child1);
        SightTestPut(&nodes, split);
        SightTestPut(&nodes, uint32_t(list.size()));
        for (uint32_t i : list)
            SightTestPut(&nodes, i);
    };
    // The root has no list and takes 16 bytes, so the left leaf starts at 16. The right one
    // follows the left leaf's header and list: with one box on the left it starts at 36.
    node(16, uint32_t(32 + 4 * left.size()), 0, {});
    node(0, 0, 0, left);
    node(0, 0, 0, right);
    std::string out;
    SightTestPut(&out, uint32_t(0x53474854));
    SightTestPut(&out, uint32_t(2));
    return out + SightTestRecord(0, nodes) + SightTestRecord(1, placements) + SightTestRecord(2, models) +
           SightTestRecord(255, "");
}

// Returns null for a refused chunk. The keys and rectangle are only stored, so their values do not
// affect the queries.
SightData* SightTestImport(const std::string& chunk) {
    const uint32_t keys[4] = {};
    const float rect[4] = {-3072, -3072, 3072, 3072};
    return SightImport(keys, rect, uint32_t(chunk.size()), chunk.data());
}

// Reads boxes "cx cy cz half angle flags", a blank line, then segments "sx sy sz ex ey ez mask";
// prints for each the first entry fraction into a box of the mask's categories by half-space
// clipping in numpy, or 1 for none.
const char* SIGHT_TEST_SCRIPT = R"(
import sys
import numpy as np
boxes_text, segments_text = sys.stdin.read().split('\n\n')
boxes = [list(map(float, l.split())) for l in boxes_text.splitlines()]
for line in segments_text.splitlines():
    if not line.strip():
        continue
    v = list(map(float, line.split()))
    s, e, mask = np.array(v[0:3]), np.array(v[3:6]), int(v[6]) or 8
    best = 1.0
    for cx, cy, cz, half, angle, flags in boxes:
        if not (int(flags) & mask & 12):
            continue
        c, sn = np.cos(angle), np.sin(angle)
        turn = np.array([[c, sn, 0], [-sn, c, 0], [0, 0, 1]])
        a = turn @ (s - np.array([cx, cy, cz]))
        b = turn @ (e - np.array([cx, cy, cz]))
        if np.all(np.abs(a) <= half):
            continue
        lo, hi = 0.0, 1.0
        d = b - a
        for k in range(3):
            if d[k] == 0:
                if abs(a[k]) > half:
                    lo, hi = 1, 0
                continue
            t0, t1 = (-half - a[k]) / d[k], (half - a[k]) / d[k]
            lo, hi = max(lo, min(t0, t1)), min(hi, max(t0, t1))
        if lo <= hi:
            best = min(best, lo)
    print('%.6f' % best)
)";

}  // namespace

// The expected values come from clipping in the box's own axes, without the tree or the plane
// bytes, so an error in either shows up as a difference.
TEST(Sight, QueryLineEqualsHalfSpaceClippingInNumpy) {
    RandomMinStd random;
    RandomMinStdSeed(&random, 134);
    auto uniform = [&random](float lo, float hi) { return lo + (hi - lo) * RandomMinStdFloat(&random); };
    std::vector<SightTestBox> boxes;
    std::string input;
    for (int i = 0; i < 40; ++i) {
        const uint32_t categories[3] = {0x04, 0x08, 0x0C};
        // The fixed seed and the left-to-right evaluation inside braces give the same boxes on
        // every run; as function arguments, the calls could run in any order.
        SightTestBox box = {uniform(-1500, 1500), uniform(-1500, 1500), uniform(-200, 200), uniform(30, 150),
                            uniform(0, 3.1f), categories[i % 3], SIGHT_NO_ID};
        boxes.push_back(box);
        // to_string keeps six decimals, so the script sees slightly rounded boxes; the tolerance
        // below leaves room for that.
        input += std::to_string(box.cx) + " " + std::to_string(box.cy) + " " + std::to_string(box.cz) + " " +
                 std::to_string(box.half) + " " + std::to_string(box.angle) + " " + std::to_string(box.flags) + "\n";
    }
    SightData* sight = SightTestImport(SightTestChunk(boxes));
    ASSERT_TRUE(sight);
    // Together with the newline of the last box this makes the blank line at which the script
    // splits its input.
    input += "\n";
    struct Segment {
        Vec3 s, e;
        uint32_t mask;
    };
    std::vector<Segment> segments;
    // The masks cycle through 0, 4 and 12, so the default category, a single one and both together
    // are each asked 100 times.
    for (int i = 0; i < 300; ++i) {
        Segment g = {{uniform(-2000, 2000), uniform(-2000, 2000), uniform(-300, 300)},
                     {uniform(-2000, 2000), uniform(-2000, 2000), uniform(-300, 300)},
                     uint32_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 4 : 12)};
        segments.push_back(g);
        char line[160];
        // Nine significant digits are enough to restore a float exactly, so both sides test the
        // same segment.
        snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g %.9g %.9g %u\n", g.s.x, g.s.y, g.s.z, g.e.x, g.e.y, g.e.z,
                 g.mask);
        input += line;
    }
    // One run answers all the segments, a line for each in the order sent, which lets the loop
    // below pair them by position.
    LinuxResult result = LinuxRun({"python3", "python3-numpy"}, "/usr/bin/python3 -c " + LinuxQuote(SIGHT_TEST_SCRIPT), input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::stringstream lines(result.out);
    int hits = 0;
    for (const Segment& g : segments) {
        double expected;
        // Stops the test if the script printed fewer numbers than there are segments.
        ASSERT_TRUE(lines >> expected);
        float fraction = 1;
        bool hit = SightQueryLine(sight, g.s, g.e, g.mask, &fraction, 0);
        EXPECT_EQ(hit, expected < 1) << g.s.x << "," << g.s.y << " mask " << g.mask;
        if (hit) {
            EXPECT_NEAR(fraction, expected, 1e-4);
        }
        hits += hit;
    }
    // Agreement would mean little if nearly every segment missed, so a minimum number of hits is
    // required.
    EXPECT_GT(hits, 25);
    SightDestroy(sight);
}

TEST(Sight, StatesMasksAndRadiusAsTheSolidsSay) {
    // The first box is in category 8 and needs state 1; the second is in category 4 and has no
    // state flag. They lie on opposite sides of the split, so each is listed in one leaf.
    const SightTestBox boxes[] = {{500, 0, 0, 50, 0, 0x08 | 0x01, 77}, {-500, 0, 0, 50, 0, 0x04, 78}};
    SightData* sight = SightTestImport(SightTestChunk({boxes[0], boxes[1]}));
    ASSERT_TRUE(sight);
    float f = 1;
    // The first box blocks only while its state is 1.
    EXPECT_FALSE(SightQueryLine(sight, {0, 0, 0}, {1000, 0, 0}, 0, &f, 0));
    // No placement has this id, so the call must change nothing and the next query still misses.
    SightSetPlacementState(sight, 12345, 1);
    EXPECT_FALSE(SightQueryLine(sight, {0, 0, 0}, {1000, 0, 0}, 0, &f, 0));
    SightSetPlacementState(sight, 77, 1);
    EXPECT_TRUE(SightQueryLine(sight, {0, 0, 0}, {1000, 0, 0}, 0, &f, 0));
    // The near face is at x = 450 on a segment 1000 long, hence 0.45.
    EXPECT_NEAR(f, 0.45f, 1e-5);
    // Mask 0 acts as 8: the second box (category 4) counts only when asked for.
    EXPECT_FALSE(SightQueryLine(sight, {0, 0, 0}, {-1000, 0, 0}, 0, &f, 0));
    EXPECT_TRUE(SightQueryLine(sight, {0, 0, 0}, {-1000, 0, 0}, 4, &f, 0));
    // Starting inside: no hit, but a hit at 0 with a radius.
    EXPECT_FALSE(SightQueryLine(sight, {500, 0, 0}, {1000, 0, 0}, 8, &f, 0));
    EXPECT_TRUE(SightQueryLine(sight, {500, 0, 0}, {1000, 0, 0}, 8, &f, 10));
    // Exact equality holds because a start inside the widened solid returns a literal 0, not a
    // computed fraction.
    EXPECT_EQ(f, 0);
    // A radius widens the solid: a miss by 5 units becomes a hit.
    EXPECT_FALSE(SightQueryLine(sight, {0, 55, 0}, {1000, 55, 0}, 8, &f, 0));
    // The face at y = 50 moves out to 60, beyond the segment's 55.
    EXPECT_TRUE(SightQueryLine(sight, {0, 55, 0}, {1000, 55, 0}, 8, &f, 10));
    SightDestroy(sight);
    // Without a tree nothing blocks.
    const uint32_t keys[4] = {};
    const float rect[4] = {};
    SightData* empty = SightCreate(keys, rect);
    EXPECT_FALSE(SightQueryLine(empty, {0, 0, 0}, {1000, 0, 0}, 8, &f, 0));
    SightDestroy(empty);
}

// Each patch breaks one rule in a chunk first shown to load, so a refusal can only come from that
// change. A refused import returns null and leaves nothing to destroy.
TEST(Sight, RefusesOffsetsOutsideTheirBytesAndChildrenBeforeTheirParent) {
    std::string good = SightTestChunk({{0, 0, 0, 50, 0, 0x08, SIGHT_NO_ID}});
    SightData* sight = SightTestImport(good);
    ASSERT_TRUE(sight);
    SightDestroy(sight);
    // The node bytes start after the header and the record's tag and length.
    auto patch = [](std::string chunk, size_t at, uint32_t value) {
        std::memcpy(&chunk[at], &value, 4);
        return chunk;
    };
    // 8 header bytes, 1 tag byte and 4 length bytes.
    const size_t nodes = 13;
    // The box at x = 0 is in both leaves, which puts the right leaf at 36. Its first child now
    // names 16, an existing node but an earlier one.
    EXPECT_FALSE(SightTestImport(patch(good, nodes + 36, 16)));      // a leaf's child pointing back
    EXPECT_FALSE(SightTestImport(patch(good, nodes + 0, 100000)));   // child past the node bytes
    // The left leaf starts at 16 and its list 16 bytes later. Index 5 is refused as there is one
    // placement.
    EXPECT_FALSE(SightTestImport(patch(good, nodes + 16 + 16, 5)));  // placement index past the list
    uint32_t nodeBytes;
    // The length of the node record follows the 8 header bytes and its tag.
    std::memcpy(&nodeBytes, &good[9], 4);
    // The nodes take 16 + 20 + 20 = 56 bytes and the next record's tag and length 5, so this is
    // 74, where the first placement's model offset lies.
    const size_t placements = nodes + nodeBytes + 5;
    EXPECT_FALSE(SightTestImport(patch(good, placements, 1000)));  // model past the model bytes
    // Cuts into the five bytes of the end record, leaving its tag and one byte of its length.
    EXPECT_FALSE(SightTestImport(good.substr(0, good.size() - 3)));
    std::string stripped = "THGS";
    SightTestPut(&stripped, uint32_t(2));
    stripped += char(255);
    TArray<uint8_t> bloated;
    // An empty SightBuilt still writes its three records, with length 0. Import accepts them,
    // because a tree without bytes counts as sound.
    ASSERT_TRUE(SightBloat(uint32_t(stripped.size()), stripped.data(), SightBuilt(), &bloated));
    const uint32_t keys[4] = {};
    const float rect[4] = {};
    sight = SightImport(keys, rect, bloated.Count(), bloated.Ptr());
    ASSERT_TRUE(sight);
    EXPECT_EQ(sight->placements.Count(), 0u);
    SightDestroy(sight);
}

// There is no expected answer for a damaged chunk: it may be refused or load, and the test only
// requires that loading and querying run through.
TEST(SightFuzz, MutatedChunksLoadOrAreRefused) {
    std::vector<SightTestBox> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back({float(i * 300 - 900), float(i * 50), 0, 60, float(i), 0x08 | uint32_t(i % 3), uint32_t(i)});
    // The boxes carry ids 0 to 5 and each mix of no state flag, state 1 and state 2, so the state
    // changes below have solids to switch.
    TestFuzz({SightTestChunk(boxes)}, 134, 60, [](const uint8_t* data, size_t bytes) {
        const uint32_t keys[4] = {};
        const float rect[4] = {};
        SightData* sight = SightImport(keys, rect, uint32_t(bytes), data);
        if (!sight)
            return;
        RandomMinStd random;
        // Seeding again for each input gives every chunk the same segments, so a failure depends
        // on the chunk alone.
        RandomMinStdSeed(&random, 3);
        for (int i = 0; i < 20; ++i) {
            // Id 6 belongs to none of the boxes as built, so the path for an unknown id is taken
            // too.
            SightSetPlacementState(sight, uint32_t(i % 7), uint32_t(i % 3));
            float f;
            Vec3 a = {RandomMinStdFloat(&random) * 3000 - 1500, RandomMinStdFloat(&random) * 600 - 300, 0};
            Vec3 b = {RandomMinStdFloat(&random) * 3000 - 1500, RandomMinStdFloat(&random) * 600 - 300, 10};
            // Masks 0 to 15 include some without a category bit, and the radius runs through 0,
            // 10, 20 and 30, covering both forms of the solid test. `f` is never read, so it may
            // stay unset when there is no tree.
            SightQueryLine(sight, a, b, uint32_t(i % 16), &f, float(i % 4) * 10);
        }
        SightDestroy(sight);
    });
}
