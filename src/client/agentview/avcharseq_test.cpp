// Sequences of a character view with a model written by the test model writer: the start when the
// view is drawn with its end and footfall triggers at the played speed, what follows each
// animation's end, the triggers' state bits, held strikes, hit points, idle variations, seats,
// scripted sequences, the cast's end and the fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avapi_test.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avfootprint.h"
#include "client/agentview/avprojectile.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "engine/const/constmisc.h"
#include "engine/model/mdltest_test.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;

namespace {

// The model's archive id and the sequence keys that the tests pass by hand. Each key must match an
// entry in the model description in SetUp, because a view can only find a sequence whose key the
// model holds.
const uint32_t SEQ_TEST_MODEL_ID = 0x5A31;
const uint32_t SEQ_TEST_SCRIPT_KEY = 0x12345678;
const uint32_t SEQ_TEST_SEAT_KEY = 0xB0C99972;  // seat 1
const uint32_t SEQ_TEST_STRIKE_KEY = 0x22222222;
// PlayAnimation's last argument is the seconds to fit a sequence into: 1.0 makes a 2 second
// sequence run at speed 2. Infinity stands for no such time.
const float SEQ_TEST_NO_DURATION = std::numeric_limits<float>::infinity();

// Builds the key from the animation's own table entry at stance 0, so the model's sequences and
// the tests' expectations follow the table rather than copied numbers.
uint32_t SeqTestAnimKey(uint32_t animation) {
    return CharAnimStanceKey(CharAnimGetInfo(animation)->keyA, 0);
}

// One sequence of the test model. Several entries may share a key and then count as variations of
// it, in the order in which they are written.
struct SeqTestSequence {
    uint32_t key;
    uint32_t lengthUnits;  // 100000 a second
    std::vector<std::pair<uint32_t, uint32_t>> events;  // time units, event id
};

// The model description: sequences sorted by key as a file holds them, their events in one list.
std::string SeqTestModel(std::vector<SeqTestSequence> seqs) {
    // The sort has to be stable. Sequences with one key keep their written order, and the tests
    // rely on it: the script key's second variation is the 3 second one, and the four strikes are
    // addressed as first + 0 to first + 3.
    std::stable_sort(seqs.begin(), seqs.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    std::ostringstream events, sequences;
    size_t eventCount = 0;
    for (const SeqTestSequence& seq : seqs) {
        // Each sequence owns the half-open range from first to endEvent in the shared event list.
        // The running idle's two events give a range such as 4 to 6, and a sequence without events
        // gets two equal numbers.
        size_t first = eventCount;
        for (const auto& event : seq.events)
            events << (eventCount++ ? "," : "") << "[" << event.first << "," << event.second << "]";
        // The write position is still 0 only before the first entry, so every entry but that one
        // is preceded by a comma.
        sequences << (sequences.tellp() > 0 ? "," : "") << "{\"key\":" << seq.key << ",\"end\":" << seq.lengthUnits
                  << ",\"first\":" << first << ",\"endEvent\":" << eventCount << "}";
    }
    // A triangle of geometry makes the model one that builds.
    return R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
                 "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
               "textures": ["t.tex"], "skeleton": {"actionPoints": [[1595533979, 0, 0, 0, 0, 0], [36543, 0, 0, 0, 0, 0]],
                                                   "events": [)" +
           events.str() + "], \"sequences\": [" + sequences.str() + "]}}";
}

// Gives each test the same model and reaches into a view's trigger list. Delays are read relative
// to the trigger clock, which moves only when a test calls TriggerUpdate, so exact comparisons of
// times hold.
class AvCharSeqTest : public AvTest {
protected:
    // The base fixture is set up before the model goes into the archive. The model text is built
    // once per process, but it is put into the archive again for each test. Event ids 2 and 6 are
    // the idle's two footfalls, 1 is a strike's hit moment and 21 its end.
    void SetUp() override {
        AvTest::SetUp();
        // Written once: the writer runs on the Linux side.
        static const std::string model = MdlTestWrite(SeqTestModel({
            {SeqTestAnimKey(2), 200000, {{50000, 2}, {150000, 6}}},
            {SeqTestAnimKey(13), 100000, {}},
            {SeqTestAnimKey(17), 100000, {}},
            {SeqTestAnimKey(56), 100000, {}},
            {SeqTestAnimKey(57), 100000, {}},
            {SeqTestAnimKey(58), 100000, {}},
            {SEQ_TEST_SEAT_KEY, 100000, {}},
            {SEQ_TEST_SCRIPT_KEY, 100000, {}},
            {SEQ_TEST_SCRIPT_KEY, 300000, {}},
            {SeqTestAnimKey(41), 160000, {{80000, 1}}},
            {0x31939CBB, 100000, {}},  // the plain dance
            {SEQ_TEST_STRIKE_KEY, 200000, {{120000, 1}}},
            {SEQ_TEST_STRIKE_KEY, 200000, {{97000, 1}}},
            {SEQ_TEST_STRIKE_KEY, 200000, {{90000, 1}}},
            {SEQ_TEST_STRIKE_KEY, 200000, {{50000, 1}, {150000, 21}}},
        }));
        PutArchiveFile(SEQ_TEST_MODEL_ID, model);
    }

    // A character standing at (50, 50) whose view shows the test model.
    static CCharView* AddModelChar(AgentId agent) { return AddCharShowing(agent, SEQ_TEST_MODEL_ID); }

    // Rendering is what starts a newly chosen sequence and schedules its end and footfalls, so a
    // test must draw before it looks for them. Render hands out model handles that the caller has
    // to close.
    static void Draw(CCharView* view) {
        TArray<HGrModel> models;
        view->Render(false, 0, &models);
        for (HGrModel model : models)
            HandleClose(model);
    }

    // The pending triggers of `kind`: their delays from now and first arguments, in due order.
    static std::vector<std::pair<float, uintptr_t>> Pending(CCharView* view, uint32_t kind) {
        // Fired triggers may still be on the list and are skipped. The queue holds absolute due
        // times, so the clock is subtracted to get a delay. The list is not relied on to be in due
        // order, hence the sort, which orders equal delays by their first argument.
        std::vector<std::pair<float, uintptr_t>> pending;
        for (CTrigger* t = view->m_triggerList.Head(); t; t = view->m_triggerList.Next(t)) {
            if (t->type == kind && !t->fired)
                pending.push_back({float(t->queueLink.m_priority - TriggerGetClock()), t->value});
        }
        std::sort(pending.begin(), pending.end());
        return pending;
    }

    // The head is read afresh in each pass instead of following a saved link, so the loop ends
    // only because cancelling takes the trigger off the list.
    static void CancelAll(CCharView* view) {
        while (CTrigger* trigger = view->m_triggerList.Head())
            TriggerCancel(trigger);
    }

    // Runs the trigger at once without moving the clock, so the delays of other pending triggers
    // stay as they were. When there is none of this kind, the assertion leaves only this helper
    // and the calling test goes on.
    static void Fire(CCharView* view, uint32_t kind) {
        CTrigger* trigger = view->FindTrigger(kind);
        ASSERT_NE(nullptr, trigger) << kind;
        TriggerFire(trigger);
    }
};

// Triggers carry plain integers, so a float argument travels as its bit pattern: 0.25 becomes
// 0x3E800000. Copying the bytes avoids the undefined behaviour of a pointer cast.
uint32_t SeqTestFloatWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

}  // namespace

TEST_F(AvCharSeqTest, DrawingStartsTheSequenceWithItsEndAndFootfallsAtThePlayedSpeed) {
    CCharView* view = AddModelChar(11);
    ASSERT_NE(nullptr, view);
    // The animation data taken from the built model resolved the running idle.
    ASSERT_NE(nullptr, view->m_animData);
    EXPECT_EQ(2u, view->m_animation);
    EXPECT_EQ(SeqTestAnimKey(2), view->m_seqId);
    view->m_viewFlags |= CHAR_VIEW_OWN_PLAYER;  // footfalls are heard off game maps for the own character
    // Chosen again after the flag is set, so that the next draw starts it as the own character's
    // sequence and schedules the footfalls.
    view->PlayAnim(2);
    ASSERT_EQ(SeqTestAnimKey(2), view->m_seqId);
    EXPECT_EQ(2.0f, view->m_seqLength);
    Draw(view);
    // The draw has consumed the request. If the flags stayed set, each further draw would start
    // the sequence over.
    EXPECT_FALSE(view->m_viewFlags & (CHAR_VIEW_NEW_SEQUENCE | CHAR_VIEW_RESTART_SEQUENCE));
    using Due = std::vector<std::pair<float, uintptr_t>>;
    EXPECT_EQ((Due{{0.5f, 0}, {1.5f, 1}}), Pending(view, CHAR_TRIGGER_FOOTSTEP));
    EXPECT_EQ((Due{{2.0f, 2}}), Pending(view, CHAR_TRIGGER_SEQUENCE_END));
    EXPECT_EQ(CHAR_ANIM_END_PENDING | CHAR_ANIM_FOOTSTEP_PENDING,
              view->m_animState & (CHAR_ANIM_END_PENDING | CHAR_ANIM_FOOTSTEP_PENDING));

    // Twice as fast: the old triggers go, the new ones come at half the times.
    view->PlayAnimation(2, view->m_seqId, view->m_seqIndex, 1.0f);
    // 2 seconds of sequence fitted into 1.0 second give speed 2, and every event time is divided
    // by it: 0.5 becomes 0.25 and 1.5 becomes 0.75.
    EXPECT_EQ(2.0f, view->m_animScale);
    Draw(view);
    EXPECT_EQ((Due{{0.25f, 0}, {0.75f, 1}}), Pending(view, CHAR_TRIGGER_FOOTSTEP));
    EXPECT_EQ((Due{{1.0f, 2}}), Pending(view, CHAR_TRIGGER_SEQUENCE_END));

    // Another character's steps are not heard here: only the end is scheduled.
    view->m_viewFlags &= ~CHAR_VIEW_OWN_PLAYER;
    view->PlayAnim(2);
    Draw(view);
    EXPECT_TRUE(Pending(view, CHAR_TRIGGER_FOOTSTEP).empty());
    EXPECT_FALSE(view->m_animState & CHAR_ANIM_FOOTSTEP_PENDING);
    EXPECT_EQ((Due{{2.0f, 2}}), Pending(view, CHAR_TRIGGER_SEQUENCE_END));

    // The end comes after the sequence's length and the idle starts over.
    TriggerUpdate(2.0f);
    EXPECT_EQ(2u, view->m_animation);
    // The idle follows itself, so the animation number alone proves nothing. The cleared bit shows
    // that the end has fired, and the new-sequence flag shows that a restart waits for the next
    // draw, which will schedule the next end.
    EXPECT_FALSE(view->m_animState & CHAR_ANIM_END_PENDING);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_NEW_SEQUENCE);
}

// Calls OnSequenceEnd directly for each row, so neither drawing nor the clock takes part. A row
// gives the ended animation, whether the character was alert, and the animation expected next.
TEST_F(AvCharSeqTest, EachAnimationsEndLeadsToItsFollower) {
    CCharView* view = AddModelChar(12);
    ASSERT_NE(nullptr, view);
    struct Case {
        uint32_t ended;
        bool alert;
        uint32_t next;  // 99: the alert idle, 3 or 7
    } cases[] = {
        {0, false, 0},   {1, false, 1},   {2, false, 2},   {3, false, 2},   {3, true, 99},  {4, false, 0},
        {5, false, 1},   {6, false, 2},   {7, false, 3},   {12, false, 2},  {58, false, 2}, {59, false, 2},
        {13, false, 13}, {60, false, 60}, {17, false, 17}, {35, false, 35}, {41, false, 99}, {52, false, 99},
        {8, false, 2},   {16, false, 2},  {33, false, 2},  {55, false, 2},  {56, false, 57}, {57, false, 57},
        {21, false, 21}, {53, false, 53},
    };
    for (const Case& c : cases) {
        // Some rows leave the character alert, as the ends of 41 and 52 do, so each row starts
        // from the calm state and enters alert only when it asks to.
        view->LeaveAlert(false);
        if (c.alert)
            view->EnterAlert();
        // These two loops play whatever sequence they are given, so a key and index are passed.
        // The other animations find their sequence through PlayAnim.
        if (c.ended == 13 || c.ended == 60)
            view->PlayAnimation(c.ended, SEQ_TEST_SCRIPT_KEY, 1, SEQ_TEST_NO_DURATION);
        else
            view->PlayAnim(c.ended);
        uint32_t key = view->m_seqId;
        int32_t index = view->m_seqIndex;
        // Choosing the animation above has set these flags. They are cleared so that what is found
        // afterwards comes from the end alone.
        view->m_viewFlags &= ~(CHAR_VIEW_NEW_SEQUENCE | CHAR_VIEW_RESTART_SEQUENCE);
        view->OnSequenceEnd(c.ended);
        if (c.next == 99) {
            EXPECT_TRUE(view->m_animation == 3 || view->m_animation == 7) << c.ended << ": " << view->m_animation;
        } else {
            EXPECT_EQ(c.next, view->m_animation) << c.ended;
        }
        // An animation that follows itself normally starts over and raises the new-sequence flag.
        // 21 and 53 are the exception: they stay as they are and raise nothing.
        bool restarts = c.next == c.ended && c.ended != 21 && c.ended != 53;
        EXPECT_EQ(restarts || c.next != c.ended, (view->m_viewFlags & CHAR_VIEW_NEW_SEQUENCE) != 0) << c.ended;
        // A restarted loop must keep the very sequence it was playing. Resolving it anew from the
        // animation number could change the key or the variation.
        if (c.ended == 13 || c.ended == 60 || c.ended == 17) {
            EXPECT_EQ(key, view->m_seqId) << c.ended;
            EXPECT_EQ(index, view->m_seqIndex) << c.ended;
        }
        // Alert is expected if the row began with it or if the ended animation lies in 41 to 52.
        // In this table that means rows 41 and 52, whose ends turn alert on by themselves.
        EXPECT_EQ(c.alert || (c.ended >= 41 && c.ended <= 52), (view->m_viewFlags & CHAR_VIEW_ALERT) != 0) << c.ended;
    }
    view->LeaveAlert(false);
}

// Two actions are queued because one would not show that the whole queue is finished. The death
// message must come exactly once however many actions were waiting.
TEST_F(AvCharSeqTest, TheDyingEndFinishesTheQueueAndTellsTheControlledPlayer) {
    CAvUiCapture ui({{UI_MSG_AGENT_DEATH_SHOWN, 0}});
    CCharView* view = AddModelChar(13);
    ASSERT_NE(nullptr, view);
    view->QueueAction(12);
    view->QueueAction(12);
    // Marks the view as the controlled character's, whose death is reported to the UI.
    view->m_viewFlags |= CHAR_VIEW_CONTROLLED;
    view->OnSequenceEnd(CHAR_ANIM_DYING);
    EXPECT_EQ(nullptr, view->m_actionQueue.Head());
    EXPECT_EQ(1u, ui.Of(UI_MSG_AGENT_DEATH_SHOWN).size());
}

TEST_F(AvCharSeqTest, PendingTriggersKeepTheirKindsStateBits) {
    CCharView* view = AddModelChar(14);
    ASSERT_NE(nullptr, view);
    // Starting the idle may have set other bits, and the comparisons below are for the whole word.
    view->m_animState = 0;
    view->AddTrigger(CHAR_TRIGGER_FOOTSTEP, 1.0f, 0);
    view->AddTrigger(CHAR_TRIGGER_FOOTSTEP, 2.0f, 1);
    view->AddTrigger(CHAR_TRIGGER_MAIN_FOLLOW_UP, 1.0f);
    view->AddTrigger(CHAR_TRIGGER_OFF_FOLLOW_UP, 1.0f);
    // Four triggers of three kinds set three bits, as both footfalls share one. Cancelling the
    // first footfall therefore leaves the bit set, and cancelling the second clears it.
    EXPECT_EQ(0x380u, view->m_animState);
    view->CancelFirstTrigger(CHAR_TRIGGER_FOOTSTEP);
    EXPECT_TRUE(view->m_animState & CHAR_ANIM_FOOTSTEP_PENDING);
    view->CancelFirstTrigger(CHAR_TRIGGER_FOOTSTEP);
    EXPECT_FALSE(view->m_animState & CHAR_ANIM_FOOTSTEP_PENDING);
    view->CancelTriggers(CHAR_TRIGGER_MAIN_FOLLOW_UP);
    EXPECT_EQ(CHAR_ANIM_OFF_FOLLOW_UP, view->m_animState);

    // A firing trigger clears its bits only when it was the last of its kind.
    view->AddTrigger(CHAR_TRIGGER_SEQUENCE_END, 1.0f, 63);
    view->AddTrigger(CHAR_TRIGGER_SEQUENCE_END, 2.0f, 63);
    // The clock goes to 1.0 and fires the first end while the one due at 2.0 still waits, so the
    // bit stays. The next second fires that one and the bit goes.
    TriggerUpdate(1.0f);
    EXPECT_TRUE(view->m_animState & CHAR_ANIM_END_PENDING);
    TriggerUpdate(1.0f);
    EXPECT_FALSE(view->m_animState & CHAR_ANIM_END_PENDING);

    // A trigger holding actions is not cancelled, and its bits stay.
    view->AddTrigger(CHAR_TRIGGER_SEQUENCE_END, 5.0f, 63);
    ActionChar* action = view->QueueAction(12);
    // Linking the action by hand makes the trigger responsible for it. Cancelling such a trigger
    // would leave the action with nothing to finish it.
    view->FindTrigger(CHAR_TRIGGER_SEQUENCE_END)->actions.Link(action);
    view->CancelTriggers(CHAR_TRIGGER_SEQUENCE_END);
    EXPECT_NE(nullptr, view->FindTrigger(CHAR_TRIGGER_SEQUENCE_END));
    EXPECT_TRUE(view->m_animState & CHAR_ANIM_END_PENDING);
    view->FinishAction(action);
}

// A held strike travels as a key and one packed word. Each row gives the word and what must play
// when the trigger fires: the given sequence, or one found from the animation when the override
// bit is set or no key came.
TEST_F(AvCharSeqTest, AHeldStrikePlaysItsSequenceOrResolvesItAnew) {
    CCharView* view = AddModelChar(15);
    ASSERT_NE(nullptr, view);
    struct Case {
        uint32_t kind;
        uint32_t key;
        uint32_t b;
        uint32_t animation;
        uint32_t seqKey;
        int32_t index;  // -2: as resolved
    } cases[] = {
        // Attack: animation in bits 24..31, index below; the override bit (23) matches none.
        {CHAR_TRIGGER_MAIN_FOLLOW_UP, SEQ_TEST_SCRIPT_KEY, (58u << 24) | (3u << 16) | 1, 58, SEQ_TEST_SCRIPT_KEY, 1},
        {CHAR_TRIGGER_MAIN_FOLLOW_UP, 0, (58u << 24) | 1, 58, 0, -1},
        {CHAR_TRIGGER_MAIN_FOLLOW_UP, SEQ_TEST_SCRIPT_KEY, (57u << 24) | (1u << 23) | 1, 57, SeqTestAnimKey(57), -2},
        // Skill: animation in bits 16..23, the override bit 24.
        {CHAR_TRIGGER_OFF_FOLLOW_UP, SEQ_TEST_SCRIPT_KEY, (57u << 16) | 0, 57, SEQ_TEST_SCRIPT_KEY, 0},
        {CHAR_TRIGGER_OFF_FOLLOW_UP, SEQ_TEST_SCRIPT_KEY, (1u << 24) | (58u << 16), 58, SeqTestAnimKey(58), -2},
    };
    for (const Case& c : cases) {
        view->AddTrigger(c.kind, 0, c.key, c.b);
        Fire(view, c.kind);
        EXPECT_EQ(c.animation, view->m_animation);
        EXPECT_EQ(c.seqKey, view->m_seqId) << std::hex << c.b;
        // A key of 0 makes the index -1 even though the word carries 1. For -2 the expected index
        // is looked up through ResolveAnimation. The model has one sequence each for 57 and 58, so
        // a second lookup gives the same answer.
        if (c.index != -2) {
            EXPECT_EQ(c.index, view->m_seqIndex) << std::hex << c.b;
        } else {
            uint32_t key = 0;
            int32_t index = -1;
            ASSERT_TRUE(view->ResolveAnimation(c.animation, &key, &index));
            EXPECT_EQ(index, view->m_seqIndex);
        }
    }
}

// The action passes through two triggers. Firing the release hands it to a hit point trigger, and
// firing that one finishes it. Until then the queue waits and the UI hears nothing.
TEST_F(AvCharSeqTest, ReleaseThenHitPointFinishTheHeldCastAndNotifyTheUi) {
    CAvUiCapture ui({{UI_MSG_SKILL_ACTIVATION_DONE, 2}});
    CCharView* view = AddModelChar(16);
    ASSERT_NE(nullptr, view);
    view->m_skillId = 77;
    view->m_streakClass = 3;
    view->QueueAction(17);  // a cast's release that notifies at the hit point
    view->PlayActions();
    ASSERT_TRUE(view->m_animState & CHAR_ANIM_QUEUE_WAITS);
    CTrigger* release = view->FindTrigger(CHAR_TRIGGER_CAST_RELEASE);
    ASSERT_NE(nullptr, release);
    TriggerFire(release);
    CTrigger* hit = view->FindTrigger(CHAR_TRIGGER_HIT_POINT);
    ASSERT_NE(nullptr, hit);
    EXPECT_FALSE(hit->actions.IsEmpty());
    EXPECT_TRUE(ui.Of(UI_MSG_SKILL_ACTIVATION_DONE).empty());
    TriggerFire(hit);
    EXPECT_FALSE(view->m_animState & CHAR_ANIM_QUEUE_WAITS);
    EXPECT_EQ(nullptr, view->m_actionSidelineQueue.Head());
    // The message carries agent 16 and skill 77, so the skill id has to be read before it is reset
    // to 0, which the next check expects.
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{16, 77}}), ui.Of(UI_MSG_SKILL_ACTIVATION_DONE));
    EXPECT_EQ(0u, view->m_skillId);
    EXPECT_EQ(0u, view->m_streakClass);
}

