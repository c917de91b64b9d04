// Gadget views over a model written by the test model writer: the launch executes at its event
// and fires each queued shot, whose landing ends the shared preview character's wait; the
// activation event, selection, hiding, scale and drawing.
#include "client/agentview/avgadget.h"

#include <gtest/gtest.h>

#include <string>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avprojectile.h"
#include "client/agentview/avview_test.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;

namespace {

const uint32_t GADGET_TEST_MODEL_ID = 0x5A61;
const AgentId GADGET_TEST_AGENT = 44;
// Shots need an effect that resolves to a model file, or Shoot creates no projectile to count.
const uint32_t GADGET_TEST_EFFECT = 1;  // an effect with a model
const uint32_t GADGET_TEST_KEY = 5;

class AvGadgetTest : public AvTest {
protected:
    // Event times run at 100000 units a second, and a sequence owns the events from its first up
    // to, not including, its endEvent. The activation so gets 40000 (0.4 s), the launch 30000 (0.3
    // s) and the idle none.
    void SetUp() override {
        AvTest::SetUp();
        // Idle, activation with its event at 0.4 s, launch with its execute event at 0.3 s.
        static const std::string model = MdlTestWrite(R"({"geometry": {"layered": [{"render": 2, "blend": 0,
              "shader": 1, "layers": [{"flags": 1, "ref": 0}]}], "geosets": [{"material": 0,
              "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]}, "textures": ["t.tex"],
            "skeleton": {"actionPoints": [[34894, 0, 0, -50, 0, 0]], "events": [[40000, 1], [30000, 1]],
              "sequences": [{"key": 904310313, "end": 100000, "first": 0, "endEvent": 1},
                            {"key": 921722417, "end": 100000, "first": 1, "endEvent": 1},
                            {"key": 1858019780, "end": 100000, "first": 1, "endEvent": 2}]}})");
        // Stored before any gadget is made, because the view's constructor loads the model by this
        // id.
        PutArchiveFile(GADGET_TEST_MODEL_ID, model);
    }
    // The defaults give a selectable gadget at its natural scale.
    static CGadgetView* AddGadget(AgentId agent, uint32_t flags = 0x2, uint8_t scale = 100) {
        CreateArgs args;
        args.agent = agent;
        args.x = 60;
        args.y = 60;
        Create(args);
        const GadgetDef def = {GADGET_TEST_MODEL_ID, flags, scale, nullptr};
        // The definition is a local variable; the view takes what it needs from it during
        // construction.
        CGadgetView* view = MemNewObject<CGadgetView>(__FILE__, __LINE__, agent, 7u, &def);
        // Registering the view is what lets the AvGadget calls find it by its agent.
        ManagerAddView(view);
        return view;
    }
    // Each comparison adds 0 or 1, so several triggers of one type are all counted.
    static uint32_t Pending(CGadgetView* view, uint32_t type) {
        uint32_t count = 0;
        for (CTrigger* trigger = view->m_triggers.Head(); trigger; trigger = view->m_triggers.Next(trigger))
            count += trigger->type == type;
        return count;
    }
    // Looks through both queues of the preview character, so a wait is found in whichever one
    // holds it.
    static uint32_t PreviewWaits(uint32_t key) {
        CCharView* preview = AvCharPreview();
        uint32_t count = 0;
        for (TList<ActionChar>* queue : {&preview->m_actionQueue, &preview->m_actionSidelineQueue}) {
            for (ActionChar* action = queue->Head(); action; action = queue->Next(action))
                count += action->code == 12 && action->arg[0] == key;
        }
        return count;
    }
    // One step of 5 s is longer than the 1 s flights used here, so no projectile is left over for
    // a later count.
    static void Land() {
        TArray<HGrModel> models;
        ProjectileUpdateAll(5.0f, &models);
    }
};

}  // namespace

