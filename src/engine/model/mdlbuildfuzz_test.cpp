// Instances built around mutated model records and then used: sequences started, played on
// deformers and blended, animated for several frames with their render models queued, linked to
// one another and released. Whatever a file holds must never reach an assertion or a bad read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/mdlanim.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltest_test.h"
#include "testkit/fuzz.h"

namespace {

// The seed holds a little of each kind of content, from lights and clouds to cloths, lightning,
// streaks and tracks, so that mutations can reach the code for each. Its values must build as they
// stand: the cloth's rigidness 3 and weight 1.5, for example, lie within the limits that
// MdlClothBuild demands. UseRecords depends on the sequence keys 2 and 9 and on the action points,
// so they should be kept in step with it.
const char* SEED = R"({"textures": ["t.tex"], "soundPaths": ["s.wav"],
 "geometry": {"lights": 2,
   "layered": [{"render": 2, "blend": 8, "layers": [{"flags": 17, "ref": 0}, {"flags": 16, "slot": -2, "op": 3}]}],
   "binary": [{"textures": [{"ref": 0}], "consts": [{"name": "c", "track": 2, "flags": 2}], "uvs": [{"key": 3}]}],
   "geosets": [{"positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "indices": [0,1,2,2,1,3],
                "groups": [[2,[0,1]],[2,[2]]]},
               {"material": 1, "flags": 1, "positions": [[0,0,0],[2,0,0],[0,2,0]], "indices": [0,1,2]}],
   "clouds": {"clouds": [{"material": 0, "emitters": 2, "obstacles": 1, "words": {"4": 1.0, "13": 0.5, "14": 1.0}},
                         {"material": 1, "transform": -1, "emitters": 1, "words": {"4": 2.0, "13": 1.0, "14": 1.0,
                          "15": 2, "16": 2, "18": 4, "19": 10.0}}],
              "emitters": [{"key": 1, "words": {"5": 2, "6": 0.01, "18": 1.0, "19": 1.0}},
                           {"key": 0, "words": {"5": 4, "6": 0.02, "8": 1.0, "18": 1.0, "19": 2.0}},
                           {"key": 2, "words": {"5": 1, "6": 0.005, "18": 1.0, "19": 1.0}}],
              "obstacles": [[0, 0, 1, 0, 0.5, 1]]},
   "cloths": [{"material": 0, "rigidness": 3, "weight": 1.5, "locks": 3, "transforms": [1],
               "vertices": [[0,0,0,0,0],[1,0,0,0.5,0],[2,0,0,1,0],[0,0,1,0,1],[1,0,1,0.5,1],[2,0,1,1,1]],
               "indices": [0,3,1,1,3,4,1,4,2,2,4,5]}],
   "lightning": {"systems": [{"sources": 1, "targets": 2, "words": {"0": 6, "1": 1, "2": 0.1, "3": 0.2, "5": 2,
                                                                    "7": 1.0, "8": 1.0, "9": 0.1}}],
                 "sourceWords": [{"0": 1, "2": 0.05, "5": 3}], "targetWords": [{"0": 2}, {"0": 0, "1": 2}]},
   "streaks": {"systems": [{"transform": -1, "words": {"1": 1}}],
               "streaks": [{"system": 0, "words": {"2": 1, "3": 2, "4": 1.0, "17": 1.0, "18": 0.1, "19": 1.0}}]},
   "visTracks": [[[3, 1], [0, 2]], [[1, 0], [2, 1], [4, 0]]]},
 "skeleton": {"flags": 3, "cylinders": [[0, 10, 50, 0]],
   "actionPoints": [[1, 0, 0, 0, 0, 0], [2, 1, 1, 1, 1, 0], [1, 2, 2, 2, 2, 0]],
   "geoAnims": {"flags": 2, "nodes": [
       {"flags": 256, "pos": [[0,[1,1,1]],[100,[2,2,2]],[250,[3,3,3]]],
        "rot": [[0,[100,200,300]],[100,[60000,30000,5]]], "scale": [[0,[1,1,1]],[50,[2,2,2]]]},
       {"rest": [1,2,3], "flags": 1073742081, "rot": [[0,[1,2,3]]]},
       {"rest": [3,2,1], "flags": 67109121}]},
   "events": [[0, 1], [100, 2]],
   "sequences": [{"key": 2, "end": 300, "loop": 100}, {"key": 2, "start": 300, "end": 600}, {"key": 9, "end": 50000}],
   "nodeRefs": [[0, 2, 0, [1, 2]], [0, 9, 0, [3]]],
   "sounds": {"effects": [[1, 2, 1, 0, 1.0, 1, 2, 3], [0, 9, 0, 0, 1.0, 0, 0, 0]], "records": 2},
   "colorTracks": [[1, [[0, [1,2,3,4]], [5, [5,6,7,8]]]]], "scalarTracks": [[2, [[0, 1.5]]]],
   "visTracks": [[31, 0, [0, 100, 200]], [30, 1, [50]]],
   "texAnims": {"anims": [{"words": [0, 0, 0, 0, 3], "pos": [[0,[0,0,0]],[3,[1,1,1]]], "scale": [[0,[1,1,1]]]},
                          {"words": [0, 0, 0, 134217728, 4], "pos": [[0,[0,0,0]],[30,[1,1,1]]]}]}}})";