// Arming replaces the timer already pending, so there is exactly one after each call. The delay is
// random, from 5 to 15 seconds here and up to 20 for a player's character.
TEST_F(AvCharSeqTest, IdleVariationsFollowTheIdleAndRearmTheTimer) {
    CCharView* view = AddModelChar(17);
    ASSERT_NE(nullptr, view);
    for (int i = 0; i < 20; ++i) {
        view->ArmIdleTimer();
        auto pending = Pending(view, CHAR_TRIGGER_IDLE);
        ASSERT_EQ(1u, pending.size());
        EXPECT_GE(pending[0].first, 5.0f);
        EXPECT_LE(pending[0].first, 15.0f);
    }
    view->m_playerId = 9;
    float longest = 0;
    // A single short delay would fit either range. The longest of 50 draws is what shows that a
    // player's range really goes beyond 15 seconds.
    for (int i = 0; i < 50; ++i) {
        view->ArmIdleTimer();
        longest = std::max(longest, Pending(view, CHAR_TRIGGER_IDLE)[0].first);
    }
    EXPECT_GT(longest, 15.0f);
    EXPECT_LE(longest, 20.0f);
    view->m_playerId = 0;
    struct Case {
        uint32_t idle, variation;
    } cases[] = {{0, 4}, {1, 5}, {2, 6}, {3, 3}};
    // Each idle has its own variation, 0 to 4, 1 to 5 and 2 to 6, while the alert idle 3 plays
    // itself again. Every firing must leave one new timer, or the variations would stop after the
    // first.
    for (const Case& c : cases) {
        view->PlayAnim(c.idle);
        Fire(view, CHAR_TRIGGER_IDLE);
        EXPECT_EQ(c.variation, view->m_animation) << c.idle;
        EXPECT_EQ(1u, Pending(view, CHAR_TRIGGER_IDLE).size());
    }
}

