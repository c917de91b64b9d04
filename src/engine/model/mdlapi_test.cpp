// Instances of model files written by the outside writer: building, the placeholder of a file
// that cannot be built, links between instances, alpha, queries and the release of records.
#include <gtest/gtest.h>

#include <string>

#include "engine/gr/grmodelint.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

// One triangle, two sequences, action points of keys 7 (twice) and 8.
const char* MODEL = R"({
 "geometry": {"classFlags": 4096,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
 "textures": ["t.tex"],
 "skeleton": {"classFlags": 77, "typeId": 5, "scale": 2.5, "cylinders": [[0, 10, 100, 0]],
   "actionPoints": [[7, 1, 2, 3, 0, 0], [8, 4, 5, 6, 0, 0], [7, 7, 8, 9, 0, 0]],
   "geoAnims": {"flags": 1, "nodes": [{"rest": [0, 0, 0], "flags": 768}]},
   "sequences": [{"key": 5, "start": 0, "end": 10000}, {"key": 9, "start": 10000, "end": 20000}]}})";

// A geometry whose skeleton has no sequence: not built.
const char* NO_SEQUENCE = R"({"geometry": {
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
 "skeleton": {"sequences": []}})";

// Every test starts with file 501, which has sequences, and file 502, which has none and so cannot
// be built.
class MdlInstanceWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        Put(501, 0, MdlTestWrite(MODEL));
        Put(502, 0, MdlTestWrite(NO_SEQUENCE));
    }
    void TearDown() override {
        // Model code is shut down and its leftover records are destroyed before the base fixture
        // goes, so no record is carried into the next test.
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    HModel Create(uint32_t id, uint32_t flags = 0) {
        const float origin[3] = {0, 0, 0};
        return ModelCreate(IdName(id).c_str(), origin, flags, nullptr);
    }
    // The pointer takes no reference, as the RefCount checks below rely on, so it is good only
    // while something else holds the instance.
    static CMdlInstance* Of(HModel model) { return MdlInstanceGet(model); }
    // An instance of file `id` placed at (100, 200, 300) and animated one step into `queue`.
    HModel AnimatedOnce(uint32_t id, TArray<HGrModel>* queue) {
        HModel model = Create(id, MODEL_CREATE_MATERIALS_READY);
        const float p[3] = {100, 200, 300};
        ModelSetPositionOnly(model, p);
        ModelViewSet(0, 0, 0, 0, 1, 0);
        ModelTick(0.01f);
        ModelAnimate(model, 0.01f, queue, 0);
        return model;
    }
    // `point` is an index into the states, not a key. A point that never had a child has no list
    // and counts as 0.
    static uint32_t ChildCount(HModel parent, uint32_t point) {
        TArray<CMdlInstance*>* children = Of(parent)->m_actionPoints->states[point].children;
        return children ? children->Count() : 0;
    }
};

TEST_F(MdlInstanceWorld, AModelWithSequencesBuildsItsMeshesAndOneWithoutDrawsTheRing) {
    HModel model = Create(501);
    EXPECT_TRUE(ModelIsBuilt(model));
    CMdlInstance* instance = Of(model);
    ASSERT_TRUE(instance->m_grModel);
    // MDL_STATE_ANIMATED is masked out, so the comparison holds whether or not that bit is set.
    EXPECT_EQ(0x4020000u | MDL_STATE_BUILT, instance->m_state & ~MDL_STATE_ANIMATED);
    EXPECT_EQ(1u, instance->m_detail & MDL_DETAIL_LEVELS);
    // The constructor puts a new instance on the first sequence of its skeleton.
    EXPECT_EQ(&instance->m_skel->m_seqs[0], instance->m_primary.seq);
    EXPECT_EQ(1u, instance->m_geom->m_instanceCount);
    ASSERT_TRUE(instance->m_actionPoints);
    EXPECT_EQ(3u, instance->m_actionPoints->count);
    // Nothing has been animated yet, so the position still has the infinity it was created with.
    EXPECT_TRUE(std::isinf(instance->m_actionPoints->states[1].position[0]));
    EXPECT_EQ(8u, instance->m_actionPoints->states[1].key);

    HModel ring = Create(502);
    EXPECT_FALSE(ModelIsBuilt(ring));
    // An unbuilt instance still has something to draw.
    EXPECT_TRUE(Of(ring)->m_grModel);

    // Two instances share the records of one file.
    HModel second = Create(501);
    // Compares pointers, not contents: the second instance must use the very record that the first
    // one loaded.
    EXPECT_EQ(instance->m_geom, Of(second)->m_geom);
    EXPECT_EQ(2u, instance->m_geom->m_instanceCount);
    for (HModel m : {model, ring, second})
        HandleClose(m);
    EXPECT_EQ(0u, g_mdlLiveInstances);
}

