// Models: the transform combiner against plain averages of random world matrices, bad matrices
// and bad programs, geometry and material changes, the render queue and its culling, picks against
// the geosets' own picks, the back end's reads, and the draw batches GrDeviceDraw writes.
#include "engine/gr/grmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grddimatrix.h"
#include "engine/gr/grdebug.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Closes a run in a combiner program. The programs listed below hold four runs in a fixed order,
// so even a model that combines nothing has four of these words.
const uint32_t END = 0xFFFFFFFF;
// Far depth of the test view. Drawn parts sit at depths 10 to 60, so distance alone never takes
// one out of view.
const float D = 100;

// Handed over as raw bytes with the format GR_FVF_POSITION | GR_FVF_GROUP and no stride, so the
// fields must stay in that order without padding: three floats, then the group number. The fuzz
// samples store the same 16 bytes.
struct GroupedVertex {
    GrVec3 position;
    uint32_t group;
};

// A geoset of one small triangle per group around (x, y, z), group g blending the world
// transforms `groups[g]`.
HGrGeoset Grouped(const std::vector<std::vector<uint32_t>>& groups, const GrVec3& at = {0, 0, 10}) {
    // The transform lists of the groups are flattened: counts[g] tells how many entries of
    // `placements` belong to group g, read in sequence. Groups {{0}, {1, 2}} give counts {1, 2},
    // placements {0, 1, 2} and six vertices.
    std::vector<GroupedVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> counts;
    std::vector<uint32_t> placements;
    for (uint32_t g = 0; g < groups.size(); ++g) {
        // Indices count from the start of the whole vertex array, so group 1 uses 3, 4 and 5. The
        // cast to 16 bits holds for the handful of groups used here.
        uint16_t base = uint16_t(vertices.size());
        // All groups get the same triangle at the same place, so that any difference between their
        // combined bounds comes from the transforms and not from the vertices.
        vertices.push_back({{at.x - 1, at.y - 1, at.z}, g});
        vertices.push_back({{at.x, at.y + 1, at.z}, g});
        vertices.push_back({{at.x + 1, at.y - 1, at.z}, g});
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
        counts.push_back(uint32_t(groups[g].size()));
        placements.insert(placements.end(), groups[g].begin(), groups[g].end());
    }
    return GrGeosetCreateGrouped(uint32_t(vertices.size()), GR_FVF_POSITION | GR_FVF_GROUP, vertices.data(),
                                 uint32_t(indices.size()), indices.data(), uint32_t(groups.size()), counts.data(),
                                 uint32_t(placements.size()), placements.data(), 0);
}

// Identity everywhere but a projection looking along z up to D, one unit wide at D.
void ResetView() {
    // The loop also resets the projection slot, so the frustum has to be loaded after it.
    for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
        GrTransformIdentity(t);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, D);
}

// One triangle facing the eye at the origin, at depth z around (x, y).
HGrGeoset Triangle(float x, float y, float z) {
    // The point (x, y) is the middle of the triangle's 2 by 2 box, not its centroid. Bounds built
    // from boxes are therefore centred on the arguments themselves.
    const GrVec3 positions[3] = {{x - 1, y - 1, z}, {x, y + 1, z}, {x + 1, y - 1, z}};
    const uint16_t indices[3] = {0, 1, 2};
    return GrGeosetCreate(3, GR_FVF_POSITION, positions, 3, indices, 0);
}

// Dynamic geometry of the same triangle as Triangle(0, 0, z).
HGrDynaset DynamicTriangle(float z) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION, 0);
    // The vertices are written straight into the locked memory, three being the number asked for,
    // and must be complete before the unlock.
    GrVec3* vertices = static_cast<GrVec3*>(GrDynasetLockVertices(dynaset, 3));
    vertices[0] = {-1, -1, z};
    vertices[1] = {0, 1, z};
    vertices[2] = {1, -1, z};
    // The two corners are the box of the three vertices written above; a change to the vertices
    // needs a change here as well.
    GrDynasetUnlockVertices(dynaset, {-1, -1, z}, {1, 1, z});
    return dynaset;
}

// The translation is the fourth number of each row, so tests read it back as m[0][3], m[1][3] and
// m[2][3].
GrMatrix Translation(float x, float y, float z) {
    const GrAxis rows[3] = {{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}};
    GrMatrix m;
    GrMatrixFromRows(&m, rows);
    return m;
}

// A rotation of `angle` about the z axis with a translation.
GrMatrix Rotation(float angle, const GrVec3& t) {
    // A positive angle turns x towards y, and the translation is added after the turn: with a
    // quarter turn and t = (5, 6, 7) the point (2, 0, 0) lands on (5, 8, 7).
    float c = std::cos(angle);
    float s = std::sin(angle);
    const GrAxis rows[3] = {{c, -s, 0, t.x}, {s, c, 0, t.y}, {0, 0, 1, t.z}};
    GrMatrix m;
    GrMatrixFromRows(&m, rows);
    return m;
}

// Goes through the current world matrix, as the engine's callers do, and leaves `m` loaded there.
// A later call that reads the world slot sees it until something else is loaded.
void SetWorld(HGrModel model, uint32_t index, const GrMatrix& m) {
    GrTransformLoad(GR_TRANSFORM_WORLD, &m);
    GrModelSetTransform(model, index);
}

// Returns a copy, so that a program can be compared after the combiner has rebuilt or a test has
// overwritten its words.
std::vector<uint32_t> Program(HGrModel model) {
    const TArray<uint32_t>& words = IGrModelGet(model)->m_combiner.m_instructions;
    return std::vector<uint32_t>(words.begin(), words.end());
}

// A draw-batch sub-command as the back end reads it.
struct Record {
    // Repeats words[1]. `words` keeps the size and the code too, so an index into it is the word
    // offset in the sub-command's struct; in a part record word 3 is the part index and word 8 the
    // state group.
    uint32_t code;
    std::vector<uint32_t> words;
};

// The batches of queue words: each batch its header, then its sub-commands.
std::vector<std::vector<Record>> Batches(const std::vector<uint32_t>& words) {
    // Walks the queue by the byte sizes it carries: word 0 of a sub-command is its own size, word
    // 3 of a batch header the size of the whole batch including that header.
    std::vector<std::vector<Record>> batches;
    size_t at = 0;
    while (at < words.size()) {
        EXPECT_EQ(uint32_t(DDI_CMD_DRAW_BATCH), words[at + 1]);
        // A batch of one part is 16 + 16 + 16 bytes and the part record; dividing by 4 turns bytes
        // into words.
        size_t end = at + words[at + 3] / 4;
        std::vector<Record> batch;
        while (at < end) {
            // The header is itself a sub-command with its size in word 0, so it becomes record 0.
            // A batch with one shader, one material and one part therefore has four records, the
            // part being record 3.
            batch.push_back({words[at + 1], std::vector<uint32_t>(words.begin() + at, words.begin() + at + words[at] / 4)});
            at += words[at] / 4;
        }
        // The sub-commands have to add up to the batch's size exactly. A sum that overshoots would
        // make the next batch start in the wrong place.
        EXPECT_EQ(end, at);
        batches.push_back(batch);
    }
    return batches;
}

const uint32_t PART_WORDS = sizeof(DdiCmdDrawPart) / 4;

// Fixture with a recording back end, a device, a plain view and four textures. Handles that pass
// through Keep are closed after the test, once the frame has ended, so tests may leave models
// queued but must uncache the ones they cache.
class GrModel : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        // Has to come before any model is made, since Model() takes its snapshot of the view
        // current at that moment.
        ResetView();
        // The four colours differ so that materials made from different entries are different
        // materials even when they share a shader.
        for (uint32_t color : {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u})
            m_textures.push_back(GrTestSolidTexture(color));
    }
    void TearDown() override {
        // Ends the frame first because closing a model that is still queued asserts.
        GrDeviceEndFrame(m_device);
        for (HHandle handle : m_handles)
            HandleClose(handle);
        for (HGrTexture texture : m_textures)
            HandleClose(texture);
        // Goes after the models, which refer to view snapshots, and before the device; the death
        // test at the end tears down in the same order.
        IGrFrustumCacheDestroy();
        HandleClose(m_device);
    }

    // Passes the handle through, so a creation call can be wrapped where its result is used. A
    // null handle fails the test here instead of at its first use.
    template <class H>
    H Keep(H handle) {
        EXPECT_NE(nullptr, handle);
        m_handles.push_back(handle);
        return handle;
    }

    // A material of texture `texture` combined by `ops` (0 opaque, 3 translucent).
    HGrMaterial Material(std::vector<uint32_t> ops, uint32_t flags, uint32_t sortOrder, uint32_t texture = 0,
                         uint32_t texFlags = 0) {
        // One layer per op, all with the same texture and the same layer flags. A sort order of 0
        // lets the material choose: the tests below see 2 for a plain opaque material, 11 for op 3
        // and 12 for flag 1 << 20.
        std::vector<HGrTexture> textures(ops.size(), m_textures[texture]);
        std::vector<uint32_t> layerFlags(ops.size(), texFlags);
        return Keep(GrMaterialCreate(uint32_t(ops.size()), textures.data(), ops.data(), layerFlags.data(), nullptr,
                                     nullptr, flags, sortOrder));
    }

    HGrModel Model(std::vector<HGrGeometry> geometry, std::vector<HGrMaterial> materials,
                   const uint32_t* visible = nullptr, const uint32_t* colors = nullptr) {
        HGrModel model = Keep(GrModelCreate(uint32_t(geometry.size()), geometry.data(), materials.data(), visible,
                                            colors));
        // Without a frustum GrDeviceDraw asserts. A test that changes the view afterwards has to
        // set the frustum again if the model is to be drawn with the new view.
        GrModelSetFrustum(model);
        return model;
    }

    // Each world matrix of the model the identity.
    static void IdentityWorlds(HGrModel model) {
        // World matrices start as zeros, which would shrink a part to the origin. Plain geosets
        // and dynamic geometry have a world matrix too, so their models need this call before a
        // draw or a pick.
        for (uint32_t w = 0; w < IGrModelGet(model)->m_combiner.m_worldToCombined.Count(); ++w)
            IGrModelSetTransformIdentity(IGrModelGet(model), w);
    }

    // Four parts of sort order 2 at depths 40, 60, 20 and 50: two shaders, the second one's part
    // the nearest, and two materials of the first shader, parts 1 and 3 sharing theirs.
    HGrModel NearTestModel() {
        // `a` and `b` differ in texture alone and share a shader; the flag on `c` gives it another
        // one. Nearest depths are then 20 for c's shader and 40 for the other, within which a has
        // 40 and b has 50 through part 3. The expected order is part 2, part 0, then parts 1 and
        // 3.
        HGrMaterial a = Material({0}, 0, 2, 0);
        HGrMaterial b = Material({0}, 0, 2, 1);
        HGrMaterial c = Material({0}, 1, 2, 2);
        HGrModel model = Model({Keep(Triangle(0, 0, 40)), Keep(Triangle(0, 0, 60)), Keep(Triangle(0, 0, 20)),
                                Keep(Triangle(0, 0, 50))},
                               {a, b, c, b});
        IdentityWorlds(model);
        return model;
    }

    // Peeks without emptying the queue, so a second draw in the same frame returns the first
    // draw's batches as well. Callers that draw twice look at the last batch or at index 1.
    std::vector<std::vector<Record>> Draw(std::vector<HGrModel> models, uint32_t flags = 0) {
        GrDeviceDraw(m_device, uint32_t(models.size()), models.data(), flags);
        return Batches(GrTestPeekQueue(m_device, 2));
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::vector<HGrTexture> m_textures;
    // In the order they were kept, which is also the order of closing: geometry and materials go
    // before the models built from them.
    std::vector<HHandle> m_handles;
};

}  // namespace

