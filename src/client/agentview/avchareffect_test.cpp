// What a character view shows as its queued effects play: the shake, floating texts and numbers
// and the losses the interface hears of, the hit flash, pain sounds by the blow's weight, the
// ghosts of gains, losses, level-ups and effects, auras, the linked status's model, the results
// of hits and a new relation. Characters show a model written by the test model writer; sounds
// play on the mute device, and the interface is a frame listening for the views' messages.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/random.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avapi_test.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avselect.h"
#include "client/agentview/avsound_test.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "client/mission/missioncliint.h"
#include "engine/const/constmisc.h"
#include "engine/const/constskill.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_test.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"

using IAgentView::LinkObject;

namespace {

const uint32_t FX_MODEL = 0x5B70;
// The model's pain sounds, of sizes 2, 3 and 4.
const uint32_t FX_PAIN_LIGHT = 0x5B71;
const uint32_t FX_PAIN_MEDIUM = 0x5B72;
const uint32_t FX_PAIN_HEAVY = 0x5B73;
const AgentId FX_OWN = 41;    // the player's own character
const AgentId FX_FOE = 42;    // hostile to the player
const AgentId FX_OTHER = 43;  // anyone else
const uint32_t FX_SKILL = 12;
const uint32_t FX_AURA = 3;
// The model does not list this sound, so hearing it sets the sound of a hit result apart from the
// pain sounds.
const uint32_t FX_SCRIPTED_HIT = 276806;
const uint32_t FX_CONTACT_HIT = 284021;

// Writes a one-triangle model. The argument is spliced in as raw JSON members at the top level, so
// it can carry sound paths as well as a skeleton, and it must not end with a comma.
std::string FxModel(const std::string& skeleton) {
    return MdlTestWrite(R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1,
        "layers": [{"flags": 1, "ref": 0}]}], "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0],
        [0, 10, 0]], "indices": [0, 1, 2]}]}, "textures": ["t.tex"], )" +
                        skeleton + "}");
}

// Takes a byte offset, as offsetof gives it, and turns it into a word index: offset 8 is word 2.
uint32_t FxWord(const std::vector<uint32_t>& words, size_t offset) {
    return words[offset / sizeof(uint32_t)];
}

// Sets up three characters near each other: the player's own, a hostile one and a bystander. Tests
// queue effects through the view API, call Play for the next frame and then look at messages,
// sounds, ghosts or link objects.
class AvCharEffectTest : public AvTest {
protected:
    // Files go into the archive before the characters that show them are added. In the model's
    // sound records the first number picks the path: 1 is the medium sound, 2 the heavy and 0 the
    // light.
    void SetUp() override {
        AvTest::SetUp();
        // Pain sounds listed under the model sound keys of sizes 3, 4 and 2, in the order of the keys.
        PutArchiveFile(FX_MODEL, FxModel(R"("soundPaths": [{"id": )" + std::to_string(FX_PAIN_LIGHT) +
                                         R"(}, {"id": )" + std::to_string(FX_PAIN_MEDIUM) + R"(}, {"id": )" +
                                         std::to_string(FX_PAIN_HEAVY) +
                                         R"(}], "skeleton": {"sequences": [{"key": 1}], "sounds": {"effects": [],
            "records": [[1, 0, 1336243650], [2, 0, 2140786525], [0, 0, 2636384936]]}})"));
        for (uint32_t file : {FX_PAIN_LIGHT, FX_PAIN_MEDIUM, FX_PAIN_HEAVY, FX_SCRIPTED_HIT})
            m_sound.Add(file, 10);
        AvSetCamera({50, 50, -500}, {50, 50, 0});
        CCharView* own = AddCharShowing(FX_OWN, FX_MODEL, 50, 50);
        CCharView* foe = AddCharShowing(FX_FOE, FX_MODEL, 70, 50);
        AddCharShowing(FX_OTHER, FX_MODEL, 50, 70);
        // Stops here if a view is missing, since the next lines write through both pointers.
        ASSERT_TRUE(own && foe);
        own->m_viewFlags |= CHAR_VIEW_OWN_PLAYER;
        foe->m_relation = CHAR_RELATION_HOSTILE;
        // With a maximum of 100 points, a change of -0.25 should reach the interface as 25.
        for (AgentId agent : {FX_OWN, FX_FOE, FX_OTHER})
            AvCharSetStatMax(agent, AV_CHAR_STAT_HEALTH, 100);
        // Plays what the setup queued, so that each test starts without leftover effects.
        Play();
    }
    // The mission context outlives a test, so the flag is cleared here too, in case a failed
    // assertion left a test before its own cleanup.
    void TearDown() override {
        IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_OBSERVER;
        AvTest::TearDown();
    }
    // The next frame: due effects play.
    static void Play() { AvUpdate(0.01f); }
    // Counts the link objects with this kind and key, so a model attached twice shows up as 2. The
    // agent must have a view; there is no null check.
    static uint32_t LinkCount(AgentId agent, int32_t kind, int32_t key) {
        CCharView* view = AvCharFind(agent);
        uint32_t count = 0;
        for (LinkObject* link = view->m_linkObjects.Head(); link; link = view->m_linkObjects.Next(link))
            count += link->kind == kind && link->key == key;
        return count;
    }

    CAvSoundStandIn m_sound;
};