// Steps just short of each deadline and then just past it. The shot is due at 0.3 s: the clock
// reads 0.29, then 0.31. The landing follows 1 s after the launch: the clock reads 1.29, then
// 1.32.
TEST_F(AvGadgetTest, ALaunchFiresItsShotAtTheExecuteEventAndTheLandingEndsThePreviewsWait) {
    CGadgetView* view = AddGadget(GADGET_TEST_AGENT);
    ASSERT_NE(nullptr, view->m_model);
    view->Launch();
    // Queued after Launch, so it joins the trigger waiting for the execute event instead of making
    // one that fires at once.
    AvGadgetFireAt(GADGET_TEST_AGENT, {{300, 300}, 0, 0}, 1.0f, GADGET_TEST_EFFECT, 0);
    TriggerUpdate(0.29f);
    EXPECT_EQ(0u, ProjectileTestCount());
    TriggerUpdate(0.02f);
    EXPECT_EQ(1u, ProjectileTestCount());
    EXPECT_EQ(1u, Pending(view, GADGET_TRIGGER_LANDED));
    // The shot is already flying, so the wait attaches to its landing trigger.
    AvGadgetWaitKey(GADGET_TEST_AGENT, GADGET_TEST_KEY, 9);
    EXPECT_EQ(1u, PreviewWaits(GADGET_TEST_KEY));
    TriggerUpdate(0.98f);
    // At 1.29 s the shot has not landed, and the preview still waits.
    EXPECT_EQ(1u, PreviewWaits(GADGET_TEST_KEY));
    TriggerUpdate(0.03f);
    EXPECT_EQ(0u, PreviewWaits(GADGET_TEST_KEY));
    EXPECT_EQ(0u, Pending(view, GADGET_TRIGGER_LANDED));
    Land();
}

// Covers the life of the launch trigger: shared by repeated launches and by several shots,
// harmless when no shot is queued, and gone after a flush or when the view is destroyed.
TEST_F(AvGadgetTest, ASecondLaunchKeepsThePendingOneAndALaunchWithoutAShotOnlyPlays) {
    CGadgetView* view = AddGadget(GADGET_TEST_AGENT);
    view->Launch();
    view->Launch();
    // The second call replayed the animation but found the first trigger pending and added none.
    EXPECT_EQ(1u, Pending(view, GADGET_TRIGGER_LAUNCH));
    AvGadgetFireAt(GADGET_TEST_AGENT, {{300, 300}, 0, 0}, 1.0f, GADGET_TEST_EFFECT, 0);
    AvGadgetFireAt(GADGET_TEST_AGENT, {{400, 300}, 0, 0}, 1.0f, GADGET_TEST_EFFECT, 0);
    TriggerUpdate(0.31f);
    // Both shots queued on the one launch fly.
    EXPECT_EQ(2u, ProjectileTestCount());
    // Landings are not shared: each shot arms its own.
    EXPECT_EQ(2u, Pending(view, GADGET_TRIGGER_LANDED));
    // Clears the projectiles, and the 1 s step that follows runs out both landing triggers, so the
    // next launch starts with nothing pending.
    Land();
    TriggerUpdate(1.0f);
    view->Launch();
    TriggerUpdate(0.31f);
    EXPECT_EQ(0u, ProjectileTestCount());
    // A launch without a shot arms no landing either, so no trigger of the view remains.
    EXPECT_TRUE(view->m_triggers.IsEmpty());
    // A landing without a wait ends nothing.
    AvGadgetWaitKey(GADGET_TEST_AGENT, GADGET_TEST_KEY, 9);
    // No shot was in the air, so the wait got a landing trigger without delay, and this short step
    // is enough to end it.
    TriggerUpdate(0.01f);
    EXPECT_EQ(0u, PreviewWaits(GADGET_TEST_KEY));
    // Queued shots and waits go with a flush, and with the view.
    view->Launch();
    AvGadgetFireAt(GADGET_TEST_AGENT, {{300, 300}, 0, 0}, 1.0f, GADGET_TEST_EFFECT, 0);
    view->Flush();
    EXPECT_TRUE(view->m_triggers.IsEmpty());
    // The queued shot must leave the view's own list too, not just the trigger's.
    EXPECT_TRUE(view->m_actions.IsEmpty());
    view->Launch();
    AvGadgetFireAt(GADGET_TEST_AGENT, {{300, 300}, 0, 0}, 1.0f, GADGET_TEST_EFFECT, 0);
    AvGadgetDestroy(GADGET_TEST_AGENT);
    EXPECT_EQ(nullptr, AvGadgetViewOf(GADGET_TEST_AGENT));
    // Runs well past the 0.3 s event: a trigger that outlived the view would fire its shot here.
    TriggerUpdate(1.0f);
    EXPECT_EQ(0u, ProjectileTestCount());
}

