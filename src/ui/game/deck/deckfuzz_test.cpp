// What the servers feed the deck builder, mutated: professions and their offers, the skill pool
// and its copies, the skill bars, the account's unlocked skills, sealed-deck seeds and settings,
// stats, heroes leaving, map kinds, and the player's choices among them; each case runs through
// the open window, which is laid out and drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/account/accountcli.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/deck/deck_test.h"
#include "ui/game/gmposseroster.h"

namespace {

// Turns fuzzed bytes into a short run of server updates and player choices and plays them against
// an open deck builder window. For each case the test body sets up a known world, opens the
// window, copies the bytes out as fixed-size steps and gives them to Run, which reduces arbitrary
// operands to one action. The window is then laid out, drawn and hidden, and the hero and skill
// data that outlive it are cleared for the next case.
const size_t DECK_FUZZ_STEPS_MAX = 12;

// Three 32-bit words without padding, so any 12 bytes form a valid step. DeckFuzzSample writes
// this layout and the test's loop reads it back.
struct DeckFuzzStep {
    uint32_t op;
    uint32_t a;
    uint32_t b;
};

// The values run from 0 without gaps because Run takes the op modulo DECK_FUZZ_OPS. A new op goes
// before that last entry and needs its own case in Run.
enum DeckFuzzOp : uint32_t {
    DECK_FUZZ_PROFESSIONS,
    DECK_FUZZ_SECONDARY_BITS,
    DECK_FUZZ_POOL,
    DECK_FUZZ_COPY_ADDED,
    DECK_FUZZ_COPY_REMOVED,
    DECK_FUZZ_BAR,
    DECK_FUZZ_UNLOCK,
    DECK_FUZZ_SEED,
    DECK_FUZZ_SETTINGS,
    DECK_FUZZ_ROSTER,
    DECK_FUZZ_HERO_GONE,
    DECK_FUZZ_MODE,
    DECK_FUZZ_ATTRIB_OPEN,
    DECK_FUZZ_MAP_KIND,
    DECK_FUZZ_CHOOSE_PROFESSION,
    DECK_FUZZ_OPS
};

class DeckFuzzTest : public DeckTest {
protected:
    // The player's character, the hero, or another agent the server described.
    static uint32_t Agent(uint32_t a) {
        // The remaining third of the values gives ids from 100 to 611: 5 leaves remainder 2, 5 >>
        // 2 is 1, and the agent is 101.
        return a % 3 == 0 ? VIEW_AGENT : a % 3 == 1 ? DECK_HERO_AGENT : 100 + (a >> 2) % 512;
    }

    // What the clients pass on holds what their receive entries accept: skill bars below the
    // table's size, at most eight skills.
    void Run(uint32_t dialog, const DeckFuzzStep& step) {
        uint32_t words[3] = {step.a, step.b, 0xFFFFFFFF};
        // Any word names an op: with 15 ops, 17 becomes 2, which is DECK_FUZZ_POOL.
        switch (step.op % DECK_FUZZ_OPS) {
        case DECK_FUZZ_PROFESSIONS:
            // Four bits each for primary and secondary: the sample's 0x31 gives primary 1 and
            // secondary 3. Values up to 15 are passed on, whether or not such a profession exists.
            CharCliProfessionSet(Agent(step.a), step.b % 16, (step.b >> 4) % 16);
            break;
        case DECK_FUZZ_SECONDARY_BITS:
            CharCliProfessionSetSecondaryBits(Agent(step.a), step.b);
            break;
        case DECK_FUZZ_POOL:
            // Copies reach 11, past the 8 entries the list takes for one skill, so the capping in
            // FillPool can be met as well.
            CharCliSkillSetCopies(step.a % 4096, step.b % 12);
            FrameBroadcast(UI_MSG_SKILL_KNOWN_CHANGED, nullptr, 0);
            break;
        case DECK_FUZZ_COPY_ADDED:
            FrameBroadcast(UI_MSG_SKILL_COPY_ADDED, words, 0);
            break;
        case DECK_FUZZ_COPY_REMOVED:
            FrameBroadcast(UI_MSG_SKILL_COPY_REMOVED, words, 0);
            break;
        case DECK_FUZZ_BAR: {
            const uint32_t skills[2] = {step.a % CONST_SKILLS, step.b % CONST_SKILLS}, copies[2] = {0, 0};
            // The second operand picks both the agent and the second skill; the sample's 10 and 0
            // put skills 10 and 0 on the bar of VIEW_AGENT.
            CharCliSkillbarServerSet(Agent(step.b), 2, skills, copies, 1);
            break;
        }
        case DECK_FUZZ_UNLOCK:
            AccountCliSkillUnlockAdd(step.a % 4096, step.b & 1);
            break;
        case DECK_FUZZ_SEED:
            FrameBroadcast(UI_MSG_SEALED_DECK_SEED, nullptr, step.a);
            break;
        // The size stays below 48: the sample's 1500 gives 1500 % 48 = 12.
        case DECK_FUZZ_SETTINGS: {
            // The skill list passes on the deal's size as the character client stored it (20);
            // the editor's bound on larger sizes has a test of its own.
            GmDeckSealedSettings settings = {step.a, {step.a & 1, step.b & 1, 1, 0, 1}, step.b % 48, step.a >> 31};
            FrameBroadcast(UI_MSG_SEALED_DECK_SETTINGS, &settings, 0);
            break;
        }
        case DECK_FUZZ_ROSTER:
            FrameNotify(FrameGetChild(dialog, GM_DECK_CHILD_ROSTER), POSSE_ROSTER_NOTIFY_SELECTED, Agent(step.a),
                        nullptr);
            break;
        case DECK_FUZZ_HERO_GONE:
            // The flag keeps a repeated step from removing the hero twice, and tells the test
            // body's cleanup whether one is still there.
            if (m_hero) {
                HeroRemoveAgent(DECK_HERO_AGENT);
                m_hero = false;
            }
            break;
        case DECK_FUZZ_MODE:
            FrameNotify(EditorChild(dialog, GM_DECK_EDITOR_CHILD_TOGGLE), CTLBTN_NOTIFY_CLICK, 0, nullptr);
            break;
        case DECK_FUZZ_ATTRIB_OPEN:
            PrefSetFlag(DECK_PREF_ATTRIB_OPEN, step.a & 1);
            break;
        case DECK_FUZZ_MAP_KIND:
            SetMapKind(step.a % 3);
            break;
        case DECK_FUZZ_CHOOSE_PROFESSION: {
            // The list names one of its items.
            const uint32_t list = FrameGetChild(dialog, GM_DECK_CHILD_PROFESSIONS);
            uint32_t count = 0;
            FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
            // An empty list has no item to name, and the modulo by a count of 0 would be
            // undefined.
            if (count)
                FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTED, step.a % count, nullptr);
            break;
        }
        default:
            break;
        }
    }
};