TEST_F(MdlInstanceWorld, QueriesReadTheSkeleton) {
    HModel model = Create(501);
    float radius = 0, top = 0, bottom = 0;
    // Cylinder 0 of the file is [0, 10, 100, 0], from which radius 10 and top 100 are expected.
    ModelGetBoundingCylinder(model, 0, &radius, &top, &bottom);
    EXPECT_EQ(10.0f, radius);
    EXPECT_EQ(100.0f, top);
    EXPECT_EQ(77u, ModelGetSkeletonFlags(model));
    EXPECT_EQ(5u, ModelGetSkeletonTypeId(model));
    EXPECT_EQ(2.5f, ModelGetSkeletonScale(model));
    TArray<uint32_t> keys;
    ModelGetActionPointKeys(model, &keys);
    // Repeated keys are listed once per point, in file order 7, 8, 7, so index 2 is 7 again.
    ASSERT_EQ(3u, keys.Count());
    EXPECT_EQ(7u, keys[2]);
    wchar_t name[16];
    ModelGetFileName(model, 16, name);
    EXPECT_EQ(IdName(501), name);
    // Before the transforms, action points are where the instance is.
    TArray<GrVec3> positions, forwards;
    ModelFindActionPoints(model, 7, &positions, &forwards);
    // Key 7 belongs to two points and both are returned, unlike linking, which takes the first.
    // Their positions are the instance's origin, not the stored infinity.
    ASSERT_EQ(2u, positions.Count());
    EXPECT_EQ(0.0f, positions[1].x);
    EXPECT_EQ(1.0f, forwards[0].y);
    HandleClose(model);
}

