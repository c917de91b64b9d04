// The record cache: sharing by kind and name, the unused list and its one-second expiry across the
// wrap of the millisecond clock, and the release of derived skeletons.
#include "engine/model/mdlrecord.h"

#include <gtest/gtest.h>

#include "engine/model/mdlload.h"
#include "engine/model/mdltest_test.h"
#include "engine/model/model.h"

namespace {

const char* SMALL_MODEL = R"({"geometry": {"geosets": [{"positions": [[0,0,0],[1,0,0],[0,1,0]], "indices": [0,1,2]}]},
                              "skeleton": {}})";

// Starts 1001 ms before the millisecond clock wraps.
class MdlRecordCache : public MdlTestWorld {
protected:
    uint32_t StartMs() const override { return 0xFFFFFC17u; }
    void TearDown() override {
        MdlRecordTestDestroyUnusedAll();
        EXPECT_EQ(0u, MdlRecordTestCacheCount());
        MdlTestWorld::TearDown();
    }
};

TEST_F(MdlRecordCache, ReleasedRecordsAreReusedWithinASecondAndReloadedAfterIt) {
    const uint32_t id = 300;
    std::string file = MdlTestWrite(SMALL_MODEL);
    Put(id, 0, file);
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    MdlLoad(IdName(id).c_str(), &geom, &skel, nullptr);
    ASSERT_TRUE(geom && skel);
    ASSERT_EQ(1u, geom->m_geoCount);
    MdlRecordAcquire(geom);
    MdlRecordAcquire(skel);
    MdlRecordRelease(geom, 0);
    MdlRecordRelease(skel, 0);   // expiry 0xFFFFFFFF, the last millisecond before the wrap
    EXPECT_EQ(2u, MdlRecordTestUnusedCount());

    // 999 ms later: the same records, not read again (the file is gone by now).
    ASSERT_TRUE(FileDeleteId(nullptr, id));
    TimeAdvance(999);
    ModelFlushUnused();
    CMdlGeom* geomAgain = nullptr;
    CMdlSkel* skelAgain = nullptr;
    MdlLoad(IdName(id).c_str(), &geomAgain, &skelAgain, nullptr);
    EXPECT_EQ(geom, geomAgain);
    EXPECT_EQ(skel, skelAgain);
    EXPECT_EQ(1u, geomAgain->m_geoCount);
    TimeAdvance(1);
    ModelFlushUnused();
    EXPECT_EQ(2u, MdlRecordTestCacheCount());

    // 1001 ms after the release the clock has wrapped to 0: a flush frees them, and the next
    // load reads the file anew.
    Put(id, 0, file);
    TimeAdvance(1);
    ASSERT_EQ(0u, TimeGetMs());
    ModelFlushUnused();
    EXPECT_EQ(0u, MdlRecordTestCacheCount());
    MdlLoad(IdName(id).c_str(), &geom, &skel, nullptr);
    EXPECT_EQ(2u, MdlRecordTestCacheCount());
    EXPECT_EQ(1u, geom->m_geoCount);
}

TEST_F(MdlRecordCache, FlushFreesOnlyExpiredRecordsInTheOrderTheyBecameUnused) {
    CMdlRecord* records[3] = {MdlGeomRecordCreate(L"a.mdl"), MdlGeomRecordCreate(L"b.mdl"),
                              MdlSkelRecordCreate(L"c.mdl")};
    for (CMdlRecord* record : records) {
        MdlRecordAdd(record);
        MdlRecordAcquire(record);
    }
    MdlRecordRelease(records[0], 0);
    TimeAdvance(100);
    MdlRecordRelease(records[1], 0);
    TimeAdvance(400);
    MdlRecordRelease(records[2], 0);
    TimeAdvance(600);   // A and B are 1100 and 1000 ms old, C 600
    ModelFlushUnused();
    EXPECT_EQ(2u, MdlRecordTestCacheCount());
    TimeAdvance(1);
    ModelFlushUnused();
    EXPECT_EQ(1u, MdlRecordTestCacheCount());
    EXPECT_EQ(records[2], MdlRecordFind(MDL_RECORD_SKELETON, L"c.mdl"));
}

TEST_F(MdlRecordCache, FindComparesNamesWithoutCaseAndKindsExactly) {
    CMdlGeom* geom = MdlGeomRecordCreate(L"Models\\Tree.MDL");
    MdlRecordAdd(geom);
    EXPECT_EQ(geom, MdlRecordFind(MDL_RECORD_GEOMETRY, L"models\\tree.mdl"));
    EXPECT_EQ(nullptr, MdlRecordFind(MDL_RECORD_SKELETON, L"models\\tree.mdl"));
    EXPECT_EQ(nullptr, MdlRecordFind(MDL_RECORD_GEOMETRY, L"models\\tree2.mdl"));
    EXPECT_TRUE(MdlIsGeometryLoaded(L"MODELS\\TREE.mdl"));
    MdlRecordAcquire(geom);
    MdlRecordRelease(geom, 1);
    EXPECT_EQ(0u, MdlRecordTestCacheCount());
}

TEST_F(MdlRecordCache, DerivedSkeletonDestroyedAtOnceSendsParentAndLineageToUnused) {
    CMdlSkel* parent = MdlSkelRecordCreate(L"parent");
    CMdlSkel* anim = MdlSkelRecordCreate(L"anim");
    MdlRecordAdd(parent);
    MdlRecordAdd(anim);
    parent->m_seqs = static_cast<MdlSequence*>(MemAlloc(sizeof(MdlSequence), MEM_ZERO, __FILE__, __LINE__));
    parent->m_seqCount = 1;

    CMdlSkel* derived = MdlSkelRecordCreate(L"");
    // A derived skeleton shares the parent's arrays and owns its lineage array.
    derived->m_parent = parent;
    MdlRecordAcquire(parent);
    derived->m_seqs = parent->m_seqs;
    derived->m_seqCount = 1;
    derived->m_lineageCount = 1;
    derived->m_lineage = static_cast<CMdlSkel**>(MemAlloc(sizeof(CMdlSkel*), 0, __FILE__, __LINE__));
    derived->m_lineage[0] = anim;
    MdlRecordAcquire(anim);

    MdlRecordAcquire(derived);
    MdlRecordRelease(derived, 1);
    EXPECT_EQ(2u, MdlRecordTestUnusedCount());
    EXPECT_EQ(2u, MdlRecordTestCacheCount());
    EXPECT_EQ(1u, parent->m_seqCount);   // its arrays were left alone
    EXPECT_NE(nullptr, parent->m_seqs);
}

}  // namespace