// Appends with an explicit length, so the zero bytes inside the steps are kept.
std::string DeckFuzzSample(std::initializer_list<DeckFuzzStep> steps) {
    std::string sample;
    for (const DeckFuzzStep& step : steps)
        sample.append(reinterpret_cast<const char*>(&step), sizeof(step));
    return sample;
}

}  // namespace

TEST_F(DeckFuzzTest, ServerDataThroughTheOpenWindowNeitherCrashesNorAsserts) {
    const std::string samples[] = {
        DeckFuzzSample({{DECK_FUZZ_PROFESSIONS, 0, 0x31},
                        {DECK_FUZZ_SECONDARY_BITS, 0, 0x1C},
                        {DECK_FUZZ_POOL, 10, 3},
                        {DECK_FUZZ_COPY_REMOVED, 10, 2},
                        {DECK_FUZZ_MODE, 0, 0},
                        {DECK_FUZZ_BAR, 10, 0},
                        {DECK_FUZZ_CHOOSE_PROFESSION, 1, 0}}),
        DeckFuzzSample({{DECK_FUZZ_ROSTER, 1, 0},
                        {DECK_FUZZ_UNLOCK, 400, 0},
                        {DECK_FUZZ_SETTINGS, 77, 1500},
                        {DECK_FUZZ_ROSTER, 0, 0},
                        {DECK_FUZZ_SEED, 91, 0},
                        {DECK_FUZZ_HERO_GONE, 0, 0},
                        {DECK_FUZZ_MAP_KIND, 1, 0},
                        {DECK_FUZZ_ATTRIB_OPEN, 0, 0}}),
    };
    CTestLogCapture log;
    TestFuzz({samples[0], samples[1]}, 0xDEC4, 40, [this](const uint8_t* data, size_t bytes) {
        // The world is set before Open so that the window's first fill sees it. Map kind and
        // professions are set afresh each time, since an earlier case may have changed them.
        AddHero();
        SetMapKind(MISSION_MAP_OUTPOST);
        CharCliProfessionSet(VIEW_AGENT, DECK_WARRIOR, 0);
        const uint32_t dialog = Open(VIEW_AGENT);
        ASSERT_NE(dialog, 0u);
        // At most 12 steps, or 144 bytes, are run. The loop's condition drops an incomplete step
        // at the end: 30 bytes give two steps and leave 6 unread.
        bytes = std::min(bytes, DECK_FUZZ_STEPS_MAX * sizeof(DeckFuzzStep));
        for (size_t at = 0; at + sizeof(DeckFuzzStep) <= bytes; at += sizeof(DeckFuzzStep)) {
            DeckFuzzStep step;
            // Copied rather than cast, because the fuzzed bytes need not be aligned for a
            // DeckFuzzStep.
            std::memcpy(&step, data + at, sizeof(step));
            Run(dialog, step);
        }
        LayOutAndDraw(dialog);
        GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
        if (m_hero)
            HeroRemoveAgent(DECK_HERO_AGENT);
        m_hero = false;
        // Unlocked and known skills are held by the clients, not by the window, so without these
        // resets they would carry over into the next case.
        AccountCliSkillUnlocksSet(0, nullptr);
        uint32_t none[1] = {0};
        CharCliSkillSetKnownBits(1, none);
        TextFlushTempBuffers();
        GmCtlSkImageCacheTrim();
    });
}
