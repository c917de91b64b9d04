// Sequences by key: the search, the fallback table, crossfades on start, blends, deformers, phase;
// and the queries of an instance made by hand.
#include "engine/model/mdlseq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/model/mdlanim.h"
#include "engine/model/mdlinst_test.h"
#include "testkit/logcapture.h"

namespace {

// Checks how sequences are found, started, blended and played by animation key, and how a few
// queries answer, on instances put together in memory. Seq makes bare records of key, start and
// end; the fixture hangs five of them on one instance, so a test calls the Model functions by
// handle and then reads the pose, blend and deformer fields directly. Playback is advanced by hand
// with IMdlAnimPlayStep. Times are in units of 100000 to the second, so record 4, from 5000 to
// 105000, lasts one second. The query tests at the end build their own instances, with action
// points.
MdlSequence Seq(uint32_t key, uint32_t start, uint32_t end) {
    MdlSequence seq = {};
    seq.key = key;
    seq.start = start;
    seq.end = end;
    return seq;
}

// The keys rise from record to record, and the three records of key 20 differ in their ranges, so
// a test can tell which one was taken.
class MdlSeqTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_model = MdlTestInstance(MdlTestSkel({Seq(10, 0, 1000), Seq(20, 1000, 3000), Seq(20, 3000, 4000),
                                               Seq(20, 4000, 5000), Seq(30, 5000, 105000)}),
                                  &m_instance, MDL_STATE_BUILT);
    }
    void TearDown() override {
        HandleClose(m_model);
        // The fallback table is set without naming a model, so it would outlive this one and
        // change what a later test starts.
        MdlSeqTestClearFallback();
    }
    const MdlSequence* SeqAt(uint32_t i) const { return &m_instance->m_skel->m_seqs[i]; }
    HModel m_model = nullptr;
    // The instance behind m_model. Only the handle is closed, and the pointer must not be used
    // after that.
    CMdlInstance* m_instance = nullptr;
};

TEST_F(MdlSeqTest, FindGivesTheFirstRecordNotBelowTheKeyAndHowManyShareIt) {
    // A key between two records gives the place where it would go, with count 0: 25 gives 4, past
    // the three records of 20. The largest key gives 5, one past the last record, so the start is
    // not an index to read when the count is 0. A signed comparison would put that key before the
    // first record.
    struct Case {
        uint32_t key, count, start;
    } cases[] = {{5, 0, 0}, {10, 1, 0}, {15, 0, 1}, {20, 3, 1}, {25, 0, 4}, {30, 1, 4}, {0xFFFFFFFF, 0, 5}};
    for (const Case& c : cases) {
        // Values that no case expects, so an output left unwritten is noticed.
        uint32_t count = 99, start = 99;
        ModelSeqFind(m_model, c.key, &count, &start);
        EXPECT_EQ(c.count, count) << c.key;
        EXPECT_EQ(c.start, start) << c.key;
    }
}

TEST_F(MdlSeqTest, StartFallsBackOnceThenToTheFirstRecord) {
    // Key 88 leads to 99, which no record has. Though 99 has a pair of its own leading to 20, the
    // table is not asked twice, and record 0 starts. Key 66 leads to a missing key and 55 has no
    // pair, with the same result.
    const uint32_t pairs[][2] = {{77, 30}, {88, 99}, {99, 20}, {66, 0xFFFFFFFF}};
    ModelSeqSetFallback(4, pairs);
    struct Case {
        uint32_t key;
        uint32_t index;
    } cases[] = {{20, 1}, {77, 4}, {88, 0}, {66, 0}, {55, 0}, {30, 4}};
    for (const Case& c : cases) {
        ModelSeqStart(m_model, c.key, MDL_SEQ_NO_CROSSFADE);
        EXPECT_EQ(SeqAt(c.index), m_instance->m_primary.seq) << c.key;
        EXPECT_EQ(int32_t(SeqAt(c.index)->start), m_instance->m_primary.time) << c.key;
    }
    // Record 1 runs from 1000 to 3000, so with MDL_SEQ_AT_END the pose begins at 3000 instead of
    // 1000.
    ModelSeqStart(m_model, 20, MDL_SEQ_NO_CROSSFADE | MDL_SEQ_AT_END);
    EXPECT_EQ(3000, m_instance->m_primary.time);
}