// --- The combiner ---

TEST_F(GrModel, CombinerProgramsOfTheTypicalLayouts) {
    HGrMaterial material = Material({0}, 0, 0);
    // Geometry alone decides program and slots here, so one material serves all parts.
    const struct {
        const char* name;
        std::vector<std::vector<std::vector<uint32_t>>> parts;  // per part, per group, world indices
        // Four runs, each closed by END: blends of four, of three, of two, then copies. An entry
        // is the target slot followed by its source slots. {END, END, 0, 0, 1, END, END} makes
        // slot 0 the average of slots 0 and 1. Larger blends run first: in the last case slot 2 =
        // average(1, 2, 3) must read slot 1 before slot 1 = average(0, 1) overwrites it.
        std::vector<uint32_t> program;
        // Combined transforms take the first slots in part and group order, and a world matrix
        // shares a slot with a result where it can. World 0 used alone by two parts lives in slot
        // 1 and is copied to slot 0. A world that no group uses, such as world 1 beside {0} and
        // {2}, goes behind the results, to slot 2.
        std::vector<uint32_t> slots;  // where each world matrix lives
    } cases[] = {
        {"one world each", {{{0}, {1}}, {{2}, {3}}}, {END, END, END, END}, {0, 1, 2, 3}},
        {"a 4-blend", {{{0, 1, 2, 3}}}, {0, 0, 3, 2, 1, END, END, END, END}, {0, 3, 2, 1}},
        {"one 2-blend", {{{0, 1}}}, {END, END, 0, 0, 1, END, END}, {0, 1}},
        {"alone in two parts", {{{0}}, {{0}}}, {END, END, END, 0, 1, END}, {1}},
        {"an unused world", {{{0}, {2}}}, {END, END, END, END}, {0, 2, 1}},
        {"blends sharing a world",
         {{{0}, {0, 1}, {1, 2, 3}}},
         {END, 2, 1, 2, 3, END, 1, 0, 1, END, END},
         {0, 1, 2, 3}},
    };
    // The program is compared first and the slots after it, since the program's numbers are slots
    // and not world indices; for the 4-blend, worlds 0, 1, 2, 3 appear as 0, 3, 2, 1.
    for (const auto& c : cases) {
        std::vector<HGrGeometry> geometry;
        for (const auto& groups : c.parts)
            geometry.push_back(Keep(Grouped(groups)));
        HGrModel model = Model(geometry, std::vector<HGrMaterial>(geometry.size(), material));
        EXPECT_EQ(c.program, Program(model)) << c.name;
        const TArray<uint32_t>& slots = IGrModelGet(model)->m_combiner.m_worldToCombined;
        EXPECT_EQ(c.slots, std::vector<uint32_t>(slots.begin(), slots.end())) << c.name;
    }
}

// Compares the in-place combiner with an average computed from separate copies of the world
// matrices, over random layouts. It catches programs that overwrite a slot another group still
// needs, which a few hand-written layouts could miss.
TEST_F(GrModel, CombinedTransformsAreTheAveragesOfTheirWorldMatrices) {
    HGrMaterial material = Material({0}, 0, 0);
    // The seed is fixed so that a failing round, whose number the checks print, comes up again in
    // the next run.
    std::mt19937 random(21);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (uint32_t round = 0; round < 40; ++round) {
        const uint32_t worlds = 1 + random() % 8;
        std::vector<std::vector<std::vector<uint32_t>>> parts(1 + random() % 3);
        std::vector<HGrGeometry> geometry;
        for (auto& groups : parts) {
            groups.resize(1 + random() % 5);
            for (auto& group : groups) {
                // A shuffled list of all worlds cut to a prefix gives distinct indices. The prefix
                // has 1 to 4 entries but not more than there are worlds: with two worlds, 1 +
                // random % 2 gives 1 or 2.
                std::vector<uint32_t> all(worlds);
                for (uint32_t w = 0; w < worlds; ++w)
                    all[w] = w;
                std::shuffle(all.begin(), all.end(), random);
                group.assign(all.begin(), all.begin() + 1 + random() % std::min(4u, worlds));
            }
            geometry.push_back(Keep(Grouped(groups)));
        }
        HGrModel model = Model(geometry, std::vector<HGrMaterial>(geometry.size(), material));
        CIGrModel* object = IGrModelGet(model);
        // The owner sets every world matrix before each draw; two frames in a row.
        for (uint32_t frame = 0; frame < 2; ++frame) {
            // The size comes from the model and not from `worlds`, because the random groups may
            // leave out the highest indices. The matrices are made anew for the second frame,
            // since combining has overwritten slots that held the first frame's.
            std::vector<GrMatrix> world(object->m_combiner.m_worldToCombined.Count());
            for (uint32_t w = 0; w < world.size(); ++w) {
                world[w] = random() % 3 ? Rotation(unit(random) * 3, {unit(random) * 50, unit(random) * 50, unit(random)})
                                        : Translation(unit(random), unit(random), unit(random));
                SetWorld(model, w, world[w]);
            }
            for (uint32_t p = 0; p < parts.size(); ++p) {
                uint32_t count = 0;
                const GrMatrix* combined = IGrModelGetPartTransforms(object, p, &count);
                ASSERT_EQ(parts[p].size(), count);
                for (uint32_t g = 0; g < count; ++g) {
                    const std::vector<uint32_t>& group = parts[p][g];
                    // A combined transform carries the flags of all its sources together: if one
                    // world matrix of a blend rotates, the blend has to be treated as rotating.
                    uint32_t flags = 0;
                    for (uint32_t w : group)
                        flags |= world[w].flags;
                    EXPECT_EQ(flags, combined[g].flags) << round;
                    for (uint32_t r = 0; r < 3; ++r) {
                        for (uint32_t k = 0; k < 4; ++k) {
                            // Summed in double, so that the tolerance of 1e-4 covers the
                            // combiner's own float rounding on translations of up to 50.
                            double sum = 0;
                            for (uint32_t w : group)
                                sum += world[w].m[r][k];
                            EXPECT_NEAR(sum / group.size(), combined[g].m[r][k], 1e-4) << round << " part " << p;
                        }
                    }
                }
            }
        }
    }
}

// Checks the sphere of each combined transform and the part bounds made from them. Spheres lie in
// part order, then group order: 0 and 1 belong to the first part, 2 to the second and 3 to the
// third.
TEST_F(GrModel, BoundsFollowTheCombinedTransforms) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Grouped({{0}, {1}})), Keep(Grouped({{0}})), Keep(Grouped({{1}}))},
                           {material, material, material});
    SetWorld(model, 0, Translation(5, 0, 0));
    // A quarter turn about z leaves the centre (0, 0, 10) on the axis, and the translation lifts
    // it to z = 30. A turn does not change a sphere's radius, which the comparison of spheres 0
    // and 1 relies on.
    SetWorld(model, 1, Rotation(1.5707964f, {0, 0, 20}));
    uint32_t count = 0;
    const GrSphere* spheres = IGrModelGetCombinedBounds(IGrModelGet(model), &count);
    ASSERT_EQ(4u, count);
    // Each group's triangle is centred on (0, 0, 10) before its transform.
    EXPECT_NEAR(5, spheres[0].x, 1e-5);
    EXPECT_NEAR(10, spheres[0].z, 1e-5);
    EXPECT_NEAR(30, spheres[1].z, 1e-5);
    EXPECT_NEAR(spheres[0].radius, spheres[1].radius, 1e-5);
    // A part of one translation is its group's bound moved; any other part's is the box around
    // its spheres with the sphere around that box.
    const GrSubmodel& second = IGrModelGet(model)->m_submodel[1];
    EXPECT_NEAR(5, second.bound.m_center.x, 1e-5);
    // A pure translation moves the bound without the detour over a box, so the radius stays equal
    // to the sphere's own.
    EXPECT_NEAR(spheres[2].radius, second.bound.m_sphereRadius, 1e-5);
    const GrSubmodel& third = IGrModelGet(model)->m_submodel[2];
    EXPECT_NEAR(30, third.bound.m_center.z, 1e-5);
    // The box around a sphere of radius r is a cube of half edge r, and the sphere around that
    // cube has radius r times the square root of 3. A turned part is thus bounded more loosely
    // than a moved one.
    EXPECT_NEAR(spheres[3].radius * std::sqrt(3.0f), third.bound.m_sphereRadius, 1e-2);
    // The first part's bound holds both of its spheres.
    const GrBound& first = IGrModelGet(model)->m_submodel[0].bound;
    // One sphere lies inside another when the distance of the centres plus its own radius does not
    // exceed the outer radius; the factor 1.0001 allows for rounding.
    for (uint32_t i = 0; i < 2; ++i) {
        float dx = spheres[i].x - first.m_center.x;
        float dy = spheres[i].y - first.m_center.y;
        float dz = spheres[i].z - first.m_center.z;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz) + spheres[i].radius, first.m_sphereRadius * 1.0001f);
    }
}