TEST_F(AvGadgetTest, ActivationIdleSelectionHidingAndScale) {
    CGadgetView* view = AddGadget(GADGET_TEST_AGENT);
    AvGadgetPlayActivate(GADGET_TEST_AGENT, 0);
    EXPECT_TRUE(view->m_flags & GADGET_FLAG_ACTIVATING);
    EXPECT_EQ(1u, Pending(view, GADGET_TRIGGER_ACTIVATION));
    TriggerUpdate(0.39f);
    EXPECT_EQ(1u, Pending(view, GADGET_TRIGGER_ACTIVATION));
    TriggerUpdate(0.02f);
    EXPECT_EQ(0u, Pending(view, GADGET_TRIGGER_ACTIVATION));
    AvGadgetPlayIdle(GADGET_TEST_AGENT, 0);
    // Only PlayIdle clears the flag; the activation event itself leaves it set.
    EXPECT_FALSE(view->m_flags & GADGET_FLAG_ACTIVATING);

    // Starts at 1 so that the later check proves MatchKind wrote the 0.
    float bias = 1;
    EXPECT_TRUE(view->MatchKind(AV_KIND_GADGET, &bias));
    EXPECT_EQ(0, bias);
    EXPECT_FALSE(view->MatchKind(AV_KIND_ITEM, &bias));
    AvGadgetSetHidden(GADGET_TEST_AGENT, 1);
    EXPECT_FALSE(view->MatchKind(AV_KIND_GADGET, &bias));
    AvGadgetSetHidden(GADGET_TEST_AGENT, 0);
    EXPECT_TRUE(view->MatchKind(AV_KIND_GADGET, &bias));
    // Hiding and showing work on the view's own flags, so the definition's 0x2 comes back
    // unchanged.
    EXPECT_EQ(0x2u, AvGadgetGetFlags(GADGET_TEST_AGENT));
    EXPECT_EQ(1.0f, ModelGetScale(view->m_model));

    // Flag 0x1 has neither selectable bit, so even a mask with every kind set finds no match. A
    // scale of 50 gives 0.5.
    CGadgetView* plain = AddGadget(GADGET_TEST_AGENT + 1, 0x1, 50);
    EXPECT_FALSE(plain->MatchKind(0xFFFFFFFF, &bias));
    EXPECT_EQ(0.5f, ModelGetScale(plain->m_model));
    // A second view for an agent that has one is refused.
    CTestLogCapture log;
    AvGadgetCreate(GADGET_TEST_AGENT + 1, 0);
    EXPECT_EQ(plain, AvGadgetViewOf(GADGET_TEST_AGENT + 1));
    // The refusal writes one log line and leaves the first view in place.
    EXPECT_EQ(1u, log.Lines().size());
}

TEST_F(AvGadgetTest, AGadgetDrawsNearTheCameraUnlessCulled) {
    CGadgetView* view = AddGadget(GADGET_TEST_AGENT);
    // About 354 units from the gadget, near enough for a fade level above 0.
    AvSetCamera({60, 400, -100}, {60, 60, 0});
    TArray<HGrModel> models;
    // Culling wins even at this distance.
    EXPECT_FALSE(view->Render(true, 0.1f, &models));
    EXPECT_TRUE(view->Render(false, 0.1f, &models));
    EXPECT_TRUE(view->m_flags & VIEW_FLAG_DRAWN);
    for (HGrModel model : models)
        HandleClose(model);
    // Now 8940 units away along y: the view is not culled, but its fade level reaches 0 and
    // nothing is added.
    AvSetCamera({60, 9000, -100}, {60, 60, 0});
    models.SetCount(0);
    EXPECT_FALSE(view->Render(false, 0.1f, &models));
    EXPECT_EQ(0u, models.Count());
}

TEST_F(AvGadgetTest, ABannerOfATeamWithoutAPartyIsLeftAsItIs) {
    AddGadget(GADGET_TEST_AGENT);
    CTestLogCapture log;
    AvGadgetSetParty(GADGET_TEST_AGENT, 4);
    // The missing party is reported once, before the model is looked at.
    EXPECT_EQ(1u, log.Lines().size());
    // A model without banner textures takes no colour; agents without a gadget view nothing.
    AvGadgetSetTeamColor(GADGET_TEST_AGENT, 3);
    AvGadgetSetTeamColor(GADGET_TEST_AGENT + 7, 3);
    AvGadgetSetParty(GADGET_TEST_AGENT + 7, 4);
    // Still the one line from before: neither the colour on a model without a banner nor the calls
    // for an unknown agent log anything.
    EXPECT_EQ(1u, log.Lines().size());
}
