// The effect monitor on a clock the test sets and time steps it gives: its icons for the
// character client's buffs, morale and value, their order, places, blinking and the server's
// values that make none.
#include "ui/game/gmeffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/download/dnarchive_test.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grdevice.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmeffectint.h"
#include "ui/uiicon.h"

namespace {

// Drives the monitor through the character client's message handlers and reads the result back
// from the frame tree: which icon codes exist, in which sibling order, and what their child frames
// show. Open creates the panel and names its agent. The static helpers build server messages word
// by word, and Step publishes the time that blinking and pop-ins run on. Buffs live in the
// character client and not in the panel, so a panel opened after a message still shows its effect,
// and a test that opens a second panel has to remove the old buffs if it wants an empty one.
class GmEffectTest : public GmCamTest {
protected:
    // This number is part of the expected log texts ("on agent 9", "by agent 9"), so changing it
    // means changing those strings too.
    static constexpr AgentId CHARACTER = 9;
    // The other end of an effect: the source of the buffs on CHARACTER, and the target of those
    // CHARACTER maintains in the upkeep test.
    static constexpr AgentId OTHER = 12;

    // The icons' skill pictures come from a loader of the test's own, not from the archive: the
    // process-wide icon cache keeps them after the test's archive has gone.
    GmCtlTextureCacheCountingLoader m_loader;