TEST_F(MdlSeqTest, RestartWithFlagsOnlyKeepsTheTimeRunning) {
    ModelSeqStart(m_model, 30, MDL_SEQ_NO_CROSSFADE);
    // A time inside record 4 but away from its start at 5000, so that a real restart would show.
    m_instance->m_primary.time = 7000;
    ModelSeqStart(m_model, 30, MDL_SEQ_FLAGS_ONLY | MDL_SEQ_ONCE);
    EXPECT_EQ(7000, m_instance->m_primary.time);
    EXPECT_EQ(MDL_SEQ_FLAGS_ONLY | MDL_SEQ_ONCE, m_instance->m_primary.flags);
}

TEST_F(MdlSeqTest, StartingIntoARunningCrossfadeKeepsTheSecondaryPose) {
    ModelSeqStart(m_model, 10, MDL_SEQ_NO_CROSSFADE);
    ModelSeqStart(m_model, 30, 0);
    EXPECT_EQ(SeqAt(0), m_instance->m_secondary.seq);
    IMdlAnimPlayStep(m_instance, 5000);  // ramp factor 0.75 at 0.05 s of 0.2 s
    ModelSeqStart(m_model, 20, 0);
    // 5000 of 20000 units have passed, which leaves 1 - 0.25 = 0.75. At that factor the old
    // secondary pose stays and only the primary is replaced, so record 4 drops out.
    EXPECT_EQ(SeqAt(0), m_instance->m_secondary.seq);
    EXPECT_EQ(SeqAt(1), m_instance->m_primary.seq);
    IMdlAnimPlayStep(m_instance, 12000);  // now below 0.5: a new crossfade from the shown pose
    ModelSeqStart(m_model, 10, 0);
    EXPECT_EQ(SeqAt(1), m_instance->m_secondary.seq);
    // The crossfade out of record 1 is a fresh one, so its elapsed time starts again from zero.
    EXPECT_EQ(0, m_instance->m_blendElapsed);
}

