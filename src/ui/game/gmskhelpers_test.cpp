// The skill texts: quarter numbers read back as Python names their characters, descriptions with
// and without a type line, and the title rank a skill of a title is shown at.
#include "ui/game/gmskhelpers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "engine/text/text_test.h"
#include "testkit/linux.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmtipskill.h"

namespace {

class GmSkTextTest : public CTextTest {
protected:
    void SetUp() override {
        m_files = 60;  // up to the range's text
        CTextTest::SetUp();
        InstallLanguage(LANGUAGE_ENGLISH);
        TextSetLanguage(LANGUAGE_ENGLISH);
        WriteStrings(LANGUAGE_ENGLISH, {{1, L""}, {4, L"%num1%"}, {8, L"%str1%"}, {859, L"%num1%...%num2%"}});
    }
};

std::string SkHelpUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST_F(GmSkTextTest, QuartersShowTheWholeNumberAndAFractionCharacter) {
    const struct {
        float value;
        const char* expected;  // the digits, then the Unicode name of the fraction
    } cases[] = {
        {0, ""},
        {0.1f, "VULGAR FRACTION ONE QUARTER"},
        {0.75f, "VULGAR FRACTION THREE QUARTERS"},
        {1, "1"},
        {2.6f, "2 VULGAR FRACTION ONE HALF"},
    };
    std::string input;
    for (const auto& c : cases)
        input += SkHelpUtf8(Decode(GmSkFormatQuarters(c.value))) + "\n";
    const LinuxResult names = LinuxRun(
        {"python3"},
        "python3 -c 'import sys, unicodedata\n"
        "for line in sys.stdin.read().split(\"\\n\")[:-1]:\n"
        "    digits = \"\".join(c for c in line if c.isascii())\n"
        "    print(\" \".join([digits] * bool(digits) + [unicodedata.name(c) for c in line if not c.isascii()]))'",
        input);
    ASSERT_EQ(names.exitCode, 0) << names.err;
    std::istringstream lines(names.out);
    for (const auto& c : cases) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, c.expected) << c.value;
    }
}

// A value that grows with the attribute is green, as a range or at one level; one that does not
// grow is plain, whatever levels it is shown between.
TEST_F(GmSkTextTest, ValuesThatGrowWithTheAttributeAreGreen) {
    const struct {
        int32_t low, high;
        uint32_t from, to;
        const wchar_t* shown;
    } cases[] = {
        {5, 20, 0, 15, L"<c=#8fff8f>5...20</c>"},
        {5, 20, 15, 15, L"<c=#8fff8f>20</c>"},
        {7, 7, 0, 15, L"7"},
        {7, 7, 3, 3, L"7"},
    };
    for (const auto& c : cases) {
        TArray<wchar_t> value;
        GmSkFormatScaledValue(&value, c.low, c.high, c.from, c.to);
        // A description holds the value as a parameter.
        EXPECT_EQ(Decode(TextEncodeArgs(8, TEXT_PARAM_SEG1, value.Ptr(), TEXT_PARAM_END)), c.shown)
            << c.low << " " << c.high << " " << c.from << " " << c.to;
    }
}

// Skills of the test's own table, in a world with a controlled character and a hero.
class GmSkSkillTest : public GmCamTest {
protected:
    static constexpr uint32_t PLAYER = 31;
    static constexpr AgentId CHARACTER = 6;
    static constexpr uint32_t TITLE_SKILL = 100;
    static constexpr uint32_t TITLE = 9;
    static constexpr uint32_t TIER = 4;

    void SetUp() override {
        GmCamTest::SetUp();
        PrefTestInitializeOnce();
        const ConstSkill* generated = ConstSkillGet(0);
        m_skills.assign(generated, generated + CONST_SKILLS);
        m_skills[TITLE_SKILL].group = TITLE;
        ConstSkillTestSetSkills(m_skills.data());
        AddView(CHARACTER, 50, 50);
        const CharCliClassInfo info = {};
        CharCliPlayerSet(PLAYER, CHARACTER, &info, L"Ranked");
        IMissionCliGetContext()->playerId = PLAYER;
    }
    void TearDown() override {
        IMissionCliGetContext()->playerId = 0;
        ConstSkillTestSetSkills(nullptr);
        GmCamTest::TearDown();
    }
    // The character holds the title at tier TIER of `value` with `flags`, ranked by `divisor`.
    static void Rank(uint32_t value, uint32_t flags, uint32_t divisor) {
        uint32_t block[CHAR_TITLE_WORDS] = {0, 1000, TIER};
        // The displayable tier beside it is the title page's, not the rank's.
        block[CHAR_TITLE_WORD_RANK_DIVISOR] = divisor;
        block[CHAR_TITLE_WORD_DISPLAYABLE_TIER] = 7;
        CharCliTitleSet(TITLE, block, L"", L"");
        const uint32_t tier[2] = {flags, value};
        CharCliTitleTierSet(TIER, tier, L"");
    }
    std::vector<ConstSkill> m_skills;
};