    void SetUp() override {
        // The icons' skill images read their art from the content archive, which outlives the context.
        m_content.emplace(L"gmeffect.dat");
        GmCamTest::SetUp();
        // The game context keeps the help guide's memory of the skills shown here.
        HelpGuideContextCreate();
        // The fuzz test's content pass draws, so a device has to exist. The assertion below ends
        // SetUp when there is none, yet TearDown still runs, which is why it tests m_device before
        // using it.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        UiIconCreateOverlays();
        AddView(CHARACTER, 50, 50, AV_KIND_CHAR);
        AddView(OTHER, 60, 50);
    }
    // Takes things down in the reverse of their use: the panel before the agents it shows, the
    // cached icons before the device, and the content archive last. m_panel is 0 in a test that
    // opened none or has already destroyed its own.
    void TearDown() override {
        if (m_panel)
            FrameDestroy(m_panel);
        CharCliAgentRemove(CHARACTER);
        CharCliAgentRemove(OTHER);
        UiIconFlush();
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        HelpGuideContextDestroy();
        GmCamTest::TearDown();
        m_content.reset();
    }
    // Makes the panel and gives it a rectangle before it learns its agent, then runs a layout pass
    // so that icons for effects already present get their places. It overwrites m_panel without
    // destroying the old one, so a test that opens twice calls FrameDestroy first. The default 400
    // by 52 has room for seven icons of side 52 in one line.
    void Open(uint32_t style = 0, Vec2 size = {400, 52}, AgentId agent = CHARACTER) {
        m_panel = FrameCreate(0, style, 75, GmEffectProc, nullptr, nullptr);
        FrameSetRect(m_panel, Vec2{0, 0}, size);
        uint32_t shown = agent;
        FrameSendMessage(m_panel, GM_EFFECT_MSG_SET_AGENT, &shown, nullptr);
        IFrameLayoutPass();
    }
    uint32_t Icon(uint32_t code) const { return FrameGetChild(m_panel, code); }
    // Skill icons are keyed by skill and not by buff: skill 20 has code 4 + 20 = 24 however many
    // buffs of it are active.
    uint32_t SkillIcon(uint32_t skill) const { return Icon(CTL_EFFECT_SKILL_FIRST + skill); }
    // Child 0 of a skill icon is its picture, the part that blinks and dims. The icon frame itself
    // is not what changes.
    static float ImageOpacity(uint32_t icon) { return FrameGetOpacity(FrameGetChild(icon, 0)); }
    // Walks the siblings from first to last and lists their codes. Sibling order is the display
    // order and is independent of the codes' numeric order, so this shows the sorting.
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> codes;
        for (uint32_t child = FrameGetRelative(m_panel, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_panel, FRAME_REL_NEXT_SIBLING, child))
            codes.push_back(FrameGetChildCode(child));
        return codes;
    }
    // Sends the same seconds in both fields of the time message to every subscriber. It moves the
    // animations along, while the game clock is moved separately with TimeAdvance.
    static void Step(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
    }
    // Matches a part of a line, so whatever the log puts around the message does not matter.
    static bool Logged(const CTestLogCapture& log, const std::wstring& text) {
        for (const std::wstring& line : log.Lines()) {
            if (line.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }
    // The `nth` skill of `type` in the skill table, 0 when there is none.
    static uint32_t SkillOfType(uint32_t type, uint32_t nth = 0) {
        for (uint32_t skill = 1; skill < CONST_SKILLS; ++skill) {
            // Skill 1912 is left out because its effect makes the mission icon and no skill icon.
            // The && chain lowers nth just on a skill of the right type: with nth = 1 the first
            // match compares 1 and leaves 0, and the second match is returned.
            if (skill != 1912 && ConstSkillGet(skill)->type == type && nth-- == 0)
                return skill;
        }
        return 0;
    }
    // A timed buff as message 65 brings it.
    static void Timed(AgentId agent, uint32_t skill, uint32_t level, uint32_t buffId, float seconds) {
        uint32_t words[6] = {65, agent, skill, level, buffId, 0};
        // The message is an array of 32-bit words, so the float's bits are copied in unchanged. An
        // assignment would convert 2.5 to the integer 2.
        std::memcpy(&words[5], &seconds, 4);
        ICharCliOnBuffTargetAddTimed(words, nullptr);
    }
    // Message 64 carries no duration but names the source, the agent that keeps the effect up.
    // Mind the word order: the target comes before the source here, as it does in message 62 of
    // the upkeep tests.
    static void Maintained(AgentId agent, AgentId source, uint32_t skill, uint32_t level, uint32_t buffId) {
        uint32_t words[6] = {64, agent, source, skill, level, buffId};
        ICharCliOnBuffTargetAdd(words, nullptr);
    }
    static void Removed(AgentId agent, uint32_t buffId) {
        uint32_t words[3] = {67, agent, buffId};
        ICharCliOnBuffTargetRemove(words, nullptr);
    }
    // Names the buff by agent and buffId alone, without the skill, so the seconds sit in word 4
    // here and not in word 5 as in message 65.
    static void Extended(AgentId agent, uint32_t level, uint32_t buffId, float seconds) {
        uint32_t words[5] = {66, agent, level, buffId, 0};
        std::memcpy(&words[4], &seconds, 4);
        ICharCliOnBuffTargetExtend(words, nullptr);
    }
    // Steps of a quarter second, exact in binary, until the icon's image first changes its opacity
    // or `limit` seconds passed; the seconds passed.
    static float FirstBlink(uint32_t icon, float limit) {
        // The opacity at the call is the reference, so call this while the icon is steady. The
        // result is a multiple of 0.25 and at least 0.25 for a positive limit. An icon that never
        // blinks gives the limit itself, which the callers' expected values stay well below.
        const float before = ImageOpacity(icon);
        float time = 0;
        while (time < limit && ImageOpacity(icon) == before) {
            Step(0.25f);
            time += 0.25f;
        }
        return time;
    }

    uint32_t m_panel = 0;
    std::optional<CTestContentArchive> m_content;
    HGrDevice m_device = nullptr;
};

TEST_F(GmEffectTest, BlinkingStartsTwoToFourSecondsBeforeTheEndAndTheIconDimsAfterIt) {
    Open();
    const uint32_t skill = SkillOfType(3);
    ASSERT_TRUE(skill);
    // The lead depends on the length: 30 s blinks from 26 (4 s before the end) and 5 s from 3 (2 s
    // before). At 1.5 s the whole time lies inside the blinking phase, so the first step of 0.25
    // already changes the opacity.
    const struct { float seconds, firstBlink; } cases[] = {{30, 26}, {5, 3}, {1.5f, 0.25f}};
    uint32_t buffId = 100;
    for (const auto& c : cases) {
        Timed(CHARACTER, skill, 5, ++buffId, c.seconds);
        uint32_t icon = SkillIcon(skill);
        ASSERT_TRUE(icon);
        EXPECT_FLOAT_EQ(ImageOpacity(icon), 1);
        EXPECT_FLOAT_EQ(FirstBlink(icon, 60), c.firstBlink) << c.seconds;
        // The <= takes one step past the end: from 26 to 30 that is 17 steps, reaching 30.25 s,
        // where the timer has run out and the opacity has settled.
        for (float time = c.firstBlink; time <= c.seconds; time += 0.25f)
            Step(0.25f);
        EXPECT_FLOAT_EQ(ImageOpacity(icon), 0.25f) << c.seconds;
        // Running out does not remove the icon. It stays dimmed at a quarter of its opacity for as
        // long as the server has not sent the removal, which is what Removed does below.
        Step(5);
        EXPECT_FLOAT_EQ(ImageOpacity(icon), 0.25f) << c.seconds;
        EXPECT_TRUE(FrameIsValid(icon));
        Removed(CHARACTER, buffId);
        EXPECT_FALSE(SkillIcon(skill));
    }
}

TEST_F(GmEffectTest, TheRemainingTimeCountsFromTheBuffsStartOnTheGameClock) {
    const uint32_t skill = SkillOfType(3);
    Timed(CHARACTER, skill, 5, 7, 30);
    // The clock counts in milliseconds, so ten of the buff's 30 seconds pass before the panel
    // exists. Blinking due at 26 s therefore comes 26 - 10 = 16 s after opening. A timer started
    // at the opening would give 26.
    TimeAdvance(10000);
    Open();
    EXPECT_FLOAT_EQ(FirstBlink(SkillIcon(skill), 60), 16);
}

TEST_F(GmEffectTest, OnlyALongerRemainderRestartsTheTimer) {
    Open();
    const uint32_t skill = SkillOfType(3);
    Timed(CHARACTER, skill, 5, 7, 30);
    uint32_t icon = SkillIcon(skill);
    Step(10);
    // 15 s is less than the 20 s left: the blinking still starts at 26 s.
    Extended(CHARACTER, 5, 7, 15);
    // FirstBlink counts from its own call, so the ten seconds already stepped are added back.
    EXPECT_FLOAT_EQ(10 + FirstBlink(icon, 60), 26);
    // 25 s is more than the 16 s left: a new timer of 25 s blinks from its 21st second.
    Extended(CHARACTER, 5, 7, 25);
    // The icon was blinking when the extension came. Restarting the timer has to bring back full
    // opacity at once, before any time step, and FirstBlink below needs that steady value as its
    // reference.
    EXPECT_FLOAT_EQ(ImageOpacity(icon), 1);
    EXPECT_FLOAT_EQ(FirstBlink(icon, 60), 21);
}

TEST_F(GmEffectTest, EffectsOfOneSkillShareAnIconUntilTheLastGoes) {
    Open();
    const uint32_t skill = SkillOfType(3);
    Maintained(CHARACTER, OTHER, skill, 5, 7);
    // A second buff of the same skill with another id and level. The order still lists one code,
    // and the icon has to outlive the removal of either buff alone.
    Maintained(CHARACTER, OTHER, skill, 110, 8);
    EXPECT_EQ(Order(), std::vector<uint32_t>{CTL_EFFECT_SKILL_FIRST + skill});
    Removed(CHARACTER, 8);
    EXPECT_TRUE(SkillIcon(skill));
    Removed(CHARACTER, 7);
    EXPECT_FALSE(SkillIcon(skill));
}

TEST_F(GmEffectTest, ANewIconPopsInWithAFloaterThatGoesAtItsEnd) {
    Open();
    const uint32_t skill = SkillOfType(3);
    Maintained(CHARACTER, OTHER, skill, 1, 7);
    uint32_t icon = SkillIcon(skill);
    // While the pop-in runs, the floater is child 1 of the skill icon and the picture, child 0,
    // stays hidden, so the two are not seen together.
    uint32_t floater = FrameGetChild(icon, 1);
    ASSERT_TRUE(floater);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(icon, 0)));
    // Half of the pop-in. The second quarter second reaches its end, and in that same step the
    // floater is destroyed and the picture shown.
    Step(0.25f);
    EXPECT_TRUE(FrameIsValid(floater));
    Step(0.25f);
    EXPECT_FALSE(FrameIsValid(floater));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(icon, 0)));
    // A second effect of the skill leaves the icon in its place: no second pop-in.
    Maintained(CHARACTER, OTHER, skill, 2, 8);
    EXPECT_FALSE(FrameGetChild(icon, 1));
}

