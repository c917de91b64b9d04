// Attribute states, points and the pending raises and lowerings, and the professions that decide
// which attributes an agent is shown and may raise, through the receive entries of their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t ATTR_TEST_AGENT = 5;
// Attributes of profession 1: 0 is its primary-only attribute, 11, 22, 33 and 44 any holder's.
const uint32_t ATTR_PRIMARY = 0;
const uint32_t ATTR_COMMON = 11;
// An attribute of profession 2.
const uint32_t ATTR_OTHER = 1;

class CharAttribTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // An attribute state of `points` points for an agent of professions `primary` and `secondary`.
    static void MakeState(uint32_t points, uint32_t primary = 1, uint32_t secondary = 0) {
        AttrTestReceive({55, ATTR_TEST_AGENT, points, 0});
        AttrTestReceive({182, ATTR_TEST_AGENT, primary, secondary, 0});
    }

    // The character client's receive entry of `words` (id first, one slot per field).
    static void AttrTestReceive(std::vector<uint32_t> words) {
        // Room for the longest record: the entries read the slots their message has.
        words.resize(64);
        const MsgTables* tables = CharMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }

    static const CharCliAttribEntry& Entry(uint32_t attribute) {
        const CharCliAttribEntry* entry = CharCliAgentGetAttrib(ATTR_TEST_AGENT, attribute);
        EXPECT_TRUE(entry);
        static const CharCliAttribEntry s_none = {};
        return entry ? *entry : s_none;
    }

    static std::vector<uint32_t> Known() {
        const uint32_t* ids = nullptr;
        uint32_t count = CharCliAgentGetKnownAttribs(ATTR_TEST_AGENT, &ids);
        return std::vector<uint32_t>(ids, ids + count);
    }

    static int32_t Points() { return CharCliAgentGetAttribPoints(ATTR_TEST_AGENT); }

    PropContext* m_context = nullptr;
};

bool AttrTestLogged(const CTestLogCapture& log, const wchar_t* what) {
    for (const std::wstring& line : log.Lines()) {
        if (line.find(what) != std::wstring::npos)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(CharAttribTest, AnAnswerTakesBackOnlyTheOldestRaise) {
    MakeState(10);
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_PRIMARY);
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_PRIMARY);
    // Level 0 to 1 costs 1, 1 to 2 costs 2.
    EXPECT_EQ(Entry(ATTR_PRIMARY).baseValue, 2u);
    EXPECT_EQ(Points(), 7);
    EXPECT_EQ(Entry(ATTR_PRIMARY).nextCost, 3u);
    EXPECT_EQ(Entry(ATTR_PRIMARY).refund, 2u);
    AttrTestReceive({54, ATTR_TEST_AGENT, 0});
    EXPECT_EQ(Entry(ATTR_PRIMARY).baseValue, 1u);
    EXPECT_EQ(Entry(ATTR_PRIMARY).value, 1u);
    EXPECT_EQ(Points(), 8);
    // The server's values then stand, with the raise still pending on top.
    AttrTestReceive({59, ATTR_TEST_AGENT, ATTR_PRIMARY, 1, 3});
    EXPECT_EQ(Entry(ATTR_PRIMARY).baseValue, 2u);
    EXPECT_EQ(Entry(ATTR_PRIMARY).value, 4u);
    AttrTestReceive({54, ATTR_TEST_AGENT, 1});
    EXPECT_EQ(Entry(ATTR_PRIMARY).baseValue, 1u);
    EXPECT_EQ(Points(), 10);
    // Sequences freed by answers are taken again, the last one first.
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_PRIMARY);
    EXPECT_EQ(ICharCliGetContext()->attribTable.Find(ATTR_TEST_AGENT)->mods[0].sequence, 1u);
}