// The capture takes message sizes in 32-bit words, hence the division.
const size_t FX_FLOAT_RECORD_WORDS = sizeof(AvFloatRecord) / sizeof(uint32_t);
const size_t FX_FLOAT_TEXT_WORDS = sizeof(AvFloatTextRecord) / sizeof(uint32_t);

}  // namespace

TEST_F(AvCharEffectTest, ShakesFloatingTextsAndNumbersReachTheInterface) {
    // Each entry gives a message and its length in words; a third number is the byte offset of the
    // text within the record.
    CAvUiCapture ui({{UI_MSG_CAMERA_FACE_AGENT, 3},
                     {UI_MSG_AGENT_FLOAT_TEXT, FX_FLOAT_TEXT_WORDS, offsetof(AvFloatTextRecord, text)},
                     {UI_MSG_AGENT_FLOAT_NUMBER, FX_FLOAT_RECORD_WORDS}});
    AvCharShake(FX_OTHER);
    Play();
    ASSERT_EQ(ui.Of(UI_MSG_CAMERA_FACE_AGENT).size(), 1u);
    // The two floats are compared as raw words, in the order amount, seconds, agent.
    EXPECT_EQ(ui.Of(UI_MSG_CAMERA_FACE_AGENT)[0],
              (std::vector<uint32_t>{IAgentView::ArgWord(16.0f), IAgentView::ArgWord(0.25f), FX_OTHER}));

    // Kinds 0, 2 and 3 take their colours from the table; kind 4 is the first past its end and
    // must come out white.
    const struct {
        std::function<void()> queue;
        uint32_t text;
        uint32_t value;
        uint32_t color;
    } texts[] = {
        {[] { AvCharFloatValue(FX_OTHER, 7); }, 1149, 7, 0xFF00FF00},
        {[] { AvCharFloatKindValue(FX_OTHER, 0, 8); }, 1150, 8, 0xFF0000FF},
        {[] { AvCharFloatKindValue(FX_OTHER, 2, 9); }, 1150, 9, 0xFFFADC46},
        {[] { AvCharFloatKindValue(FX_OTHER, 3, 10); }, 1150, 10, 0xFF7D6E96},
        {[] { AvCharFloatKindValue(FX_OTHER, 4, 11); }, 1150, 11, 0xFFFFFFFF},
    };
    for (const auto& t : texts) {
        // Forgets the previous case's messages, so that a count of one speaks for this case alone.
        ui.Clear();
        t.queue();
        Play();
        ASSERT_EQ(ui.Of(UI_MSG_AGENT_FLOAT_TEXT).size(), 1u) << t.value;
        const std::vector<uint32_t> words = ui.Of(UI_MSG_AGENT_FLOAT_TEXT)[0];
        EXPECT_EQ(FxWord(words, offsetof(AvFloatTextRecord, agent)), FX_OTHER);
        EXPECT_EQ(FxWord(words, offsetof(AvFloatTextRecord, color)), t.color) << t.value;
        // The expected text is built by the same encoder with the same number, so the test does
        // not depend on how encoded text looks.
        EXPECT_EQ(ui.TextsOf(UI_MSG_AGENT_FLOAT_TEXT)[0],
                  std::wstring(TextEncodeArgs(t.text, TEXT_PARAM_NUM1, t.value, TEXT_PARAM_END)));
    }

    ui.Clear();
    AvCharFloatNumber(FX_OTHER, 2, 33);
    Play();
    ASSERT_EQ(ui.Of(UI_MSG_AGENT_FLOAT_NUMBER).size(), 1u);
    const std::vector<uint32_t> number = ui.Of(UI_MSG_AGENT_FLOAT_NUMBER)[0];
    // The second argument arrives as the flag and the third as the value, which would show if the
    // two were swapped on the way.
    EXPECT_EQ(FxWord(number, offsetof(AvFloatRecord, flag)), 2u);
    EXPECT_EQ(FxWord(number, offsetof(AvFloatRecord, value)), 33u);
}