// Magnitude 999999 is kept and 1000000 is replaced. A bad matrix takes four log lines, so the
// first far one gives 4. The loop stores eight infinite ones, of which seven are still logged: 4 x
// 8 = 32 lines. The child process reports its result through the exit code.
TEST_F(GrModel, FarTranslationsBecomeIdentity) {
    // In a process of its own, so that the bad matrices of other tests do not count.
    EXPECT_EXIT(
        {
            HGrMaterial material = Material({0}, 0, 0);
            HGrModel model = Model({Keep(Grouped({{0}}))}, {material});
            CTestLogCapture log;
            bool ok = true;
            SetWorld(model, 0, Translation(0, 999999, 0));
            ok &= IGrModelGetWorldMatrix(IGrModelGet(model), 0)->m[1][3] == 999999 && log.Lines().empty();
            SetWorld(model, 0, Translation(0, 0, -1000000));
            ok &= IGrModelGetWorldMatrix(IGrModelGet(model), 0)->m[2][3] == 0;
            ok &= log.Lines().size() == 4 &&
                  log.Has(L"Bad transform (index 0) set on model 0x0. (1.000000, 1.000000, 1.000000)") &&
                  log.Has(L"(0.000000, 0.000000, 1.000000, -1000000.000000)");
            GrMatrix infinite = Translation(0, 0, 0);
            infinite.m[0][0] = std::numeric_limits<float>::infinity();
            for (uint32_t i = 1; i < 9; ++i)
                SetWorld(model, 0, infinite);
            // The ninth bad matrix goes without a word; NaN is not bad.
            ok &= log.Lines().size() == 4 * 8;
            GrMatrix nan = Translation(std::nanf(""), 0, 0);
            SetWorld(model, 0, nan);
            ok &= std::isnan(IGrModelGetWorldMatrix(IGrModelGet(model), 0)->m[0][3]);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Stores one sound matrix, one at the translation limit and one just below it in column form, and
// reads them back as rows.
TEST_F(GrModel, ColumnFormStoresTheRowsUnderTheSameChecks) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Grouped({{0}, {1}, {2}}))}, {material});
    GrMatrix rotation = Rotation(0.7f, {1, -2, 3});
    // The flags are set by hand so that the comparison of all bytes also shows that the flags
    // passed beside the columns are the ones stored.
    rotation.flags = GR_MATRIX_ROTATE | GR_MATRIX_SCALE;
    GrMatrix far = Translation(0, -1000000, 0);
    far.flags = 0;
    const GrMatrixCols matrices[3] = {GrMatrixColsFrom(rotation), GrMatrixColsFrom(far),
                                      GrMatrixColsFrom(Translation(0, 0, 999999))};
    const uint32_t flags[3] = {rotation.flags, 0, 0};
    for (uint32_t i = 0; i < 3; ++i)
        GrModelSetTransformCols(model, i, matrices[i], flags[i]);
    CIGrModel* object = IGrModelGet(model);
    // Compares bytes, not values near each other: turning rows into columns and back must not
    // change a bit.
    EXPECT_EQ(0, std::memcmp(&rotation, IGrModelGetWorldMatrix(object, 0), sizeof(GrMatrix)));
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    EXPECT_EQ(0, std::memcmp(&identity, IGrModelGetWorldMatrix(object, 1), sizeof(GrMatrix)));
    EXPECT_EQ(999999.0f, IGrModelGetWorldMatrix(object, 2)->m[2][3]);
}

// Guards the two paths of GrModelTransformsStore: the inline store for a sound matrix at a known
// index, and the call it falls back to otherwise. A difference between them would make a model
// depend on which function placed it.
TEST_F(GrModel, OpenedTransformsStoreAsTheModelStoresOne) {
    // Each matrix goes into a model of its own both in place and through the model's store: sound
    // matrices as they are, bad ones as the identity, an index the model lacks nowhere.
    GrMatrix rotation = Rotation(0.7f, {1, -2, 3});
    rotation.flags = GR_MATRIX_ROTATE;
    GrMatrix infinite = Translation(0, 0, 0);
    infinite.m[1][2] = std::numeric_limits<float>::infinity();
    // The first two matrices are sound, the third is at the limit and the fourth infinite, so
    // those two become identity. NaN passes as it is, and index 3 is one past the three matrices
    // of the model.
    const struct {
        GrMatrix matrix;
        uint32_t index;
    } cases[] = {{rotation, 0},       {Translation(0, 999999, 0), 1},          {Translation(0, 0, -1000000), 2},
                 {infinite, 1},       {Translation(std::nanf(""), 0, 0), 2}, {rotation, 3}};
    HGrMaterial material = Material({0}, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " m[0][3] " << c.matrix.m[0][3]);
        HGrModel models[2];
        // Both models start from the same three known matrices, which differ by their z. A store
        // that lands in the wrong slot, or that should have been ignored, then shows in a matrix
        // it had no business with.
        for (HGrModel& model : models) {
            model = Model({Keep(Grouped({{0}, {1}, {2}}))}, {material});
            for (uint32_t w = 0; w < 3; ++w)
                SetWorld(model, w, Translation(5, 6, float(w)));
        }
        const GrMatrixCols cols = GrMatrixColsFrom(c.matrix);
        GrModelTransformsStore(GrModelOpenTransforms(models[0]), c.index, cols, c.matrix.flags);
        GrModelSetTransformCols(models[1], c.index, cols, c.matrix.flags);
        // All three matrices are compared, not just the one stored. Bytes are needed for the NaN
        // case, since NaN is not equal to itself as a float.
        for (uint32_t w = 0; w < 3; ++w)
            EXPECT_EQ(0, std::memcmp(IGrModelGetWorldMatrix(IGrModelGet(models[0]), w),
                                     IGrModelGetWorldMatrix(IGrModelGet(models[1]), w), sizeof(GrMatrix)))
                << "world matrix " << w;
    }
}

// The four calls aim at indices 1 to 4 of a model that has 0 to 2. The ones for 3 and 4 must be
// dropped without touching the others, so worlds 0, 1 and 2 end with 7, 1 and 2.
TEST_F(GrModel, TransformsPastTheWorldMatricesAreLeftOut) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Grouped({{0}, {1}, {2}}))}, {material});
    // A null model is accepted, so callers need no test of their own; the prefetch must also leave
    // the matrices of a real model as they are.
    GrModelPrefetchTransforms(nullptr);
    GrModelPrefetchTransforms(model);
    SetWorld(model, 0, Translation(7, 0, 0));
    for (uint32_t i = 0; i < 4; ++i)
        GrModelSetTransformCols(model, 1 + i, GrMatrixColsFrom(Translation(0, float(i + 1), 0)), 0);
    CIGrModel* object = IGrModelGet(model);
    EXPECT_EQ(7.0f, IGrModelGetWorldMatrix(object, 0)->m[0][3]);
    EXPECT_EQ(1.0f, IGrModelGetWorldMatrix(object, 1)->m[1][3]);
    EXPECT_EQ(2.0f, IGrModelGetWorldMatrix(object, 2)->m[1][3]);
}

// Damages the combiner's program and expects it to be noticed while combining, written to the log
// in full, and built again from the geometry.
TEST_F(GrModel, BadInstructionsAreReportedAndTheCombinerRebuilt) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Grouped({{0, 1}, {2}}))}, {material});
    CIGrModel* object = IGrModelGet(model);
    // The log names a model by its user data, which is what the message below is searched for.
    GrModelSetUserData(model, 0xBEEF);
    ASSERT_EQ((std::vector<uint32_t>{END, END, 0, 0, 2, END, END}), Program(model));
    // Word 3 is the first source of the only blend, {0, 0, 2}. Slot 7 does not exist in a model of
    // three worlds. The message gives word 2, where the blend begins, not the word that is wrong.
    object->m_combiner.m_instructions[3] = 7;
    // Without the dirty flag the next read would return the combined transforms it already has and
    // never run the program.
    object->m_combiner.m_combinedDirty = 1;
    CTestLogCapture log;
    uint32_t count = 0;
    IGrModelGetPartTransforms(object, 0, &count);
    EXPECT_TRUE(log.Has(L"GrCombiner: Invalid combine instruction at 2 of 7 for model 0xbeef"));
    EXPECT_TRUE(log.Has(L"GrCombiner: All instructions: ffffffff ffffffff 00000000 00000007 00000002 ffffffff "
                        L"ffffffff "));
    EXPECT_EQ((std::vector<uint32_t>{END, END, 0, 0, 2, END, END}), Program(model));
    // The flag stays set after the rebuild, so the next read combines again with the good program.
    EXPECT_EQ(1u, object->m_combiner.m_combinedDirty);
}

// World matrices are carried over by their world index, not by slot, since new geometry can assign
// the slots differently.
TEST_F(GrModel, GeometryChangesKeepSharedWorldMatrices) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Grouped({{0}, {1}, {2}}))}, {material});
    for (uint32_t w = 0; w < 3; ++w)
        SetWorld(model, w, Translation(float(w + 1), 0, 0));
    // The highest index is now 3, so the model has four matrices. World 2 is used by neither new
    // group, yet it still has its matrix; world 3 is new and starts as zeros.
    GrModelSetGeometry(model, 0, Keep(Grouped({{3, 1}, {0}})));
    CIGrModel* object = IGrModelGet(model);
    EXPECT_EQ(4u, object->m_combiner.m_worldToCombined.Count());
    EXPECT_EQ(1, IGrModelGetWorldMatrix(object, 0)->m[0][3]);
    EXPECT_EQ(2, IGrModelGetWorldMatrix(object, 1)->m[0][3]);
    EXPECT_EQ(3, IGrModelGetWorldMatrix(object, 2)->m[0][3]);
    uint32_t count = 0;
    const GrMatrix* combined = IGrModelGetPartTransforms(object, 0, &count);
    ASSERT_EQ(2u, count);
    // Group 1 uses world 0 alone, with translation 1. Group 0 averages zeros and translation 2,
    // which also gives 1.
    EXPECT_EQ(1, combined[1].m[0][3]);
    EXPECT_EQ(1, combined[0].m[0][3]);  // (world 3, still zero, + world 1) / 2

    // A world index the model does not have is refused with a warning.
    CTestLogCapture log;
    // Index 9 lies past the four matrices, so nothing is stored and one line is logged.
    SetWorld(model, 9, Translation(1, 1, 1));
    EXPECT_EQ(1u, log.Lines().size());
}

// --- The model record ---

TEST_F(GrModel, CopiesAreNeitherQueuedNorCached) {
    HGrMaterial opaque = Material({0}, 0, 0);
    HGrMaterial other = Material({0}, 0, 0, 1);
    // The second part is hidden and both colours differ from the default, so that a copy that
    // merely took the defaults would fail.
    const uint32_t visible[2] = {1, 0};
    const uint32_t colors[2] = {0x80112233, 0xFF445566};
    HGrModel model = Model({Keep(Triangle(0, 0, 10)), Keep(Triangle(0, 0, 20))}, {opaque, other}, visible, colors);
    const float param[4] = {1, 2, 3, 4};
    GrModelSetPartParam(model, 1, &param, param);
    GrModelSetUserData(model, 77);
    GrModelSetGroup(model, 4);
    IdentityWorlds(model);
    // Cached and queued before the copy is taken, so both counters of the original are above 0 and
    // a copy that took them over would show it.
    GrModelsCache(1, &model);
    GrDeviceDraw(m_device, 1, &model, 0);
    HGrModel copy = Keep(GrModelCreateFromModel(model));
    CIGrModel* a = IGrModelGet(model);
    CIGrModel* b = IGrModelGet(copy);
    EXPECT_EQ(1u, a->m_renderRefCount);
    EXPECT_EQ(0u, b->m_renderRefCount);
    EXPECT_EQ(0u, b->m_cachedCount);
    EXPECT_EQ(0u, b->m_group);
    EXPECT_EQ(0u, b->m_userData);
    // The copy refers to the same view snapshot and can be drawn without setting a frustum first.
    EXPECT_EQ(a->m_frustum, b->m_frustum);
    ASSERT_EQ(2u, b->m_submodel.Count());
    for (uint32_t i = 0; i < 2; ++i) {
        // The model id inside each part has to be the copy's own; with the old one the back end
        // would look up the matrices of the original.
        EXPECT_EQ(b->GetId(), b->m_submodel[i].modelId);
        EXPECT_EQ(a->m_submodel[i].geosetId, b->m_submodel[i].geosetId);
        EXPECT_EQ(a->m_submodel[i].materialId, b->m_submodel[i].materialId);
        EXPECT_EQ(colors[i], b->m_submodel[i].color);
        EXPECT_EQ(visible[i], b->m_submodel[i].visible);
    }
    ASSERT_EQ(1u, b->m_submodel[1].params.Count());
    EXPECT_EQ(3, b->m_submodel[1].params[0].value[2]);
    // A copy changes while the original waits for its frame to end.
    GrModelSetMaterial(copy, 0, other);
    // The copy's part 0 now has the material that part 1 of the original has. The same call on the
    // original would assert here, as it is still queued.
    EXPECT_EQ(a->m_submodel[1].materialId, b->m_submodel[0].materialId);
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(0u, a->m_renderRefCount);
    // Needed before the fixture closes the handle, because closing a cached model asserts.
    GrModelsUncache(1, &model);
}