TEST_F(CharAttribTest, RequestsThePointsOrProfessionsCannotCoverDoNothing) {
    const struct {
        uint32_t points;
        uint32_t base;       // of the attribute, set by the server
        uint32_t attribute;  // raised, or lowered when `lower`
        bool lower;
        uint32_t baseAfter;
        int32_t pointsAfter;
    } cases[] = {
        {2, 2, ATTR_PRIMARY, false, 2, 2},   // level 2 to 3 costs 3
        {3, 2, ATTR_PRIMARY, false, 3, 0},
        {5, 0, ATTR_PRIMARY, true, 0, 5},    // nothing to lower at 0
        {5, 3, ATTR_PRIMARY, true, 2, 8},    // lowering from 3 gives back 3
        {5, 12, ATTR_PRIMARY, false, 12, 5}, // the top level has no next
        {5, 0, ATTR_OTHER, false, 0, 5},     // another profession's attribute
    };
    for (const auto& c : cases) {
        MakeState(c.points);
        AttrTestReceive({59, ATTR_TEST_AGENT, c.attribute, c.base, c.base});
        if (c.lower)
            CharCliAttribLower(ATTR_TEST_AGENT, c.attribute);
        else
            CharCliAttribRaise(ATTR_TEST_AGENT, c.attribute);
        EXPECT_EQ(Entry(c.attribute).baseValue, c.baseAfter) << c.points << " " << c.base;
        EXPECT_EQ(Points(), c.pointsAfter) << c.points << " " << c.base;
        AttrTestReceive({247, ATTR_TEST_AGENT});
    }
}

TEST_F(CharAttribTest, PointsBelowThePendingSpendingCutItToWhatIsLeft) {
    MakeState(10);
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_PRIMARY);  // 1
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_PRIMARY);  // 2
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_PRIMARY);  // 3
    AttrTestReceive({56, ATTR_TEST_AGENT, 4});
    EXPECT_EQ(Points(), 0);
    const CharCliAttribState* state = ICharCliGetContext()->attribTable.Find(ATTR_TEST_AGENT);
    EXPECT_EQ(state->mods[0].pointDelta, -1);
    EXPECT_EQ(state->mods[1].pointDelta, -2);
    EXPECT_EQ(state->mods[2].pointDelta, -1);
    // Taking the cut raises back returns only what they took.
    AttrTestReceive({54, ATTR_TEST_AGENT, 0});
    AttrTestReceive({54, ATTR_TEST_AGENT, 1});
    AttrTestReceive({54, ATTR_TEST_AGENT, 2});
    EXPECT_EQ(Points(), 4);
}

// The extra point value comes with the state and is replaced by its own message; an agent without
// a state has none.
TEST_F(CharAttribTest, TheExtraPointValueIsTheServersLast) {
    EXPECT_EQ(CharCliAgentGetAttribExtra(ATTR_TEST_AGENT), 0u);
    AttrTestReceive({55, ATTR_TEST_AGENT, 10, 30});
    EXPECT_EQ(CharCliAgentGetAttribExtra(ATTR_TEST_AGENT), 30u);
    AttrTestReceive({57, ATTR_TEST_AGENT, 42});
    EXPECT_EQ(CharCliAgentGetAttribExtra(ATTR_TEST_AGENT), 42u);
    EXPECT_EQ(CharCliAgentGetAttribExtra(ATTR_TEST_AGENT + 1), 0u);
}

TEST_F(CharAttribTest, TheProfessionsDecideTheAttributesShown) {
    MakeState(0, 1, 2);
    // Profession 1 with its primary-only attribute, profession 2 without its own.
    EXPECT_EQ(Known(), (std::vector<uint32_t>{0, 11, 12, 22, 23, 33, 34, 44, 45}));
    AttrTestReceive({59, ATTR_TEST_AGENT, 12, 3, 3});
    AttrTestReceive({59, ATTR_TEST_AGENT, 23, 0, 1});
    // Secondary profession 3 now: 12 and 23 stay while they have levels, 34 and 45 go.
    AttrTestReceive({182, ATTR_TEST_AGENT, 1, 3, 0});
    EXPECT_EQ(Known(), (std::vector<uint32_t>{0, 11, 12, 13, 22, 23, 24, 33, 35, 44, 46}));
    EXPECT_EQ(Entry(12).nextCost, CHAR_ATTRIB_COST_NONE);
    EXPECT_EQ(Entry(13).nextCost, 1u);
}

TEST_F(CharAttribTest, AllEntriesComeAsThreeRunsAndTakeThePendingChangesBack) {
    MakeState(10, 1);
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_COMMON);
    std::vector<uint32_t> words = {58, ATTR_TEST_AGENT, 6, ATTR_COMMON, 22, 2, 3, 4, 5};
    AttrTestReceive(words);
    EXPECT_EQ(Entry(ATTR_COMMON).baseValue, 2u);
    EXPECT_EQ(Entry(ATTR_COMMON).value, 4u);
    EXPECT_EQ(Entry(22).baseValue, 3u);
    EXPECT_EQ(Entry(22).value, 5u);
    EXPECT_EQ(Points(), 10);
    EXPECT_EQ(ICharCliGetContext()->attribTable.Find(ATTR_TEST_AGENT)->mods.Count(), 0u);
}