// The mission skill's effect shows the mission status; its number and bar follow the server's
// counters A and B (the second and first word of their message).
TEST_F(GmEffectTest, TheMissionIconShowsTheCountersNumberAndBar) {
    Open();
    Maintained(CHARACTER, OTHER, 1912, 1, 7);
    EXPECT_EQ(Order(), std::vector<uint32_t>{CTL_EFFECT_MISSION});
    uint32_t icon = Icon(CTL_EFFECT_MISSION);
    const struct {
        uint32_t b, a;
        bool number, bar;
    } cases[] = {{0, 0, false, false}, {3, 0, false, true}, {3, 2, true, true}, {0, 5, true, true}};
    // The number shows when A is not zero, and the bar when either counter is not zero: {3, 0}
    // gives a bar alone, {0, 5} gives both. The cases reuse one icon, so parts must also be able
    // to appear on a later change.
    for (const auto& c : cases) {
        CharCliSetEffectValue(c.b, c.a);
        Step(0.5f);
        EXPECT_EQ(FrameIsShown(FrameGetChild(icon, 3)), c.number) << c.b << " " << c.a;
        EXPECT_EQ(FrameIsShown(FrameGetChild(icon, 2)), c.bar) << c.b << " " << c.a;
    }
}

TEST_F(GmEffectTest, IconsSortByGroupAndANewOneGoesLastInItsGroup) {
    // Skill types 5, 10 and 3 sort into groups 7, 8 and 9; type 7 with the other types, 13; type
    // 0 names no group and sorts last, 14.
    const uint32_t type5 = SkillOfType(5), type10 = SkillOfType(10), type3 = SkillOfType(3), type3b = SkillOfType(3, 1),
                   type7 = SkillOfType(7), type0 = SkillOfType(0);
    ASSERT_TRUE(type5 && type10 && type3 && type3b && type7 && type0);
    Open();
    CTestLogCapture log;
    // Effects arrive in an order unlike the expected one, so each has to be inserted at its
    // group's place. The second skill of type 3 comes last of all and still lands right behind the
    // first, ahead of types 7 and 0.
    Maintained(CHARACTER, OTHER, type7, 1, 1);
    Maintained(CHARACTER, OTHER, type3, 1, 2);
    Maintained(CHARACTER, OTHER, type0, 1, 3);
    Maintained(CHARACTER, OTHER, type5, 1, 4);
    CharCliAgentKeyValueSet(CHARACTER, 4);
    CharCliMoraleSet(CHARACTER, 90);
    Maintained(CHARACTER, OTHER, type10, 1, 5);
    Maintained(CHARACTER, OTHER, type3b, 1, 6);
    // Morale stands before the value although its code, 3, is the higher one: the sort group
    // decides and not the code.
    const std::vector<uint32_t> expected = {CTL_EFFECT_MORALE,
                                            CTL_EFFECT_VALUE,
                                            CTL_EFFECT_SKILL_FIRST + type5,
                                            CTL_EFFECT_SKILL_FIRST + type10,
                                            CTL_EFFECT_SKILL_FIRST + type3,
                                            CTL_EFFECT_SKILL_FIRST + type3b,
                                            CTL_EFFECT_SKILL_FIRST + type7,
                                            CTL_EFFECT_SKILL_FIRST + type0};
    EXPECT_EQ(Order(), expected);
    // A skill without a group still gets its icon; the log line is the only other sign of it.
    EXPECT_TRUE(Logged(log,
                       L"GmEffect::ActivateEffect() ERROR: Skill type 0 could not be assigned to a sort group. "
                       L"(Skill: " +
                           std::to_wstring(type0) + L")"));
}