// Parameters are set in the order 2, 0, 3, 1 and have to come out by ascending key. Setting key 3
// again replaces its four floats and adds no entry, so the count stays 4.
TEST_F(GrModel, PartParametersStaySortedByKey) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Triangle(0, 0, 10))}, {material});
    // Addresses in one array ascend with the index, which makes the sorted order known. The chars
    // are never read; their addresses are the keys.
    char keys[4];
    const float values[4][4] = {{1}, {2}, {3}, {4}};
    for (uint32_t i : {2u, 0u, 3u, 1u})
        GrModelSetPartParam(model, 0, &keys[i], values[i]);
    const float again[4] = {9, 9, 9, 9};
    GrModelSetPartParam(model, 0, &keys[3], again);
    const TArray<GrPartParam>& params = IGrModelGet(model)->m_submodel[0].params;
    ASSERT_EQ(4u, params.Count());
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(&keys[i], params[i].key);
    EXPECT_EQ(2, params[1].value[0]);
    EXPECT_EQ(9, params[3].value[3]);
}

// Stores into both sets past their end and then reads them through the back end's two views, which
// differ in layout and in what they do with a negative or a too large number.
TEST_F(GrModel, TextureTransformSetsGrowWithZeros) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Triangle(0, 0, 10))}, {material});
    // Turned and shifted, so that all four numbers of the 2x2 and both translations are
    // distinguishable from zeros and from an identity.
    const GrMatrix scale = Rotation(0.5f, {0.25f, 0.5f, 0});
    GrTransformLoad(GR_TRANSFORM_TEXTURE0, &scale);
    GrModelSetTexTransform0(model, 3);
    GrTransformLoad(GR_TRANSFORM_TEXTURE1, &scale);
    GrModelSetTexTransform1(model, 1);
    CIGrModel* object = IGrModelGet(model);
    ASSERT_EQ(4u, object->m_texTransforms0.Count());
    // Storing entry 3 in an empty set makes entries 0 to 2 as well. They are zeros, not
    // identities, so material data that refers to an entry nobody set collapses its coordinates.
    for (uint32_t i = 0; i < 3; ++i) {
        const GrMatrix& m = object->m_texTransforms0[i];
        EXPECT_EQ(0, m.m[0][0] + m.m[1][1] + m.m[2][2] + m.m[0][3]);
    }
    EXPECT_EQ(scale.m[0][1], object->m_texTransforms0[3].m[0][1]);
    EXPECT_EQ(2u, object->m_texTransforms1.Count());

    // The back end's views: the 2x2 of the second set, the 4x4s of the first; -1 is left alone.
    const int32_t indices[3] = {1, -1, 0x103};
    float out2[12] = {};
    // Marks the first float of the second matrix. Index -1 must not write, so 42 has to survive.
    out2[4] = 42;
    DdiModelGetTexMatrices2x2(object->GetId(), 2, indices, out2);
    // The 2x2 is written column by column: m[0][0], m[1][0], m[0][1], m[1][1].
    EXPECT_EQ((std::vector<float>{scale.m[0][0], scale.m[1][0], scale.m[0][1], scale.m[1][1], 42}),
              std::vector<float>(out2, out2 + 5));
    float out4[48] = {};
    // Selects the layout per matrix: 0 the one for two-dimensional coordinates, 1 the full affine
    // matrix that GrMatrixToDdiAffine gives.
    const uint32_t full[3] = {0, 0, 1};
    // The low 8 bits choose the entry, so 0x103 reads entry 3 just as 3 does.
    const int32_t first[3] = {3, -1, 0x103};
    DdiModelGetTexMatrices4x4(object->GetId(), 3, first, full, out4);
    // In the two-dimensional layout the translation stands in floats 8 and 9, where the third
    // coordinate would multiply, and not in 12 and 13 as in an affine matrix.
    const float flat[16] = {scale.m[0][0], scale.m[1][0], 0, 0, scale.m[0][1], scale.m[1][1], 0, 0,
                            scale.m[0][3], scale.m[1][3], 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<float>(flat, flat + 16), std::vector<float>(out4, out4 + 16));
    // Index -1 leaves its 16 floats alone, so they are still the zeros the array began with.
    EXPECT_EQ(std::vector<float>(16, 0.0f), std::vector<float>(out4 + 16, out4 + 32));
    float affine[16];
    GrMatrixToDdiAffine(scale, affine);
    EXPECT_EQ(std::vector<float>(affine, affine + 16), std::vector<float>(out4 + 32, out4 + 48));

    // Numbers from material data the model has no entry for read as identity, with a warning.
    CTestLogCapture log;
    // Entry 7 lies past the two entries of the second set. An identity keeps such a part drawable.
    const int32_t beyond[1] = {7};
    DdiModelGetTexMatrices2x2(object->GetId(), 1, beyond, out2);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), std::vector<float>(out2, out2 + 4));
    EXPECT_EQ(1u, log.Lines().size());
}

// Reads one part's combined transforms in the three forms the back end can ask for, then the depth
// planes derived from them. The two groups have one world each, so combined transform i is world
// matrix i unchanged.
TEST_F(GrModel, PartMatricesForTheBackEnd) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Grouped({{0}, {1}}))}, {material});
    const GrMatrix a = Rotation(0.3f, {1, 2, 30});
    const GrMatrix b = Translation(-4, 5, 6);
    SetWorld(model, 0, a);
    SetWorld(model, 1, b);
    uint32_t id = IGrModelGet(model)->GetId();
    GrModelSetUserData(model, 77);
    EXPECT_EQ(77u, DdiModelGetUserData(id));
    uint32_t count = 0;
    const float* m4 = nullptr;
    DdiModelGetPartMatrices4x4(id, 0, &count, &m4);
    ASSERT_EQ(2u, count);
    float expected[16];
    GrMatrixToDdiAffine(b, expected);
    // The second matrix starts at float 16, as the matrices lie back to back in group order.
    EXPECT_EQ(std::vector<float>(expected, expected + 16), std::vector<float>(m4 + 16, m4 + 32));
    const float* m3 = nullptr;
    DdiModelGetPartMatrices3x4(id, 0, &count, &m3);
    EXPECT_EQ(2u, count);
    // The 3x4 form is the three rows as GrMatrix stores them, 12 floats or 48 bytes per matrix, so
    // the second begins at float 12.
    EXPECT_EQ(0, std::memcmp(m3, a.m, 48));
    EXPECT_EQ(0, std::memcmp(m3 + 12, b.m, 48));
    const GrMatrix* matrices = nullptr;
    DdiModelGetPartMatrices(id, 0, &matrices);
    EXPECT_EQ(0, std::memcmp(&matrices[1], &b, sizeof(b)));

    // A depth plane per transform gives, on a vertex in the part's space, the w its world point
    // projects to.
    GrTransformLookAt(GR_TRANSFORM_VIEW, {3, -2, -5}, {0, 0, 20}, {0, 1, 0});
    // Taken after the new view was set. The model's own snapshot is older, which is why the planes
    // are asked for with a frustum id instead of being tied to the model.
    CGrFrustum* frustum = GrFrustumGetCurrent();
    const float* planes = nullptr;
    DdiModelGetDepthPlanes(frustum->GetId(), id, 0, &planes);
    const GrMatrix* part[2] = {&a, &b};
    for (uint32_t i = 0; i < 2; ++i) {
        const GrVec3 vertex = {0.5f, -1.5f, 2};
        // Into the world, into the view, then the projection's w row.
        GrVec3 view = GrMatrixTransformPoint(frustum->m_view, GrMatrixTransformPoint(*part[i], vertex));
        // The plane combines the part's transform, the view and the projection's row 2, so its dot
        // product with a vertex in part space must equal the w of the long way round. There are
        // four floats per transform.
        const GrMatrix& p = frustum->m_projection;
        float expected = p.m[2][0] * view.x + p.m[2][1] * view.y + p.m[2][2] * view.z + p.m[2][3];
        float w = planes[4 * i] * vertex.x + planes[4 * i + 1] * vertex.y + planes[4 * i + 2] * vertex.z +
                  planes[4 * i + 3];
        // The tolerance grows with w, since the error of the float products does; the constant
        // covers values near 0.
        EXPECT_NEAR(expected, w, 1e-4f * std::fabs(w) + 1e-5f) << i;
    }
}

// Checks that both the horizontal reach and the height range take the radius of the spheres into
// account, over two models with three groups in all.
TEST_F(GrModel, CylinderHoldsEveryPartSphere) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel a = Model({Keep(Grouped({{0}, {1}}))}, {material});
    HGrModel b = Model({Keep(Grouped({{0}}))}, {material});
    SetWorld(a, 0, Translation(3, 0, -10));
    SetWorld(a, 1, Translation(0, -4, -5));
    SetWorld(b, 0, Translation(0, 0, 0));
    uint32_t count = 0;
    const GrSphere* sphere = IGrModelGetCombinedBounds(IGrModelGet(b), &count);
    // All the triangles are alike and merely moved, so this one radius holds for the three
    // spheres.
    float r = sphere[0].radius;
    const HGrModel models[2] = {a, b};
    const float centre[2] = {0, 0};
    float radius = 0;
    float range[2];
    GrModelsGetCylinder(2, models, centre, &radius, range);
    // The spheres sit at (3, 0, 0), (0, -4, 5) and (0, 0, 10), the triangles' centre moved.
    EXPECT_NEAR(4 + r, radius, 1e-4);
    // The farthest sphere from the axis is the one at y = -4, giving 4 + r above. The lowest
    // centre has z = 0 and the highest z = 10, and r extends both ends.
    EXPECT_NEAR(0 - r, range[0], 1e-4);
    EXPECT_NEAR(10 + r, range[1], 1e-4);
    // With no models the radius is 0 and the range is turned round, its minimum above its maximum.
    // Callers can tell an empty result by that and must not use the range as heights.
    GrModelsGetCylinder(0, models, centre, &radius, range);
    EXPECT_EQ(0, radius);
    EXPECT_GT(range[0], range[1]);
}