TEST_F(MdlSeqTest, BlendIsIgnoredWhileOneRuns) {
    // In seconds: begin 0.5 into record 4, run for 1, ramp in and out over 0.25 each, with a full
    // weight of 0.5. The offset gives the time 5000 + 50000 = 55000.
    ModelSeqBlend(m_model, 4, 0.5f, 1.0f, 0.25f, 0.25f, 0.5f);
    EXPECT_TRUE(m_instance->m_state & MDL_STATE_BLENDING);
    EXPECT_EQ(55000, m_instance->m_secondary.time);
    EXPECT_EQ(100000, m_instance->m_blendDuration);
    ModelSeqBlend(m_model, 1, 0.0f, 1.0f, 0.25f, 0.25f, 0.5f);
    EXPECT_EQ(SeqAt(4), m_instance->m_secondary.seq);
    // The blend weight rises over the ramp-in, holds the ratio and falls over the ramp-out.
    EXPECT_FLOAT_EQ(0.25f, IMdlAnimPlayStep(m_instance, 12500));
    // The elapsed time is now 62500, between the end of the ramp-in at 25000 and the start of the
    // ramp-out at 75000. The next step reaches 87500, halfway down the ramp-out, hence half of
    // 0.5.
    EXPECT_FLOAT_EQ(0.5f, IMdlAnimPlayStep(m_instance, 50000));
    EXPECT_FLOAT_EQ(0.25f, IMdlAnimPlayStep(m_instance, 25000));
    // This step brings the elapsed time to 100000, the whole duration, and the blend ends without
    // a call to stop it.
    IMdlAnimPlayStep(m_instance, 12500);
    EXPECT_FALSE(m_instance->m_state & MDL_STATE_BLENDING);
    // The offset stops at the end.
    ModelSeqBlend(m_model, 0, 5.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    // Five seconds would be 500000 units, but record 0 ends at 1000.
    EXPECT_EQ(1000, m_instance->m_secondary.time);
}

TEST_F(MdlSeqTest, DeformersPlayOnTheBonesOfTheNodeReferenceSortedByBone) {
    CMdlSkel* skel = m_instance->m_skel;
    // Node references {u32, key, sub-index, k, k bones}, sorted by key and sub-index.
    static const uint32_t refs[][7] = {{0, 10, 0, 1, 4, 0, 0}, {0, 20, 0, 3, 6, 2, 9}, {0, 20, 1, 1, 1, 0, 0}};
    skel->m_nodeRefs = static_cast<uint8_t**>(MemAlloc(sizeof(uint8_t*) * 3, 0, __FILE__, __LINE__));
    for (uint32_t i = 0; i < 3; ++i)
        skel->m_nodeRefs[i] = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(refs[i]));
    skel->m_nodeRefCount = 3;
    // ModelSeqPlay takes the reference of sub-index 0, so the one of key 20 with sub-index 1 adds
    // nothing: one bone and three bones make four slots.
    ModelSeqPlay(m_model, 10, 2.0f, 0);
    ModelSeqPlay(m_model, 20, 0.5f, 0);
    ASSERT_EQ(4u, m_instance->m_deformers.Count());
    // References count bones from one: 4 for key 10 and 6, 2, 9 for key 20 become 3 and 5, 1, 8,
    // sorted across both sequences.
    const uint32_t bones[4] = {1, 3, 5, 8};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(bones[i], m_instance->m_deformers[i].bone) << i;
    EXPECT_EQ(1.0f, m_instance->m_deformers[1].weight);  // clamped
    // Playing again resets the time instead of adding slots.
    m_instance->m_deformers[0].slot.time = 2500;
    ModelSeqPlay(m_model, 20, 0.5f, 0);
    EXPECT_EQ(4u, m_instance->m_deformers.Count());
    EXPECT_EQ(1000, m_instance->m_deformers[0].slot.time);
    // The phase is a fraction of the record, held between 0 and 1: 1.5 gives the end at 3000, -1
    // the start at 1000, and 0.25 gives 1000 + 0.25 * 2000 = 1500.
    ModelSeqSetPhase(m_model, 20, 1.5f);
    EXPECT_EQ(3000, m_instance->m_deformers[0].slot.time);
    ModelSeqSetPhase(m_model, 20, -1.0f);
    EXPECT_EQ(1000, m_instance->m_deformers[0].slot.time);
    ModelSeqSetPhase(m_model, 20, 0.25f);
    EXPECT_EQ(1500, m_instance->m_deformers[2].slot.time);
    // The three slots of key 20 go, and bone 3 of key 10 remains.
    ModelSeqStop(m_model, 20);
    ASSERT_EQ(1u, m_instance->m_deformers.Count());
    EXPECT_EQ(3u, m_instance->m_deformers[0].bone);
    {
        CTestLogCapture log;
        // Key 30 has a record but no node reference, so no slot is added and one line is logged.
        // In it 0x1e is the key 30 and the 0 is the sub-index.
        ModelSeqPlay(m_model, 30, 1.0f, 0);
        EXPECT_EQ(1u, m_instance->m_deformers.Count());
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_NE(std::wstring::npos, log.Lines()[0].find(L"has no deformers for sequence 0x1e:0"));
    }
    // The references are static data and the table is freed here, so the skeleton must let go of
    // both, and of their count, before TearDown closes the model.
    skel->m_nodeRefs[0] = nullptr;  // the table itself belongs to the test
    MemFree(skel->m_nodeRefs);
    skel->m_nodeRefs = nullptr;
    skel->m_nodeRefCount = 0;
}

TEST_F(MdlSeqTest, QueriesAnswerForValidIndicesAndRecordZeroElse) {
    ModelSeqData data = {};
    ModelSeqGetData(m_model, 4, &data);
    EXPECT_EQ(30u, data.key);
    EXPECT_FLOAT_EQ(1.0f, data.length);
    {
        CTestLogCapture log;
        // Index 5 is one past the last record: the data is still filled, from record 0, and the
        // query is logged.
        ModelSeqGetData(m_model, 5, &data);
        EXPECT_EQ(10u, data.key);
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_NE(std::wstring::npos, log.Lines()[0].find(L"Attempt to query invalid sequence 5 on model"));
    }
    uint32_t count = 9;
    // Events are not taken from record 0 for an invalid index: the result is null and the count is
    // overwritten with zero.
    EXPECT_EQ(nullptr, ModelSeqGetEvents(m_model, 5, &count));
    EXPECT_EQ(0u, count);
    TArray<uint32_t> keys;
    ModelSeqGetKeys(m_model, &keys);
    ASSERT_EQ(5u, keys.Count());
    // One key for each record, with repeats kept: 10, 20, 20, 20, 30.
    EXPECT_EQ(20u, keys[3]);
}

