// Skill bars and known skills, as the server drives them and the interface changes them.
#include "client/char/cli/chcliui_test.h"

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"

namespace {

const uint32_t SKILL_TEST_AGENT = 5;
// Skills of the constant table: two that gather adrenaline up to 50 and 100, one that does not.
const uint32_t SKILL_FIRE = 5;
const uint32_t SKILL_ICE = 11;
const uint32_t SKILL_PLAIN = 2;

// The tests send whole messages as lists of words, id first, and read the outcome through the
// interface's queries, so the receive entries' checks are exercised too.
class CharSkillTest : public CharUiTest {
protected:
    // The server's bar of `skills` with `copies` for the test agent.
    static void ServerBar(const std::vector<uint32_t>& skills, const std::vector<uint32_t>& copies, uint32_t create) {
        // Both arrays take eight words whatever their count, padded with zeros, so the message has
        // 21 words: id, agent, a count with eight skills, a count with eight copies, and the
        // create flag.
        std::vector<uint32_t> words = {217, SKILL_TEST_AGENT, uint32_t(skills.size())};
        for (uint32_t i = 0; i < 8; ++i)
            words.push_back(i < skills.size() ? skills[i] : 0);
        words.push_back(uint32_t(copies.size()));
        for (uint32_t i = 0; i < 8; ++i)
            words.push_back(i < copies.size() ? copies[i] : 0);
        words.push_back(create);
        Receive(words);
    }

    static std::vector<uint32_t> Slot(uint32_t hotKey) {
        uint32_t skill = 0;
        uint32_t copy = 0;
        CharCliSkillbarGetSlot(SKILL_TEST_AGENT, hotKey, &skill, &copy);
        return {skill, copy};
    }

    // Reads the shown value, which a gain reaches only through the deferred flush, so a check
    // after message 206 covers the flush as well.
    static uint32_t Adrenaline(uint32_t hotKey) { return CharCliSkillbarGetAdrenaline(SKILL_TEST_AGENT, hotKey); }
};

}  // namespace

TEST_F(CharSkillTest, UsingASkillTakes25AdrenalineFromEveryOtherHotKey) {
    ServerBar({SKILL_FIRE, SKILL_ICE, SKILL_PLAIN}, {0, 0, 0}, 1);
    // The cases run on one bar and build on each other. Fire goes from 0 to 26 and down to 1, then
    // to 25 and down to 0, then a gain of 70 stops at 50 and the use leaves 25.
    const struct {
        uint32_t gain;
        uint32_t fireBefore;
        uint32_t fireAfter;
    } cases[] = {
        {26, 26, 1},
        {24, 25, 0},
        {70, 50, 25},  // no more than the skill's maximum
    };
    for (const auto& c : cases) {
        Receive({206, SKILL_TEST_AGENT, c.gain});
        EXPECT_EQ(Adrenaline(0), c.fireBefore);
        EXPECT_EQ(Adrenaline(2), 0u);  // a skill without adrenaline gathers none
        Receive({209, SKILL_TEST_AGENT, SKILL_PLAIN, 0});
        EXPECT_EQ(Adrenaline(0), c.fireAfter);
    }
    // The used skill loses all of its own.
    Receive({209, SKILL_TEST_AGENT, SKILL_ICE, 0});
    // Ice, with its maximum of 100, went through 26, 1, 25, 0, 70 and 45. Losing just 25 would
    // leave 20 here.
    EXPECT_EQ(Adrenaline(1), 0u);
    // A recharging hot key gathers none.
    Receive({228, SKILL_TEST_AGENT, SKILL_FIRE, 0, 10});
    Receive({206, SKILL_TEST_AGENT, 30});
    // Fire was at 0 before this gain, so it is the recharge that keeps it from reaching 30 as ice
    // does.
    EXPECT_EQ(Adrenaline(0), 0u);
    EXPECT_EQ(Adrenaline(1), 30u);
}