// Bakes a textured geoset and a plain one into one and checks positions, both coordinate sets and
// the indices. Vertices 0 to 2 come from the first geoset, 3 to 5 from the second.
TEST_F(GrModel, BakedModelsPlaceEachGeosetAndFillMissingCoordinates) {
    // Must match GR_FVF_POSITION | GR_FVF_TEXCOORDS(1) as it lies in memory: the position, then
    // one pair of floats.
    struct Textured {
        GrVec3 position;
        float uv[2];
    };
    const Textured textured[3] = {{{0, 0, 0}, {0.5f, 0.25f}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}};
    const GrVec3 plain[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    const uint16_t triangle[3] = {0, 1, 2};
    const HGrGeometry geosets[2] = {
        Keep(GrGeosetCreate(3, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), textured, 3, triangle, 0)),
        Keep(GrGeosetCreate(3, GR_FVF_POSITION, plain, 3, triangle, 0))};
    // Column i of the three arrays' outer index is one placement: geoset 0 is moved by (10, 20,
    // 30), geoset 1 is turned a quarter about z and moved by (5, 6, 7).
    const float x[2][4] = {{1, 0, 0, 10}, {0, -1, 0, 5}};
    const float y[2][4] = {{0, 1, 0, 20}, {1, 0, 0, 6}};
    const float z[2][4] = {{0, 0, 1, 30}, {0, 0, 1, 7}};
    // Geoset 0 gets u' = 2u + 0.5 and v' = v, so (0.5, 0.25) becomes (1.5, 0.25) and (1, 0)
    // becomes (2.5, 0).
    const float u[2][3] = {{2, 0, 0.5f}, {1, 0, 0}};
    const float v[2][3] = {{0, 1, 0}, {0, 1, 0}};
    // Set 0: the placement's x and y where a geoset lacks it; set 1: zeros.
    HGrModel model = Keep(GrModelCreateWithTransforms(2, geosets, Material({0}, 0, 0), x, y, z, u, v, 0x21));
    CIGrModel* object = IGrModelGet(model);
    ASSERT_EQ(1u, object->m_submodel.Count());
    uint32_t count;
    const void* vertices;
    uint32_t format;
    DdiGeosetGetVertices(uint32_t(object->m_submodel[0].geosetId), &count, &vertices, &format);
    ASSERT_EQ(6u, count);
    // Neither geoset has a second set; it exists because the code 0x21 asks for it to be filled.
    // The baked format also has normals, which neither source has.
    EXPECT_EQ(2u, GR_FVF_TEXCOORD_COUNT(format));
    EXPECT_TRUE(format & GR_FVF_NORMAL);
    uint32_t stride = GrFvfGetVertexSize(format);
    const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
    // Reads two floats at a byte offset within a vertex. The stride and the offsets come from the
    // baked format, which differs from the formats of both sources; memcpy avoids any demand on
    // alignment.
    auto at = [&](uint32_t vertex, uint32_t offset) {
        float value[2];
        std::memcpy(value, bytes + vertex * stride + offset, sizeof(value));
        return std::vector<float>(value, value + 2);
    };
    const uint32_t set0 = GrFvfGetTexCoordOffset(format, 0);
    const uint32_t set1 = GrFvfGetTexCoordOffset(format, 1);
    EXPECT_EQ((std::vector<float>{10, 20}), at(0, 0));
    EXPECT_EQ((std::vector<float>{11, 20}), at(1, 0));
    // Vertex 3 is (0, 0, 0) of the second geoset, so it shows that placement's translation alone.
    EXPECT_EQ((std::vector<float>{5, 6}), at(3, 0));
    EXPECT_EQ((std::vector<float>{5, 8}), at(4, 0));  // (2, 0) turned a quarter
    EXPECT_EQ((std::vector<float>{1.5f, 0.25f}), at(0, set0));
    EXPECT_EQ((std::vector<float>{2.5f, 0}), at(1, set0));
    // The fill is the placement's x and y, (5, 6), for all three vertices; it is not the position
    // of each vertex.
    for (uint32_t i = 3; i < 6; ++i)
        EXPECT_EQ((std::vector<float>{5, 6}), at(i, set0)) << i;
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ((std::vector<float>{0, 0}), at(i, set1)) << i;
    uint32_t indexCount;
    const uint16_t* indices;
    DdiGeosetGetIndices(uint32_t(object->m_submodel[0].geosetId), &indexCount, &indices, &count);
    // The second geoset's indices 0, 1, 2 are raised by the three vertices before it.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5}), std::vector<uint16_t>(indices, indices + indexCount));

    // More vertices than 16-bit indices reach: refused with a warning.
    std::vector<GrVec3> many(40000, GrVec3{0, 0, 0});
    // One geoset of 40000 vertices still fits 16-bit indices, but two together have 80000, more
    // than the 65536 they can tell apart. The limit is on the sum, not on a single source.
    HGrGeometry large = Keep(GrGeosetCreate(40000, GR_FVF_POSITION, many.data(), 3, triangle, 0));
    const HGrGeometry both[2] = {large, large};
    CTestLogCapture log;
    EXPECT_EQ(nullptr, GrModelCreateWithTransforms(2, both, Material({0}, 0, 0), x, y, z, u, v, 0));
    EXPECT_EQ(1u, log.Lines().size());
}

// --- Picks ---

TEST_F(GrModel, PicksAgreeWithTheGeosetsPlacedByTheirTransforms) {
    HGrMaterial opaque = Material({0}, 0, 0);
    HGrMaterial translucent = Material({3}, 0, 0);
    // The same triangles as the model's parts but as plain geosets, which GrGeosetPick can test
    // under one world matrix. They supply the expected distances.
    HGrGeoset near = Keep(Triangle(0, 0, 0));
    HGrGeoset far = Keep(Triangle(0, 0, 0));
    HGrModel model = Model({Keep(Grouped({{0}}, {0, 0, 0})), Keep(Grouped({{1}}, {0, 0, 0}))}, {opaque, translucent});
    const GrMatrix nearPlace = Rotation(0.2f, {0.1f, 0, 12});
    const GrMatrix farPlace = Translation(0, 0.2f, 20);
    SetWorld(model, 0, nearPlace);
    SetWorld(model, 1, farPlace);
    const GrVec3 origin = {0, 0, 0};
    const GrVec3 ahead = {0, 0, 1};

    // Places the geoset through the current world matrix and picks it by itself. A miss returns
    // the starting 1000.
    auto geosetDistance = [&](HGrGeoset geoset, const GrMatrix& place, const GrVec3& from, float radius) {
        GrTransformLoad(GR_TRANSFORM_WORLD, &place);
        float distance = 1000;
        GrGeosetPick(geoset, from, ahead, radius, &distance);
        return distance;
    };
    const float nearDistance = geosetDistance(near, nearPlace, origin, 0);
    const float farDistance = geosetDistance(far, farPlace, origin, 0);
    // Makes sure that both triangles are really hit. If they were missed, both sides of the later
    // comparisons would be 1000 and agree without proving anything.
    ASSERT_LT(nearDistance, 100);
    ASSERT_LT(farDistance, 100);
    const struct {
        uint32_t nearVisible;
        uint32_t flags;
        // The distance so far, as a caller has it from picking other models; a part counts only
        // when it lies nearer. With 5, neither the part at 12 nor the one at 20 does.
        float start;
        bool hit;
        float distance;
    } cases[] = {
        {1, 0, 1000, true, nearDistance},
        {0, 0, 1000, true, farDistance},
        {0, GR_PICK_SKIP_FLAGGED, 1000, false, 1000},  // the far part is translucent
        {1, 0, 5, false, 5},                           // both lie beyond the distance so far
    };
    // Only the near part's visibility changes between cases. Hidden parts are passed over, so the
    // far part answers when the near one is off.
    for (const auto& c : cases) {
        GrModelSetPartVisible(model, 0, c.nearVisible);
        float distance = c.start;
        EXPECT_EQ(c.hit, GrModelPick(model, origin, ahead, 0, &distance, c.flags));
        EXPECT_FLOAT_EQ(c.distance, distance);
    }

    // A cone reaches a part the ray misses.
    GrModelSetPartVisible(model, 0, 1);
    // Three units to the side the ray passes both triangles. With radius 0.2 the cone is 2.4 wide
    // at depth 12 and 4 at depth 20, enough to reach them.
    const GrVec3 beside = {3, 0, 0};
    float distance = 1000;
    EXPECT_FALSE(GrModelPick(model, beside, ahead, 0, &distance, 0));
    EXPECT_TRUE(GrModelPick(model, beside, ahead, 0.2f, &distance, 0));
    // The model's answer must be the smaller of the two single distances, whichever part that
    // comes from.
    EXPECT_FLOAT_EQ(std::min(geosetDistance(near, nearPlace, beside, 0.2f), geosetDistance(far, farPlace, beside, 0.2f)),
                    distance);
    EXPECT_LT(distance, 1000);

    // Directions off unit length by up to 0.02 in their square pass.
    const GrVec3 slightlyLong = {1, 0.1414213627576828f, 0};
    // The square of this direction's length is 1 + 0.02 = 1.02. The hit does not matter; the call
    // just must not assert. The death test uses 1.03, which does.
    distance = 1000;
    GrModelPick(model, origin, slightlyLong, 0, &distance, 0);
}

// The triangle stands right in the ray's way at depth 10 and is still not found, and the distance
// stays as the caller set it.
TEST_F(GrModel, DynamicPartsAreNeverPicked) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrDynaset dynaset = Keep(DynamicTriangle(10));
    HGrModel model = Model({dynaset}, {material});
    IdentityWorlds(model);
    float distance = 1000;
    EXPECT_FALSE(GrModelPick(model, {0, 0, 0}, {0, 0, 1}, 0, &distance, 0));
    EXPECT_EQ(1000, distance);
}

// --- Queueing and drawing ---

