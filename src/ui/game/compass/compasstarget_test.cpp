// The compass's quest marker: where it stands for a quest inside and beyond the disc, as the quest
// flash laid over it shows, and how the flash comes and goes with the quest.
#include "ui/game/compass/compasstarget.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "ui/game/compass/compass_test.h"

namespace {

const MathRect TARGET_TEST_SQUARE = {0, 10, 100, 110};
const Vec2 TARGET_TEST_CENTRE = {1000, 2000};
const Vec2 TARGET_TEST_NORTH_UP = {0, 1};
const uint32_t TARGET_TEST_QUEST = 7;

class CompassTargetTest : public CompassTest {
protected:
    void SetUp() override {
        CompassTest::SetUp();
        m_frame = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, Vec2{100, 110});
        m_targets = CompassTargetCreate(m_frame, TARGET_TEST_SQUARE);
    }
    void TearDown() override {
        CompassTargetDestroy(m_targets);
        FrameDestroy(m_frame);
        CompassTest::TearDown();
    }
    uint32_t Flash() const { return FrameGetChild(m_frame, 0); }
    // The centre of the flash over the quest marker.
    Vec2 FlashCentre() const {
        IFrameLayoutPass();
        Vec2 position = {}, size = {};
        FrameGetRects(Flash(), &position, &size, nullptr, nullptr);
        return {position.x + size.x / 2, position.y + size.y / 2};
    }

    uint32_t m_frame = 0;
    CompassTarget* m_targets = nullptr;
};

TEST_F(CompassTargetTest, TheQuestStandsAtItsPlaceInsideTheDiscAndOnTheRimBeyondIt) {
    const struct {
        Vec2 offset;
        Vec2 expected;
    } cases[] = {
        // 1000 units north: 1000 / 4500 of the disc's radius above the centre.
        {{0, 1000}, {50, 60 + 9.02778f}},
        // 5000 units east lie beyond the disc: held on the rim to the right.
        {{5000, 0}, {50 + 40.625f, 60}},
        // Far to the south-west, on the rim in that direction.
        {{-90000, -90000}, {50 - 28.7262f, 60 - 28.7262f}},
    };
    for (const auto& c : cases) {
        Vec2 quest = {TARGET_TEST_CENTRE.x + c.offset.x, TARGET_TEST_CENTRE.y + c.offset.y};
        CompassTargetSetQuest(m_targets, TARGET_TEST_QUEST, quest, true);
        CompassTargetUpdate(m_targets, TARGET_TEST_CENTRE, TARGET_TEST_NORTH_UP, TARGET_TEST_NORTH_UP, 0.016f);
        Vec2 centre = FlashCentre();
        EXPECT_NEAR(c.expected.x, centre.x, 1e-3f) << c.offset.x << ", " << c.offset.y;
        EXPECT_NEAR(c.expected.y, centre.y, 1e-3f) << c.offset.x << ", " << c.offset.y;
    }
}

TEST_F(CompassTargetTest, ANewLocationFlashesOnceAndAClearedQuestEndsTheFlash) {
    EXPECT_EQ(COMPASS_QUEST_NONE, CompassTargetGetQuest(m_targets));
    CompassTargetSetQuest(m_targets, TARGET_TEST_QUEST, Vec2{0, 0}, false);
    EXPECT_EQ(0u, Flash()) << "a quest shown without a flash";
    CompassTargetSetQuest(m_targets, TARGET_TEST_QUEST, Vec2{10, 0}, true);
    uint32_t first = Flash();
    ASSERT_NE(0u, first);
    CompassTargetSetQuest(m_targets, TARGET_TEST_QUEST, Vec2{20, 0}, true);
    EXPECT_FALSE(FrameIsValid(first)) << "the next flash replaces the running one";
    ASSERT_NE(0u, Flash());
    CompassTargetClearQuest(m_targets);
    EXPECT_EQ(0u, Flash());
    EXPECT_EQ(TARGET_TEST_QUEST, CompassTargetGetQuest(m_targets)) << "the id stays for a later removal";
}

}  // namespace
