// Skills on a character view with a model written by the test model writer: an activation plays
// its animation at once when the sequence's hit event comes near the end of the activation, else
// the ready pose until then; an activation of a server-given 0.05 s only schedules its hit point;
// a weapon skill strikes by its activation; a strike that shoots writes its projectile class, one
// released at its sequence's release event swings there; off-hand code 2 streaks by the main
// hand's class; the body-type sequence by profession; dancers. Skills come from the constant
// table, picked by their records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avapi_test.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "engine/const/constskill.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;

namespace {

// Archive file ids under which SetUp stores the three test models: one with the animations'
// sequences, one without them, and one with a shot. AddSkillChar picks between them by these ids.
const uint32_t SKILL_TEST_MODEL_ID = 0x5A61;
const uint32_t SKILL_TEST_BARE_MODEL_ID = 0x5A62;
const uint32_t SKILL_TEST_SHOT_MODEL_ID = 0x5A63;
// Key shared by the shot model's only sequence and the direct PlayStrike call that plays it as
// index 0.
const uint32_t SKILL_TEST_SHOT_KEY = 0x44444444;
const uint32_t SKILL_TEST_BODY_KEY = 0x51A96BA6;  // profession 3, plain body type

// Sequence key of an animation at stance 0. SetUp writes the model's sequences under these keys,
// and the tests compare a held trigger's key with the same function, so both sides follow the
// animation table instead of literal keys.
uint32_t SkillTestAnimKey(uint32_t animation) {
    return CharAnimStanceKey(CharAnimGetInfo(animation)->keyA, 0);
}

// The first skill whose record passes `match`; CONST_SKILLS when none does.
uint32_t SkillTestFind(const std::function<bool(const ConstSkill&)>& match) {
    // The bound is the one SkillOf checks, so each id passed to ConstSkillGet is in range.
    for (uint32_t id = 0; id < CONST_SKILLS; ++id) {
        if (match(*ConstSkillGet(id)))
            return id;
    }
    // This is one past the last valid id, so callers must check the result with ASSERT_LT before
    // they read a record through it.
    return CONST_SKILLS;
}

// Skills whose activation animation depends on time and target alone. Type 14 is struck like an
// attack, type 27 may add a signet ghost, and flag 0x100 makes ActivationAnimations choose the
// channel or stance pair whatever the time.
bool SkillTestPlain(const ConstSkill& skill) {
    return skill.type != 14 && skill.type != 27 && !(skill.flags & 0x100);
}

// Reverses PostSkillTiming, which copies the bits of its two times into words 2 and 3 of the
// message. A numeric cast of the word would give a meaningless value.
float SkillTestFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Fixture that puts the models in the archive before each test and gives the tests short ways to
// queue an action, read pending triggers and clear them.
class AvCharSkillTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        // Every activation, ready pose and the attack last a second with the hit event at half of it.
        static const std::string model = [] {
            // The model strings are static, so each is built once for the whole run, while Put
            // stores them again for every test.
            std::vector<uint32_t> keys;
            for (uint32_t animation : {36u, 37u, 38u, 39u, 41u, 46u, 47u, 48u, 49u, 50u, 51u, 52u})
                keys.push_back(SkillTestAnimKey(animation));
            keys.push_back(SKILL_TEST_BODY_KEY);
            std::sort(keys.begin(), keys.end());
            std::ostringstream events, sequences;
            for (size_t i = 0; i < keys.size(); ++i) {
                // Event times and sequence ends count 100000 to the second, so 50000 is 0.5 s. The
                // second number, 1, is the hit event. Sequence i owns the events from first up to
                // but not including endEvent, here just event i; as all events are equal, sorting
                // the keys does not change which sequence gets what.
                events << (i ? "," : "") << "[50000, 1]";
                sequences << (i ? "," : "") << "{\"key\":" << keys[i] << ",\"end\":100000,\"first\":" << i
                          << ",\"endEvent\":" << i + 1 << "}";
            }
            return MdlTestWrite(
                R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
                 "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
                 "textures": ["t.tex"], "skeleton": {"events": [)" +
                events.str() + "], \"sequences\": [" + sequences.str() + "]}}");
        }();
        Put(SKILL_TEST_MODEL_ID, model);
        // A model with one sequence that no animation names.
        static const std::string bare = MdlTestWrite(
            R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
                 "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
                 "textures": ["t.tex"], "skeleton": {"sequences": [{"key": 1, "end": 100000}]}})");
        Put(SKILL_TEST_BARE_MODEL_ID, bare);
        // A shot: released at 0.6 s, hitting at 0.8 s.
        static const std::string shot = MdlTestWrite(
            R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
                 "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
                 "textures": ["t.tex"], "skeleton": {"events": [[60000, 19], [80000, 1]],
                 "sequences": [{"key": )" + std::to_string(SKILL_TEST_SHOT_KEY) +
            R"(, "end": 100000, "first": 0, "endEvent": 2}]}})");
        Put(SKILL_TEST_SHOT_MODEL_ID, shot);
    }
    static void Put(uint32_t id, const std::string& model) { PutArchiveFile(id, model); }

    static CCharView* AddSkillChar(AgentId agent, uint32_t modelId = SKILL_TEST_MODEL_ID) {
        return AddCharShowing(agent, modelId);
    }

    // Queues an action and fills its arguments from arg[0] on; the order depends on the handler.
    // PlaySkillActivate reads target then skill, while PlaySkill reads target, the word that
    // receives the projectile class, skill and the flagged mark. The handler finishes the action
    // itself, so a test makes a new one for each call.
    static ActionChar* Action(CCharView* view, int32_t code, std::initializer_list<uint32_t> args) {
        ActionChar* action = view->QueueAction(code);
        uint32_t i = 0;
        for (uint32_t arg : args)
            action->arg[i++] = arg;
        return action;
    }

    // The pending triggers of `kind`: their delays from now.
    static std::vector<float> Delays(CCharView* view, uint32_t kind) {
        // A trigger's queue priority is its absolute due time, so taking off the trigger clock
        // gives the delay left. Fired triggers still in the list are skipped.
        std::vector<float> delays;
        for (CTrigger* t = view->m_triggerList.Head(); t; t = view->m_triggerList.Next(t)) {
            if (t->type == kind && !t->fired)
                delays.push_back(float(t->queueLink.m_priority - TriggerGetClock()));
        }
        return delays;
    }

    static void CancelAll(CCharView* view) {
        // Reads the head afresh each round because cancelling takes the trigger off this list; the
        // loop ends only because of that.
        while (CTrigger* trigger = view->m_triggerList.Head())
            TriggerCancel(trigger);
    }
};

}  // namespace

