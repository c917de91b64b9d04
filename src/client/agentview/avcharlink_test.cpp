// A character's link objects on a model written by the test model writer: attach points by kind,
// once-only attachment, one or two models, removal by kind and key, what a rebuild keeps, and the
// scales a character model is shown at.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "engine/const/constmisc.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

using IAgentView::LinkObject;

namespace {

// Drives characters through the AvChar calls and the view's own methods, then checks the link
// records, view flags and composite slots left behind. The fixture stores two small models, a body
// with a hand and a body point and an aura without action points, so both the direct choice of a
// point and the fallback to the body can be seen. Most link checks pair a count of records by kind
// with the number of children on the model, which differ for kinds that hold two models. Triggers
// are fired and updates run by hand, so no test waits for time to pass.
const uint32_t LINK_TEST_BODY_ID = 0x5A41;
const uint32_t LINK_TEST_AURA_ID = 0x5A42;
const uint32_t LINK_TEST_HAND = 0x5F19EA9B;
const uint32_t LINK_TEST_BODY = 0x8EBF;

class AvCharLinkTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        const char* geometry = R"("geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1,
                                                          "layers": [{"flags": 1, "ref": 0}]}],
              "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
            "textures": ["t.tex"])";
        // JSON has no hexadecimal, so the two action points are written in decimal: 1595533979 is
        // LINK_TEST_HAND and 36543 is LINK_TEST_BODY.
        PutModel(LINK_TEST_BODY_ID, std::string("{") + geometry + R"(, "skeleton": {"actionPoints":
            [[1595533979, 0, 0, 0, 0, 0], [36543, 0, 0, 0, 0, 0]], "sequences": [{"key": 1}]}})");
        PutModel(LINK_TEST_AURA_ID, std::string("{") + geometry + R"(, "skeleton": {"sequences": [{"key": 1}]}})");
    }
    static void PutModel(uint32_t id, const std::string& json) { PutArchiveFile(id, MdlTestWrite(json)); }
    static CCharView* AddBodyChar(AgentId agent) { return AddCharShowing(agent, LINK_TEST_BODY_ID, 60, 60); }
    // Fading records are counted as well, so a count of 0 means the record is gone and not merely
    // on its way out.
    static uint32_t Count(CCharView* view, int32_t kind) {
        uint32_t count = 0;
        for (LinkObject* link = view->m_linkObjects.Head(); link; link = view->m_linkObjects.Next(link))
            count += link->kind == kind;
        return count;
    }
    // Counts linked models, not records: a kind 4 object adds two.
    static uint32_t Children(CCharView* view) { return MdlInstanceGet(view->m_model)->m_linkedChildCount; }
};

}  // namespace

TEST_F(AvCharLinkTest, LinkObjectsTakeTheirKindsAttachPointsAndGoByKindAndKey) {
    CCharView* view = AddBodyChar(21);
    ASSERT_NE(nullptr, view);
    // Without animation data LinkAttachKey would answer the body for every kind, and the hand
    // checks below would fail.
    ASSERT_NE(nullptr, view->m_animData);
    view->AttachLinkObjectId(0, 0, LINK_TEST_AURA_ID, LINK_ONCE);
    view->AttachLinkObjectId(0, 0, LINK_TEST_AURA_ID, LINK_ONCE);  // already there
    view->AttachLinkObjectId(4, 7, LINK_TEST_AURA_ID, 0);
    view->AttachLinkObjectId(LINK_KIND_KEPT, 0, LINK_TEST_AURA_ID, 0);
    EXPECT_EQ(1u, Count(view, 0));
    ASSERT_EQ(1u, Count(view, 4));
    // One model for kind 0, whose second call was refused, two for kind 4 and one for the kept
    // kind: 1 + 2 + 1 = 4.
    EXPECT_EQ(4u, Children(view));
    const LinkObject* link = view->m_linkObjects.Head();
    // The list runs in order of attachment, so the head is the kind 0 object and the next one is
    // kind 4.
    EXPECT_EQ(LINK_TEST_HAND, link->points[0]);
    EXPECT_EQ(nullptr, link->models[1]);
    link = view->m_linkObjects.Next(const_cast<LinkObject*>(link));
    // The back point is not among the model's action points: the body takes it.
    EXPECT_EQ(LINK_TEST_BODY, link->points[0]);
    EXPECT_EQ(LINK_TEST_HAND, link->points[1]);
    ASSERT_NE(nullptr, link->models[1]);

    view->DetachLinkObject(4, 6);  // another key: stays
    EXPECT_EQ(1u, Count(view, 4));
    view->DetachLinkObject(4, 7);
    // The aura has no particle time left to wait for, so the record goes within the call instead
    // of fading.
    EXPECT_EQ(0u, Count(view, 4));
    EXPECT_EQ(2u, Children(view));

    // A fading object ends only by its trigger's call, a non-fading one never by it.
    view->m_linkObjects.Head()->fading = 1;
    // The kept object has the right kind and key but is not fading, so this call must pass it
    // over.
    view->EndFadingLinkObject(LINK_KIND_KEPT, 0);
    EXPECT_EQ(1u, Count(view, LINK_KIND_KEPT));
    // The arguments 0, 0 are the kind and key of the head object marked above, as
    // FadeOrRemoveLinkObject would pass them.
    view->AddTrigger(CHAR_TRIGGER_LINK_FADE, 0, 0, 0);
    TriggerFire(view->FindTrigger(CHAR_TRIGGER_LINK_FADE));
    EXPECT_EQ(0u, Count(view, 0));

    // The swing trigger attaches the swing once; a rebuild keeps only the kept kind.
    view->AddTrigger(CHAR_TRIGGER_SWING, 0);
    TriggerFire(view->FindTrigger(CHAR_TRIGGER_SWING));
    EXPECT_EQ(1u, Count(view, LINK_KIND_SWING));
    view->DetachLinkObjects(true, LINK_KIND_KEPT);
    EXPECT_EQ(0u, Count(view, LINK_KIND_SWING));
    EXPECT_EQ(1u, Count(view, LINK_KIND_KEPT));
    EXPECT_EQ(1u, Children(view));

    // Nothing is attached to a character shown dead.
    view->m_viewFlags |= CHAR_VIEW_SHOWN_DEAD;
    view->AttachLinkObjectId(1, 0, LINK_TEST_AURA_ID, 0);
    EXPECT_EQ(0u, Count(view, 1));
    view->m_viewFlags &= ~CHAR_VIEW_SHOWN_DEAD;
}

