// Tests of the name plates of atname.h.
#include <algorithm>
#include <random>
#include <vector>

#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "ui/game/agenttext/at_test.h"
#include "ui/game/agenttext/atname.h"

namespace {

// Runs AtNameProc on real frames: the tests place agents, create plates through AddPlate, and read
// back visibility, opacity and rectangles. Plates start hidden, so tests of placement call
// AtAvoidUpdate before they look. The fade preference outlives a single plate, which is why the
// fixture resets it after each test.
const uint32_t PREF_FLAG_NAME_NO_FADE = 60;
const uint32_t PLATE_STYLE = 256;

class AtNameTest : public AtTest {
protected:
    void TearDown() override {
        // The fade test turns this on; left set, it would keep the plates of later tests opaque.
        PrefSetFlag(PREF_FLAG_NAME_NO_FADE, 0);
        AtTest::TearDown();
    }

    uint32_t AddPlate(AgentId agent, const wchar_t* desc = nullptr) {
        // Depth -7 lies below -2, so the background is not darkened, and the zero colors have
        // alpha 0, so no color is sent to the lines.
        AtNameInfo info = {agent, 1, 1, TextEncode(1), -7, 0, 0, 0, desc, 0, 0};
        return FrameCreate(m_view, PLATE_STYLE, AT_NAME_CHILD_BASE + agent, AtNameProc, &info, nullptr);
    }
    static MathRect FrameRect(uint32_t frame) {
        Vec2 position;
        Vec2 size;
        FrameGetRects(frame, &position, &size, nullptr, nullptr);
        return {position.x, position.y, position.x + size.x, position.y + size.y};
    }
};

TEST_F(AtNameTest, PlatesShowOnceTheirAgentProjectsOnScreen) {
    AddAgentAt(1, {0, 0, 98});
    const uint32_t shown = AddPlate(1);
    // Agent 70000 is never placed with AddAgentAt, so its plate has to stay hidden through the
    // update.
    const uint32_t farAway = AddPlate(70000);
    EXPECT_FALSE(FrameIsShown(shown));
    AtAvoidUpdate();
    EXPECT_TRUE(FrameIsShown(shown));
    EXPECT_FALSE(FrameIsShown(farAway));
}

TEST_F(AtNameTest, OnlyANonEmptyDescriptionShowsTheSecondLine) {
    AddAgentAt(1, {0, 0, 98});
    const struct {
        const wchar_t* desc;
        bool shown;
    } cases[] = {{nullptr, false}, {L"", false}, {TextEncode(2), true}};
    for (const auto& c : cases) {
        const uint32_t plate = AddPlate(1, c.desc);
        EXPECT_EQ(c.shown, FrameIsShown(FrameGetChild(plate, 1)));
        // The child code depends only on the agent, so the plate goes before the next case creates
        // another for agent 1.
        FrameDestroy(plate);
    }
    const uint32_t plate = AddPlate(1, TextEncode(2));
    // Starts from a shown description, to prove that an empty one in an update hides the line
    // again.
    AtNameInfo update = {1, 1, 1, TextEncode(1), -7, 0, 0, 0, L"", 0, 0};
    FrameSendMessage(plate, AT_NAME_MSG_UPDATE, &update, nullptr);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(plate, 1)));
}

TEST_F(AtNameTest, PlatesFadeWithTheirDistanceFromTheCamera) {
    // The camera stands at the origin until it has a controller.
    const struct {
        float distance;
        // At 2000 units the squared fraction is 3/8, hence 0.83125. The case at 5000 checks the
        // clamp: its raw fraction is 3, which would give 0.55 + 0.45 × (1 − 3) = −0.35.
        float opacity;
    } cases[] = {{98, 1}, {1000, 1}, {2000, 0.55f + 0.45f * (1 - 3.0f / 8)}, {3000, 0.55f}, {5000, 0.55f}};
    AgentId agent = 0;
    for (const auto& c : cases) {
        AddAgentAt(++agent, {0, 0, c.distance});
        // No update pass is needed before reading the opacity, because creation already fades the
        // plate once.
        const uint32_t plate = AddPlate(agent);
        // The toolkit keeps opacities to a small fraction.
        EXPECT_NEAR(c.opacity, FrameGetOpacity(plate), 1e-3) << c.distance;
    }
    PrefSetFlag(PREF_FLAG_NAME_NO_FADE, 1);
    // `agent` still names the last case, 5000 units away, whose opacity of 0.55 must rise to 1 on
    // the preference change alone.
    const uint32_t plate = FrameGetChild(m_view, AT_NAME_CHILD_BASE + agent);
    EXPECT_FLOAT_EQ(1, FrameGetOpacity(plate));
}

TEST_F(AtNameTest, SeededPlatesNeverOverlapAndOnesAtOneSpotStackInCreationOrder) {
    // The fixed seed gives each run the same engine output, so a failing layout can be repeated.
    std::mt19937 random(77);
    std::uniform_real_distribution<float> spot(-30, 30);
    std::vector<uint32_t> plates;
    for (AgentId agent = 1; agent <= 40; ++agent) {
        // The last three share one spot.
        const Vec3 position = agent > 37 ? Vec3{5, 5, 98} : Vec3{spot(random), spot(random), 98};
        AddAgentAt(agent, position);
        plates.push_back(AddPlate(agent));
    }
    AtAvoidUpdate();
    IFrameLayoutPass();
    for (size_t a = 0; a < plates.size(); ++a) {
        const MathRect one = FrameRect(plates[a]);
        EXPECT_LT(one.x1, one.x2);
        // Starting at a + 1 compares each pair once and no plate with itself.
        for (size_t b = a + 1; b < plates.size(); ++b) {
            const MathRect other = FrameRect(plates[b]);
            // Rectangles overlap when the larger start lies before the smaller end on both axes.
            // Shared edges pass: spans 0–10 and 10–20 give 10 < 10, which is false.
            EXPECT_FALSE(std::max(one.x1, other.x1) < std::min(one.x2, other.x2) &&
                         std::max(one.y1, other.y1) < std::min(one.y2, other.y2))
                << a << ", " << b;
        }
    }
    // Indexes 37 to 39 are agents 38 to 40, the ones at the shared spot; a later plate must have
    // the higher y.
    EXPECT_LT(FrameRect(plates[37]).y1, FrameRect(plates[38]).y1);
    EXPECT_LT(FrameRect(plates[38]).y1, FrameRect(plates[39]).y1);
}

}  // namespace