TEST_F(AvCharSeqTest, SeatsScriptsAndTheCastEndPlayTheirSequences) {
    CCharView* view = AddModelChar(18);
    ASSERT_NE(nullptr, view);
    // Seat 1 has its own sequence; seat 2's key is missing and seat 9 is past the table.
    for (uint8_t seat : {1, 2, 9}) {
        // PlaySeated does nothing for a character already seated, so the flag is cleared and the
        // idle played before each seat. Without a usable key the character still counts as seated
        // and gets animation 16, only with no sequence.
        view->m_viewFlags &= ~CHAR_VIEW_SEATED;
        view->m_dataVisible.seat = seat;
        view->PlayAnim(2);
        view->PlaySeated(true);
        EXPECT_EQ(16u, view->m_animation);
        EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_SEATED);
        EXPECT_EQ(seat == 1 ? SEQ_TEST_SEAT_KEY : CHAR_ANIM_KEY_NONE, view->m_seqId) << int(seat);
    }
    view->PlayAnim(2);
    view->PlaySeated(false);  // still seated: stays
    EXPECT_EQ(2u, view->m_animation);

    // The variation counts from 1, so 2 means the second sequence with this key, at first + 1 in
    // the model and 3 seconds long.
    EXPECT_TRUE(view->PlayScriptSequence(SEQ_TEST_SCRIPT_KEY, true, 2));
    EXPECT_EQ(60u, view->m_animation);
    uint32_t first = 0, count = 0;
    ModelSeqFind(view->m_model, SEQ_TEST_SCRIPT_KEY, &count, &first);
    EXPECT_EQ(int32_t(first + 1), view->m_seqIndex);
    EXPECT_EQ(3.0f, view->m_seqLength);
    EXPECT_FALSE(view->PlayScriptSequence(0x0BADBEEF, false, 0));
    view->EndScriptLoop();
    EXPECT_EQ(2u, view->m_animation);
    view->PlayAnim(61);  // above the scripts' priority
    EXPECT_FALSE(view->PlayScriptSequence(SEQ_TEST_SCRIPT_KEY, false, 1));
    // No script loop is running here, so ending one must leave the animation alone.
    view->EndScriptLoop();
    EXPECT_EQ(61u, view->m_animation);

    // The cast's end plays for the time the trigger carries, once the cast runs.
    view->PlayAnim(56);
    ASSERT_TRUE(view->m_animState & CHAR_ANIM_CASTING);
    view->AddTrigger(CHAR_TRIGGER_CAST_TIME, 0, SeqTestFloatWord(0.25f));
    Fire(view, CHAR_TRIGGER_CAST_TIME);
    EXPECT_EQ(58u, view->m_animation);
    // The end sequence is 1 second long and the trigger carries 0.25 seconds, so it runs at speed
    // 4.
    EXPECT_EQ(4.0f, view->m_animScale);
}