TEST_F(GmEffectTest, MoraleShowsItsDistanceFromAHundredInFullThirtyTwoBits) {
    Open();
    const struct {
        uint32_t morale;
        uint32_t image;
        // The text is the morale minus 100 in wrapping 32-bit arithmetic, printed as a signed
        // number: 0x80000064 - 100 is 0x80000000, shown as -2147483648, and 0x7FFFFFFF - 100 is
        // 2147483547. Both 100 and 0 make no icon, and the first of them also has to remove the
        // icon the case before it left.
        const wchar_t* text;  // null: no icon
    } cases[] = {{90, 1, L"-10%"},
                 {115, 0, L"+15%"},
                 {100, 0, nullptr},
                 {0, 0, nullptr},
                 {0x80000064, 0, L"-2147483648%"},
                 {0x7FFFFFFF, 0, L"+2147483547%"},
                 {99, 1, L"-1%"}};
    for (const auto& c : cases) {
        CharCliMoraleSet(CHARACTER, c.morale);
        uint32_t icon = Icon(CTL_EFFECT_MORALE);
        // Compares the presence of the icon with what the case expects. It is an ASSERT so that a
        // missing icon ends the test before its children are read.
        ASSERT_EQ(icon != 0, c.text != nullptr) << c.morale;
        if (!icon)
            continue;
        uint32_t image = 0;
        CtlImageListGetImageIndex(FrameGetChild(icon, 1), &image);
        EXPECT_EQ(image, c.image) << c.morale;
        TArray<wchar_t> text;
        CtlTextGetDecodedText(FrameGetChild(icon, 2), &text);
        EXPECT_EQ(std::wstring(text.Ptr()), c.text) << c.morale;
    }
}