TEST_F(GmSkSkillTest, ATitleSkillIsShownAtTheCharactersRankAndAtNoneWithoutOne) {
    ASSERT_EQ(CharCliAgentGetControlled(), CHARACTER);
    EXPECT_EQ(GmSkGetAttributeLevel(TITLE_SKILL, CHARACTER), 0u) << "no title yet";
    const struct {
        uint32_t value, flags, divisor, level;
    } cases[] = {
        {2, 0, 10, 6},
        {5, 0, 10, 15},
        {100, 0, 3, 15},
        // The server's unranked tier and a divisor of 0 rank nothing.
        {2, 1, 10, 0},
        {2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Rank(c.value, c.flags, c.divisor);
        EXPECT_EQ(GmSkGetAttributeLevel(TITLE_SKILL, CHARACTER), c.level) << c.value << " " << c.divisor;
    }
}

TEST_F(GmSkSkillTest, ASkillOfType17Or18HasNoTypeLineAndTheOthersTheirTypesText) {
    PrefSetFlag(GM_SK_PREF_FLAG_CONCISE, 1);
    const struct {
        uint32_t type, flags, text;
    } cases[] = {
        {17, 0, GM_SK_TEXT_NONE}, {18, 0x4, GM_SK_TEXT_NONE}, {3, 0x4, 957},     {4, 0x2 | 0x4, 64889},
        {5, 0x8, 64887},          {6, 0x800000, 92313},        {26, 0x4, 39729}, {2, 0, 931},
        {30, 0, GM_SK_TEXT_UNKNOWN},
    };
    for (const auto& c : cases) {
        m_skills[TITLE_SKILL].type = c.type;
        m_skills[TITLE_SKILL].flags = c.flags;
        EXPECT_EQ(GmSkGetTypeTextId(TITLE_SKILL, 0), c.text) << c.type;
    }
    // Without the concise preference touch and half range leave the line.
    PrefSetFlag(GM_SK_PREF_FLAG_CONCISE, 0);
    m_skills[TITLE_SKILL].type = 4;
    m_skills[TITLE_SKILL].flags = 0x2 | 0x4;
    EXPECT_EQ(GmSkGetTypeTextId(TITLE_SKILL, 0), 949u);
    EXPECT_EQ(GmSkGetTypeTextId(TITLE_SKILL, 1), 948u);
}

TEST_F(GmSkSkillTest, AServerSkillOutsideTheTableIsLoggedAndShownAsThePlaceholder) {
    EXPECT_EQ(GmSkGetTypeTextId(CONST_SKILLS, 0), GM_SK_TEXT_UNKNOWN);
    EXPECT_EQ(GmSkIsUsable(CONST_SKILLS + 5), 0u);
    EXPECT_EQ(GmSkGetAttributeLevel(0xFFFFFFFF, CHARACTER), 0u);
}

}  // namespace

// The skill tooltip's statistics: one child for each cost or time the skill has, none without.
TEST_F(GmSkSkillTest, TheTooltipShowsAStatisticForEachCostAndTimeTheSkillHas) {
    const uint32_t NONE = 0x7FFFFFFF;
    ConstSkill& skill = m_skills[TITLE_SKILL];
    skill.group = 48;
    const struct {
        uint32_t adrenaline, sacrifice, recharge;
        float activation;
        std::vector<uint32_t> stats;
    } cases[] = {
        {0, 0, 0, 0, {}},
        {0, 0, NONE, 0, {}},
        {50, 0, 8, 0, {1, 6}},
        {0, 10, 0, 1.5f, {4, 5}},
    };
    for (const auto& c : cases) {
        skill.adrenaline = c.adrenaline;
        skill.healthSacrifice = c.sacrifice;
        skill.recharge = c.recharge;
        skill.activation = c.activation;
        skill.energy = 0;
        skill.extraCost = 0;
        skill.upkeep = 0;
        TipSkillMsgCreate create = {TITLE_SKILL, 0, GM_TIP_SKILL_POWER_RANGE, 0, 0};
        uint32_t tip = FrameCreate(0, 0, 0, GmTipSkillProc, &create, nullptr);
        std::vector<uint32_t> stats;
        for (uint32_t code = 1; code <= 9; ++code) {
            if (FrameGetChild(tip, code))
                stats.push_back(code);
        }
        EXPECT_EQ(stats, c.stats) << c.adrenaline << " " << c.recharge;
        EXPECT_TRUE(FrameGetChild(tip, GM_TIP_SKILL_CHILD_NAME));
        EXPECT_TRUE(FrameGetChild(tip, GM_TIP_SKILL_CHILD_DESCRIPTION));
        FrameDestroy(tip);
    }
}