TEST_F(AvCharSeqTest, AFadeJumpsOrRunsAtItsRate) {
    CCharView* view = AddModelChar(19);
    ASSERT_NE(nullptr, view);
    view->SetFade(0.5f, 0);
    EXPECT_EQ(127u, view->m_alpha);
    EXPECT_TRUE(view->m_flags & VIEW_FLAG_KEEP_ALPHA);
    EXPECT_EQ(0.0f, view->m_fadeRate);
    view->SetFade(1.0f, 2000);
    EXPECT_EQ(0.25f, view->m_fadeRate);
    EXPECT_EQ(127u, view->m_alpha);
    view->Update(2.0f);
    EXPECT_EQ(255u, view->m_alpha);
    EXPECT_FALSE(view->m_flags & VIEW_FLAG_KEEP_ALPHA);
}

// The rows form a chain and cannot be reordered. Each effect stores its new status in the view,
// and a row with status 0 leaves the stance that the row before it entered.
TEST_F(AvCharSeqTest, StanceStatusBitsPlayTheirEnteringAndLeavingAnimations) {
    CCharView* view = AddModelChar(20);
    ASSERT_NE(nullptr, view);
    struct Case {
        uint32_t status;
        bool seated;  // seated by PlaySeated
        uint32_t animation;
    } cases[] = {
        {0x1000, false, 14}, {0, false, 16}, {0x1000, true, 14}, {0, true, 14},
        {0x2000, false, 10}, {0, false, 11}, {0x4000, false, 8}, {0, false, 9},
    };
    for (const Case& c : cases) {
        // Set by hand for each row, because leaving 0x1000 depends on it: 16 plays when the flag
        // is clear, while a seated character has 14 either way.
        view->m_viewFlags = c.seated ? view->m_viewFlags | CHAR_VIEW_SEATED : view->m_viewFlags & ~CHAR_VIEW_SEATED;
        IAgentView::EffectChar* effect = view->QueueEffect(18);
        effect->arg[0] = c.status;
        view->PlayEffect(effect);
        EXPECT_EQ(c.animation, view->m_animation) << std::hex << c.status;
        EXPECT_EQ(c.status, view->m_dataVisible.status);
    }
}