TEST_F(MdlInstanceWorld, LinksHoldTheirChildrenUntilUnlinkedOrTheParentGoes) {
    HModel parent = Create(501);
    HModel a = Create(501), b = Create(501), c = Create(501);
    HModel ring = Create(502);
    CTestLogCapture log;
    ModelLink(parent, 99, a, 0);  // no such action point: nothing changes
    EXPECT_FALSE(Of(a)->m_state & MDL_STATE_LINKED);
    // Only the handle's own reference is there, so the failed link took none.
    EXPECT_EQ(1, Of(a)->RefCount());
    ModelLink(parent, 7, ring, MODEL_LINK_FOLLOWER);  // an unbuilt follower is refused
    EXPECT_FALSE(Of(ring)->m_state & MDL_STATE_LINKED);
    // One line, from the refused follower; the unknown key before it logged nothing.
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_NE(std::wstring::npos, log.Lines()[0].find(L"invalid model file cannot be linked"));

    // The parent leaves its default sequence 5 for 9, so a child that inherits can be told from
    // one that keeps its own.
    ModelSeqStart(parent, 9, MDL_SEQ_NO_CROSSFADE);
    ModelLink(parent, 7, a, 0);
    // The three children cover the option sets: a inherits alpha and sequence, b opts out of both,
    // and c follows with the extra state bits.
    ModelLink(parent, 7, b, MODEL_LINK_OWN_ALPHA | MODEL_LINK_NO_SEQUENCE);
    ModelLink(parent, 7, c, MODEL_LINK_FOLLOWER | MODEL_LINK_WORLD | MODEL_LINK_ALWAYS_UPDATED);
    EXPECT_EQ(3u, ChildCount(parent, 0));
    EXPECT_EQ(0u, ChildCount(parent, 2));  // the first action point of the key
    EXPECT_EQ(3u, Of(parent)->m_linkedChildCount);
    // One reference from the handle and one from the link.
    EXPECT_EQ(2, Of(a)->RefCount());
    EXPECT_EQ(MDL_STATE_LINKED | MDL_STATE_ALPHA_FROM_PARENT | MDL_STATE_FOLLOWS_SEQUENCE,
              Of(a)->m_state & (MDL_STATE_LINKED | MDL_STATE_ALPHA_FROM_PARENT | MDL_STATE_FOLLOWS_SEQUENCE));
    EXPECT_EQ(9u, Of(a)->m_primary.seq->key);  // plays the parent's sequence
    // b was linked without a sequence, so it stays on 5, where its constructor put it.
    EXPECT_EQ(5u, Of(b)->m_primary.seq->key);
    // A follower's sequence is started with MDL_SEQ_ONCE added.
    EXPECT_EQ(MDL_SEQ_NO_CROSSFADE | MDL_SEQ_ONCE, Of(c)->m_primary.flags);
    EXPECT_EQ(MDL_STATE_FOLLOWER | MDL_STATE_WORLD_ATTACHED | MDL_STATE_ALWAYS_UPDATED,
              Of(c)->m_state & (MDL_STATE_FOLLOWER | MDL_STATE_WORLD_ATTACHED | MDL_STATE_ALWAYS_UPDATED));

    // Alpha reaches the children that inherit it.
    ModelSetAlpha(parent, 0x180);
    // Alpha keeps its low eight bits: 0x180 becomes 0x80, where clamping would give 0xff.
    EXPECT_EQ(0x80u, Of(parent)->m_targetAlpha);
    EXPECT_EQ(0x80u, Of(a)->m_targetAlpha);
    EXPECT_EQ(255u, Of(b)->m_targetAlpha);

    // Linking again warns and changes nothing.
    ModelLink(parent, 8, a, 0);
    EXPECT_EQ(0u, ChildCount(parent, 1));
    // The second line is the warning about a child that is already linked; the first is still the
    // refused follower.
    EXPECT_EQ(2u, log.Lines().size());

    // Unlinking the first of three leaves the former third first.
    ModelUnlink(parent, 8, a);  // wrong key: nothing
    EXPECT_EQ(3u, ChildCount(parent, 0));
    ModelUnlink(parent, 7, a);
    EXPECT_EQ(2u, ChildCount(parent, 0));
    // c was last in [a, b, c] and moved into the place of a, leaving [c, b].
    EXPECT_EQ(Of(c), (*Of(parent)->m_actionPoints->states[0].children)[0]);
    EXPECT_FALSE(Of(a)->m_state & (MDL_STATE_LINKED | MDL_STATE_ALPHA_FROM_PARENT | MDL_STATE_FOLLOWS_SEQUENCE));
    EXPECT_EQ(1, Of(a)->RefCount());

    // The parent's end leaves the children others hold, unlinked.
    HandleClose(parent);
    // Destroying the parent's action points clears the bit and drops the link's reference, so only
    // the handle's reference to b remains.
    EXPECT_FALSE(Of(b)->m_state & MDL_STATE_LINKED);
    EXPECT_EQ(1, Of(b)->RefCount());
    for (HModel m : {a, b, c, ring})
        HandleClose(m);
    EXPECT_EQ(0u, g_mdlLiveInstances);
}

TEST_F(MdlInstanceWorld, TheLastInstanceFreesUnusedRecordsUnlessTheyAreKept) {
    ModelSetKeepUnused(1);
    HModel model = Create(501);
    CMdlGeom* geom = Of(model)->m_geom;
    EXPECT_EQ(1u, geom->m_instanceCount);
    EXPECT_EQ(1u, g_mdlLiveInstances);
    EXPECT_EQ(0u, MdlRecordTestUnusedCount());
    HandleClose(model);
    // The last instance is gone but the records stay: one geometry and one skeleton.
    EXPECT_EQ(2u, MdlRecordTestUnusedCount());
    ModelSetKeepUnused(0);
    HModel other = Create(502);
    HandleClose(other);
    // Closing the last instance with keeping switched off sweeps every unused record, those of 501
    // left from before as well as those of 502.
    EXPECT_EQ(0u, MdlRecordTestUnusedCount());
}