// Builds instances of the records, then plays, animates and links them.
void UseRecords(CMdlGeom* geom, CMdlSkel* skel) {
    const float origin[3] = {1, 2, 3};
    auto* parent = MemNewObject<CMdlInstance>(__FILE__, __LINE__, skel, geom, 0u, origin);
    // The handle is made before the build here, while ModelCreate makes it afterwards; from then
    // on the instance is released through the handle.
    HModel model = HandleCreate(parent, "HModel", MODEL_KEY, nullptr, nullptr);
    MdlBuild(parent);
    // The second instance shares both records, so its build meets geosets that were already tried
    // and material keys that were already resolved, a path that a single instance would not reach.
    auto* child = MemNewObject<CMdlInstance>(__FILE__, __LINE__, skel, geom, 0u, origin);
    HModel linked = HandleCreate(child, "HModel", MODEL_KEY, nullptr, nullptr);
    MdlBuild(child);
    TArray<uint32_t> keys;
    ModelGetActionPointKeys(model, &keys);
    // The same child is linked at each key in turn, so links after the first meet a child that is
    // already attached. Mutated records may yield no keys, and then nothing is linked.
    for (uint32_t key : keys)
        ModelLink(model, key, linked, MODEL_LINK_FOLLOWER);
    // Keys 2 and 9 are those of the seed. A mutated skeleton may lack them, and the calls have to
    // cope with that too.
    ModelSeqStart(model, 2, 0);
    ModelSeqPlay(model, 9, 0.5f, 0);
    ModelSeqPlay(model, 2, 0.5f, MDL_SEQ_ONCE);
    // The test keeps the subtraction from wrapping: with no sequences, the index would become
    // 0xFFFFFFFF.
    if (skel->m_seqCount)
        ModelSeqBlend(model, skel->m_seqCount - 1, 0.01f, 0.1f, 0.02f, 0.02f, 0.5f);
    ModelViewSet(0, 0, 0, 0, 1, 0);
    TArray<HGrModel> queue;
    for (int frame = 0; frame < 6; ++frame) {
        queue.Clear();
        // The time value grows with the square of the frame, 0, 0.004, 0.016 up to 0.1, so the
        // frames are unevenly spaced. Odd frames also hide the meshes.
        ModelAnimate(model, 0.004f * float(frame * frame), &queue, frame & 1 ? MODEL_ANIMATE_HIDE_MESHES : 0);
        // Over the six frames both keys are started with and without the flags-only option: frames
        // 2 and 3 use it, the other four do not.
        ModelSeqStart(model, frame & 1 ? 9 : 2, frame & 2 ? MDL_SEQ_FLAGS_ONLY : 0);
    }
    TArray<GrVec3> points;
    // The points are looked up after the animation, so the search runs on transforms that the
    // frames have moved.
    for (uint32_t key : keys)
        ModelFindActionPoints(model, key, &points, nullptr);
    // The parent is closed while the child may still be linked to it, which exercises the release
    // of a live link; the child follows through its own handle.
    HandleClose(model);
    HandleClose(linked);
}