// With an interval of 2.0 seconds each strike must land at 1.0, and its release comes 0.05 seconds
// earlier. The four variations differ only in where their own hit event lies, and that decides
// between changing the speed and waiting in the ready pose first.
TEST_F(AvCharSeqTest, StrikesHitAtHalfTheIntervalWhateverTheirHitEvent) {
    CCharView* view = AddModelChar(22);
    ASSERT_NE(nullptr, view);
    uint32_t first = 0, count = 0;
    ModelSeqFind(view->m_model, SEQ_TEST_STRIKE_KEY, &count, &first);
    ASSERT_EQ(4u, count);
    using Due = std::vector<std::pair<float, uintptr_t>>;
    struct Case {
        float hitEvent;
        bool heldBack;
        float scaleOrHold;  // the speed of a sequence played at once, the ready pose's time of one held back
    } cases[] = {{1.2f, false, 1.2f}, {0.97f, false, 0.97f}, {0.9f, true, 0.1f}, {0.5f, true, 0.5f}};
    for (uint32_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        CancelAll(view);
        CharStrike strike = view->PlayStrike(41, SEQ_TEST_STRIKE_KEY, int32_t(first + i), false, 2.0f, 1);
        EXPECT_EQ(1.0f, strike.hitTime);
        EXPECT_EQ(Due({{1.0f, 0}}), Pending(view, CHAR_TRIGGER_HIT_POINT)) << c.hitEvent;
        EXPECT_EQ(Due({{0.95f, 0}}), Pending(view, CHAR_TRIGGER_CAST_RELEASE)) << c.hitEvent;
        // A late or only slightly early hit event is met by speed: 1.2 seconds played at 1.2 lands
        // at 1.0, and the 2 second sequence then lasts about 1.67. An event at 0.97 is slowed down
        // to 0.97 in the same way.
        if (!c.heldBack) {
            EXPECT_EQ(41u, view->m_animation);
            EXPECT_FLOAT_EQ(c.scaleOrHold, view->m_animScale) << c.hitEvent;
            EXPECT_FLOAT_EQ(2.0f / c.scaleOrHold, strike.duration);
            EXPECT_TRUE(Pending(view, CHAR_TRIGGER_MAIN_FOLLOW_UP).empty());
            continue;
        }
        // An event that is clearly early is not slowed down. Pose 35 fills the gap, so an event at
        // 0.9 waits 0.1 seconds and one at 0.5 waits 0.5, and the strike then runs at normal
        // speed.
        EXPECT_EQ(35u, view->m_animation) << c.hitEvent;
        EXPECT_EQ(2.0f, strike.duration);
        auto held = Pending(view, CHAR_TRIGGER_MAIN_FOLLOW_UP);
        ASSERT_EQ(1u, held.size());
        EXPECT_FLOAT_EQ(c.scaleOrHold, held[0].first);
        CTrigger* trigger = view->FindTrigger(CHAR_TRIGGER_MAIN_FOLLOW_UP);
        // The word keeps the animation in bits 24 to 31, PlayStrike's last argument from bit 16
        // and the sequence index at the bottom, the layout that the main follow-up trigger unpacks
        // when it fires.
        EXPECT_EQ(((41u << 8 | 1u) << 16) | (first + i), CharTriggerArgB(trigger));
        // Its moment plays the strike at its own speed.
        TriggerFire(trigger);
        EXPECT_EQ(41u, view->m_animation);
        EXPECT_EQ(int32_t(first + i), view->m_seqIndex);
        EXPECT_EQ(1.0f, view->m_animScale);
    }
    // The last one ends at its end event, moved by the hold.
    EXPECT_EQ(Due({{2.0f, 0}}), Pending(view, CHAR_TRIGGER_HELD_END));
    // The delays still count from the start of the strike, because firing the held trigger did not
    // move the clock. For the held end that is the event at 1.5 plus the 0.5 of waiting.
    EXPECT_EQ(Due({{0.9f, 0}, {1.95f, 0}}), Pending(view, CHAR_TRIGGER_IMPACT_SOUND));
}