// The map's rules in their order: barred skills, elites on maps of type 1 unless their secondary
// kind is 20, every skill on the all-skills maps, and on a sealed-deck map with a seed the deck.
TEST_F(GmSkSkillTest, ASkillIsUsableByTheCurrentMapsRulesInTheirOrder) {
    const uint32_t SKILL = 200, PLAIN_MAP = 30, ALL_SKILLS_MAP = 722, SEALED_MAP = 796, SEED = 77;
    // A skill of a profession's deck of the seed, and one neither that deck nor the common one holds.
    uint32_t dealt = 0, undealt = 0;
    for (uint32_t id = 1; id < CONST_SKILLS && !(dealt && undealt); ++id) {
        const ConstSkill& skill = m_skills[id];
        if (!skill.profession || skill.profession > 10 || (skill.flags & (0x4 | 0x400000)))
            continue;
        const bool inDeck =
            ConstSealedDeckHasSkill(id, SEED, skill.profession, false) || ConstSealedDeckHasSkill(id, SEED, 0, false);
        if (inDeck && !dealt)
            dealt = id;
        else if (!inDeck && !undealt)
            undealt = id;
    }
    ASSERT_TRUE(dealt && undealt);
    std::vector<ConstMissionClientData> maps(MISSIONS);
    ConstMissionTestSetClientData(maps.data());
    const struct {
        const char* what;
        uint32_t map, mapFlags, mapKind, secondaryKind, skill, skillFlags, seed, usable;
    } cases[] = {
        {"no skill", PLAIN_MAP, 0x40000, 0, 0, 0, 0, 0, 1},
        {"barred 0x80000", PLAIN_MAP, 0x40000, 0, 0, SKILL, 0x80000, 0, 0},
        {"barred 0x2000000", PLAIN_MAP, 0x40000, 0, 0, SKILL, 0x2000000, 0, 0},
        {"not barred here", PLAIN_MAP, 0, 0, 0, SKILL, 0x80000 | 0x2000000, 0, 1},
        {"elite on type 1", PLAIN_MAP, 0, 1, 0, SKILL, 0x4, 0, 0},
        {"elite on type 1 of kind 20", PLAIN_MAP, 0, 1, 20, SKILL, 0x4, 0, 1},
        {"elite on type 2", PLAIN_MAP, 0, 2, 0, SKILL, 0x4, 0, 1},
        {"barred before all skills", ALL_SKILLS_MAP, 0x40000, 0, 0, SKILL, 0x80000, SEED, 0},
        {"all skills", ALL_SKILLS_MAP, 0, 0, 0, undealt, 0, SEED, 1},
        {"sealed without a seed", SEALED_MAP, 0, 0, 0, undealt, 0, 0, 1},
        {"sealed, dealt", SEALED_MAP, 0, 0, 0, dealt, 0, SEED, 1},
        {"sealed, not dealt", SEALED_MAP, 0, 0, 0, undealt, 0, SEED, 0},
        {"not sealed", PLAIN_MAP, 0, 0, 0, undealt, 0, SEED, 1},
    };
    const ConstSkill kept = m_skills[SKILL];
    for (const auto& c : cases) {
        maps[c.map].flags = c.mapFlags;
        maps[c.map].kind = c.mapKind;
        maps[c.map].small[5] = c.secondaryKind;
        m_skills[SKILL].flags = c.skillFlags;
        IMissionCliGetContext()->mapId = c.map;
        PrefSetValue(34, c.seed);
        EXPECT_EQ(GmSkIsUsable(c.skill), c.usable) << c.what;
        maps[c.map] = {};
    }
    m_skills[SKILL] = kept;
    PrefSetValue(34, 0);
    IMissionCliGetContext()->mapId = MISSIONS;
    ConstMissionTestSetClientData(nullptr);
}