TEST_F(GrModel, QueueingCullsAndCountsParts) {
    HGrMaterial opaque = Material({0}, 0, 0);
    // Sort order 16 is left for a draw with flag 2, so one frame can need two draws of the same
    // model to show all its parts.
    HGrMaterial last = Material({3}, 0, 16);
    HGrModel model = Model({Keep(Triangle(0, 0, 10)), Keep(Triangle(0, 0, 10)), Keep(Triangle(50, 0, 10)),
                            Keep(Triangle(0, 0, 30))},
                           {opaque, last, opaque, opaque});
    IdentityWorlds(model);
    GrModelSetPartVisible(model, 3, 0);
    GrModelSetGroup(model, 3);
    CIGrDevice* device = IGrDeviceGet(m_device);
    // The counter runs for the current frame, so the test compares with its value here instead of
    // with 0.
    uint32_t parts = GrPerfGetCounter(GR_COUNTER_PARTS_QUEUED, GR_PERIOD_CURRENT_FRAME);
    // Without draw flag 2 the sort-order-16 part stays out, with it only that part goes in; the
    // third part lies outside the view and the fourth is hidden.
    auto batches = Draw({model});
    ASSERT_EQ(1u, batches.size());
    // Header, shader, material and one part: of the four parts just part 0 was queued.
    ASSERT_EQ(4u, batches[0].size());
    EXPECT_EQ(uint32_t(DDI_CMD_DRAW_GEOSET), batches[0][3].code);
    EXPECT_EQ(0u, batches[0][3].words[3]);
    // Triangles are summed under the model's group for the parts that are queued. The culled and
    // the hidden part would have raised this to more than 1.
    EXPECT_EQ(1.0f, device->m_groupTriangles[3]);
    batches = Draw({model}, 2);
    // The first draw's batch is still in the queue, so the second draw's is at index 1.
    ASSERT_EQ(2u, batches.size());
    ASSERT_EQ(4u, batches[1].size());
    EXPECT_EQ(1u, batches[1][3].words[3]);
    EXPECT_EQ(2.0f, device->m_groupTriangles[3]);
    // Each draw adds a reference, even though the two took different parts. They are released
    // together when the frame ends.
    EXPECT_EQ(2u, IGrModelGet(model)->m_renderRefCount);
    // One part from each draw; parts left out by culling, visibility or sort order are not
    // counted.
    EXPECT_EQ(parts + 2, GrPerfGetCounter(GR_COUNTER_PARTS_QUEUED, GR_PERIOD_CURRENT_FRAME));
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(0u, IGrModelGet(model)->m_renderRefCount);

    // A group past the device's sums is drawn without being summed, with one warning.
    CTestLogCapture log;
    GrModelSetGroup(model, 40);
    // Group 40 has no sum of its own, and a write past the array would damage the device. All sums
    // are compared to show that none was used in its stead.
    float before[GR_DEVICE_GROUPS];
    std::memcpy(before, device->m_groupTriangles, sizeof(before));
    EXPECT_EQ(1u, Draw({model}).size());
    Draw({model});
    EXPECT_EQ(0, std::memcmp(before, device->m_groupTriangles, sizeof(before)));
    // Two draws may add one line at most, so the warning does not repeat with each frame.
    EXPECT_LE(log.Lines().size(), 1u);
}

// A model that the mask leaves out is still referenced until the frame ends, so the rule against
// changing or closing a queued model holds for it too.
TEST_F(GrModel, ModelsOutsideTheGroupMaskStayQueued) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrModel model = Model({Keep(Triangle(0, 0, 10))}, {material});
    IdentityWorlds(model);
    GrModelSetGroup(model, 33);  // bit 1 of the mask
    CIGrModel* object = IGrModelGet(model);
    // One list of parts per sort order, filled by the queueing call and sorted and written later
    // by the draw.
    TArray<GrSubmodel*> buckets[GR_SORTS];
    float sums[GR_DEVICE_GROUPS] = {};
    uint32_t deviceId = IGrDeviceGet(m_device)->GetId();
    // Bit 1 is the only one cleared, and 33 % 32 = 1 is the model's bit. The reference is taken,
    // the parts are not.
    IGrModelRenderQueueAdd(deviceId, object, sums, ~2u, 0, buckets);
    EXPECT_EQ(1u, object->m_renderRefCount);
    for (const auto& bucket : buckets)
        EXPECT_EQ(0u, bucket.Count());
    IGrModelRenderQueueAdd(deviceId, object, sums, 2u, 0, buckets);
    // The material was made with sort order 0 and arrives in bucket 2, the one for plain opaque
    // parts.
    EXPECT_EQ(1u, buckets[2].Count());
    EXPECT_EQ(2u, object->m_renderRefCount);
    // Drops both references at once, the one of the call that queued nothing included.
    IGrModelRenderQueueRelease(deviceId);
    EXPECT_EQ(0u, object->m_renderRefCount);
}

// A draw of no models still counts as a draw call and still opens the sub-frame, but no batch
// header is written, so the back end never sees an empty batch.
TEST_F(GrModel, EmptyDrawsCountButWriteNothing) {
    uint32_t draws = GrPerfGetCounter(GR_COUNTER_DRAW_CALLS_CORE, GR_PERIOD_CURRENT_FRAME);
    EXPECT_TRUE(Draw({}).empty());
    EXPECT_EQ(draws + 1, GrPerfGetCounter(GR_COUNTER_DRAW_CALLS_CORE, GR_PERIOD_CURRENT_FRAME));
    EXPECT_TRUE(IGrDeviceGet(m_device)->InSubFrame());
}

// Compares the words of one batch field by field, with one part a geoset and the other dynamic
// geometry, since they take different commands and ids.
TEST_F(GrModel, BatchRecordsHoldEveryField) {
    HGrMaterial material = Material({0}, 0x2000, 0);
    HGrDynaset dynaset = Keep(DynamicTriangle(10));
    HGrGeoset geoset = Keep(Triangle(0, 0, 10));
    const uint32_t colors[2] = {0xFFFFFFFF, 0x80402010};
    // Colour bytes show the halving by flag 0x2000 one at a time: 0x80402010 becomes 0x40201008,
    // and 0xFF becomes 0x7F because the half is rounded down.
    HGrModel model = Model({geoset, dynaset}, {material, material}, nullptr, colors);
    IdentityWorlds(model);
    const float param[4] = {1, 2, 3, 4};
    GrModelSetPartParam(model, 1, &param, param);
    auto batches = Draw({model});
    ASSERT_EQ(1u, batches.size());
    const std::vector<Record>& batch = batches[0];
    ASSERT_EQ(5u, batch.size());
    CIGrModel* object = IGrModelGet(model);
    const GrSubmodel* parts = object->m_submodel.Ptr();
    // Header, shader and material records of 16 bytes each, then the two parts. The parts share
    // shader and material, so those are stated once.
    uint32_t bytes = 16 + 16 + 16 + 2 * sizeof(DdiCmdDrawPart);
    EXPECT_EQ((std::vector<uint32_t>{16, DDI_CMD_DRAW_BATCH, 0, bytes}), batch[0].words);
    EXPECT_EQ((std::vector<uint32_t>{16, DDI_CMD_DRAW_SHADER, parts[0].shaderId, parts[0].shaderFlags}),
              batch[1].words);
    // Beside the material id the record holds the view distance of the nearest part drawn with
    // that material, as the bits of a float.
    EXPECT_EQ((std::vector<uint32_t>{16, DDI_CMD_DRAW_MATERIAL, parts[0].materialId,
                                     GrTestFloatWord(std::min(parts[0].viewDistance, parts[1].viewDistance))}),
              batch[2].words);
    // Both parts sort by their own view distances; equal ones by ids, so either order is fine.
    for (uint32_t r = 3; r < 5; ++r) {
        const std::vector<uint32_t>& words = batch[r].words;
        ASSERT_EQ(PART_WORDS, words.size());
        uint32_t part = words[3];
        ASSERT_LT(part, 2u);
        DdiCmdDrawPart expected = {};
        expected.hdr = {sizeof(DdiCmdDrawPart), part ? uint32_t(DDI_CMD_DRAW_DYNASET) : uint32_t(DDI_CMD_DRAW_GEOSET)};
        expected.modelId = object->GetId();
        expected.partIndex = part;
        expected.geometryId = part ? parts[1].dynasetId : parts[0].geosetId;
        expected.frustumId = int32_t(object->m_frustum->GetId());
        expected.materialFlags = parts[part].materialFlags;
        expected.color = part ? 0x40201008 : 0x7F7F7F7F;  // halved for flag 0x2000
        expected.stateGroup = 1;  // one bucket, not far-first
        expected.lightSelection = 0;
        // The record has the address of the part's own parameter array and not a copy. The array
        // must stay where it is until the back end has read the queue.
        expected.params = part ? parts[1].params.Ptr() : nullptr;
        // Part 1 has one parameter and part 0 none, so the index happens to be the count.
        expected.paramCount = part;
        // Up to the parameter count; what follows is padding.
        const size_t used = offsetof(DdiCmdDrawPart, paramCount) / 4 + 1;
        // Turned into words so that a mismatch prints the differing field, and cut off at `used`
        // because bytes after the count may hold anything.
        std::vector<uint32_t> expectedWords(PART_WORDS);
        std::memcpy(expectedWords.data(), &expected, sizeof(expected));
        EXPECT_EQ(std::vector<uint32_t>(expectedWords.begin(), expectedWords.begin() + used),
                  std::vector<uint32_t>(words.begin(), words.begin() + used))
            << part;
    }
    EXPECT_EQ(0x2000u, parts[0].materialFlags & 0x2000);
}

// In a debug mode the batch names the substitute material: the first of the pair for a material
// without flag 0x80; the part keeps its own words.
TEST_F(GrModel, DebugModesDrawTheSubstituteMaterials) {
    HGrMaterial material = Material({0}, 0x2000, 0);
    HGrModel model = Model({Keep(Triangle(0, 0, 10))}, {material});
    IdentityWorlds(model);
    // Set before the draw, because the draw writes the substitute's ids into the queue; batches
    // already there keep what they have.
    GrDeviceSetDebugMode(m_device, 4);
    auto batches = Draw({model});
    ASSERT_EQ(1u, batches.size());
    ASSERT_EQ(4u, batches[0].size());
    const GrSubmodel& part = IGrModelGet(model)->m_submodel[0];
    const GrDebugEntry& entry = IGrDeviceResolve(m_device)->m_debug->m_entries[0];
    EXPECT_EQ((std::vector<uint32_t>{16, DDI_CMD_DRAW_SHADER, entry.shaderId, entry.shaderFlags}),
              batches[0][1].words);
    // Word 2 of the material record, the material id, is taken from the substitute's collage id.
    EXPECT_EQ(entry.collageId, batches[0][2].words[2]);
    // The flags word in the part record is the substitute's as well, so that the back end gets
    // flags that fit the material it was told to use.
    EXPECT_EQ(entry.materialFlags, batches[0][3].words[6]);
    // Without a difference between the two shaders the checks above could not tell the substitute
    // from the part's own material.
    EXPECT_NE(entry.shaderId, part.shaderId);
    // Back in mode 0 the next batch in the queue names the part's own material.
    GrDeviceSetDebugMode(m_device, 0);
    batches = Draw({model});
    // The batch of the debug draw is still queued at index 0 and the new one follows it.
    ASSERT_EQ(2u, batches.size());
    EXPECT_EQ(part.shaderId, batches[1][1].words[2]);
}