TEST_F(AvCharEffectTest, HealthChangesShowToThePlayerWhoTakesOrDealsThem) {
    CAvUiCapture ui({{UI_MSG_DAMAGE_TAKEN, 2},
                     {UI_MSG_DAMAGE_FLASH, 2},
                     {UI_MSG_AGENT_FLOAT_NUMBER, FX_FLOAT_RECORD_WORDS, offsetof(AvFloatRecord, text)}});
    // Stands for no floating number. As a signed number it is -1, so the table cannot use it for a
    // real loss of one point.
    const uint32_t NONE = 0xFFFFFFFF;
    // The taken message carries the loss as positive points and the floating number carries it
    // with its sign: -0.25 of 100 gives 25 in one and -25 in the other. A heal posts only the
    // number, with kind 2.
    const struct {
        const char* name;
        AgentId victim;
        AgentId source;
        float amount;
        uint32_t skill;
        bool hidden, observer, heal;
        std::vector<uint32_t> taken;  // empty: not posted
        bool flash;
        int32_t number;  // NONE: no floating number
        uint32_t kind;
    } cases[] = {
        {"the player's loss", FX_OWN, FX_FOE, -0.25f, 0, false, false, false, {25, 0}, false, -25, 0},
        {"the player's loss to a skill", FX_OWN, FX_FOE, -0.25f, FX_SKILL, false, false, false, {25, FX_SKILL},
         false, -25, 0},
        {"the player's blow on a foe", FX_FOE, FX_OWN, -0.3f, 0, false, false, false, {}, false, -30, 0},
        {"others' fight", FX_FOE, FX_OTHER, -0.3f, 0, false, false, false, {}, false, int32_t(NONE), 0},
        {"the player unseen", FX_OWN, FX_FOE, -0.1f, 0, true, false, false, {10, 0}, true, int32_t(NONE), 0},
        {"the observed character's loss", FX_OTHER, FX_FOE, -0.2f, 0, false, true, false, {20, 0}, false, -20, 0},
        {"the player's heal", FX_OWN, FX_OTHER, 0.1f, 0, false, false, true, {}, false, 10, 2},
    };
    for (const auto& c : cases) {
        ui.Clear();
        // Sets the victim's visibility in every case, so the hidden one does not carry over. For
        // an unseen player the loss shows as a screen flash instead of a number.
        AvCharFadeTo(c.victim, c.hidden ? 0.0f : 1.0f, 0);
        if (c.observer) {
            // For an observer the controlled character stands in for the player, so the
            // bystander's loss is now reported.
            IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
            AvSetControlledAgent(c.victim);
        }
        // Lets the fade take effect before the blow, which is then played by its own frame.
        Play();
        // Heals go through the stat delta because AvCharApplyDamage drops a positive amount unless
        // a flag allows it.
        if (c.heal)
            AvCharApplyStatDelta(c.victim, c.source, AV_CHAR_STAT_HEALTH, c.amount, c.skill, 0);
        else
            AvCharApplyDamage(c.victim, c.source, c.amount, c.skill, 0);
        Play();
        using Messages = std::vector<std::vector<uint32_t>>;
        EXPECT_EQ(ui.Of(UI_MSG_DAMAGE_TAKEN), c.taken.empty() ? Messages{} : Messages{c.taken}) << c.name;
        // The hidden case expects exactly one flash, with this colour word followed by 1.
        const Messages flash = c.flash ? Messages{{0xFFFF8080, 1}} : Messages{};
        EXPECT_EQ(ui.Of(UI_MSG_DAMAGE_FLASH), flash) << c.name;
        std::vector<std::vector<uint32_t>> numbers = ui.Of(UI_MSG_AGENT_FLOAT_NUMBER);
        // Stops on a wrong count, so the checks below read the only number there is.
        ASSERT_EQ(numbers.size(), c.number == int32_t(NONE) ? 0u : 1u) << c.name;
        if (!numbers.empty()) {
            EXPECT_EQ(int32_t(FxWord(numbers[0], offsetof(AvFloatRecord, value))), c.number) << c.name;
            EXPECT_EQ(FxWord(numbers[0], offsetof(AvFloatRecord, source)), c.source) << c.name;
            EXPECT_EQ(FxWord(numbers[0], offsetof(AvFloatRecord, flag)), c.kind) << c.name;
            EXPECT_EQ(FxWord(numbers[0], offsetof(AvFloatRecord, skill)), c.skill) << c.name;
            // A blow without a skill must carry an empty text rather than some skill's name.
            EXPECT_EQ(ui.TextsOf(UI_MSG_AGENT_FLOAT_NUMBER)[0],
                      c.skill ? std::wstring(TextEncode(ConstSkillGet(c.skill)->name)) : std::wstring())
                << c.name;
        }
        // Undoes the observer setup, or the next cases would be judged from the observed
        // character's side.
        IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_OBSERVER;
        AvSetControlledAgent(0);
    }
    AvCharFadeTo(FX_OWN, 1.0f, 0);
}