TEST_F(CharSkillTest, AReorderedBarKeepsEachSkillsRechargeUnlessItIsCreatedAnew) {
    // Fire is on the bar twice, so its recharge can be followed only by skill and copy together.
    ServerBar({SKILL_FIRE, SKILL_ICE, SKILL_FIRE}, {0, 0, 1}, 1);
    Receive({228, SKILL_TEST_AGENT, SKILL_FIRE, 1, 10});
    // The exact figure needs a clock that does not advance between the message and the query.
    EXPECT_EQ(CharCliSkillbarGetRecharge(SKILL_TEST_AGENT, 2), 10000u);
    // Copy 1 of fire moves from hot key 2 to hot key 0 and takes its recharge along, while copy 0
    // stays ready.
    ServerBar({SKILL_FIRE, SKILL_FIRE, SKILL_ICE}, {1, 0, 0}, 0);
    EXPECT_EQ(Slot(0), (std::vector<uint32_t>{SKILL_FIRE, 1}));
    EXPECT_EQ(CharCliSkillbarGetRecharge(SKILL_TEST_AGENT, 0), 10000u);
    EXPECT_EQ(CharCliSkillbarGetRecharge(SKILL_TEST_AGENT, 1), 0u);
    // The same bar with the create flag set: the matching skill no longer keeps its recharge.
    ServerBar({SKILL_FIRE, SKILL_FIRE, SKILL_ICE}, {1, 0, 0}, 1);
    EXPECT_EQ(CharCliSkillbarGetRecharge(SKILL_TEST_AGENT, 0), 0u);
    // A recharge of no time leaves the hot key ready; disabling holds it until further notice.
    Receive({228, SKILL_TEST_AGENT, SKILL_ICE, 0, 0});
    EXPECT_EQ(CharCliSkillbarGetRecharge(SKILL_TEST_AGENT, 2), 0u);
    Receive({230, SKILL_TEST_AGENT, SKILL_ICE, 0});
    EXPECT_EQ(CharCliSkillbarGetRecharge(SKILL_TEST_AGENT, 2), 0x7FFFFFFFu);
    // A bar the server never created takes no hot keys.
    Receive({216, 6, 0, SKILL_ICE, 0});
    // Starts at 1, so the check passes only if the query writes the 0.
    uint32_t skill = 1;
    uint32_t copy = 1;
    CharCliSkillbarGetSlot(6, 0, &skill, &copy);
    EXPECT_EQ(skill, 0u);
}

TEST_F(CharSkillTest, ABarSetByTheInterfaceCountsCopiesOfOneSkill) {
    // An empty bar has to exist first, since the call also answers 0 for an agent without one and
    // the refusal below is meant to come from the map.
    ServerBar({}, {}, 1);
    const uint32_t skills[] = {SKILL_FIRE, SKILL_FIRE, SKILL_ICE};
    // Off an outpost the bar changes only for a synthetic client.
    EXPECT_EQ(CharCliSkillbarSetSkills(SKILL_TEST_AGENT, 3, skills), 0u);
    EXPECT_EQ(Slot(0), (std::vector<uint32_t>{0, 0}));
    Receive({90, CHAR_CLIENT_FLAG_SYNTH});
    EXPECT_EQ(CharCliSkillbarSetSkills(SKILL_TEST_AGENT, 3, skills), 1u);
    EXPECT_EQ(Slot(0), (std::vector<uint32_t>{SKILL_FIRE, 0}));
    EXPECT_EQ(Slot(1), (std::vector<uint32_t>{SKILL_FIRE, 1}));
    EXPECT_EQ(Slot(2), (std::vector<uint32_t>{SKILL_ICE, 0}));
    // A swap moves the hot keys with their disabled bits.
    Receive({99, SKILL_TEST_AGENT, 2, 1});
    // Hot key 6 is empty, so this takes the path that moves one skill instead of exchanging two.
    EXPECT_EQ(CharCliSkillbarSwap(SKILL_TEST_AGENT, 2, 6), 1u);
    EXPECT_EQ(Slot(6), (std::vector<uint32_t>{SKILL_ICE, 0}));
    EXPECT_EQ(CharCliSkillbarIsDisabled(SKILL_TEST_AGENT, 6), 1u);
    EXPECT_EQ(CharCliSkillbarIsDisabled(SKILL_TEST_AGENT, 2), 0u);
}

TEST_F(CharSkillTest, APendingSkillAddedTwiceNeedsTwoRemovals) {
    ServerBar({SKILL_FIRE}, {0}, 1);
    std::vector<uint32_t> states;
    // Collects the fourth word of the message, which is 1 when a skill becomes pending and 0 when
    // it stops.
    Listen({UI_MSG_SKILL_PENDING_CHANGED}, [&](uint32_t, const void* data, uintptr_t) {
        states.push_back(static_cast<const uint32_t*>(data)[3]);
    });
    // Message 227 adds nothing for the controlled agent, so the test depends on agent 5 being
    // another one.
    Receive({227, SKILL_TEST_AGENT, SKILL_FIRE, 0});
    Receive({227, SKILL_TEST_AGENT, SKILL_FIRE, 0});
    EXPECT_EQ(CharCliSkillbarIsPending(SKILL_TEST_AGENT, 0), 1u);
    Receive({225, SKILL_TEST_AGENT, SKILL_FIRE, 0});
    // The second add and the first removal changed only the count, so a single message has gone
    // out.
    EXPECT_EQ(states, (std::vector<uint32_t>{1}));
    Receive({226, SKILL_TEST_AGENT, SKILL_FIRE, 0});
    EXPECT_EQ(states, (std::vector<uint32_t>{1, 0}));
    CTestLogCapture log;
    // The count reached 0 and the entry is gone, so a third removal is logged and nothing else
    // happens.
    Receive({225, SKILL_TEST_AGENT, SKILL_FIRE, 0});
    EXPECT_TRUE(Logged(log, L"Pending skill 5 copy 0 not found"));
}