// Six parts alternate between two sort orders with two materials each, so a wrong key in either
// order moves a part. It also fixes where state groups and repeated shader and material records
// begin.
TEST_F(GrModel, SortOrdersDecideOrderAndStateGroups) {
    // Sort order 12 (by shader and material) and 11 (far parts first), each with two materials.
    HGrMaterial idsA = Material({0}, 1u << 20, 0, 2);
    // Same shader, other texture: in this bucket the material id alone decides between the two.
    HGrMaterial idsB = Material({0}, 1u << 20, 0, 3);
    HGrMaterial farA = Material({3}, 0, 0, 0);
    HGrMaterial farB = Material({3}, 0, 0, 1);
    HGrModel model = Model({Keep(Triangle(0, 0, 10)), Keep(Triangle(0, 0, 20)), Keep(Triangle(0, 0, 30)),
                            Keep(Triangle(0, 0, 40)), Keep(Triangle(0, 0, 50)), Keep(Triangle(0, 0, 60))},
                           {idsB, farA, idsA, farB, idsB, farA});
    IdentityWorlds(model);
    auto batches = Draw({model});
    ASSERT_EQ(1u, batches.size());
    // Part indices, state groups and command codes are gathered apart, so that order, grouping and
    // record sequence can be checked one after the other.
    std::vector<uint32_t> order;
    std::vector<uint32_t> groups;
    std::vector<uint32_t> codes;
    for (const Record& record : batches[0]) {
        codes.push_back(record.code);
        if (record.code == DDI_CMD_DRAW_GEOSET) {
            order.push_back(record.words[3]);
            groups.push_back(record.words[8]);
        }
    }
    ASSERT_EQ(6u, order.size());
    // Bucket 11 before 12: far first, then grouped by material, lower ids first; parts 0 and 4
    // are equal in every key and may come either way round.
    CIGrModel* object = IGrModelGet(model);
    // Ids are given out at run time and compared as signed numbers, so the test works out which
    // material comes first instead of assuming it.
    bool bFirst = int32_t(object->m_submodel[0].materialId) < int32_t(object->m_submodel[2].materialId);
    // Parts 1, 3 and 5 have the far-first materials, at depths 20, 40 and 60, so they come out as
    // 5, 3, 1.
    EXPECT_EQ((std::vector<uint32_t>{5, 3, 1}), std::vector<uint32_t>(order.begin(), order.begin() + 3));
    EXPECT_EQ(2u, order[bFirst ? 5 : 3]);
    // The remaining two places hold parts 0 and 4 in some order; their sum is 4 either way.
    EXPECT_EQ(4u, order[bFirst ? 3 : 4] + order[bFirst ? 4 : 5]);
    // Far-first parts each open a state group; the other bucket's parts share one.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 4, 4}), groups);
    // A shader change for each bucket, a material change wherever the material changes.
    const uint32_t S = DDI_CMD_DRAW_SHADER;
    const uint32_t M = DDI_CMD_DRAW_MATERIAL;
    const uint32_t G = DDI_CMD_DRAW_GEOSET;
    // Going by distance alternates farA, farB, farA, so the material is stated three times for
    // three parts. The second bucket opens with its shader, its first material and a part.
    std::vector<uint32_t> expected = {DDI_CMD_DRAW_BATCH, S, M, G, M, G, M, G, S, M, G};
    // With idsB first its two parts share one material record and idsA follows: G, then M, G.
    // Otherwise idsA's single part comes first and idsB's record covers two: M, G, G.
    if (bFirst)
        expected.insert(expected.end(), {G, M, G});
    else
        expected.insert(expected.end(), {M, G, G});
    EXPECT_EQ(expected, codes);
}

// Opaque parts go nearest shader first, then nearest material, so that near surfaces hide what is
// drawn after them. The second round draws with flag 1 and must get the same order from the
// distances that the first one left.
TEST_F(GrModel, NearShadersAndMaterialsFirst) {
    HGrModel model = NearTestModel();
    for (uint32_t flags : {0u, 1u}) {
        // With flag 1 the tables of the draw before stand.
        std::vector<uint32_t> parts;
        const auto batches = Draw({model}, flags);
        // Looks at the last batch because the queue still has the one from the round before.
        for (const Record& record : batches.back())
            if (record.code == DDI_CMD_DRAW_GEOSET)
                parts.push_back(record.words[3]);
        ASSERT_EQ(4u, parts.size());
        // Part 2 at depth 20 brings its shader to the front, and part 0 at 40 puts its material
        // before the one whose nearest part is at 50.
        EXPECT_EQ(2u, parts[0]) << flags;
        EXPECT_EQ(0u, parts[1]) << flags;
        // Parts 1 and 3 share shader, material and view: either way round.
        EXPECT_EQ(4u, parts[2] + parts[3]) << flags;
    }
}

