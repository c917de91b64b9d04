// The zones' model tables: model information read from model files of the test model writer, the
// cluster list's texture sizes and the level-0 models of the definitions.
#include <gtest/gtest.h>

#include <string>

#include "engine/map/zones/zonedefs.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

// Each test builds its own tables, so nothing carries over between them. The first puts generated
// models into the test world and queries them one by one; the other two use names alone, since a
// texture-size list and a definition need no model behind the name. Several expectations rest on
// names matching regardless of case.
const uint32_t ZONE_INFO_MODEL_ID = 0x4407;
const uint32_t ZONE_INFO_TALL_ID = 0x4408;

class ZoneModelWorld : public MdlTestWorld {};

TEST_F(ZoneModelWorld, ModelInformationComesFromTheBoundsRecords) {
    // Bounds {0, 300, 400}: height 400 until the cylinder {1, 25, 300} sets radius and height.
    Put(ZONE_INFO_MODEL_ID, 0,
        MdlTestWrite(R"({"geometry": {"classFlags": 64}, "skeleton": {"cylinders": [[0, 300, 400, 0], [1, 25, 300, 0]]}})"));
    Put(ZONE_INFO_TALL_ID, 0, MdlTestWrite(R"({"skeleton": {"cylinders": [[0, 5000, 10, 0]]}})"));
    CZoneModels models;
    std::wstring name = IdName(ZONE_INFO_MODEL_ID);
    const ZoneModelInfo* info = ZoneModelInfoGet(&models, name.c_str());
    EXPECT_EQ(25.0f, info->collisionRadius);
    EXPECT_EQ(300.0f, info->height);
    // About 4072.6, which stays below the 16000 expected of the 5000-unit model further down.
    EXPECT_NEAR(600.0f * 5.2083335f / 0.767327f, info->viewDistance, 0.01f);
    EXPECT_EQ(1u, info->seeThrough);
    // The second query must return the same entry, not an equal copy: layers keep the pointer they
    // were given.
    EXPECT_EQ(info, ZoneModelInfoGet(&models, name.c_str()));
    const ZoneModelInfo* tall = ZoneModelInfoGet(&models, IdName(ZONE_INFO_TALL_ID).c_str());
    EXPECT_EQ(16000.0f, tall->viewDistance);
    EXPECT_EQ(10.0f, tall->height);
    // A name without a model still yields an entry with defaults, so callers can read it without a
    // null test.
    const ZoneModelInfo* missing = ZoneModelInfoGet(&models, L"none.mdl");
    EXPECT_EQ(3000.0f, missing->viewDistance);
    EXPECT_EQ(0.0f, missing->collisionRadius);
}

TEST(ZoneModels, SizesOfListedModelsAndRefusalOfOthers) {
    CZoneModels models;
    const wchar_t* names[] = {L"a.mdl", L"B.mdl", L"a.MDL"};
    const uint8_t codes[] = {0, 15, 3};
    ZoneModelsSetList(&models, 3, names, codes);
    // a.mdl and a.MDL count as one model.
    EXPECT_EQ(2u, models.count);
    uint32_t sizes[2][2];
    // Asked in another order and case than listed; the sizes follow the order of asking, so
    // sizes[0] belongs to B.mdl.
    const wchar_t* asked[] = {L"b.mdl", L"A.mdl"};
    ASSERT_TRUE(ZoneModelsGetSizes(&models, 2, asked, sizes));
    EXPECT_EQ(2048u, sizes[0][0]);
    EXPECT_EQ(1024u, sizes[0][1]);
    EXPECT_EQ(8u, sizes[1][0]);
    const wchar_t* unknown[] = {L"c.mdl"};
    CTestLogCapture log;
    EXPECT_FALSE(ZoneModelsGetSizes(&models, 1, unknown, sizes));
    EXPECT_TRUE(log.Has(L"Zones: cluster model c.mdl is not in the model list"));
}

TEST(ZoneModels, ClusterModelsAreTheLevelZeroModelsOnce) {
    CZoneDefs defs;
    const uint32_t fade[] = {0, 0};
    const float spacing[] = {5.0f, 50.0f};
    const float zero[] = {0.0f, 0.0f};
    const uint8_t pattern[] = {0, 0};
    // Splits the flat per-model arrays: the first two entries belong to layer 0, the third to
    // layer 1.
    const uint32_t counts[] = {2, 1};
    const float probability[] = {0.5f, 1.0f, 1.0f};
    const uint32_t flags[] = {0, 0, 0};
    const wchar_t* first[] = {L"grass.mdl", L"Fern.mdl", L"bush.mdl"};
    const wchar_t* second[] = {L"FERN.mdl", L"moss.mdl", L"tree.mdl"};
    ZoneDefData a = {0, nullptr, 2, fade, spacing, zero, zero, zero, pattern, counts, probability, flags, first};
    ZoneDefData b = a;
    b.names = second;
    ZoneDefCreate(&defs, a);
    ZoneDef* referenced = ZoneDefCreate(&defs, b);
    ZoneDefAddRef(&defs, referenced);
    TArray<const wchar_t*> names;
    // Four names sit in the first layers, but FERN.mdl repeats Fern.mdl, and the spelling met
    // first is kept.
    ZoneDefsCollectClusterModels(&defs, false, &names);
    ASSERT_EQ(3u, names.Count());
    EXPECT_STREQ(L"grass.mdl", names[0]);
    EXPECT_STREQ(L"Fern.mdl", names[1]);
    EXPECT_STREQ(L"moss.mdl", names[2]);
    names.SetCount(0);
    // Now only definitions with a reference count, so the second definition's own spelling comes
    // first.
    ZoneDefsCollectClusterModels(&defs, true, &names);
    ASSERT_EQ(2u, names.Count());
    EXPECT_STREQ(L"FERN.mdl", names[0]);
    ZoneDefRelease(&defs, referenced);
}

}  // namespace
