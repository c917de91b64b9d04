// Tests of the layer of atbase.h: projection, placing on the screen and the overlap pass.
#include <map>
#include <random>
#include <vector>

#include "ui/game/agenttext/at_test.h"

namespace {

// A text of the layer's own with a fixed measured size, standing for any avoiding kind.
struct AtTestTextInfo {
    AgentId agent;
    Vec2 size;
};
// Ties a frame to its object and the size it reports when measured. The frame owns the object,
// which is made and deleted by the frame's own messages.
struct AtTestText {
    CAtAvoid* object;
    Vec2 size;
};
// Keyed by frame id; an entry lives from the create message to the destroy message.
std::map<uint32_t, AtTestText> s_testTexts;

// Stands in for a real kind's procedure: it makes the object, deletes it, answers measuring with
// the fixed size and passes everything else to AtDefProc, which is the code under test.
uint32_t AtTestTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        // The message data points to the creation parameter, itself a pointer to the info, hence
        // the two dereferences.
        const AtTestTextInfo& info = **static_cast<const AtTestTextInfo* const*>(data);
        CAtAvoid* text = MemNewObject<CAtAvoid>(__FILE__, __LINE__, hdr->frameId, info.agent);
        *hdr->param = text;
        s_testTexts[hdr->frameId] = {text, info.size};
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The destructor takes the text out of the avoid table and the sorted list, so destroying
        // the frame is enough to remove it from the overlap pass.
        MemDeleteObject(static_cast<CAtAvoid*>(*hdr->param));
        s_testTexts.erase(hdr->frameId);
        return 0;
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = s_testTexts[hdr->frameId].size;
        return 0;
    default:
        return AtDefProc(hdr, data, result);
    }
}

// The clicks the texts published.
std::vector<std::vector<uint32_t>> s_clicks;

// Records each selection broadcast as an action and agent pair; the frame using it must be
// subscribed to the message first.
uint32_t AtTestClickProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_SELECT_AGENT)
        return FrameDefProc(hdr, data, result);
    const AtAgentClick& click = *static_cast<const AtAgentClick*>(data);
    s_clicks.push_back({click.action, click.agent});
    return 0;
}

// A name line that measures 30 x 20.
uint32_t AtTestNameLineProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_MEASURE)
        return FrameDefProc(hdr, data, result);
    *static_cast<const FrameMsgMeasure*>(data)->result = {30, 20};
    return 0;
}

class AtBaseTest : public AtTest {
protected:
    // `info` is a local, which works because the create message is handled inside FrameCreate; the
    // map entry read on the next line depends on that too. The number of texts so far serves as
    // the child id, so the ids differ while m_texts is not cleared.
    CAtAvoid* AddText(AgentId agent, Vec2 size) {
        AtTestTextInfo info = {agent, size};
        const uint32_t frame = FrameCreate(m_view, 0, uint32_t(m_texts.size()), AtTestTextProc, &info, nullptr);
        m_texts.push_back(s_testTexts[frame].object);
        return m_texts.back();
    }
    // Written out separately from IAtRectsOverlap, so that a mistake there cannot hide itself from
    // the test of the overlap pass.
    static bool Overlap(const MathRect& a, const MathRect& b) {
        return std::max(a.x1, b.x1) < std::min(a.x2, b.x2) && std::max(a.y1, b.y1) < std::min(a.y2, b.y2);
    }

    // Not owned: the frames delete the objects, so a test that destroys frames must clear this as
    // well.
    std::vector<CAtAvoid*> m_texts;
};

TEST_F(AtBaseTest, OnlyPointsInFrontOfTheEyeAndInsideTheScreenAreShown) {
    // Without an anchor flag the anchor is 2 below the position: z + 2 is the projected depth.
    const struct {
        Vec3 position;
        bool shown;
    } cases[] = {
        {{0, 0, 98}, true},      {{100, 0, 98}, true},                         // x / z = 1, on the edge
        {{-100, 100, 98}, true},                                               // both on the edges
        {{101, 0, 98}, false},   {{0, -101, 98}, false}, {{0, 0, -2}, false},  // z = 0: 0 / 0 is not a number
        {{10, 0, -2}, false},                                                  // z = 0: infinite
        {{0, 0, -12}, false},                                                  // behind the eye
        {{5, 5, -12}, false},                                                  // behind the eye, inside the range
    };
    AgentId agent = 0;
    // Each case has a new agent and a new text, so a hidden state cannot carry over. At z 98 the
    // depth is 100, so x 100 gives exactly 1 and is shown, while 101 gives 1.01 and is not. At z
    // -12 the depth is -10, and 5 / -10 = -0.5 would pass the range test, leaving only the sign of
    // the depth to refuse it.
    for (const auto& c : cases) {
        AddAgentAt(++agent, c.position);
        CAtAvoid* text = AddText(agent, {10, 10});
        EXPECT_EQ(c.shown, text->UpdatePosition()) << c.position.x << " " << c.position.y << " " << c.position.z;
        EXPECT_EQ(c.shown, !(text->m_flags & AT_FLAG_HIDDEN));
        EXPECT_EQ(c.shown, FrameIsShown(text->m_frameId));
        FrameDestroy(text->m_frameId);
        m_texts.clear();
    }
}