// Flag 1 on the very first draw of a process finds tables without distances. They count as 0 for
// all, the ties fall to shader id and then material id, and the order is still well defined.
TEST_F(GrModel, NearestTablesNeverFilledReadZero) {
    // In a process of its own, whose tables no draw has filled.
    EXPECT_EXIT(
        {
            HGrModel model = NearTestModel();
            bool ok = true;
            const GrSubmodel* parts = IGrModelGet(model)->m_submodel.Ptr();
            std::vector<uint64_t> keys;  // shader id, then material id, each biased to order as signed
            const auto batches = Draw({model}, 1);
            for (const Record& record : batches.back()) {
                if (record.code == DDI_CMD_DRAW_GEOSET) {
                    const GrSubmodel& part = parts[record.words[3]];
                    // Flipping the top bit makes unsigned comparison follow signed order: -1
                    // becomes 0x7FFFFFFF and 0 becomes 0x80000000, so -1 sorts first. The shader
                    // id takes the high half and thus decides before the material id.
                    keys.push_back(uint64_t(part.shaderId ^ 0x80000000u) << 32 | (part.materialId ^ 0x80000000u));
                    ok &= record.words[3] < 4;
                }
                // Word 3 is the nearest distance as float bits, and 0.0f is the word 0.
                if (record.code == DDI_CMD_DRAW_MATERIAL)
                    ok &= record.words[3] == 0;  // a nearest distance of 0
            }
            ok &= keys.size() == 4 && std::is_sorted(keys.begin(), keys.end());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// When the light selection reports that a part does not fit the current batch, the batch is closed
// and the part is asked for again in a new one. A replaced selection function forces this at the
// second call.
TEST_F(GrModel, RefusedLightsStartANewBatch) {
    // The lights are asked for when a layer uses the diffuse colour, which these layer flags do;
    // the other tests' materials leave the selection at 0.
    HGrMaterial lit = Material({0}, 0, 0, 0, 0x20 | 0x1);  // the diffuse colour as argument
    HGrModel model = Model({Keep(Triangle(0, 0, 10)), Keep(Triangle(0, 0, 20)), Keep(Triangle(0, 0, 30))},
                           {lit, lit, lit});
    IdentityWorlds(model);
    // Static because the function below is passed without a capture. It is reset here so that the
    // test can run repeatedly in one process.
    static uint32_t s_calls;
    s_calls = 0;
    // The second part asked for does not fit the first batch; every part gets selection 5.
    GrDrawTestSetLightSelect([](uint32_t, CIGrLightZone*, CIGrLightZone*, const GrBound*, uint32_t,
                                uint32_t* selection, GrLightBatch*, uint32_t* scratch) {
        EXPECT_EQ(0u, *scratch);
        *selection = 5;
        // Call 1 accepts the first part, call 2 refuses the second, call 3 accepts it in the new
        // batch and call 4 accepts the third. That makes four calls for three parts.
        return ++s_calls != 2;
    });
    auto batches = Draw({model});
    // Puts the normal selection back before any assertion can leave the test, or later tests would
    // draw with the replacement.
    GrDrawTestSetLightSelect(nullptr);
    ASSERT_EQ(2u, batches.size());
    ASSERT_EQ(4u, batches[0].size());
    // Header, shader, material and the two remaining parts. Nothing is carried over from the batch
    // before, as the back end reads a batch by itself.
    EXPECT_EQ(5u, batches[1].size());
    EXPECT_EQ(5u, batches[0][3].words[9]);
    // Each batch states its shader and material again.
    EXPECT_EQ(uint32_t(DDI_CMD_DRAW_SHADER), batches[1][1].code);
    EXPECT_EQ(4u, s_calls);
}

namespace {

// Geometry as a model file hands it over: a header {vertex count, index count, group count,
// placement count, model group, world index, texture-transform index, part count}, the groups'
// transform counts, the placements, the vertices {x, y, z, group}, a world matrix (12 floats) and
// the 16-bit indices.
struct FuzzGeometry {
    // Sizes and indices are stored next to the data they describe, so a changed byte can make them
    // disagree with it, which is the case the test is after.
    uint32_t header[8];
    std::vector<uint32_t> counts;
    std::vector<uint32_t> placements;
    std::vector<GroupedVertex> vertices;
    float matrix[12];
    std::vector<uint16_t> indices;
};

// Writes the fields one after the other in host byte order, without padding or alignment. The
// order has to be the order in which the fuzz test takes them, or the unchanged samples would no
// longer read back as valid geometry.
std::string Pack(const FuzzGeometry& g) {
    std::string out(reinterpret_cast<const char*>(g.header), sizeof(g.header));
    out.append(reinterpret_cast<const char*>(g.counts.data()), g.counts.size() * 4);
    out.append(reinterpret_cast<const char*>(g.placements.data()), g.placements.size() * 4);
    out.append(reinterpret_cast<const char*>(g.vertices.data()), g.vertices.size() * sizeof(GroupedVertex));
    out.append(reinterpret_cast<const char*>(g.matrix), sizeof(g.matrix));
    out.append(reinterpret_cast<const char*>(g.indices.data()), g.indices.size() * 2);
    return out;
}

// The reader's side: each array as far as the data holds it.
class FuzzReader {
public:
    // Keeps a pointer to the caller's bytes and owns nothing, so it must not outlive the call it
    // was made in.
    FuzzReader(const uint8_t* data, size_t bytes) : m_data(data), m_bytes(bytes) {}
    template <class T>
    std::vector<T> Take(uint64_t count) {
        // Whole elements that are left: 10 remaining bytes hold two 4-byte values, and the last
        // two bytes stay for the next call.
        uint64_t room = (m_bytes - m_at) / sizeof(T);
        // Cutting the count to the room also bounds the allocation, so a changed count of four
        // billion cannot ask for more memory than the input has bytes.
        count = std::min(count, room);
        std::vector<T> out(static_cast<size_t>(count));
        // An empty vector may have a null pointer, which memcpy must not be given even for 0
        // bytes. The copy also allows any alignment of the source.
        if (count)
            std::memcpy(out.data(), m_data + m_at, size_t(count) * sizeof(T));
        m_at += size_t(count) * sizeof(T);
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_bytes;
    // Never passes m_bytes, because the count is cut to the room first; the subtraction in Take
    // relies on that.
    size_t m_at = 0;
};

}  // namespace

// Reads damaged geometry and takes it through the calls a model goes through: creation, placement,
// picks, bounds, two draws, the back end's reads, a change of geometry and release. Refusal by the
// geoset is a fine outcome; what must not happen is a crash or a reference left behind.
TEST_F(GrModel, FuzzedGeometryIsRefusedOrDrawnWithoutCrashing) {
    HGrMaterial material = Material({0}, 0, 0);
    HGrMaterial translucent = Material({3}, 0, 16);
    // Two groups, the first on world 0 and the second blending worlds 2 and 1, so the combiner has
    // a blend to run. The matrix is an identity moved 10 along z, which puts the triangles in
    // view.
    FuzzGeometry blended = {{6, 6, 2, 3, 2, 1, 2, 2}, {1, 2}, {0, 2, 1}, {}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10}, {0, 1, 2, 3, 4, 5}};
    // Two rows of three vertices: i % 3 gives x, i / 3 gives y and also the group, so each
    // triangle is in one group.
    for (uint32_t i = 0; i < 6; ++i)
        blended.vertices.push_back({{float(i % 3), float(i / 3), 10}, i / 3});
    FuzzGeometry single = {{4, 6, 1, 1, 8, 0, 0, 1}, {4}, {3, 0, 1, 2}, {}, {2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 20}, {0, 1, 2, 2, 1, 3}};
    single.counts = {4};
    // Has to equal the number of placements in the sample. With a smaller count the reader would
    // stop early and take the remaining placements for vertices.
    single.header[3] = 4;
    // The corners of a unit square, (0, 0), (1, 0), (0, 1) and (1, 1), which the six indices cut
    // into two triangles sharing an edge.
    for (uint32_t i = 0; i < 4; ++i)
        single.vertices.push_back({{float(i & 1), float(i >> 1), 0}, 0});
    const std::vector<std::string> samples = {Pack(blended), Pack(single)};
    TestFuzz(samples, 0x4D0D, 750, [&](const uint8_t* data, size_t bytes) {
        FuzzReader reader(data, bytes);
        std::vector<uint32_t> header = reader.Take<uint32_t>(8);
        // A shortened input gives fewer than eight numbers. Zeros for the rest keep the indexing
        // below in range and stand for empty arrays.
        header.resize(8, 0);
        std::vector<uint32_t> counts = reader.Take<uint32_t>(header[2]);
        std::vector<uint32_t> placements = reader.Take<uint32_t>(header[3]);
        std::vector<GroupedVertex> vertices = reader.Take<GroupedVertex>(header[0]);
        std::vector<float> matrix = reader.Take<float>(12);
        matrix.resize(12, 0);
        std::vector<uint16_t> indices = reader.Take<uint16_t>(header[1]);
        // The sizes passed are those of the vectors and not the header's, so the pointers always
        // cover what is announced. Group numbers, transform counts and indices are still
        // arbitrary, and checking them is up to the call.
        HGrGeoset geoset = GrGeosetCreateGrouped(
            uint32_t(vertices.size()), GR_FVF_POSITION | GR_FVF_GROUP, vertices.data(), uint32_t(indices.size()),
            indices.data(), uint32_t(counts.size()), counts.empty() ? nullptr : counts.data(),
            uint32_t(placements.size()), placements.empty() ? nullptr : placements.data(), 0);
        if (!geoset)
            return;
        // One to three parts, all drawing the same geoset, so that their world indices are shared
        // and the combiner has to copy.
        uint32_t parts = 1 + header[7] % 3;
        std::vector<HGrGeometry> geometry(parts, geoset);
        std::vector<HGrMaterial> materials(parts, material);
        // Sort order 16 on the first part gives the draw with flag 2 something to queue; the parts
        // after it go into the other draw.
        materials[0] = translucent;
        HGrModel model = GrModelCreate(parts, geometry.data(), materials.data(), nullptr, nullptr);
        GrModelSetFrustum(model);
        GrModelSetGroup(model, header[4]);
        CIGrModel* object = IGrModelGet(model);
        uint32_t worlds = object->m_combiner.m_worldToCombined.Count();
        // A damaged placement can name a very high world index and make the model's list long. The
        // first 64 are enough here, and the others stay zeros.
        for (uint32_t w = 0; w < std::min(worlds, 64u); ++w)
            IGrModelSetTransformIdentity(object, w);
        const GrAxis rows[3] = {{matrix[0], matrix[1], matrix[2], matrix[3]},
                                {matrix[4], matrix[5], matrix[6], matrix[7]},
                                {matrix[8], matrix[9], matrix[10], matrix[11]}};
        GrMatrix world;
        GrMatrixFromRows(&world, rows);
        GrTransformLoad(GR_TRANSFORM_WORLD, &world);
        // The index comes from the data and may be past the model's matrices, which the call
        // ignores after logging. The same goes for the two texture transforms below.
        GrModelSetTransform(model, header[5]);
        GrModelSetTexTransform0(model, header[6]);
        GrModelSetTexTransform1(model, header[6]);

        float distance = 1000;
        GrModelPick(model, {0, 0, 0}, {0, 0, 1}, 0, &distance, 0);
        // Starts from the distance that the first pick left, as a caller with several picks would,
        // and uses the cone and the skip flag to reach the other paths.
        GrModelPick(model, {0.5f, 0.5f, -5}, {0, 0, 1}, 0.1f, &distance, 1);
        const float centre[2] = {0, 0};
        float radius;
        float range[2];
        GrModelsGetCylinder(1, &model, centre, &radius, range);

        // Drawn, and read back as the back end reads it.
        GrDeviceDraw(m_device, 1, &model, 0);
        GrDeviceDraw(m_device, 1, &model, 2);
        uint32_t id = object->GetId();
        for (uint32_t part = 0; part < parts; ++part) {
            uint32_t count;
            const float* matrices;
            DdiModelGetPartMatrices4x4(id, part, &count, &matrices);
            DdiModelGetPartMatrices3x4(id, part, &count, &matrices);
            // A frustum id of -1 means the part has no view recorded, so there is nothing to ask
            // planes for.
            if (object->m_submodel[part].frustumId != -1)
                DdiModelGetDepthPlanes(uint32_t(object->m_submodel[part].frustumId), id, part, &matrices);
        }
        // Raw numbers from the header turned into signed ones, so negative indices and ones past
        // the sets are covered.
        const int32_t texIndices[2] = {int32_t(header[6]), int32_t(header[5])};
        const uint32_t full[2] = {0, 1};
        // Sized for two 4x4 matrices; the 2x2 call uses the first eight floats.
        float out[32];
        DdiModelGetTexMatrices2x2(id, 2, texIndices, out);
        DdiModelGetTexMatrices4x4(id, 2, texIndices, full, out);
        uint32_t indexCount;
        const uint16_t* geosetIndices;
        uint32_t vertexCount;
        DdiGeosetGetIndices(IGrGeosetGet(geoset)->GetId(), &indexCount, &geosetIndices, &vertexCount);
        // The frame has to end before the geoset and the model change below, since a queued model
        // must keep its geometry.
        GrDeviceEndFrame(m_device);
        EXPECT_EQ(0u, object->m_renderRefCount);

        // A level of detail with fewer vertices, as the terrain sets it.
        GrGeosetSetIndices(geoset, uint32_t(indices.size()), indices.data(), header[0] / 2, 0);
        // The geoset is set again, although it is the same one, so that the model takes up its new
        // indices and vertex count before the next draw.
        GrModelSetGeometry(model, 0, geoset);
        GrDeviceDraw(m_device, 1, &model, 0);
        GrDeviceEndFrame(m_device);
        // Closed here and not through Keep, as the handles of all rounds would otherwise pile up
        // until the test ends.
        HandleClose(model);
        HandleClose(geoset);
        m_ddi.Take();  // the recordings would grow without end
    });
}

// Goes through the misuses that assert: a direction too long, unbalanced caching, a part index out
// of range, a draw without a view, and changing or closing a model that is queued or cached.
// Between them the model is brought back to a legal state, so each check sees just its own cause.
TEST(GrModelDeathTest, MisuseAsserts) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    ResetView();
    HGrTexture texture = GrTestSolidTexture(0xFFFFFFFF);
    // Also lent as the colour in the part index check, where the value is of no interest.
    const uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    HGrGeometry geoset = Triangle(0, 0, 10);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    GrModelSetFrustum(model);
    IGrModelSetTransformIdentity(IGrModelGet(model), 0);
    const GrVec3 origin = {0, 0, 0};
    // The square of its length is 1 + 0.03 = 1.03, beyond the deviation of 0.02 that the pick test
    // shows to pass.
    const GrVec3 tooLong = {1, 0.17320507764816284f, 0};
    float distance = 1000;
    EXPECT_ASSERTION(GrModelPick(model, origin, tooLong, 0, &distance, 0), "Invalid unit vector");
    EXPECT_ASSERTION(GrModelsUncache(1, &model), "m_cachedCount");
    // The model has one part, so index 1 is the first that is out of range.
    EXPECT_ASSERTION(GrModelSetPartColor(model, 1, &op), "index < m_submodel.Count()");
    // Never given a frustum, which is the one thing that sets it apart from `model`.
    HGrModel bare = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    EXPECT_ASSERTION(GrDeviceDraw(device, 1, &bare, 0), "m_frustum");
    // Queues the model, so the next two checks meet a reference count above 0. It falls back to 0
    // when the frame ends.
    GrDeviceDraw(device, 1, &model, 0);
    EXPECT_ASSERTION(GrModelSetMaterial(model, 0, material), "m_renderRefCount == 0");
    EXPECT_ASSERTION(HandleClose(model), "Model closed while in render queue");
    GrDeviceEndFrame(device);
    GrModelsCache(1, &model);
    EXPECT_ASSERTION(HandleClose(model), "Model closed while cached");
    GrModelsUncache(1, &model);
    // Sort order 0 means that the material has yet to choose, and a part must have a real one
    // before it is queued. No call on the model leaves it at 0, so the test writes the field
    // itself and puts back 2 afterwards.
    IGrModelGet(model)->m_submodel[0].sortOrder = 0;
    EXPECT_ASSERTION(GrDeviceDraw(device, 1, &model, 0), "!array[GR_SORT_DEFAULT].Count()");
    IGrModelGet(model)->m_submodel[0].sortOrder = 2;
    // The models go first here, and the geometry, material and texture they were built from
    // follow.
    for (HHandle handle : {model, bare, geoset, material, texture})
        HandleClose(handle);
    IGrFrustumCacheDestroy();
    HandleClose(device);
}