TEST_F(AvCharEffectTest, TheModelFlashesAMomentWhenHitWhileTheViewsRun) {
    CCharView* foe = AvCharFind(FX_FOE);
    // Looks at the model's four effect keys and also checks that they agree with the view's own
    // flag, so neither can be left behind when the flash ends.
    auto flashing = [foe] {
        const uint8_t* keys = MdlInstanceGet(foe->m_model)->m_effectKey;
        bool keyed = false;
        for (uint32_t i = 0; i < 4; ++i)
            keyed |= keys[i] == CHAR_MODEL_EFFECT_HIT_FLASH;
        EXPECT_EQ(keyed, (foe->m_viewFlags & CHAR_VIEW_HIT_FLASH) != 0);
        return keyed;
    };
    AvCharApplyDamage(FX_FOE, FX_OTHER, -0.1f, 0, 0);
    Play();
    EXPECT_TRUE(flashing());
    // The flash is ended by a trigger, not by playing effects; after 0.16 seconds it must be gone.
    TriggerUpdate(0.16f);
    EXPECT_FALSE(flashing());
    // A loss of health flashes too; a gain does not.
    AvCharApplyStatDelta(FX_FOE, FX_OTHER, AV_CHAR_STAT_HEALTH, 0.1f, 0, 0);
    Play();
    EXPECT_FALSE(flashing());
    AvCharApplyStatDelta(FX_FOE, FX_OTHER, AV_CHAR_STAT_HEALTH, -0.1f, 0, 0);
    Play();
    EXPECT_TRUE(flashing());
    // Ends the running flash first. Otherwise the check during suspension would still see this
    // one.
    TriggerUpdate(0.16f);
    // While the views are suspended a blow must not start a flash.
    AvSuspend();
    AvCharApplyDamage(FX_FOE, FX_OTHER, -0.1f, 0, 0);
    Play();
    EXPECT_FALSE(flashing());
    AvResume();
}