// The depth is 100, so the point projects to (0.5, -0.5), which is (750, 200) in a view of 1000 x
// 800. The margin of 3 makes the 17 x 7 text 20 x 10, hence 10 to each side and 5 up and down.
TEST_F(AtBaseTest, TheAnchorIsTheProjectedPointInTheParentsCoordinates) {
    AddAgentAt(1, {50, -50, 98});
    CAtAvoid* text = AddText(1, {17, 7});
    ASSERT_TRUE(text->UpdatePosition());
    EXPECT_FLOAT_EQ(VIEW_WIDTH * 0.75f, text->m_anchor.x);
    EXPECT_FLOAT_EQ(VIEW_HEIGHT * 0.25f, text->m_anchor.y);
    EXPECT_FLOAT_EQ(VIEW_WIDTH * 0.75f - 10, text->m_rect.x1);
    EXPECT_FLOAT_EQ(VIEW_WIDTH * 0.75f + 10, text->m_rect.x2);
    EXPECT_FLOAT_EQ(VIEW_HEIGHT * 0.25f - 5, text->m_rect.y1);
    EXPECT_FLOAT_EQ(VIEW_HEIGHT * 0.25f + 5, text->m_rect.y2);
}

TEST_F(AtBaseTest, AGoneAgentHidesItsTextUntilItIsBack) {
    AvTestView* view = AddAgentAt(1, {0, 0, 98});
    CAtAvoid* text = AddText(1, {10, 10});
    AtAvoidUpdate();
    EXPECT_TRUE(FrameIsShown(text->m_frameId));
    const Vec3 position = view->m_position;
    // The depth becomes -48, behind the eye, so the text hides while the agent still has a view.
    view->m_position = {0, 0, -50};
    AtAvoidUpdate();
    EXPECT_FALSE(FrameIsShown(text->m_frameId));
    ManagerRemoveView(view);
    view = nullptr;
    EXPECT_FALSE(text->UpdatePosition());
    EXPECT_FALSE(FrameIsShown(text->m_frameId));
    // The text knows its agent only by id, so a new view with the same id brings it back.
    AddAgentAt(1, position);
    AtAvoidUpdate();
    EXPECT_TRUE(FrameIsShown(text->m_frameId));
}

TEST_F(AtBaseTest, TextsStayOneUnitInsideTheScreenSideways) {
    // x / z of the anchor: 0.9 and -0.95 of the half width; the text is 197 + 3 wide.
    const struct {
        float x;
        float left;
        float right;
    } cases[] = {
        {90, VIEW_WIDTH - 1 - 200, VIEW_WIDTH - 1},
        {-95, 1, 201},
    };
    // At 0.9 the anchor is x 950 and the text would span 850 to 1050, so it moves left by 51. At
    // -0.95 the anchor is x 25 and the span -75 to 125, so it moves right by 76.
    AgentId agent = 0;
    for (const auto& c : cases) {
        AddAgentAt(++agent, {c.x, 0, 98});
        CAtAvoid* text = AddText(agent, {197, 7});
        ASSERT_TRUE(text->UpdatePosition());
        EXPECT_FLOAT_EQ(c.left, text->m_rect.x1);
        EXPECT_FLOAT_EQ(c.right, text->m_rect.x2);
        EXPECT_FLOAT_EQ(c.left, text->m_position.x);
        FrameDestroy(text->m_frameId);
        m_texts.clear();
    }
}

// Each text is 17 + 3 = 20 high and centred at y 400, so all start at 390. The second is lifted to
// 410. The third only touches the second at first, meets the first and rises to 410, then now
// overlaps the second and rises to 430, which is why the walk has to start again after a lift.
TEST_F(AtBaseTest, TextsAtOneSpotStackInTheirCreationOrder) {
    for (AgentId agent = 1; agent <= 3; ++agent)
        AddAgentAt(agent, {0, 0, 98});
    for (AgentId agent = 1; agent <= 3; ++agent)
        AddText(agent, {37, 17});
    AtAvoidUpdate();
    IFrameLayoutPass();
    const float bottom = VIEW_HEIGHT / 2 - 10;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        EXPECT_FLOAT_EQ(bottom + 20 * float(i), m_texts[i]->m_rect.y1) << i;
        Vec2 position;
        // Reads the frame's own position as well as the rectangle, which shows that the pass also
        // placed the frame.
        FrameGetRects(m_texts[i]->m_frameId, &position, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(bottom + 20 * float(i), position.y) << i;
    }
}