// Both limits are excluded, so a scale at or beyond one is shown at the nearest float inside the
// range: 0.05 becomes the next float above it, and 255 the last float below 20.
TEST(AvCharModelScale, ScalesOutsideTheRangeAreShownAtItsEdge) {
    // NaN fails every comparison, including the one that selects the upper edge, so it ends at the
    // lower one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float scale;
        float shown;
    } cases[] = {
        {1.0f, 1.0f},
        {0.06f, 0.06f},
        {19.5f, 19.5f},
        {0.05f, std::nextafter(0.05f, 1.0f)},  // a size byte of 5
        {0.01f, std::nextafter(0.05f, 1.0f)},
        {0.0f, std::nextafter(0.05f, 1.0f)},
        {-2.0f, std::nextafter(0.05f, 1.0f)},
        {nan, std::nextafter(0.05f, 1.0f)},
        {20.0f, std::nextafter(20.0f, 0.0f)},
        {2.55f * 100, std::nextafter(20.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        float shown = CharModelScale(c.scale);
        EXPECT_EQ(c.shown, shown) << c.scale;
        EXPECT_TRUE(shown > 0.05f && shown < 20.0f) << c.scale;
    }
}

TEST_F(AvCharLinkTest, OneQuestMarkerShowsAtATimeAndAGlowNeedsAKnownColour) {
    CCharView* view = AddBodyChar(24);
    ASSERT_NE(nullptr, view);
    AvCharSetQuestMarker(24, 2);
    EXPECT_EQ(1u, Count(view, 3));
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_QUEST_MARKER);
    // Repeating marker 2 changes nothing; marker 5 then replaces it, and the count of 1 shows that
    // the old record was removed and not left fading.
    AvCharSetQuestMarker(24, 2);
    AvCharSetQuestMarker(24, 5);
    EXPECT_EQ(1u, Count(view, 3));
    EXPECT_EQ(5, view->m_linkObjects.Head()->key);
    CTestLogCapture log;
    // The first id past the table is refused before anything is detached, so marker 5 stays up.
    AvCharSetQuestMarker(24, CONST_NPC_BANGS);
    EXPECT_EQ(1u, Count(view, 3));
    AvCharClearQuestMarker(24);
    EXPECT_EQ(0u, Count(view, 3));
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_QUEST_MARKER);
    EXPECT_EQ(0u, AvCharSetGlow(24, CONST_GLOWS));
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_GLOW);
    // One line from the refused marker and one from the refused glow; the accepted calls in
    // between log nothing.
    EXPECT_EQ(2u, log.Lines().size());
    EXPECT_EQ(1u, AvCharSetGlow(24, 3));
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_GLOW);
    // No character was added for agent 25, so there is nothing to glow.
    EXPECT_EQ(0u, AvCharSetGlow(25, 3));
}

