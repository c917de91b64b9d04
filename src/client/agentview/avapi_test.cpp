// The view API over character views: what each operation does without a view, pending data that
// a view created later starts from, status and levels reaching the visible copy through effects,
// the action queue's holds, deferred calls, long queues and flushes, and seeded call streams with
// bad server values.
#include "client/agentview/avapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "client/agentview/avapi_test.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avprojectile.h"
#include "client/agentview/avview_test.h"
#include "client/char/cli/chcliapi.h"

namespace {

// Drives the agent view calls on small sets of agents and reads the results back through the
// queries, the view's own members and the UI messages a CAvUiCapture records. Without a view, data
// goes to the pending data at once. With one, much of it is queued and shows only after AvUpdate
// has run a frame, which is why many checks stand on either side of an AvUpdate(0.02f). The tests
// range from single calls with exact answers to a long random mix that only has to survive.
class AvApiTest : public AvTest {};

// At namespace scope because AvCharDefer takes a plain function pointer, which can carry no state
// of its own. It outlives a test, so a test that counts with it has to set it to 0 first.
uint32_t s_deferredCalls;

void CountDeferred() {
    ++s_deferredCalls;
}

}  // namespace

TEST_F(AvApiTest, WithoutAViewOperationsAnswerTheirDefaults) {
    // The second number of each pair is how many words of the message are kept: a level message is
    // recorded as {agent, level}, so its level is read at index 1 below.
    CAvUiCapture ui({{UI_MSG_AGENT_CHAR_DESTROYED, 1}, {UI_MSG_AGENT_LEVEL, 2}, {UI_MSG_AGENT_PROFESSIONS, 3}});
    AvCharDestroy(9);
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{9}}), ui.Of(UI_MSG_AGENT_CHAR_DESTROYED));
    EXPECT_EQ(CHAR_RELATION_NONE, AvCharGetRelation(9));
    EXPECT_EQ(AV_CHAR_LEVEL_UNKNOWN, AvCharGetLevel(9));
    EXPECT_EQ(0u, AvCharExists(9));
    // The removal and the queries above must not have stored a record as a side effect; the first
    // setter, AvCharSetLevel, is what makes agent 9 one with status.
    EXPECT_EQ(0u, AvIsAgent(9)) << "no status records yet";
    AvCharSetLevel(9, 12);  // posted at once
    EXPECT_EQ(1u, AvIsAgent(9)) << "a stored record has status";
    ASSERT_EQ(1u, ui.Of(UI_MSG_AGENT_LEVEL).size());
    EXPECT_EQ(12u, ui.Of(UI_MSG_AGENT_LEVEL)[0][1]);
    EXPECT_EQ(1u, AvCharExists(9));
    AvCharSetProfessions(9, 3, 4);
    uint8_t primary = 0, secondary = 0;
    AvCharGetProfessions(9, &primary, &secondary);
    EXPECT_EQ(3, primary);
    EXPECT_EQ(4, secondary);
    AvCharStatInfo stat;
    // Agent 10 rather than 9, because 9 has a stored record by now. The default is a full bar of
    // unknown size: fraction 1 with max 0.
    AvCharGetHealthStat(10, &stat);  // never had data
    EXPECT_EQ(1.0f, stat.fraction);
    EXPECT_EQ(0u, stat.max);
    EXPECT_EQ(0.0f, stat.rate);
    // Queued operations without a view do nothing; a missing view is no assertion.
    AvCharAttack(9, 1, 0);
    AvCharEquip(9, 0, 5);
    AvCharUnequip(9, 1);
    AvCharSetAttackTiming(9, 1, 1);
    AvCharSetUiMark(9, 0);
    EXPECT_EQ(0u, AvCharGetTeamColor(9));
}