TEST_F(AvCharSeqTest, AnAttackBeforeAnyTimingPlaysAtItsOwnSpeed) {
    CCharView* view = AddModelChar(23);
    ASSERT_NE(nullptr, view);
    using Due = std::vector<std::pair<float, uintptr_t>>;
    view->QueueAction(3);
    view->PlayActions();
    EXPECT_EQ(41u, view->m_animation);
    EXPECT_EQ(1.0f, view->m_animScale);
    auto hit = Pending(view, CHAR_TRIGGER_HIT_POINT);
    ASSERT_EQ(1u, hit.size());
    // With no interval set there is no moment to aim for, so the hit falls at the sequence's own
    // event, 80000 units or 0.8 seconds.
    EXPECT_FLOAT_EQ(0.8f, hit[0].first);
    EXPECT_EQ(nullptr, view->m_actionQueue.Head());

    // With a timing of 2 seconds the hit event at 0.8 s comes early: the ready pose first.
    CancelAll(view);
    view->m_attackInterval = 2.0f;
    view->m_attackModifier = 1.0f;
    view->QueueAction(3);
    view->PlayActions();
    EXPECT_EQ(35u, view->m_animation);
    EXPECT_EQ(Due({{1.0f, 0}}), Pending(view, CHAR_TRIGGER_HIT_POINT));
    auto held = Pending(view, CHAR_TRIGGER_MAIN_FOLLOW_UP);
    ASSERT_EQ(1u, held.size());
    EXPECT_FLOAT_EQ(0.2f, held[0].first);

    // A flagged attack takes a longer interval and hits at 0.4 of it.
    CancelAll(view);
    ActionChar* flagged = view->QueueAction(3);
    flagged->arg[3] = 1;
    view->PlayActions();
    // 1.0 is 0.4 of 2.5, so the interval of 2.0 has grown to 2.5 seconds. An ordinary attack also
    // hits at 1.0 here, and it is the end below that tells the two apart.
    EXPECT_EQ(Due({{1.0f, 0}}), Pending(view, CHAR_TRIGGER_HIT_POINT));
    // Its end comes 0.3 of the interval after the hit point, moved by the 0.2 s of the ready pose.
    auto end = Pending(view, CHAR_TRIGGER_HELD_END);
    ASSERT_EQ(1u, end.size());
    // 0.3 of 2.5 is 0.75, which puts the end at 1.75, and the wait of 0.2 moves it to 1.95.
    EXPECT_FLOAT_EQ(1.95f, end[0].first);
}