TEST_F(AvCharLinkTest, ARebuiltPlayerModelWearsWhatItWore) {
    CreateArgs args;
    args.agent = 23;
    args.x = 60;
    args.y = 60;
    Create(args);
    AvCharCreatePlayer(23, 0, 5);
    CCharView* view = AvCharFind(23);
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->m_composite);
    // An item in slot 3 and none in slot 4 show that the rebuild carries over each slot as it was,
    // empty ones included.
    CompositeSetSlotItem(view->m_composite, 3, 77, 0);
    EXPECT_EQ(1u, AvCharRebuildModel(23));
    // The rebuild closes the old composite and creates another, so the pointer is read afresh from
    // the view.
    ASSERT_NE(nullptr, view->m_composite);
    EXPECT_EQ(77u, CompositeGetSlotItem(view->m_composite, 3));
    EXPECT_EQ(0u, CompositeGetSlotItem(view->m_composite, 4));
    EXPECT_EQ(0u, AvCharRebuildModel(24));
}

TEST_F(AvCharLinkTest, APortraitIsASeparateCopyWearingThePlayersItems) {
    CreateArgs args;
    args.agent = 22;
    args.x = 60;
    args.y = 60;
    Create(args);
    AvCharCreatePlayer(22, 0, 5);
    CCharView* view = AvCharFind(22);
    ASSERT_NE(nullptr, view);
    CompositeSetSlotItem(view->m_composite, 4, 78, 0);
    HModel model = nullptr;
    HComposite composite = nullptr;
    AvCharGetPortraitModel(22, &model, &composite);
    ASSERT_NE(nullptr, model);
    ASSERT_NE(nullptr, composite);
    EXPECT_EQ(78u, CompositeGetSlotItem(composite, 4));
    // The portrait is its own: the character's model keeps its slots apart from it.
    CompositeSetSlotItem(composite, 4, 0, 0);
    EXPECT_EQ(78u, CompositeGetSlotItem(view->m_composite, 4));
    // The caller owns both portrait handles and has to close them.
    HandleClose(model);
    HandleClose(composite);
    // Both variables still hold the closed handles here, so the null checks prove that an unknown
    // agent clears the outputs.
    AvCharGetPortraitModel(99, &model, &composite);
    EXPECT_EQ(nullptr, model);
    EXPECT_EQ(nullptr, composite);
}

TEST_F(AvCharLinkTest, OutsideTeamColourMapsATintGoesWhenRefreshedButAGlowStays) {
    CCharView* view = AddBodyChar(21);
    ASSERT_NE(nullptr, view);
    // A colour is set on purpose: the tint must go because the map shows no team colours, not
    // because the character has none.
    view->m_dataVisible.teamColor = 3;
    view->m_viewFlags |= CHAR_VIEW_TINTED;
    AvCharSetTint(21, 0);  // not drawn: nothing is refreshed
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_TINTED);
    view->m_flags |= VIEW_FLAG_DRAWN;
    AvCharSetTint(21, 1);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_TINTED);
    // The glow sets the tinted flag again together with its own, and that second flag is what
    // makes the next refresh leave the tint alone.
    EXPECT_EQ(1u, AvCharSetGlow(21, 2));
    AvCharSetTint(21, 0);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_TINTED);
}

TEST_F(AvCharLinkTest, AnEmotesPropsGoOnceAnotherAnimationHasTakenOver) {
    CCharView* view = AddBodyChar(23);
    ASSERT_NE(nullptr, view);
    struct {
        uint32_t animation;
        bool kept;
    } cases[] = {{CHAR_ANIM_EMOTE, true}, {CHAR_ANIM_EMOTE_LOOP, true}, {2, false}};
    // The cases share one view and their order matters: the props kept by the first two are still
    // there when LINK_ONCE attaches again, so the counts stay at 1 until animation 2 clears them.
    for (const auto& c : cases) {
        view->AttachLinkObjectId(LINK_KIND_EMOTE_PROP, 0, LINK_TEST_AURA_ID, LINK_ONCE);
        view->AttachLinkObjectId(LINK_KIND_AURA_PROP, 0, LINK_TEST_AURA_ID, LINK_ONCE);
        view->m_viewFlags |= CHAR_VIEW_EMOTE_PROPS | CHAR_VIEW_DANCERS;
        view->m_animation = c.animation;
        view->m_animState = 0;
        view->Update(0.01f);
        EXPECT_EQ(Count(view, LINK_KIND_EMOTE_PROP), c.kept ? 1u : 0u) << c.animation;
        EXPECT_EQ(Count(view, LINK_KIND_AURA_PROP), c.kept ? 1u : 0u) << c.animation;
        EXPECT_EQ((view->m_viewFlags & (CHAR_VIEW_EMOTE_PROPS | CHAR_VIEW_DANCERS)) != 0, c.kept) << c.animation;
    }
    // The dancers' bit alone goes too, and leaves other props.
    view->AttachLinkObjectId(LINK_KIND_EMOTE_PROP, 0, LINK_TEST_AURA_ID, LINK_ONCE);
    // The emote props' flag was cleared by the last case and stays off, so this update has no
    // reason to detach the prop just attached.
    view->m_viewFlags |= CHAR_VIEW_DANCERS;
    view->Update(0.01f);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_DANCERS);
    EXPECT_EQ(Count(view, LINK_KIND_EMOTE_PROP), 1u);
}