TEST_F(MdlInstanceWorld, AnimatingQueuesTheModelAndStoresTheActionPoints) {
    TArray<HGrModel> queue;
    HModel model = AnimatedOnce(501, &queue);
    ASSERT_EQ(1u, queue.Count());
    EXPECT_EQ(Of(model)->m_grModel, queue[0]);
    EXPECT_TRUE(ModelHasTransforms(model));
    TArray<GrVec3> positions;
    ModelFindActionPoints(model, 8, &positions, nullptr);
    ASSERT_EQ(1u, positions.Count());
    // Point 8 lies at (4, 5, 6) in the model and the instance at (100, 200, 300), which gives
    // (104, 205, 306).
    EXPECT_FLOAT_EQ(104.0f, positions[0].x);
    EXPECT_FLOAT_EQ(205.0f, positions[0].y);
    EXPECT_FLOAT_EQ(306.0f, positions[0].z);
    // A step of 0.01 moves the sequence from 0 to 1000, so a step of 1 would be 100000 units and
    // this sequence of 10000 lasts a tenth of that.
    EXPECT_EQ(1000, Of(model)->m_primary.time);
    HandleClose(model);
}

// The root bone of a one-bone prop moves its mesh, bound to the first transform: the bones' parts
// are numbered from 0, the root-attached slot after them.
TEST_F(MdlInstanceWorld, TheFirstBonePlacesTheMeshOfTheFirstTransform) {
    // Both position keys hold (5, 6, 7), so interpolation gives the same offset at whatever time
    // the step reaches.
    Put(503, 0, MdlTestWrite(R"({
 "geometry": {"classFlags": 4096,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
 "textures": ["t.tex"],
 "skeleton": {"cylinders": [[0, 10, 100, 0]],
   "geoAnims": {"flags": 1, "nodes": [{"rest": [0, 0, 0], "pos": [[0, [5, 6, 7]], [10000, [5, 6, 7]]]}]},
   "sequences": [{"key": 1, "start": 0, "end": 10000}]}})"));
    CTestLogCapture log;
    TArray<HGrModel> queue;
    HModel model = AnimatedOnce(503, &queue);
    const GrMatrix* world = IGrModelGetWorldMatrix(IGrModelGet(Of(model)->m_grModel), 0);
    // Column 3 is the translation: the instance's (100, 200, 300) plus the bone's (5, 6, 7).
    EXPECT_FLOAT_EQ(105.0f, world->m[0][3]);
    EXPECT_FLOAT_EQ(206.0f, world->m[1][3]);
    EXPECT_FLOAT_EQ(307.0f, world->m[2][3]);
    // Other log lines are allowed; only one that mentions a transform fails the test.
    for (const std::wstring& line : log.Lines())
        EXPECT_EQ(std::wstring::npos, line.find(L"Transform")) << std::string(line.begin(), line.end());
    HandleClose(model);
}

TEST_F(MdlInstanceWorld, PreloadKeepsThirtyTwoFinishedFilesDroppingTheLeastRecentlyAsked) {
    // 34 archive files with their bloated stage made.
    std::string file = MdlTestWrite(MODEL);
    // Two more files than the 32 that are kept, so exactly two must be dropped.
    const uint32_t first = 600, count = 34;
    for (uint32_t id = first; id < first + count; ++id) {
        Put(id, 0, file);
        // Opened only for its side effect of making the bloated stage, so the handle is closed at
        // once.
        HandleCloseSafe(MdlOpenBloated(IdName(id).c_str(), FILE_OPEN_READ));
    }
    EXPECT_TRUE(ModelPreload(L"C:\\models\\x.mdl"));  // not in the archive: nothing to do
    EXPECT_TRUE(ModelPreload(IdName(501).c_str()));   // no bloated stage: the loader expands it on use
    // Neither of the two calls above made a record.
    EXPECT_EQ(0u, MdlPreloadTestCount());
    for (uint32_t id = first; id < first + count; ++id)
        ModelPreload(IdName(id).c_str());
    // Asking does not trim the list: all 34 records stand until ModelPreloadUpdate runs.
    EXPECT_EQ(count, MdlPreloadTestCount());
    // The reads finish on the file layer's threads; every record has its model in the end. The
    // last round asks for them in the order first + 1, ..., first + 33, first.
    bool finished = false;
    // The bound turns a read that never finishes into a failed test instead of an endless loop.
    for (int i = 0; i < 1000000 && !finished; ++i) {
        finished = true;
        for (uint32_t n = 1; n <= count; ++n)
            finished = ModelPreload(IdName(first + n % count).c_str()) && finished;
    }
    ASSERT_TRUE(finished);
    ModelPreload(IdName(first + 1).c_str());  // asking twice makes no second record
    EXPECT_EQ(count, MdlPreloadTestCount());
    ModelPreload(IdName(first + 1).c_str());
    // Asking for first + 1 again made it the most recent. From oldest to newest the order is now
    // first + 2, first + 3, ..., first + 33, first, first + 1, so the update drops first + 2 and
    // first + 3.
    ModelPreloadUpdate();
    EXPECT_EQ(32u, MdlPreloadTestCount());
    // The two least recently asked went; a second later their records are freed, the others kept.
    TimeAdvance(1001);
    ModelFlushUnused();
    // Of the first five files, only numbers 2 and 3 have lost their geometry.
    const bool loaded[5] = {true, true, false, false, true};
    for (uint32_t n = 0; n < 5; ++n)
        EXPECT_EQ(loaded[n], MdlIsGeometryLoaded(IdName(first + n).c_str())) << n;
    ModelPreloadShutdown();
    EXPECT_EQ(0u, MdlPreloadTestCount());
}

// A composited skeleton: sequences and action points, no geometry; and geometry made for it.
const char* COMPOSITED = R"({"soundPaths": [{"id": 77}], "skeleton": {"flags": 1, "signature": 7,
   "sounds": {"effects": [[0, 3552441033, 0, 0, 1.0, 1, 2, 3]], "records": 1},
   "actionPoints": [[7, 1, 2, 3, 0, 0], [8, 4, 5, 6, 0, 0]],
   "geoAnims": {"flags": 1, "nodes": [{"rest": [0, 0, 0], "flags": 512}]},
   "sequences": [{"key": 5, "start": 0, "end": 10000}]}})";
