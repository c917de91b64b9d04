// A transformation shows the character as another creature's composite, holding its items, and
// its end gives the character its own model back; a class the character client does not know is
// ignored; the agent view API does the same for an agent by id, and nothing for one without a view.
#include <gtest/gtest.h>

#include <string>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avview_test.h"
#include "client/char/cli/chcliapi.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t TRANSFORM_TEST_MODEL_ID = 0x5A71;
const uint32_t TRANSFORM_TEST_CLASS = 7;

class AvCharTransformTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        // The creature's model has the transformation's sequence (animation 15).
        std::string model = MdlTestWrite(
            R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
                 "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
                 "textures": ["t.tex"], "skeleton": {"sequences": [{"key": )" +
            std::to_string(CharAnimStanceKey(CharAnimGetInfo(15)->keyA, 0)) + "}]}}");
        HFile file = FileOpenArchiveId(nullptr, TRANSFORM_TEST_MODEL_ID, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, model.data(), uint32_t(model.size())));
        HandleClose(file);
        CharCliClassInfo info = {};
        info.word[CHAR_CLASS_WORD_MODEL_FILE] = TRANSFORM_TEST_MODEL_ID;
        CharCliMonsterClassSet(TRANSFORM_TEST_CLASS, &info, L"Beast");
    }
    // Agent 3 with its character view.
    static CCharView* AddCharacterThree() {
        CreateArgs args;
        args.agent = 3;
        args.x = 50;
        args.y = 50;
        Create(args);
        AvCharCreate(3, 0);
        return AvCharFind(3);
    }
};

}  // namespace

TEST_F(AvCharTransformTest, ATransformationShowsTheCreatureAndItsEndTheOwnModel) {
    CCharView* view = AddCharacterThree();
    ASSERT_NE(nullptr, view);
    CMdlInstance* own = MdlInstanceGet(view->m_model);
    view->m_itemId[0] = 12;
    view->m_itemId[1] = 34;
    view->Transform(CHAR_CLASS_MONSTER_BASE | TRANSFORM_TEST_CLASS);
    ASSERT_NE(nullptr, view->m_compositeOverride);
    EXPECT_EQ(CHAR_CLASS_MONSTER_BASE | TRANSFORM_TEST_CLASS, view->m_transformModel);
    EXPECT_NE(own, MdlInstanceGet(view->m_model));
    EXPECT_EQ(12u, CompositeGetSlotItem(view->m_compositeOverride, 0));
    EXPECT_EQ(34u, CompositeGetSlotItem(view->m_compositeOverride, 1));
    EXPECT_NE(nullptr, view->m_animDataOverride);
    EXPECT_EQ(15u, view->m_animation);
    // The held items go to both composites.
    view->SetCompositeSlot(0, 56);
    EXPECT_EQ(56u, CompositeGetSlotItem(view->m_compositeOverride, 0));
    view->Untransform();
    EXPECT_EQ(nullptr, view->m_compositeOverride);
    EXPECT_EQ(nullptr, view->m_animDataOverride);
    EXPECT_EQ(0u, view->m_transformModel);
    HModel composed = CompositeGetModel(view->m_composite);
    EXPECT_EQ(MdlInstanceGet(composed), MdlInstanceGet(view->m_model));
    HandleClose(composed);
    // Once more: nothing to end.
    view->Untransform();
    EXPECT_EQ(nullptr, view->m_compositeOverride);
    CTestLogCapture log;
    view->Transform(CHAR_CLASS_MONSTER_BASE | 99);
    view->Transform(0);
    EXPECT_EQ(2u, log.Lines().size());
    EXPECT_EQ(nullptr, view->m_compositeOverride);
}

TEST_F(AvCharTransformTest, TheApiTransformsACharactersViewAndPassesOverAgentsWithoutOne) {
    CCharView* view = AddCharacterThree();
    ASSERT_NE(nullptr, view);
    AvCharTransform(3, CHAR_CLASS_MONSTER_BASE | TRANSFORM_TEST_CLASS);
    EXPECT_EQ(CHAR_CLASS_MONSTER_BASE | TRANSFORM_TEST_CLASS, view->m_transformModel);
    EXPECT_NE(nullptr, view->m_compositeOverride);
    AvCharUntransform(3);
    EXPECT_EQ(0u, view->m_transformModel);
    EXPECT_EQ(nullptr, view->m_compositeOverride);
    // Agent 4 exists but has no view, agent 0 is none.
    CreateArgs args;
    args.agent = 4;
    args.x = 50;
    args.y = 50;
    Create(args);
    for (AgentId agent : {AgentId(0), AgentId(4)}) {
        AvCharTransform(agent, CHAR_CLASS_MONSTER_BASE | TRANSFORM_TEST_CLASS);
        AvCharUntransform(agent);
        EXPECT_EQ(nullptr, AvCharFind(agent));
    }
    EXPECT_EQ(0u, view->m_transformModel);
}
