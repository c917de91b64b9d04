// Tests of the party member marks of atparty.h.
#include "ui/game/agenttext/atparty.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctltext.h"
#include "ui/game/agenttext/at_test.h"

namespace {

// Creates marks through AtPartyProc and checks which children they get, how large they measure and
// when they show. AddMark passes the record that selects the form, and SetPlayerAgent ties a
// player to an agent. That tie must be made before AddMark, because a mark looks up its agent only
// at creation.
const uint32_t MARK_STYLE = 256;
const uint32_t PLAYER = 3;
const uint32_t COLOR = 0xFF20A040;

class AtPartyTest : public AtTest {
protected:
    uint32_t AddMark(uint32_t player, uint32_t count) {
        AtPartyInfo info = {player, count, COLOR};
        // The child code is built from the player number, not an agent id, so players without an
        // agent can have marks too.
        return FrameCreate(m_view, MARK_STYLE, AT_PARTY_CHILD_BASE + player, AtPartyProc, &info, nullptr);
    }
    static void SetPlayerAgent(uint32_t player, AgentId agent) {
        const CharCliClassInfo info = {};
        CharCliPlayerSet(player, agent, &info, L"Member");
    }
};

TEST_F(AtPartyTest, OneMemberShowsTheNameLabelSeveralTheCountAndTheIcon) {
    const struct {
        uint32_t count;
        bool label;
        bool number;
    } cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {9, false, true}};
    for (const auto& c : cases) {
        const uint32_t mark = AddMark(PLAYER, c.count);
        // Child 5 is the name label, 4 the count and 6 the icon; count and icon must come and go
        // together.
        EXPECT_EQ(c.label, FrameGetChild(mark, 5) != 0) << c.count;
        EXPECT_EQ(c.number, FrameGetChild(mark, 4) != 0) << c.count;
        EXPECT_EQ(c.number, FrameGetChild(mark, 6) != 0) << c.count;
        if (c.number) {
            uint32_t color = 0;
            CtlTextGetColor(FrameGetChild(mark, 4), &color);
            EXPECT_EQ(COLOR, color);
        }
        // Each case uses the same player and so the same child code, which has to be free again.
        FrameDestroy(mark);
    }
}

TEST_F(AtPartyTest, TheIconWidensTheMarkAndSetsItsLeastHeight) {
    const uint32_t one = AddMark(PLAYER, 1);
    Vec2 label, size;
    FrameMeasure(&label, FrameGetChild(one, 5), {0, 0});
    FrameMeasure(&size, one, {0, 0});
    // Without the icon the mark is its name label within the margins.
    EXPECT_FLOAT_EQ(label.x + 4, size.x);
    EXPECT_FLOAT_EQ(label.y + 4, size.y);
    FrameDestroy(one);
    const uint32_t several = AddMark(PLAYER, 2);
    Vec2 count;
    FrameMeasure(&count, FrameGetChild(several, 4), {0, 0});
    FrameMeasure(&size, several, {0, 0});
    // 17 is the icon's 16 plus the space of 1 beside it; 4 is the margin of both sides.
    EXPECT_FLOAT_EQ(count.x + 17 + 4, size.x);
    // A count lower than 16 still gives a height of 16 + 4 = 20, since the icon sets the minimum.
    EXPECT_FLOAT_EQ(std::max(count.y, 16.0f) + 4, size.y);
}

TEST_F(AtPartyTest, AMarkShowsOverItsPlayersAgentAndStaysHiddenWithoutOne) {
    AddAgentAt(1, {0, 0, 98});
    SetPlayerAgent(PLAYER, 1);
    const uint32_t mark = AddMark(PLAYER, 1);
    // PLAYER + 1 was never given an agent, so the update has nothing to place its mark over.
    const uint32_t lost = AddMark(PLAYER + 1, 1);
    EXPECT_FALSE(FrameIsShown(mark));
    AtAvoidUpdate();
    EXPECT_TRUE(FrameIsShown(mark));
    EXPECT_FALSE(FrameIsShown(lost));
}

}  // namespace