TEST_F(GmEffectTest, IconsLineUpAwayFromTheNearerScreenEdges) {
    // The panel's shorter side sets the icon's side and its longer one the direction: 20 by 200
    // stacks icons of 20 upwards in y, 600 by 52 lines up eleven of 52 along x, which take 572 of
    // the 600 units.
    const struct {
        Vec2 size;
        uint32_t icons;
        Vec2 step;
        float side;
    } cases[] = {{{20, 200}, 3, {0, 20}, 20}, {{600, 52}, 11, {52, 0}, 52}};
    for (const auto& c : cases) {
        Open(0, c.size);
        // Each buff uses a different skill of one type. Buffs of the same skill would share an
        // icon, and one type keeps all of them in one sort group.
        for (uint32_t i = 0; i < c.icons; ++i)
            Maintained(CHARACTER, OTHER, SkillOfType(3, i), 1, 10 + i);
        IFrameLayoutPass();
        uint32_t index = 0;
        for (uint32_t code : Order()) {
            Vec2 position, size, parentSize;
            FrameGetRects(Icon(code), &position, &size, &parentSize, nullptr);
            EXPECT_FLOAT_EQ(size.x, c.side) << c.size.x;
            EXPECT_FLOAT_EQ(position.x, c.step.x * float(index)) << c.size.x << " " << index;
            EXPECT_FLOAT_EQ(position.y, c.step.y * float(index)) << c.size.x << " " << index;
            ++index;
        }
        EXPECT_EQ(index, c.icons);
        FrameDestroy(m_panel);
        // Cleared so that neither the next Open nor TearDown meets a destroyed frame. The buffs
        // are removed as well, since the client would otherwise show them in the next panel.
        m_panel = 0;
        for (uint32_t i = 0; i < c.icons; ++i)
            Removed(CHARACTER, 10 + i);
    }
}

// An offered side below one icon still holds one, where a count of lines would divide by zero.
TEST_F(GmEffectTest, TheMeasureFitsTheIconsIntoWhatIsOffered) {
    Open();
    for (uint32_t i = 0; i < 5; ++i)
        Maintained(CHARACTER, OTHER, SkillOfType(3, i), 1, 10 + i);
    // Five icons of side 52: 200 by 120 holds three columns and two lines, giving 156 by 104, and
    // 600 by 52 holds all five in one line of 260. Offers of half a unit come out with icons of
    // side 1 in a single line, 1 by 5 or 5 by 1.
    const struct {
        Vec2 offered, expected;
    } cases[] = {{{200, 120}, {156, 104}}, {{600, 52}, {260, 52}}, {{0.5f, 100}, {1, 5}}, {{100, 0.5f}, {5, 1}}};
    for (const auto& c : cases) {
        Vec2 size;
        FrameMeasure(&size, m_panel, c.offered);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.offered.x << " x " << c.offered.y;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.offered.x << " x " << c.offered.y;
    }
}

TEST_F(GmEffectTest, ServerIdsBeyondTheIconsAreLoggedAndMakeNone) {
    Open();
    CTestLogCapture log;
    // The values sit where adding the first code would leave the skill range: 0x1000000 + 4 is
    // already the first upkeep code, and 0xFFFFFFFF + 4 wraps to 3, the morale icon. CONST_SKILLS
    // is the first id past the skill table, and 0 is no skill.
    for (uint32_t skill : {CONST_SKILLS, 0x1000000u, 0xFFFFFFFFu, 0u})
        Maintained(CHARACTER, OTHER, skill, 1, 5);
    EXPECT_TRUE(Order().empty());
    EXPECT_TRUE(Logged(log, L"GmEffect: effect of skill 3433 on agent 9 ignored"));
    FrameDestroy(m_panel);
    Open(GM_EFFECT_STYLE_UPKEEP);
    const uint32_t skill = SkillOfType(3);
    // An upkeep icon's code comes from the buff id. 0x1000000 would give CTL_EFFECT_UPKEEP_TERM,
    // the first code that is no icon, and 0xFFFFFFFF would wrap to 0x1000003 among the skill
    // codes.
    for (uint32_t buffId : {0x1000000u, 0xFFFFFFFFu, 0u}) {
        uint32_t words[6] = {62, OTHER, CHARACTER, skill, 1, buffId};
        ICharCliOnBuffSourceAdd(words, nullptr);
    }
    // Here the buff id is usable and the skill is not, which must also make no icon.
    uint32_t words[6] = {62, OTHER, CHARACTER, CONST_SKILLS, 1, 6};
    ICharCliOnBuffSourceAdd(words, nullptr);
    EXPECT_TRUE(Order().empty());
    EXPECT_TRUE(Logged(log, L"GmEffect: upkeep 16777216 of skill " + std::to_wstring(skill) + L" by agent 9 ignored"));
    // The same message with both ids in range does make an icon, so the empty results above come
    // from the ids and not from a message the panel ignores.
    words[3] = skill;
    words[5] = 7;
    ICharCliOnBuffSourceAdd(words, nullptr);
    EXPECT_EQ(Order(), std::vector<uint32_t>{CTL_EFFECT_UPKEEP_FIRST + 7});
    uint32_t removed[3] = {63, CHARACTER, 7};
    ICharCliOnBuffSourceRemove(removed, nullptr);
    EXPECT_TRUE(Order().empty());
}