TEST_F(AvApiTest, AViewStartsFromThePendingDataAndShowsLevelsThroughEffects) {
    CAvUiCapture ui({{UI_MSG_AGENT_LEVEL, 2}, {UI_MSG_AGENT_CHAR_CREATED, 1}});
    // Agent 5 has no view yet, so the maximum and the damage both land in the pending data the
    // view is later built from.
    AvCharSetStatMax(5, AV_CHAR_STAT_HEALTH, 480);
    // The amount is a signed share of the full bar, not points: 1.0 - 0.25 leaves the fraction
    // 0.75 checked below, and the maximum stays 480.
    AvCharApplyDamage(5, 0, -0.25f, 0, 0);
    CCharView* view = AddChar(5);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(1u, ui.Of(UI_MSG_AGENT_CHAR_CREATED).size());
    AvCharStatInfo health;
    AvCharGetHealthStat(5, &health);
    EXPECT_FLOAT_EQ(0.75f, health.fraction);
    EXPECT_EQ(480u, health.max);
    // Forgets what was recorded while the view was set up, so that the next two checks count only
    // messages caused by the new level.
    ui.Clear();
    AvCharSetLevel(5, 20);  // waits for its effect
    EXPECT_TRUE(ui.Of(UI_MSG_AGENT_LEVEL).empty());
    AvUpdate(0.02f);
    ASSERT_EQ(1u, ui.Of(UI_MSG_AGENT_LEVEL).size());
    EXPECT_EQ(20u, AvCharGetLevel(5));
}

TEST_F(AvApiTest, ADeathIsShownAtTheNextFrameAndResetsWithTheView) {
    CCharView* view = AddChar(6);
    AvCharChangeStatusFlags(6, CHAR_STATUS_DEAD);
    AvUpdate(0.02f);  // the status effect plays, then the action driver shows the death
    // Both flags are checked after the same frame: the pending mark has to go when the death is
    // shown.
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_DEATH_PENDING);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_SHOWN_DEAD);
    EXPECT_EQ(CHAR_ANIM_DYING, view->m_animation);
    AvCharStatInfo health;
    AvCharGetHealthStat(6, &health);
    EXPECT_EQ(0.0f, health.fraction);
    EXPECT_EQ(1.0f, health.value);  // a dead character's view reports value 1
    AvCharDestroy(6);  // not a party member: its pending data returns to the defaults
    EXPECT_EQ(0u, CCharDataGetStatus(6));
}

TEST_F(AvApiTest, DeferredCallsWaitForWhatIsQueuedBeforeThem) {
    s_deferredCalls = 0;
    AvCharDefer(CountDeferred);
    EXPECT_EQ(1u, s_deferredCalls);  // nothing queued: at once
    CCharView* view = AddChar(7);
    // The three calls are only queued here; the frame below is what turns them into waiting
    // actions.
    AvCharHoldRelease(7);
    AvCharHoldRelease(7);  // two casts back to back wait on one trigger
    AvCharWaitKey(7, 3, 0);
    AvUpdate(0.02f);
    EXPECT_TRUE(view->m_animState & CHAR_ANIM_QUEUE_WAITS);
    AvCharDefer(CountDeferred);
    EXPECT_EQ(1u, s_deferredCalls);
    // Held casts are moved out of the action queue into the sideline queue, so they are counted
    // there. The count of 2 also shows that the wait for key 3 is not among them.
    uint32_t held = 0;
    for (auto* a = view->m_actionSidelineQueue.Head(); a; a = view->m_actionSidelineQueue.Next(a))
        ++held;
    EXPECT_EQ(2u, held);
    AvUpdate(0.02f);  // the hold's trigger fires: both casts finish together
    EXPECT_EQ(2u, s_deferredCalls);
    // A wait for a key leaves the list of everything queued at once: it delays nothing.
    AvUpdate(0.02f);
    // Nothing here has ended the wait for key 3, yet the call runs at once and takes the count
    // from 2 to 3.
    AvCharDefer(CountDeferred);
    EXPECT_EQ(3u, s_deferredCalls);
}