TEST_F(AvCharSeqTest, AFootfallLeavesAFootprintWhereTheCharacterStands) {
    CCharView* view = AddModelChar(24);
    ASSERT_NE(nullptr, view);
    TArray<uint32_t> prints;
    uint32_t vertices = 0;
    // The chunk has no prints beforehand, so the single one counted at the end must come from this
    // step.
    EXPECT_FALSE(FootprintTestChunk(0, 0, &prints, &vertices));
    view->AddTrigger(CHAR_TRIGGER_FOOTSTEP, 0, 1);
    Fire(view, CHAR_TRIGGER_FOOTSTEP);
    ASSERT_TRUE(FootprintTestChunk(0, 0, &prints, &vertices));
    EXPECT_EQ(1u, prints.Count());
}

// The target's wait is held for the 1.0 second flight whether or not something is seen flying. An
// effect number at or past the table's size launches no projectile, yet agent 31 must still be
// released on time.
TEST_F(AvCharSeqTest, ARangedHitPointLaunchesItsProjectileAndHoldsTheTargetsWaitForTheFlight) {
    CCharView* view = AddModelChar(25);
    ASSERT_NE(nullptr, view);
    using Due = std::vector<std::pair<float, uintptr_t>>;
    struct Case {
        uint32_t effect;
        uint32_t flying;
    } cases[] = {{1, 1}, {CONST_EFFECTS, 0}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        AvCharFireProjectile(25, {{300, 300}, 0, 0}, 1.0f, c.effect, 31);
        view->PlayActions();
        Fire(view, CHAR_TRIGGER_HIT_POINT);
        EXPECT_EQ(c.flying, ProjectileTestCount()) << c.effect;
        EXPECT_EQ(Due({{1.0f, 31}}), Pending(view, CHAR_TRIGGER_KEY_RELEASE));
        TArray<HGrModel> models;
        // 1.5 seconds outlast the flight, so this row's projectile is gone before the next row
        // counts.
        ProjectileUpdateAll(1.5f, &models);
        CancelAll(view);
    }
}

TEST_F(AvCharSeqTest, AHitPointPlaysTheEffectsThatWaitedForItsAction) {
    CCharView* attacker = AddModelChar(26);
    CCharView* victim = AddModelChar(27);
    ASSERT_NE(nullptr, attacker);
    ASSERT_NE(nullptr, victim);
    victim->m_dataVisible.stat[AV_CHAR_STAT_HEALTH].value = 1.0f;
    victim->m_dataVisible.stat[AV_CHAR_STAT_HEALTH].value2 = 1.0f;
    attacker->QueueAction(22);  // a held hit that notifies
    // The order matters. The attacker's action is queued first and then named as the open one, so
    // that the effect queued next is tied to it. The open action is cleared right after, so that
    // later effects are not tied to it too.
    AvCharSetOpenAction(26, 22);
    IAgentView::EffectChar* damage = victim->QueueEffect(2);
    AvCharSetOpenAction(0, 0);
    ASSERT_NE(nullptr, damage->action);
    float quarter = -0.25f;
    // The effect carries its change as the bits of a float, here a loss of a quarter of full
    // health.
    std::memcpy(&damage->arg[2], &quarter, sizeof(quarter));
    attacker->PlayActions();
    victim->PlayDueEffects();  // the damage waits for its action
    EXPECT_EQ(1.0f, victim->m_dataVisible.stat[AV_CHAR_STAT_HEALTH].Fraction());
    // Cleared so that the alert checked at the end can only come from the blow landing.
    attacker->LeaveAlert(false);
    Fire(attacker, CHAR_TRIGGER_HIT_POINT);
    EXPECT_EQ(0.75f, victim->m_dataVisible.stat[AV_CHAR_STAT_HEALTH].Fraction());
    EXPECT_EQ(nullptr, victim->m_effectQueue.Head());
    EXPECT_TRUE(attacker->m_viewFlags & CHAR_VIEW_ALERT);  // the attacker of a blow that landed
    EXPECT_TRUE(victim->m_viewFlags & CHAR_VIEW_ALERT);
}

TEST_F(AvCharSeqTest, EmotesPlayTheirVariantUnlessSomethingMoreImportantRuns) {
    CCharView* view = AddModelChar(28);
    ASSERT_NE(nullptr, view);
    uint32_t first = 0, count = 0;
    ModelSeqFind(view->m_model, SEQ_TEST_SCRIPT_KEY, &count, &first);
    // Queues one emote with its key, flags and variant and plays it. The check after it holds for
    // dropped emotes as well: an action that cannot play must still leave the queue, or it would
    // block those behind it.
    auto emote = [view](uint32_t key, uint32_t flags, uint32_t variant) {
        ActionChar* action = view->QueueAction(5);
        action->arg[0] = key;
        action->arg[1] = flags;
        action->arg[2] = variant;
        view->PlayActions();
        EXPECT_EQ(nullptr, view->m_actionQueue.Head());
    };
    emote(SEQ_TEST_SCRIPT_KEY, 0, 2);
    EXPECT_EQ(12u, view->m_animation);
    EXPECT_EQ(int32_t(first + 1), view->m_seqIndex);
    emote(SEQ_TEST_SCRIPT_KEY, 0x10, 1);  // looping
    EXPECT_EQ(13u, view->m_animation);
    EXPECT_EQ(int32_t(first), view->m_seqIndex);
    // Variant 2 would be at first + 1, so an index still at first shows that the running loop was
    // not replaced.
    emote(SEQ_TEST_SCRIPT_KEY, 0x18, 2);  // the loop already running: dropped
    EXPECT_EQ(int32_t(first), view->m_seqIndex);
    emote(0x0BADBEEF, 0, 0);  // a key the model lacks: the stand animation
    EXPECT_EQ(2u, view->m_animation);
    // The key asked for is not in the model, but the plain dance is, and the view changes to that
    // one instead of falling back to standing.
    emote(0x43394F1D, 0, 0);  // the dance of a profession without its own
    EXPECT_EQ(12u, view->m_animation);
    EXPECT_EQ(0x31939CBBu, view->m_seqId);
    // A prop comes once.
    emote(SEQ_TEST_SCRIPT_KEY, 0x1, 1);
    emote(SEQ_TEST_SCRIPT_KEY, 0x1, 1);
    uint32_t props = 0;
    for (IAgentView::LinkObject* link = view->m_linkObjects.Head(); link; link = view->m_linkObjects.Next(link))
        props += link->kind == 5;
    EXPECT_EQ(1u, props);
    view->PlayAnim(41);  // an attack outranks an emote
    emote(SEQ_TEST_SCRIPT_KEY, 0, 1);
    EXPECT_EQ(41u, view->m_animation);
}