// The buff, morale, value and mission messages, mutated, through the character client's handlers
// into both variants of the panel, which lay out, time, pop in and draw their icons.
TEST_F(GmEffectTest, FuzzOfTheBuffMoraleAndValueMessages) {
    Open();
    uint32_t upkeep = FrameCreate(0, GM_EFFECT_STYLE_UPKEEP, 103, GmEffectProc, nullptr, nullptr);
    FrameSetRect(upkeep, Vec2{600, 600}, Vec2{52, 300});
    uint32_t shown = CHARACTER;
    FrameSendMessage(upkeep, GM_EFFECT_MSG_SET_AGENT, &shown, nullptr);
    std::vector<std::string> samples;
    const uint32_t skill = SkillOfType(3);
    const float seconds = 2.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &seconds, 4);
    // Word 0 picks the handler and the rest is its input. For kinds 0 to 5 the message starts at
    // word 1 with its own number, 62 to 67, so the order of these rows and of the handlers array
    // must agree.
    const uint32_t records[][7] = {
        {0, 62, OTHER, CHARACTER, skill, 3, 40},
        {1, 63, CHARACTER, 40, 0, 0, 0},
        {2, 64, CHARACTER, OTHER, skill, 110, 41},
        {3, 65, CHARACTER, skill, 5, 42, bits},
        {4, 66, CHARACTER, 7, 42, bits, 0},
        {5, 67, CHARACTER, 41, 0, 0, 0},
        {6, CHARACTER, 90, 0, 0, 0, 0},
        {7, CHARACTER, 4, 0, 0, 0, 0},
        {8, 3, 2, 0, 0, 0, 0},
        {9, 1912, 0, 0, 0, 0, 0},
    };
    for (const auto& record : records)
        samples.emplace_back(reinterpret_cast<const char*>(record), sizeof(record));
    using Handler = int (*)(const void*, void*);
    const Handler handlers[] = {ICharCliOnBuffSourceAdd,      ICharCliOnBuffSourceRemove, ICharCliOnBuffTargetAdd,
                                ICharCliOnBuffTargetAddTimed, ICharCliOnBuffTargetExtend, ICharCliOnBuffTargetRemove};
    TestFuzz(samples, 0xEFFEC7, 1500, [&](const uint8_t* data, size_t bytes) {
        if (bytes < 4)
            return;
        uint32_t words[7] = {};
        // Input shorter than seven words is filled up with zeros and longer input is cut, so the
        // handlers can read every word they are given.
        std::memcpy(words, data, std::min(bytes, sizeof(words)));
        const uint32_t kind = words[0] % 10;
        if (kind < 6)
            handlers[kind](&words[1], nullptr);
        else if (kind == 6)
            CharCliMoraleSet(words[1] % 2 ? CHARACTER : words[1], words[2]);
        else if (kind == 7)
            CharCliAgentKeyValueSet(words[1] % 2 ? CHARACTER : words[1], words[2]);
        else if (kind == 8)
            CharCliSetEffectValue(words[1], words[2]);
        else
            Timed(CHARACTER, 1912, 1, words[2], seconds);
        IFrameLayoutPass();
        // The last word also chooses the time step, 0 to 0.75 s, so timers and pop-ins end at
        // varying points between messages.
        Step(float(words[6] % 4) * 0.25f);
        IFrameContentPass(0.1f);
    });
    // TearDown destroys m_panel alone, so the second panel has to go here, while its agent still
    // exists.
    FrameDestroy(upkeep);
}

}  // namespace