const char* BODY = R"({"geometry": {"signature": 7,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2],
                "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1]], "groups": [[2, [0]], [1, [0]]]}]},
 "textures": ["t.tex"], "skeleton": {"signature": 7}})";

TEST_F(MdlInstanceWorld, CompositedModelsRebuildAroundAddedGeometryKeepingTheirChildren) {
    Put(701, 0, MdlTestWrite(COMPOSITED));
    Put(702, 0, MdlTestWrite(BODY));
    const float origin[3] = {0, 0, 0};
    HModel model = ModelCreateFromSkeleton(IdName(701).c_str(), origin, 0, nullptr);
    EXPECT_FALSE(ModelIsBuilt(model));
    // The creation flags were 0, so creating from a skeleton sets this bit by itself.
    EXPECT_TRUE(Of(model)->m_state & MODEL_CREATE_NO_IMPOSTOR);
    CMdlSkel* parent = Of(model)->m_skel->m_parent;
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->m_seqs, Of(model)->m_skel->m_seqs);  // shared with the loaded skeleton
    HModel child = Create(501);
    // Linked at key 8, which is index 1 of the action points, where each round looks for the child
    // again.
    ModelLink(model, 8, child, MODEL_LINK_NO_SEQUENCE);
    // The second round adds the same geometry to a model that is already built, so both the first
    // build and a rebuild are covered.
    for (int round = 0; round < 2; ++round) {
        const uint32_t ids[1] = {702};
        uint32_t results[1] = {99};
        ModelAddGeometryIds(model, 1, ids, results);
        EXPECT_TRUE(ModelIsBuilt(model)) << round;
        // Still one in the second round: adding the same file again does not double it.
        EXPECT_EQ(1u, Of(model)->m_geom->m_geoCount) << round;
        ASSERT_TRUE(Of(model)->m_actionPoints);
        ASSERT_TRUE(Of(model)->m_actionPoints->states[1].children) << round;
        // The child list has to survive the rebuild, with the same child in it.
        EXPECT_EQ(Of(child), (*Of(model)->m_actionPoints->states[1].children)[0]) << round;
        EXPECT_TRUE(Of(child)->m_state & MDL_STATE_LINKED);
        EXPECT_EQ(parent, Of(model)->m_skel->m_parent);
        // The ambient sound of the last build was stopped, not kept playing beside the new one.
        EXPECT_EQ(1u, Of(model)->m_emitterSounds.Count()) << round;
    }
    HandleClose(model);
    // Closing the model clears the child's link bit even after the rebuilds, while the test's own
    // handle keeps the child alive.
    EXPECT_FALSE(Of(child)->m_state & MDL_STATE_LINKED);
    HandleClose(child);
    EXPECT_EQ(0u, g_mdlLiveInstances);
}