TEST_F(AvApiTest, ALongQueuePlaysOnAtTheNextFrameAndAFlushEndsAnyQueue) {
    CCharView* view = AddChar(8);
    for (int i = 0; i < 700; ++i)
        AvCharEmote(8, 1, 0, 0);
    AvUpdate(0.02f);
    uint32_t left = 0;
    for (auto* a = view->m_actionQueue.Head(); a; a = view->m_actionQueue.Next(a))
        ++left;
    // 700 emotes less the 500 of one pass leave 200, which fit into the next frame's pass.
    EXPECT_EQ(200u, left);  // 500 a pass; the rest at the next frame
    AvUpdate(0.02f);
    EXPECT_EQ(nullptr, view->m_actionQueue.Head());

    // Holds and plays alternate: one flush pass each; past 100 the rest is finished unplayed.
    for (int i = 0; i < 150; ++i) {
        // 150 pairs need more passes than the limit of 100, so the flush has to reach its fallback
        // for the remaining ones.
        AvCharHoldRelease(8);
        AvCharEmote(8, 1, 0, 0);
    }
    view->Flush();
    EXPECT_EQ(nullptr, view->m_actionQueue.Head());
    EXPECT_EQ(nullptr, view->m_actionSidelineQueue.Head());
    // A hold sits in the sideline queue while its trigger sits in this list, so a flush has to
    // empty both along with the action queue.
    EXPECT_EQ(nullptr, view->m_triggerList.Head());
}

TEST_F(AvApiTest, TheNextActionFlagGoesWithOneAttack) {
    CCharView* view = AddChar(11);
    AvCharFlagNextAction(11);
    AvCharAttack(11, 12, 0);
    AvCharAttack(11, 12, 0);
    // No AvUpdate has run since the attacks, so both still stand in the queue in call order and
    // their arguments can be read. The flag travels in arg[3], and the first attack uses it up.
    auto* first = view->m_actionQueue.Head();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, first->arg[3]);
    EXPECT_EQ(0u, view->m_actionQueue.Next(first)->arg[3]);
    EXPECT_FALSE(AvCharIsCongested());  // the first 30 seconds never are
}