class MdlBuildFuzz : public MdlTestWorld {
protected:
    void TearDown() override {
        // The order matters: the model system is shut down first, then the records that nobody
        // uses are destroyed, and the world of the base class goes last.
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
};

TEST_F(MdlBuildFuzz, InstancesOfMutatedRecordsBuildAnimateAndLink) {
    std::string file = MdlTestWrite(SEED);
    std::string g = MdlTestChunk(file, MDL_CHUNK_GEOMETRY_DL);
    std::string s = MdlTestChunk(file, MDL_CHUNK_SKELETON_DL);
    TArray<uint8_t> out;
    uint32_t classFlags = 0;
    // The chunk is expanded before fuzzing, so mutations land in the very records the loader reads
    // and are not stopped by the decompression.
    ASSERT_TRUE(IMdlDecompGeometry(reinterpret_cast<const uint8_t*>(g.data()),
                                   reinterpret_cast<const uint8_t*>(g.data()) + g.size(), &out, &classFlags));
    std::vector<std::string> geometry = {std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count())};
    // The buffer is used for both chunks and must be emptied, or the skeleton could end up behind
    // the geometry's bytes.
    out.Clear();
    ASSERT_TRUE(IMdlDecompSkeletonAlone(reinterpret_cast<const uint8_t*>(s.data()),
                                        reinterpret_cast<const uint8_t*>(s.data()) + s.size(), &out));
    std::vector<std::string> skeleton = {std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count())};

    uint32_t built = 0;
    // Loads the two chunks (an unloadable one stays empty, as the loader leaves it) and uses them.
    auto use = [&](const std::string& geometryChunk, const std::string& skeletonChunk) {
        // Each run gets fresh records, because building writes into them: geosets, resolved keys
        // and marks on texture animations would otherwise carry over to the next mutation.
        CMdlGeom* geom = MdlGeomRecordCreate(L"fuzz");
        CMdlSkel* skel = MdlSkelRecordCreate(L"fuzz");
        if (MdlLoadGeometryChunk(geom, reinterpret_cast<const uint8_t*>(geometryChunk.data()),
                                 uint32_t(geometryChunk.size())) != MDL_LOAD_OK)
            geom->Reset();
        if (MdlLoadSkeletonChunk(skel, reinterpret_cast<const uint8_t*>(skeletonChunk.data()),
                                 uint32_t(skeletonChunk.size())) != MDL_LOAD_OK)
            skel->Reset();
        // Counts the runs in which both records kept the meshes and sequences a real build asks
        // for. Cloths or other attached parts may still fail later, so this is an upper limit on
        // full builds.
        if (geom->m_geoCount && skel->m_seqCount)
            ++built;
        UseRecords(geom, skel);
        // UseRecords has closed its handles by now, so the two records are unused and can go
        // before the next run.
        MdlRecordTestDestroyUnusedAll();
    };
    // The unchanged pair runs first and must be counted, which shows that the seed itself loads
    // before any result of the mutations is judged.
    use(geometry[0], skeleton[0]);
    ASSERT_EQ(1u, built);
    // One chunk is mutated while the other stays intact, so a failure can be traced to one side,
    // and the untouched half still lets many runs get as far as a build.
    TestFuzz(geometry, 44, 75, [&](const uint8_t* data, size_t bytes) {
        use(std::string(reinterpret_cast<const char*>(data), bytes), skeleton[0]);
    });
    TestFuzz(skeleton, 45, 75, [&](const uint8_t* data, size_t bytes) {
        use(geometry[0], std::string(reinterpret_cast<const char*>(data), bytes));
    });
    // A good share of the mutations must still build, or the test proves little.
    EXPECT_GT(built, 30u);
}

}  // namespace