TEST(MdlSeqTime, SecondsBecomeTruncatedUnits) {
    float seconds[4] = {0.5f, 0.000009f, -0.000019f, 1.25f};
    uint32_t values[4];
    // The conversion works in place on integers that hold the bits of floats, so the bits are
    // copied, not the values converted.
    std::memcpy(values, seconds, sizeof(values));
    MdlSecondsToTime(values, 4);
    EXPECT_EQ(50000u, values[0]);
    EXPECT_EQ(0u, values[1]);
    // -0.000019 seconds is -1.9 units, cut to -1 where rounding down would give -2.
    EXPECT_EQ(uint32_t(-1), values[2]);
    EXPECT_EQ(125000u, values[3]);
}

}  // namespace

namespace {

// A built instance of a skeleton whose action points have the keys `keys`, at (key, 0, 0) each.
HModel InstanceWithPoints(const std::vector<uint32_t>& keys, CMdlInstance** instance) {
    CMdlSkel* skel = MdlTestSkel({Seq(1, 0, 100)});
    // MEM_ZERO leaves the rest of each point zero, since the loop below writes only the key.
    skel->m_actionPoints =
        static_cast<uint8_t*>(MemAlloc(MDL_ACTION_POINT_BYTES * keys.size(), MEM_ZERO, __FILE__, __LINE__));
    for (size_t i = 0; i < keys.size(); ++i)
        std::memcpy(skel->m_actionPoints + MDL_ACTION_POINT_BYTES * i, &keys[i], sizeof(uint32_t));
    skel->m_actionPointCount = uint32_t(keys.size());
    // The value ModelGetRadius reports as the radius for kind 2.
    skel->m_cylinders[2][0] = 17.0f;
    return MdlTestInstance(skel, instance, MDL_STATE_BUILT);
}

TEST(MdlQuery, RadiusNeedsExactlyOneSizePoint) {
    // Only points with key 0x64B0B3FA count: none or two of them give no answer. Kind 1 gets none
    // even with exactly one.
    struct Case {
        std::vector<uint32_t> keys;
        uint32_t kind;
        bool answered;
    } cases[] = {
        {{0x64B0B3FA}, 2, true}, {{1, 0x64B0B3FA, 0x64B0B3FA}, 2, false}, {{1}, 2, false}, {{0x64B0B3FA}, 1, false}};
    for (const Case& c : cases) {
        CMdlInstance* instance = nullptr;
        HModel model = InstanceWithPoints(c.keys, &instance);
        instance->m_position[0] = 4.0f;
        float centre[3] = {}, radius = 0;
        EXPECT_EQ(c.answered, ModelGetRadius(model, c.kind, centre, &radius)) << c.keys.size();
        if (c.answered) {
            EXPECT_EQ(17.0f, radius);
            EXPECT_EQ(4.0f, centre[0]);  // where the instance is until the transforms are known
        }
        HandleClose(model);
    }
}

TEST(MdlQuery, ImpostorDistanceIsASignedSquareAndInfinityTurnsImpostorsOff) {
    CMdlInstance* instance = nullptr;
    HModel model = InstanceWithPoints({}, &instance);
    instance->m_skel->m_impostorDistance = 50.0f;
    ModelSetImpostorDistance(model, 30.0f);  // not allowed by the skeleton: nothing
    EXPECT_TRUE(std::isinf(instance->m_impostorDistance));
    instance->m_skel->m_skeletonFlags |= MODEL_SKELETON_FLAG_IMPOSTOR;
    ModelSetImpostorDistance(model, -30.0f);
    // The square keeps the sign of the distance: -30 becomes -(30 * 30).
    EXPECT_EQ(-900.0f, instance->m_impostorDistance);
    EXPECT_FALSE(instance->m_state & MDL_STATE_IMPOSTOR);  // no impostor to draw
    instance->m_impostorId = 5;
    // Zero takes the skeleton's own distance, 50 * 50 = 2500, and with an impostor id present the
    // state bit goes on.
    ModelSetImpostorDistance(model, 0.0f);
    EXPECT_EQ(2500.0f, instance->m_impostorDistance);
    EXPECT_TRUE(instance->m_state & MDL_STATE_IMPOSTOR);
    // Cleared so that the check below proves the next call sets it.
    instance->m_state &= ~MDL_STATE_DIRTY;
    ModelSetImpostorDistance(model, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(instance->m_state & MDL_STATE_IMPOSTOR);
    EXPECT_TRUE(instance->m_state & MDL_STATE_DIRTY);
    // The id 5 was made up for this test, so it is taken back before the model closes.
    instance->m_impostorId = 0;
    HandleClose(model);
}

}  // namespace