TEST_F(AvApiTest, SeededCallStreamsWithBadValuesNeitherCrashNorAssert) {
    // The fixed seed makes a failure repeatable. All choices draw from this one generator, so
    // adding or removing a draw changes every step after it.
    std::mt19937 random(46);
    // 0, 65536 and 0xFFFFFFFF lie outside the valid ids; 65535 is the highest valid one but never
    // gets a view here. Only 1 to 3 can reach a character view.
    const AgentId agents[] = {0, 1, 2, 3, 65535, 65536, 0xFFFFFFFF};
    const float numbers[] = {0.0f, -0.5f, 0.5f, 1.0f, NAN, INFINITY, -INFINITY, 1e30f};
    auto agent = [&] { return agents[random() % 7]; };
    auto number = [&] { return numbers[random() % 8]; };
    // About one word in three is a full 32-bit value; the others are 0 to 11, small enough to hit
    // valid slots, stats and indices often.
    auto word = [&] { return uint32_t(random() % 3 == 0 ? random() : random() % 12); };
    // Agents 4 and 5 become gadgets or items (3 may be a character).
    auto gadget = [&] { return AgentId(3 + random() % 3); };
    for (AgentId id = 1; id <= 5; ++id) {
        CreateArgs args;
        args.agent = id;
        args.x = 40.0f * id;
        args.y = 40;
        Create(args);
    }
    for (int step = 0; step < 4000; ++step) {
        // Case 34 is not listed and falls to the default, so about one step in 50 runs a frame,
        // some 80 in all. Calls pile up between frames, which mixes long queues with removed and
        // recreated views.
        switch (random() % 50) {
        case 0: AvCharCreate(1 + random() % 3, 0); break;
        case 1: AvCharDestroy(agent()); break;
        case 2: AvCharSetStatusFlags(agent(), word()); break;
        case 3: AvCharChangeStatusFlags(agent(), word() & 0x10); break;
        case 4: AvCharSetStatMax(agent(), word(), word()); break;
        case 5: AvCharSetStatValueRate(agent(), word(), number(), number()); break;
        case 6: AvCharApplyDamage(agent(), agent(), number(), word(), word()); break;
        case 7: AvCharApplyStatDelta(agent(), agent(), word(), number(), word(), word()); break;
        // The stat is kept to 0 or 1 so that the number gets tested; cases 4, 5, 7 and 20 also
        // pass stats that have to be dropped.
        case 8: AvCharSetEnergy(agent(), word() % 2, number()); break;
        case 9: AvCharHoldRelease(agent()); break;
        case 10: AvCharAttack(agent(), agent(), word()); break;
        case 11: AvCharEquip(agent(), word(), word()); break;
        case 12: AvCharUnequip(agent(), word()); break;
        case 13: AvCharSetUiMark(agent(), word() % 2); break;
        case 14: AvCharSetAttackTiming(agent(), number(), number()); break;
        case 15: AvCharSetLevel(agent(), word()); break;
        case 16: AvCharWaitKey(agent(), word(), word()); break;
        case 17: AvCharSkillDuration(agent(), number()); break;
        case 18: AvCharHoldEnd(agent()); break;
        case 19: AvCharSetRelation(agent(), word()); break;
        case 20: AvCharSetStatRate2(agent(), word(), number()); break;
        case 21: AvCharInterrupt(agent()); break;
        case 22: AvCharEndWaitKey(word()); break;
        case 23: AvSelectSetTarget(agent()); break;
        case 24: AvSelectSetHighlight(agent()); break;
        case 25: AvSetControlledAgent(1 + random() % 3); break;
        case 26: AvTargetNext(word() | AV_KIND_CHAR); break;
        case 27: AvTargetPrevious(word()); break;
        case 28: random() % 2 ? AvTargetRight(AV_KIND_CHAR) : AvTargetLeft(AV_KIND_CHAR); break;
        // AvTargetReset returns nothing while AvTargetNearest returns an agent, so the comma
        // supplies a 0u to give both arms a value.
        case 29: random() % 2 ? AvTargetNearest(AV_KIND_CHAR) : (AvTargetReset(), 0u); break;
        case 30: AvCharFireProjectile(agent(), {{number() * 300, 40}, word() % 3, 0}, number(), word(), agent()); break;
        case 31: AvCharPickUp(agent(), agent()); break;
        case 32: AvCharHoldReleaseNotify(agent()); break;
        case 33: {
            // Drawing starts the sequences and schedules their triggers; without a device the
            // views are drawn one by one.
            TArray<HGrModel> models;
            for (AgentId id = 1; id <= 3; ++id) {
                if (CCharView* view = AvCharFind(id))
                    view->Render(random() % 2 == 0, 0.01f, &models);
            }
            ProjectileUpdateAll(float(random() % 100) / 100.0f, &models);
            break;
        }
        case 35: AvGadgetCreate(gadget(), word()); break;
        case 36: random() % 2 ? AvGadgetDestroy(gadget()) : AvGadgetSetHidden(gadget(), word() % 2); break;
        case 37: AvGadgetLaunch(gadget()); break;
        case 38: AvGadgetFireAt(gadget(), {{number() * 300, 40}, word() % 3, 0}, number(), word(), word()); break;
        case 39: AvGadgetWaitKey(gadget(), word(), word()); break;
        case 40: random() % 2 ? AvGadgetPlayActivate(gadget(), word()) : AvGadgetPlayIdle(gadget(), word()); break;
        case 41: AvItemCreate(gadget(), word()); break;
        case 42: AvItemAttachTo(gadget(), agent()); break;
        case 43: random() % 2 ? AvItemPickUp(gadget(), agent()) : AvItemRemove(gadget()); break;
        case 44: AvItemSetOwner(gadget(), agent()); break;
        case 45: AvCharFadeTo(agent(), number(), word()); break;
        // Begins and ends are drawn independently, so repeated begins and stray ends occur and
        // must be ignored.
        case 46: random() % 2 ? AvBeginCinematic() : AvEndCinematic(); break;
        case 48: random() % 2 ? AvGadgetSetTeamColor(gadget(), word()) : AvGadgetSetParty(gadget(), word()); break;
        case 47:
            AvCharSeqSetPhase(agent(), word(), number());
            AvSelectSetTargetCursor({{number() * 300, 40}, word() % 3, 0});
            break;
        case 49: random() % 2 ? AvCharTransform(agent(), word()) : AvCharUntransform(agent()); break;
        default: AvUpdate(0.01f + float(random() % 100) / 100.0f); break;
        }
        AvCharStatInfo stat;
        AvCharGetHealthStat(agent(), &stat);
        if (random() % 50 == 0)
            AvSelectSetAutoTargetScored(random() % 2);
    }
    // The stream may stop inside a cut-scene. This returns the views to their normal mode; outside
    // one the call is ignored.
    AvEndCinematic();
}