TEST_F(AvCharEffectTest, PainSoundsComeAsOftenAndAsLoudAsTheBlowIsHard) {
    // A fixed seed makes the random choice of sounding or not repeat from run to run.
    RandomSeed(7, 11);
    // A blow of 0.6 must sound every time, while the smaller ones get a wide band around their
    // chance: 45 to 75 of 100 for 0.3, and 8 to 32 for 0.1.
    const struct {
        float amount;
        uint32_t file;  // 0: none
        uint32_t least, most;  // of 100 blows
    } cases[] = {
        {-0.6f, FX_PAIN_HEAVY, 100, 100},
        {-0.3f, FX_PAIN_MEDIUM, 45, 75},
        {-0.1f, FX_PAIN_LIGHT, 8, 32},
        {0.0f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        m_sound.ClearPlayed();
        // A hundred blows of 0.6 take far more than a full bar, yet each must sound: the choice
        // follows the amount of the blow, not the health left.
        for (int blow = 0; blow < 100; ++blow) {
            AvCharApplyDamage(FX_OTHER, FX_FOE, c.amount, 0, 0);
            Play();
            m_sound.Advance(20);  // the sound ends
            m_sound.Advance(20);  // and goes
        }
        uint32_t count = 0;
        for (uint32_t file : m_sound.Played()) {
            // A sound of the wrong weight fails here. For the amount 0 the expected file is 0, so
            // any sound at all fails.
            EXPECT_EQ(file, c.file) << c.amount;
            count += file == c.file;
        }
        EXPECT_GE(count, c.least) << c.amount;
        EXPECT_LE(count, c.most) << c.amount;
    }
}

TEST_F(AvCharEffectTest, GainsLossesLevelUpsAndEffectsSpawnTheirGhosts) {
    const AgentPoint point = {{60, 60}, 0, 0};
    // A loss of energy and a gain of health share ghost 9185, a wound has its own, and a change of
    // 0 has none. CONST_EFFECTS lies just past the last effect and must spawn nothing.
    const struct {
        const char* name;
        std::function<void()> queue;
        uint32_t file;  // 0: no ghost
    } cases[] = {
        {"energy", [] { AvCharApplyStatDelta(FX_OTHER, FX_FOE, AV_CHAR_STAT_ENERGY, -0.2f, 0, 0); }, 9185},
        {"heal", [] { AvCharApplyStatDelta(FX_OTHER, FX_FOE, AV_CHAR_STAT_HEALTH, 0.1f, 0, 0); }, 9185},
        {"wound", [] { AvCharApplyStatDelta(FX_OTHER, FX_FOE, AV_CHAR_STAT_HEALTH, -0.1f, 0, 0); }, 9182},
        {"nothing", [] { AvCharApplyStatDelta(FX_OTHER, FX_FOE, AV_CHAR_STAT_HEALTH, 0.0f, 0, 0); }, 0},
        {"level", [] { AvCharSetLevel(FX_OTHER, 5); }, 9190},
        {"effect", [] { AvCharPlayEffect(FX_OTHER, FX_FOE, 5); }, ConstEffectGet(5)->fileId},
        {"point", [point] { AvPlayEffectAtPoint(point, 0, 7, 3, 0); }, ConstEffectGet(7)->fileId},
        {"no effect", [] { AvCharPlayEffect(FX_OTHER, FX_FOE, CONST_EFFECTS); }, 0},
    };
    // Ghosts that last their sequence's second, longer than the test.
    const std::string ghost = FxModel(R"("skeleton": {"sequences": [{"key": 1, "end": 100000}]})");
    // All ghost files are in place before the first case runs. Two cases name the same file, which
    // is simply written again with the same content.
    for (const auto& c : cases) {
        if (c.file)
            PutArchiveFile(c.file, ghost);
    }
    for (const auto& c : cases) {
        // Ghosts of earlier cases are still alive, so the checks compare with the counts taken
        // just before.
        uint32_t before = GhostTestCount();
        uint32_t ofFile = c.file ? GhostTestCount(c.file) : 0;
        c.queue();
        Play();
        // The total may grow by one only, which rules out a second ghost from some other file.
        EXPECT_EQ(GhostTestCount(), before + (c.file ? 1 : 0)) << c.name;
        if (c.file) {
            EXPECT_EQ(GhostTestCount(c.file), ofFile + 1) << c.name;
        }
    }
}

TEST_F(AvCharEffectTest, AurasAndTheLinkedStatusShowTheirModelsAndGoAgain) {
    const std::string model = FxModel(R"("skeleton": {"sequences": [{"key": 1}]})");
    // The models are stored under the ids the view will ask for, so that there is something to
    // attach.
    PutArchiveFile(ConstAuraGet(FX_AURA)->fileId, model);
    PutArchiveFile(CHAR_STATUS_LINK_FILE, model);
    // Playing between on and off makes both effects visible on their own; the count must go to 1
    // and back to 0.
    AvCharSetAura(FX_OWN, FX_AURA, 1);
    Play();
    EXPECT_EQ(LinkCount(FX_OWN, LINK_KIND_AURA_PROP, FX_AURA), 1u);
    AvCharSetAura(FX_OWN, FX_AURA, 0);
    Play();
    EXPECT_EQ(LinkCount(FX_OWN, LINK_KIND_AURA_PROP, FX_AURA), 0u);
    // The second argument is the whole new status word, so the later 0 clears the linked bit.
    AvCharChangeStatusFlags(FX_OWN, CHAR_STATUS_LINKED);
    Play();
    EXPECT_EQ(LinkCount(FX_OWN, LINK_KIND_STATUS, 0), 1u);
    AvCharChangeStatusFlags(FX_OWN, 0);
    Play();
    EXPECT_EQ(LinkCount(FX_OWN, LINK_KIND_STATUS, 0), 0u);
}

// Three bad requests: an aura number just past the last, damage with a positive amount, and a
// point effect with ghost flags that are refused.
TEST_F(AvCharEffectTest, AServersImpossibleEffectsAreLoggedAndDropped) {
    CTestLogCapture log;
    AvCharSetAura(FX_OWN, CONST_AURAS, 1);
    AvCharApplyDamage(FX_OWN, FX_FOE, 0.5f, 0, 0);
    AvPlayEffectAtPoint({{60, 60}, 0, 0}, 0, 7, 3, GHOST_FLAG_CENTER_ON_BODY | GHOST_FLAG_WATER_EFFECT);
    // One line per request, so none is dropped silently or reported twice.
    EXPECT_EQ(log.Lines().size(), 3u);
    // Nothing may be left in a queue. The preview character is looked at as well because the point
    // effect names no agent.
    EXPECT_EQ(AvCharFind(FX_OWN)->m_effectQueue.Head(), nullptr);
    EXPECT_EQ(AvCharPreview()->m_effectQueue.Head(), nullptr);
    // A heal the damage flags say changes nothing is no fault.
    AvCharApplyDamage(FX_OWN, FX_FOE, 0.5f, 0, CHAR_DAMAGE_NO_CHANGE);
    // The same amount as before, now accepted because of the flag: the effect is queued rather
    // than dropped.
    EXPECT_NE(AvCharFind(FX_OWN)->m_effectQueue.Head(), nullptr);
    Play();
}

TEST_F(AvCharEffectTest, AHitResultSoundsTheAttackersBlowAndTellsTheControlledCharacter) {
    CAvUiCapture ui({{UI_MSG_AGENT_FLOAT_MESSAGE, FX_FLOAT_RECORD_WORDS, offsetof(AvFloatRecord, text)}});
    AvSetControlledAgent(FX_OWN);
    // The first three results strike the controlled character and each expects its own text. The
    // last strikes someone else, so it sounds but sends no message. Only result 0 makes a contact
    // ghost.
    const struct {
        AgentId target;
        uint32_t result;
        uint32_t text;  // 0: no message
        bool contact;
    } cases[] = {{FX_OWN, 0, 471, true}, {FX_OWN, 4, 478, false}, {FX_OWN, 9, 480, false}, {FX_OTHER, 0, 0, true}};
    for (const auto& c : cases) {
        ui.Clear();
        m_sound.ClearPlayed();
        uint32_t contacts = GhostTestCount(FX_CONTACT_HIT);
        // The result waits for the attacker's blow and plays as it lands.
        CCharView* attacker = AvCharFind(FX_FOE);
        IAgentView::ActionChar* blow = attacker->QueueAction(22);
        // Opening the action makes the next effect wait for it. The code must match the one queued
        // above, or the effect would stay untied.
        AvCharSetOpenAction(FX_FOE, 22);
        AvCharHitResult(FX_OTHER, c.target, c.result);
        // Closes the action again, so that nothing queued later is tied to this blow.
        AvCharSetOpenAction(0, 0);
        ASSERT_NE(AvCharFind(FX_OTHER)->m_effectQueue.Head(), nullptr);
        // The effect sits in one character's queue but waits for an action of another, the
        // attacker.
        EXPECT_EQ(AvCharFind(FX_OTHER)->m_effectQueue.Head()->action, blow);
        // The blow lands here: its effects are released while the action still exists, and only
        // then is it finished.
        attacker->ReleaseActionEffects(blow);
        attacker->FinishAction(blow);
        m_sound.Advance(0);
        EXPECT_EQ(m_sound.Played(), std::vector<uint32_t>{FX_SCRIPTED_HIT}) << c.result;
        EXPECT_EQ(GhostTestCount(FX_CONTACT_HIT), contacts + (c.contact ? 1 : 0)) << c.result;
        EXPECT_TRUE(AvCharFind(FX_OTHER)->m_viewFlags & CHAR_VIEW_ALERT);
        EXPECT_TRUE(attacker->m_viewFlags & CHAR_VIEW_ALERT);
        std::vector<std::vector<uint32_t>> messages = ui.Of(UI_MSG_AGENT_FLOAT_MESSAGE);
        ASSERT_EQ(messages.size(), c.text ? 1u : 0u) << c.result;
        if (!c.text)
            continue;
        // The message names the character that the result was queued on, not the controlled one
        // that was the target.
        EXPECT_EQ(FxWord(messages[0], offsetof(AvFloatRecord, agent)), FX_OTHER);
        EXPECT_EQ(FxWord(messages[0], offsetof(AvFloatRecord, color)), 0xFFFFFF00u);
        EXPECT_EQ(FxWord(messages[0], offsetof(AvFloatRecord, kind)), 9u);
        EXPECT_EQ(FxWord(messages[0], offsetof(AvFloatRecord, flag)), 2u);
        EXPECT_EQ(ui.TextsOf(UI_MSG_AGENT_FLOAT_MESSAGE)[0], std::wstring(TextEncode(c.text))) << c.result;
    }
}

TEST_F(AvCharEffectTest, ANewRelationReselectsTheTarget) {
    CAvUiCapture ui({{UI_MSG_TARGET_CHANGED, 6}});
    AvSelectSetTarget(FX_OTHER);
    // Drops the message of the first selection, so that only those caused by the new relation are
    // counted.
    ui.Clear();
    AvCharSetRelation(FX_OTHER, CHAR_RELATION_HOSTILE);
    // Until the effect plays, the view keeps its old relation.
    EXPECT_NE(AvCharFind(FX_OTHER)->m_relation, CHAR_RELATION_HOSTILE);
    Play();
    EXPECT_EQ(AvCharFind(FX_OTHER)->m_relation, CHAR_RELATION_HOSTILE);
    // Reselected: let go and taken again, so that its selection art takes the new colour.
    std::vector<std::vector<uint32_t>> changes = ui.Of(UI_MSG_TARGET_CHANGED);
    // Exactly two messages: the first lets the target go and the second names it again, which
    // leaves the selection as it was.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NE(changes[0][0], FX_OTHER);
    EXPECT_EQ(changes[1][0], FX_OTHER);
    EXPECT_EQ(AvSelectGetTarget(), FX_OTHER);
}