TEST_F(CharAttribTest, WhatTheStateCannotHoldIsIgnoredWithAWarning) {
    MakeState(10);
    AttrTestReceive({59, ATTR_TEST_AGENT, ATTR_COMMON, 4, 4});
    CharCliAttribRaise(ATTR_TEST_AGENT, ATTR_COMMON);
    const struct {
        std::vector<uint32_t> words;
        const wchar_t* warning;
    } cases[] = {
        {{55, ATTR_TEST_AGENT, 3, 0}, L"Game message 55: attribute state twice for agent 5"},
        {{54, ATTR_TEST_AGENT, 1}, L"Game message 54: sequence not the oldest pending 1"},
        {{56, 6, 3}, L"Game message 56: agent without attribute state 6"},
        {{57, 6, 3}, L"Game message 57: agent without attribute state 6"},
        {{59, 6, 3, 0, 0}, L"Game message 59: agent without attribute state 6"},
        {{59, ATTR_TEST_AGENT, 51, 0, 0}, L"Game message 59: attribute 51"},
        {{59, ATTR_TEST_AGENT, ATTR_COMMON, 13, 13}, L"Game message 59: attribute level 13"},
        {{58, ATTR_TEST_AGENT, 3, 51, 0, 0}, L"Game message 58: attribute 51"},
        {{58, ATTR_TEST_AGENT, 6, 0, ATTR_COMMON, 0, 13, 0, 0}, L"Game message 58: attribute level 13"},
        {{182, ATTR_TEST_AGENT, 11, 0, 0}, L"Game message 182: primary profession 11"},
        {{182, ATTR_TEST_AGENT, 1, 11, 0}, L"Game message 182: secondary profession 11"},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        AttrTestReceive(c.words);
        EXPECT_TRUE(AttrTestLogged(log, c.warning)) << c.words[0];
    }
    EXPECT_EQ(Entry(ATTR_COMMON).baseValue, 5u);
    EXPECT_EQ(Points(), 5);
    EXPECT_EQ(CharCliAgentGetPrimaryProfession(ATTR_TEST_AGENT), 1u);
    AttrTestReceive({54, ATTR_TEST_AGENT, 0});
    EXPECT_EQ(Points(), 10);
    EXPECT_EQ(Entry(ATTR_COMMON).baseValue, 4u);
}

TEST_F(CharAttribTest, SecondaryBitsWaitForTheProfessionsAndOutliveTheirChange) {
    EXPECT_EQ(CharCliAgentGetPrimaryProfession(ATTR_TEST_AGENT), CHAR_PROFESSION_UNKNOWN);
    EXPECT_EQ(CharCliAgentGetSecondaryProfession(ATTR_TEST_AGENT), CHAR_PROFESSION_UNKNOWN);
    CTestLogCapture log;
    AttrTestReceive({181, ATTR_TEST_AGENT, 0x24});
    EXPECT_TRUE(AttrTestLogged(log, L"OnProfessionSecondaryBits (agent 5, secondaryBits 36): Agent not found"));
    EXPECT_EQ(CharCliAgentGetProfessionFlags(ATTR_TEST_AGENT), 0u);
    AttrTestReceive({182, ATTR_TEST_AGENT, 3, 5, 0});
    AttrTestReceive({181, ATTR_TEST_AGENT, 0x24});
    AttrTestReceive({182, ATTR_TEST_AGENT, 3, 2, 0});
    EXPECT_EQ(CharCliAgentGetProfessionFlags(ATTR_TEST_AGENT), 0x24u);
    EXPECT_EQ(CharCliAgentHasProfession(ATTR_TEST_AGENT, 2), 1u);
    EXPECT_EQ(CharCliAgentHasProfession(ATTR_TEST_AGENT, 5), 0u);
    // Removing the agent forgets its professions and attributes.
    MakeState(4, 3, 2);
    AttrTestReceive({247, ATTR_TEST_AGENT});
    EXPECT_EQ(CharCliAgentGetPrimaryProfession(ATTR_TEST_AGENT), CHAR_PROFESSION_UNKNOWN);
    EXPECT_EQ(CharCliAgentGetAttrib(ATTR_TEST_AGENT, ATTR_COMMON), nullptr);
}