TEST_F(AtBaseTest, SeededTextsNeverOverlapAfterTheAvoidancePass) {
    // A fixed seed repeats the same crowd on each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> spot(-40, 40);
    std::uniform_real_distribution<float> width(20, 120);
    std::uniform_real_distribution<float> height(8, 30);
    AgentId agent = 0;
    // Spots within 40 at depth 100 project to at most 0.4 from the centre, so every text is on
    // screen and takes part. That is 25 texts and 300 pairs a round.
    for (uint32_t round = 0; round < 20; ++round) {
        for (uint32_t i = 0; i < 25; ++i) {
            // Crowded around the centre so that many overlap before the pass.
            const float x = spot(random);
            const float y = spot(random);
            AddAgentAt(++agent, {x, y, 98});
            AddText(agent, {width(random), height(random)});
        }
        AtAvoidUpdate();
        for (size_t a = 0; a < m_texts.size(); ++a) {
            for (size_t b = a + 1; b < m_texts.size(); ++b)
                EXPECT_FALSE(Overlap(m_texts[a]->m_rect, m_texts[b]->m_rect)) << round << ": " << a << ", " << b;
        }
        // The agents stay but their texts go, so the next round's pass sees only its own 25.
        for (CAtAvoid* text : m_texts)
            FrameDestroy(text->m_frameId);
        m_texts.clear();
    }
}

TEST_F(AtBaseTest, OnlyClickableTextsReportLeftClicks) {
    AddAgentAt(7, {0, 0, 98});
    CAtAvoid* text = AddText(7, {10, 10});
    s_clicks.clear();
    FrameSubscribe(FrameCreate(m_view, 0, 100, AtTestClickProc, nullptr, nullptr), UI_MSG_SELECT_AGENT);
    // The toolkit's own messages reach the procedure as the toolkit calls it.
    void* param = text;
    const FrameMsgHdr hdr = {text->m_frameId, FRAME_MSG_MOUSE_DOWN, &param, 0, 0, 0};
    // Starts as a left press over the text with modifier bit 0 held. The first call is ignored
    // because the text is not clickable yet, the next two give the modified and the plain click,
    // and button 1 gives nothing.
    FrameMsgMouse mouse = {0, 0, 1, 1, 1, 1, 1};
    AtTestTextProc(&hdr, &mouse, nullptr);
    EXPECT_TRUE(s_clicks.empty());
    text->m_flags |= AT_FLAG_CLICKABLE;
    AtTestTextProc(&hdr, &mouse, nullptr);
    mouse.modifiers = 0;
    AtTestTextProc(&hdr, &mouse, nullptr);
    mouse.button = 1;
    AtTestTextProc(&hdr, &mouse, nullptr);
    const std::vector<std::vector<uint32_t>> expected = {{AT_CLICK_SELECT_MODIFIED, 7}, {AT_CLICK_SELECT, 7}};
    EXPECT_EQ(expected, s_clicks);
}

// Agent 7 has no view here; unlike a click, the hit test does not ask for one.
TEST_F(AtBaseTest, ClicksHitTheWholeTextOrOnlyTheNameLineAboveADescription) {
    CAtAvoid* text = AddText(7, {100, 50});
    void* param = text;
    const FrameMsgHdr hdr = {text->m_frameId, FRAME_MSG_HIT_CLIENT, &param, 0, 0, 0};
    auto hits = [&hdr](Vec2 point) {
        // Starts as a hit, since the hit test only clears the result.
        uint32_t hit = 1;
        FrameMsgHitTest test = {point, 100, 50, &hit};
        AtTestTextProc(&hdr, &test, nullptr);
        return hit != 0;
    };
    EXPECT_FALSE(hits({5, 45}));
    text->m_flags |= AT_FLAG_CLICKABLE;
    EXPECT_TRUE(hits({95, 5}));
    // A name line of 30 x 20 over a description: the name line with a margin of 10 hits.
    FrameCreate(text->m_frameId, 0, 0, AtTestNameLineProc, nullptr, nullptr);
    // Children 0 and 1 are the ids the hit test looks up as the name line and the description.
    FrameCreate(text->m_frameId, 0, 1, FrameDefProc, nullptr, nullptr);
    // The name line hits where x < 30 + 10 = 40 and y > 50 - 20 - 10 = 20. (39, 21) is just inside
    // both limits, while (41, 45) and (5, 19) each miss one of them.
    const struct {
        Vec2 point;
        bool hit;
    } cases[] = {{{5, 45}, true}, {{39, 21}, true}, {{41, 45}, false}, {{5, 19}, false}, {{95, 5}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.hit, hits(c.point)) << c.point.x << ", " << c.point.y;
}

TEST_F(AtBaseTest, AgentIdsOutsideTheServersRangeAreRefused) {
    // Both ends of the range and the values just outside them; a refused id comes back as 0.
    const struct {
        AgentId agent;
        AgentId checked;
    } cases[] = {{0, 0}, {1, 1}, {65535, 65535}, {65536, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.checked, AtCheckAgent(c.agent, "test")) << c.agent;
}

}  // namespace