// With the hit event h at 0.5 s, an activation t leaves a wait w = t - 0.5. For t = 1, w is 0.5,
// so the ready pose shows for 0.5 s and the activation follows. For t = 0.5, w is 0, so the
// activation plays at once, its length scaled to 1 * 0.5 / 0.5 = 0.5 s.
TEST_F(AvCharSkillTest, AnActivationHoldsTheReadyPoseUntilItsHitEventFitsTheEnd) {
    struct Case {
        const char* name;
        // The time limits repeat those of ActivationAnimations, with 0.667 and 1.5 belonging to
        // the shorter class. The quick case starts at 0.1 because anything shorter takes the
        // branch that plays no animation.
        std::function<bool(const ConstSkill&)> match;
        bool other;
        uint32_t activation, ready;
    } cases[] = {
        {"quick", [](const ConstSkill& s) { return SkillTestPlain(s) && s.activation >= 0.1f && s.activation <= 0.667f; },
         true, 52, 37},
        {"medium self", [](const ConstSkill& s) { return SkillTestPlain(s) && s.activation > 0.667f && s.activation <= 1.5f; },
         false, 50, 36},
        {"medium other", [](const ConstSkill& s) { return SkillTestPlain(s) && s.activation > 0.667f && s.activation <= 1.5f; },
         true, 51, 37},
        {"long", [](const ConstSkill& s) { return SkillTestPlain(s) && s.activation > 1.5f; }, true, 49, 37},
    };
    CAvUiCapture ui({{UI_MSG_SKILL_ACTIVATION_STARTED, 4}});
    CCharView* view = AddSkillChar(3);
    ASSERT_NE(nullptr, view);
    for (const Case& c : cases) {
        uint32_t skill = SkillTestFind(c.match);
        ASSERT_LT(skill, CONST_SKILLS) << c.name;
        float t = ConstSkillGet(skill)->activation;
        // The cases share one view, so triggers and messages left by the case before would upset
        // the counts of exactly one below.
        CancelAll(view);
        ui.Clear();
        // Agent 9 has only to be neither 0 nor the view's own agent 3 to count as another target;
        // 0 counts as aimed at oneself.
        view->PlaySkillActivate(Action(view, 25, {c.other ? 9u : 0u, skill}));
        EXPECT_EQ(skill, view->m_skillId) << c.name;
        // 0.5 is the hit event time of the test model, and 0.1 below is the longest wait that
        // still plays at once.
        float w = t - 0.5f;
        if (w <= 0.1f) {
            EXPECT_EQ(c.activation, view->m_animation) << c.name;
            EXPECT_TRUE(Delays(view, CHAR_TRIGGER_OFF_FOLLOW_UP).empty()) << c.name;
        } else {
            EXPECT_EQ(c.ready, view->m_animation) << c.name;
            ASSERT_EQ(1u, Delays(view, CHAR_TRIGGER_OFF_FOLLOW_UP).size()) << c.name;
            EXPECT_NEAR(w, Delays(view, CHAR_TRIGGER_OFF_FOLLOW_UP)[0], 1e-4f) << c.name;
            CTrigger* held = view->FindTrigger(CHAR_TRIGGER_OFF_FOLLOW_UP);
            EXPECT_EQ(SkillTestAnimKey(c.activation), uint32_t(held->value)) << c.name;
            // The trigger's second argument packs the animation in its high half and the sequence
            // index in its low half. Animation 51 with index 3 is 0x00330003. An animation data
            // override would add 0x100 to the high half, so this equality also shows that none is
            // set.
            EXPECT_EQ(c.activation, CharTriggerArgB(held) >> 16) << c.name;
        }
        ASSERT_EQ(1u, Delays(view, CHAR_TRIGGER_HIT_POINT).size()) << c.name;
        // The hit point comes at t on both paths, whether or not the ready pose was held first.
        EXPECT_NEAR(t, Delays(view, CHAR_TRIGGER_HIT_POINT)[0], 1e-4f) << c.name;
        auto posted = ui.Of(UI_MSG_SKILL_ACTIVATION_STARTED);
        ASSERT_EQ(1u, posted.size()) << c.name;
        EXPECT_EQ(3u, posted[0][0]);
        EXPECT_EQ(skill, posted[0][1]);
        // The posted hit time is computed as w + h, which may differ from t by rounding, hence the
        // tolerance; the duration after it is t itself.
        EXPECT_NEAR(t, SkillTestFloat(posted[0][2]), 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(t, SkillTestFloat(posted[0][3])) << c.name;
    }
    CancelAll(view);
}

TEST_F(AvCharSkillTest, AnActivationOfAServerGivenInstantOnlySchedulesItsHitPoint) {
    CAvUiCapture ui({{UI_MSG_SKILL_ACTIVATION_STARTED, 4}});
    CCharView* view = AddSkillChar(4);
    ASSERT_NE(nullptr, view);
    // A skill duration the server gave stands in for the record's, once.
    uint32_t skill = SkillTestFind([](const ConstSkill& s) { return SkillTestPlain(s) && s.activation > 1.5f; });
    ASSERT_LT(skill, CONST_SKILLS);
    uint32_t animation = view->m_animation;
    AvCharSkillDuration(4, 0.05f);
    view->Update(0);
    view->PlaySkillActivate(Action(view, 25, {9, skill}));
    // At 0.05 s, under the 0.1 s limit, PlaySkillActivate returns before it resolves an animation,
    // so the view keeps the one it had.
    EXPECT_EQ(animation, view->m_animation);
    EXPECT_EQ(std::vector<float>{0.05f}, Delays(view, CHAR_TRIGGER_HIT_POINT));
    auto posted = ui.Of(UI_MSG_SKILL_ACTIVATION_STARTED);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(0.05f, SkillTestFloat(posted[0][2]));
    EXPECT_EQ(0.05f, SkillTestFloat(posted[0][3]));
    // The activation used up the override. Infinity means none is waiting: PlaySkillActivate
    // ignores a value that is not finite and keeps the record's time.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), AvCharTakeSkillDurationOverride());
    CancelAll(view);
    CTestLogCapture log;
    // CONST_SKILLS is the first id out of range and 0xFFFFFFFF the largest possible. Each call
    // logs one line in SkillOf and finishes its action before it can add a trigger.
    view->PlaySkillActivate(Action(view, 25, {9, CONST_SKILLS}));
    view->PlaySkill(Action(view, 21, {9, 0, 0xFFFFFFFF, 0}));
    EXPECT_EQ(2u, log.Lines().size());
    EXPECT_TRUE(view->m_triggerList.IsEmpty());
}

TEST_F(AvCharSkillTest, AWeaponSkillStrikesByItsActivation) {
    CAvUiCapture ui({{UI_MSG_SKILL_ACTIVATION_STARTED, 4}});
    CCharView* view = AddSkillChar(5);
    ASSERT_NE(nullptr, view);
    // At 1.2 s or more, half the activation is at least 0.6 s, later than the attack's hit event
    // at 0.5 s, so the strike has to wait. With 1.5 s the hit point is at 0.75 s.
    uint32_t skill = SkillTestFind([](const ConstSkill& s) { return s.type == 14 && s.activation >= 1.2f; });
    ASSERT_LT(skill, CONST_SKILLS);
    float t = ConstSkillGet(skill)->activation;
    view->PlaySkill(Action(view, 21, {0, 0, skill, 0}));
    // The hit point at half the activation, which the attack's hit event at 0.5 s comes before.
    ASSERT_EQ(1u, Delays(view, CHAR_TRIGGER_HIT_POINT).size());
    EXPECT_NEAR(t * 0.5f, Delays(view, CHAR_TRIGGER_HIT_POINT)[0], 1e-4f);
    EXPECT_EQ(35u, view->m_animation);
    auto posted = ui.Of(UI_MSG_SKILL_ACTIVATION_STARTED);
    ASSERT_EQ(1u, posted.size());
    // Unlike an activation, which reports its full time as the hit time, a weapon skill reports
    // what PlayStrike returned: the hit at half the interval and the whole interval as duration.
    EXPECT_NEAR(t * 0.5f, SkillTestFloat(posted[0][2]), 1e-5f);
    EXPECT_NEAR(t, SkillTestFloat(posted[0][3]), 1e-5f);
    CancelAll(view);
}

TEST_F(AvCharSkillTest, TheBodySequenceFollowsTheProfession) {
    CCharView* view = AddSkillChar(6);
    ASSERT_NE(nullptr, view);
    view->m_dataVisible.profession = 3;
    // Counts ghosts that exist together with those still pending, so the check holds whichever of
    // the two a new ghost is at that moment.
    uint32_t ghosts = GhostTestCount() + AvCharTestPendingGhosts();
    // Any nonzero arg[1] asks for a ghost and is clamped to 1..2, so 7 takes the second one.
    view->PlayBodySequence(Action(view, 6, {0, 7}));
    EXPECT_EQ(12u, view->m_animation);
    EXPECT_EQ(SKILL_TEST_BODY_KEY, view->m_seqId);
    EXPECT_EQ(ghosts + 1, GhostTestCount() + AvCharTestPendingGhosts());
    // Animation 2 marks the state before the second call. The model has no sequence for profession
    // 4, so the pick fails and the animation must stay, and a zero arg[1] spawns no ghost.
    view->PlayAnim(2);
    view->m_dataVisible.profession = 4;
    view->PlayBodySequence(Action(view, 6, {0, 0}));
    EXPECT_EQ(2u, view->m_animation);
    EXPECT_EQ(ghosts + 1, GhostTestCount() + AvCharTestPendingGhosts());
}

// Without a sequence the index is -1 and the hit time 0, so the wait is the whole activation. The
// index is held as 0xFFFF in 16 bits and must come back as -1 when the trigger fires, not as
// 65535.
TEST_F(AvCharSkillTest, AHeldActivationWhoseModelLacksItsSequencePlaysWithoutOne) {
    CCharView* view = AddSkillChar(7, SKILL_TEST_BARE_MODEL_ID);
    ASSERT_NE(nullptr, view);
    uint32_t skill = SkillTestFind([](const ConstSkill& s) { return SkillTestPlain(s) && s.activation > 1.5f; });
    ASSERT_LT(skill, CONST_SKILLS);
    view->PlaySkillActivate(Action(view, 25, {9, skill}));
    ASSERT_EQ(1u, Delays(view, CHAR_TRIGGER_OFF_FOLLOW_UP).size());
    // Steps the clock just past the due time, so that rounding cannot leave the trigger pending.
    TriggerUpdate(Delays(view, CHAR_TRIGGER_OFF_FOLLOW_UP)[0] + 0.01f);
    EXPECT_EQ(49u, view->m_animation);
    EXPECT_EQ(-1, view->m_seqIndex);
    CancelAll(view);
}

TEST_F(AvCharSkillTest, AStrikeThatShootsWritesItsProjectileClassAndAReleasedShotSwingsAtItsRelease) {
    CCharView* view = AddSkillChar(8, SKILL_TEST_SHOT_MODEL_ID);
    ASSERT_NE(nullptr, view);
    struct Case {
        uint8_t mainClass;
        uint32_t slot;
        // The swing time follows from the hold: the hit point is at half of 2 s, the hit event at
        // 0.8 s, so the sequence starts after 0.2 s and its release event at 0.6 s falls at 0.8 s.
        // Class 28 writes the projectile class too but schedules no swing, and '.' does neither.
        std::vector<float> swing;
    } cases[] = {{5, 2, {0.8f}}, {28, 2, {}}, {'.', 77, {}}};
    for (const Case& c : cases) {
        CancelAll(view);
        view->m_itemClass[0] = c.mainClass;
        // 77 is a marker no projectile class here uses, so finding it afterwards shows that
        // PlayStrike left the word alone.
        uint32_t slot = 77;
        // The hit event at 0.8 s comes 0.2 s before the hit point of a 2 s interval: held back.
        view->PlayStrike(41, SKILL_TEST_SHOT_KEY, 0, false, 2.0f, 1, 2, &slot);
        EXPECT_EQ(c.slot, slot) << int(c.mainClass);
        std::vector<float> swing = Delays(view, CHAR_TRIGGER_SWING);
        ASSERT_EQ(c.swing.size(), swing.size()) << int(c.mainClass);
        for (size_t i = 0; i < swing.size(); ++i)
            EXPECT_NEAR(c.swing[i], swing[i], 1e-4f);
    }
    CancelAll(view);
    view->m_itemClass[0] = '.';
}

TEST_F(AvCharSkillTest, UnderTheOffHandCodeTwoAnAttacksStreakAndProjectileFollowTheMainHand) {
    CCharView* view = AddSkillChar(9);
    ASSERT_NE(nullptr, view);
    view->m_attackInterval = 2.0f;
    struct Case {
        uint32_t offHandCode;
        uint8_t mainClass;
        uint8_t streakClass;
    } cases[] = {{2, 36, 10}, {2, 35, 7}, {0, 36, 7}, {3, 36, 7}};
    for (const Case& c : cases) {
        CancelAll(view);
        // The off-hand code sits in the status word from bit 24 up, so code 2 is 0x02000000.
        view->m_dataVisible.status = c.offHandCode << 24;
        view->m_itemClass[0] = c.mainClass;
        view->PlayAttack(Action(view, 3, {0, 7, 0, 0}));
        EXPECT_EQ(c.streakClass, view->m_streakClass) << c.offHandCode << " " << int(c.mainClass);
    }
    CancelAll(view);
    view->m_dataVisible.status = 0;
    view->m_itemClass[0] = '.';
}

TEST_F(AvCharSkillTest, ADancerDancesBesideProfessionSevenUntilAnEmoteWithoutKeep) {
    // The sequence key 1127829277 is 0x43394F1D in decimal, the same value as the dance below; the
    // dancer's model needs it to have the dance.
    Put(193187, MdlTestWrite(
                    R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
                 "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
                 "textures": ["t.tex"], "skeleton": {"sequences": [{"key": 1127829277, "end": 100000}]}})"));
    CCharView* view = AddSkillChar(10);
    ASSERT_NE(nullptr, view);
    view->m_dataVisible.profession = 7;
    uint32_t ghosts = GhostTestCount();
    const uint32_t dance = 0x43394F1D;
    view->PlayEmote(Action(view, 5, {dance, 0x2 | 0x8, 0}));
    EXPECT_TRUE(AvCharHasDancer(10));
    EXPECT_TRUE(view->m_viewFlags & 0x80);
    EXPECT_EQ(ghosts + 1, GhostTestCount());
    // One dancer a character; another profession none.
    view->PlayEmote(Action(view, 5, {dance, 0x2 | 0x8, 0}));
    EXPECT_EQ(ghosts + 1, GhostTestCount());
    // Clearing bit 0x2 is what ends the dance here; the calls further down show that 0x2 without
    // 0x8 is enough to start one.
    view->PlayEmote(Action(view, 5, {dance, 0, 0}));
    EXPECT_FALSE(AvCharHasDancer(10));
    EXPECT_FALSE(view->m_viewFlags & 0x80);
    view->m_dataVisible.profession = 3;
    view->PlayEmote(Action(view, 5, {dance, 0x2, 0}));
    EXPECT_FALSE(AvCharHasDancer(10));
    // A view that goes takes its dancers along.
    view->m_dataVisible.profession = 7;
    view->PlayEmote(Action(view, 5, {dance, 0x2, 0}));
    EXPECT_TRUE(AvCharHasDancer(10));
    // The view must not be used after this, so the last check asks by agent id.
    ManagerRemoveView(view);
    EXPECT_FALSE(AvCharHasDancer(10));
}