// A ghost counts whether it is already shown or still pending, so the two counts are added. They
// build up over the rows, hence the comparison with the count before. Code 7 spawns one even for
// an amount with only the top bit set, while code 8 needs an amount other than 0.
TEST_F(AvCharSeqTest, HitAndStepSequencesSpawnTheirGhosts) {
    CCharView* view = AddModelChar(29);
    ASSERT_NE(nullptr, view);
    struct Case {
        int32_t code;
        uint32_t amount;
        uint32_t ghosts;
    } cases[] = {{7, 9, 1}, {7, 0x80000000, 1}, {8, 0, 0}, {8, 40, 1}};
    for (const Case& c : cases) {
        uint32_t before = GhostTestCount() + AvCharTestPendingGhosts();
        ActionChar* action = view->QueueAction(c.code);
        action->arg[0] = SEQ_TEST_SCRIPT_KEY;
        action->arg[1] = c.amount;
        view->PlayActions();
        EXPECT_EQ(12u, view->m_animation);
        EXPECT_EQ(SEQ_TEST_SCRIPT_KEY, view->m_seqId);
        EXPECT_EQ(before + c.ghosts, GhostTestCount() + AvCharTestPendingGhosts()) << c.code << " " << c.amount;
    }
}

TEST_F(AvCharSeqTest, APickUpBowsOnlyToMoreImportantAnimations) {
    CCharView* view = AddModelChar(30);
    ASSERT_NE(nullptr, view);
    view->PlayAnim(41);  // an attack: the pick-up waits for no animation of its own
    view->QueueAction(13);
    view->PlayActions();
    EXPECT_EQ(41u, view->m_animation);
    // The pick-up itself is still scheduled although its animation gave way to the attack. From
    // the idle the same action plays 33.
    EXPECT_EQ(1u, Pending(view, CHAR_TRIGGER_PICK_UP).size());
    view->PlayAnim(2);
    view->QueueAction(13);
    view->PlayActions();
    EXPECT_EQ(33u, view->m_animation);
}

// The start and end sequences are 1 second each. A cast of 4 seconds has room for both at normal
// speed, so the end begins at 3. A cast of 1 second has not, so each gets half: the start runs at
// speed 2 and the end begins at 0.5.
TEST_F(AvCharSeqTest, ACastPlaysItsStartAndTimesItsEndToFinishWithIt) {
    CCharView* view = AddModelChar(32);
    ASSERT_NE(nullptr, view);
    struct Case {
        float duration;
        float startScale;
        float endDelay, endLength;
    } cases[] = {{4.0f, 1.0f, 3.0f, 1.0f}, {1.0f, 2.0f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        CancelAll(view);
        // Returning to the idle ends the cast of the row before. Otherwise the next one would
        // count as a renewal and keep its start.
        view->PlayAnim(2);
        view->PlayCastTime(c.duration);
        EXPECT_EQ(56u, view->m_animation);
        EXPECT_EQ(c.startScale, view->m_animScale);
        auto end = Pending(view, CHAR_TRIGGER_CAST_TIME);
        ASSERT_EQ(1u, end.size());
        EXPECT_EQ(c.endDelay, end[0].first);
        // The trigger also carries how long the end should play, as float bits, and the cast's end
        // takes its speed from that.
        EXPECT_EQ(SeqTestFloatWord(c.endLength), uint32_t(end[0].second));
    }
    // A cast renewed while it runs keeps its start and moves its end.
    view->PlayCastTime(2.0f);
    // One trigger, not two: the old end is replaced, or the cast would finish at its former time.
    EXPECT_EQ(1u, Pending(view, CHAR_TRIGGER_CAST_TIME).size());
    // Something more important runs: no cast.
    CancelAll(view);
    view->PlayAnim(61);
    view->PlayCastTime(2.0f);
    EXPECT_EQ(61u, view->m_animation);
    EXPECT_TRUE(Pending(view, CHAR_TRIGGER_CAST_TIME).empty());
}

TEST_F(AvCharSeqTest, StoppingRearmsAPlayersIdleTimerOnly) {
    CCharView* view = AddModelChar(18);
    ASSERT_NE(nullptr, view);
    for (uint32_t player : {0u, 9u}) {
        view->m_playerId = player;
        CancelAll(view);
        // Lets PlayLocomotion replace the current animation, so that both passes get as far as the
        // idle timer.
        view->m_animState |= CHAR_ANIM_LOCOMOTION_MAY_OVERRIDE;
        view->PlayLocomotion();  // standing: the idle again
        EXPECT_EQ(Pending(view, CHAR_TRIGGER_IDLE).size(), player ? 1u : 0u) << player;
    }
    view->m_playerId = 0;
}