TEST_F(AvApiTest, AFocusedMarkerTakesTheControlledAgentsPlaceAndIsReported) {
    CCharView* view = AddChar(8);
    AvSetControlledAgent(8);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_CONTROLLED);
    CharCliMarkerSet(12, 150.0f, 250.0f, 0, 1, 2, 3, L"Gate");
    CAvUiCapture ui({{UI_MSG_AGENT_INIT_REPORTING, 5}});
    AvFocusMarker(13);  // no such marker: nothing changes
    EXPECT_EQ(AvGetControlledAgent(), 8u);
    EXPECT_EQ(AvGetFocusMarker(), 0u);
    AvFocusMarker(12);
    EXPECT_EQ(AvGetFocusMarker(), 12u);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_CONTROLLED);
    EXPECT_EQ(AvGetControlledAgent(), 0u);
    Vec3 focus = ManagerGetFocusPoint();
    EXPECT_EQ(focus.x, 150.0f);
    EXPECT_EQ(focus.y, 250.0f);
    uint32_t x, y;
    float fx = 150.0f, fy = 250.0f;
    // Message words are integers, so the coordinates travel as the bits of the floats: 150.0f
    // arrives as 0x43160000, not as 150.
    std::memcpy(&x, &fx, sizeof(x));
    std::memcpy(&y, &fy, sizeof(y));
    // Exactly one message is expected, so the failed focus on marker 13 must have posted none. The
    // marker's 1, 2 and 3 do not appear in it.
    EXPECT_EQ(ui.Of(UI_MSG_AGENT_INIT_REPORTING), (std::vector<std::vector<uint32_t>>{{12, x, y, 0, 0}}));
    // An agent takes the focus back from the marker.
    AvSetControlledAgent(8);
    EXPECT_EQ(AvGetFocusMarker(), 0u);
    CharCliMarkerRemove(12);
}

TEST_F(AvApiTest, AViewCreatedForALinkedStatusCarriesItsLinkObject) {
    // Set before the view exists, so creation itself has to add the link object. Agent 13 has no
    // such status and serves as the counter-check.
    AvCharSetStatusFlags(12, CHAR_STATUS_LINKED);
    for (AgentId agent : {AgentId(12), AgentId(13)}) {
        CCharView* view = AddChar(agent);
        ASSERT_NE(nullptr, view);
        ASSERT_TRUE(view->m_model);
        uint32_t linked = 0;
        for (auto* link = view->m_linkObjects.Head(); link; link = view->m_linkObjects.Next(link))
            linked += link->kind == LINK_KIND_STATUS;
        EXPECT_EQ(linked, agent == 12 ? 1u : 0u) << agent;
    }
}

TEST_F(AvApiTest, AMapDotIsColouredByTheCharactersSideAndWhiteForOtherViews) {
    const struct {
        uint32_t relation;
        uint32_t color;
    } cases[] = {{3, 0xFFFF0000}, {6, 0xFFA0FF00}, {1, 0xFF00FF00}};
    AgentId agent = 20;
    for (const auto& c : cases) {
        AddChar(agent);
        AvCharSetRelation(agent, c.relation);
        // The relation is queued on the view, so the dot takes its new colour only after a frame.
        AvUpdate(0.02f);
        uint32_t color = 0;
        EXPECT_EQ(&color, AvAgentGetDotColor(&color, agent, 0));
        EXPECT_EQ(c.color, color) << "relation " << c.relation;
        ++agent;
    }
    // The loop has used agents 20 to 22, so the gadget is agent 23 and the one without a view
    // below is 24.
    AddView(agent, 60, 60, AV_KIND_GADGET);
    uint32_t color = 0;
    EXPECT_EQ(0xFFFFFFFFu, *AvAgentGetDotColor(&color, agent, 0));
    EXPECT_EQ(0u, *AvAgentGetDotColor(&color, agent + 1, 0)) << "no view, no dot";
    EXPECT_EQ(0u, *AvAgentGetDotColor(&color, 70000, 0)) << "beyond any agent id";
}