TEST_F(CharSkillTest, KnownSkillsCountTheirCopies) {
    // 0x30 has bits 4 and 5 set, which the checks read as one copy of skill 4 and none of skill 6.
    Receive({218, 1, 0x30});
    EXPECT_EQ(CharCliSkillGetCopies(4), 1u);
    EXPECT_EQ(CharCliSkillGetCopies(6), 0u);
    Receive({219, 4, 3});
    Receive({220, 5, 0});
    Receive({220, 40, 2});
    uint32_t cursor = 0;
    uint32_t skill = 0;
    uint32_t copies = 0;
    std::vector<uint32_t> known;
    while (CharCliSkillEnumKnown(&cursor, &skill, &copies)) {
        known.push_back(skill);
        known.push_back(copies);
    }
    // Skill 5 was known from the bits and is missing here, as setting its copies to 0 removed it.
    // The rest come in rising order of skill.
    EXPECT_EQ(known, (std::vector<uint32_t>{4, 3, 40, 2}));
    // The server turns copy 1 of skill 4 into skill 9.
    Receive({213, 9, 4, 1});
    // Of three copies one was turned into skill 9, leaving two.
    EXPECT_EQ(CharCliSkillGetCopies(4), 2u);
    EXPECT_EQ(CharCliSkillGetCopies(9), 1u);
    Receive({221, 4});
    EXPECT_EQ(CharCliSkillGetCopies(4), 0u);
}

TEST_F(CharSkillTest, WhatTheServerNamesOutOfRangeIsIgnoredWithAWarning) {
    ServerBar({SKILL_FIRE}, {0}, 1);
    // The values lie just past a limit or break a rule between fields. Fire is on the bar but was
    // not made known, so replacing it by message 213 is refused.
    const struct {
        std::vector<uint32_t> words;
        const wchar_t* warning;
    } cases[] = {
        {{99, SKILL_TEST_AGENT, 8, 1}, L"Game message 99: hot key 8"},
        {{216, SKILL_TEST_AGENT, 9, SKILL_ICE, 0}, L"Game message 216: hot key 9"},
        {{216, SKILL_TEST_AGENT, 1, 3433, 0}, L"Game message 216: skill 3433"},
        {{103, SKILL_TEST_AGENT, SKILL_ICE, 0}, L"Game message 103: skill not on the bar 11"},
        {{209, SKILL_TEST_AGENT, 0, 0}, L"Game message 209: skill 0"},
        {{219, SKILL_ICE, 0}, L"Game message 219: copies 0"},
        {{220, 5000, 1}, L"Game message 220: skill 5000"},
        {{213, SKILL_ICE, SKILL_ICE, 0}, L"Game message 213: target skill same as source"},
        {{213, SKILL_ICE, SKILL_FIRE, 0}, L"Game message 213: source skill copy or target count 0"},
        {{217, SKILL_TEST_AGENT, 1, 4000, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, L"Game message 217: skill 4000"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps a warning of an earlier one from satisfying the
        // check.
        CTestLogCapture log;
        Receive(c.words);
        EXPECT_TRUE(Logged(log, c.warning)) << c.words[0];
    }
    // None of the refused messages left a trace, not even the whole bar of message 217 with its
    // one bad skill.
    EXPECT_EQ(Slot(0), (std::vector<uint32_t>{SKILL_FIRE, 0}));
    EXPECT_EQ(Slot(1), (std::vector<uint32_t>{0, 0}));
    // Removing the agent takes its bar.
    Receive({247, SKILL_TEST_AGENT});
    // Without a bar the query answers zeros, so fire no longer appears.
    EXPECT_EQ(Slot(0), (std::vector<uint32_t>{0, 0}));
}

TEST_F(CharSkillTest, ASkillUseThatSendsNothingSaysWhy) {
    ServerBar({SKILL_FIRE}, {0}, 1);
    // An outpost's kind (0) would read as sent: it answers 2.
    MissionCliSetMapInfo(21, 301, MISSION_MAP_OUTPOST, 0, 0, 0);
    EXPECT_EQ(CharCliSkillUse(SKILL_TEST_AGENT, 0, SKILL_TEST_AGENT, 0), 2u);
    MissionCliSetMapInfo(21, 300, MISSION_MAP_GAME, 0, 0, 0);
    // The same call now answers 1; between the two calls only the map information was changed.
    EXPECT_EQ(CharCliSkillUse(SKILL_TEST_AGENT, 0, SKILL_TEST_AGENT, 0), 1u);
}