TEST_F(MdlInstanceWorld, CollisionDataIsExpandedAgainWhenMissingAndRead) {
    Put(801, 0,
        MdlTestWrite(
            R"({"records3002": [[1, 2, 3, 4]], "planes": [[1, [[0, 0, 1, 5]]], [4, [[1, 0, 0, 2], [0, 1, 0, 3]]]],
        "geometry": {"classFlags": 4096}, "skeleton": {"classFlags": 77}})"));
    // Starts at a value that is neither success nor expected, so the 0 below proves that the call
    // wrote it.
    uint32_t error = 99;
    HFile file = ModelOpenCollisionData(IdName(801).c_str(), &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(0u, error);
    TArray<uint32_t> types, counts;
    TArray<ModelFileRecord> planes;
    EXPECT_EQ(0u, ModelFileGetPlanes(file, &types, &counts, &planes));
    ASSERT_EQ(2u, types.Count());
    // Plane groups written with kinds 1 and 4 are read back as types 13 and 8.
    EXPECT_EQ(13u, types[0]);
    EXPECT_EQ(8u, types[1]);
    EXPECT_EQ(1u, counts[0]);
    EXPECT_EQ(2u, counts[1]);
    // The planes of all groups lie in one list, 1 + 2 = 3, and the counts tell where a group
    // begins. Index 2 is thus the second plane of the second group, [0, 1, 0, 3].
    ASSERT_EQ(3u, planes.Count());
    float d;
    // Record words are raw 32-bit values, so the float is recovered by copying its bits; a cast
    // would convert the number instead.
    std::memcpy(&d, &planes[2].words[3], sizeof(d));
    EXPECT_EQ(3.0f, d);
    uint32_t skeletonFlags = 0, geometryFlags = 0;
    TArray<ModelFileRecord> records;
    ModelFileReadInfo(file, &skeletonFlags, &geometryFlags, &records, nullptr);
    EXPECT_EQ(77u, skeletonFlags);
    EXPECT_EQ(4096u, geometryFlags);
    ASSERT_EQ(1u, records.Count());
    // The record was written as [1, 2, 3, 4], so its last word is 4.
    EXPECT_EQ(4u, records[0].words[3]);
    HandleClose(file);

    // The capture starts here, so the count below covers only the failed open of 802, a file this
    // test never puts in the archive.
    CTestLogCapture log;
    EXPECT_EQ(nullptr, ModelOpenCollisionData(IdName(802).c_str(), &error));
    EXPECT_NE(0u, error);
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_NE(std::wstring::npos, log.Lines()[0].find(L"collision data for model file"));
}

}  // namespace
