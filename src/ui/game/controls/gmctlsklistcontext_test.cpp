/*
 * Exercises the group memory through its public functions, with the character client's real state
 * behind it. Each test first builds `SkListTestCharacters`, which sets up the controlled character
 * and whose destructor empties the one shared context, so no state leaks into the next test. Tests
 * that count broadcasts also hold a `SkListTestGroupChanges`, which must exist before the first
 * change it should see. Points are written straight into the character client, which does not
 * reach the group memory by itself: an update function has to be called before the result is
 * checked.
 */
#include "ui/game/controls/gmctlsklistcontext.h"

#include <gtest/gtest.h>

#include "client/party/partycli.h"
#include "ui/game/controls/gmctlsklist_test.h"

namespace {

const uint32_t SK_CONTEXT_PREF_ATTRIBUTES = GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES;
// Stands for the preference types without closed defaults: it only has to be valid and differ from
// the attribute type.
const uint32_t SK_CONTEXT_PREF_OTHER = 2;
const uint32_t SK_CONTEXT_SORT_ELITE = 3;

TEST(SkillListContext, UntouchedGroupsAreOpenButTheAttributeGroupsOfTheAttributeMemory) {
    SkListTestCharacters characters;
    // Each row after the second changes one part of the key or the agent. Groups 50 and 51 lie on
    // either side of the attribute limit. Agent 0 is answered with 1 before any lookup, while the
    // unknown agent 999 goes on to the default and gets 0.
    const struct {
        uint32_t agent, prefType, sortMethod, groupValue, open;
    } cases[] = {
        {SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, 0, 0},
        {SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, 50, 0},
        {SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, 51, 1},  // no attribute
        {SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, 60, 1},  // a title
        {SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_ATTRIBUTES, SK_CONTEXT_SORT_ELITE, 0, 1},
        {SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_OTHER, SKILL_LIST_SORT_ATTRIBUTE, 0, 1},
        {SK_LIST_TEST_AGENT, GM_CTL_SKILL_LIST_PREF_TYPE_NONE, SKILL_LIST_SORT_ATTRIBUTE, 0, 1},
        {0, SK_CONTEXT_PREF_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, 0, 1},
        {999, SK_CONTEXT_PREF_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, 0, 0},  // nobody's: the default
    };
    // The four inputs are printed on failure because the rows carry no names.
    for (const auto& c : cases)
        EXPECT_EQ(SkillListContextIsGroupOpen(c.agent, c.prefType, c.sortMethod, c.groupValue), c.open)
            << c.agent << " " << c.prefType << " " << c.sortMethod << " " << c.groupValue;
}

TEST(SkillListContext, TheFirstPointOpensTheAttributeGroupOnceAndTheLastClosesIt) {
    SkListTestCharacters characters;
    SkListTestGroupChanges changes;
    const uint32_t attribute = 7;
    // Only the character's data changes here; the group opens with the update that follows.
    CharCliAttribSetEntry(SK_LIST_TEST_AGENT, attribute, 1, 1);
    SkillListContextUpdateAttribute(SK_LIST_TEST_AGENT, attribute);
    EXPECT_EQ(SkillListContextIsGroupOpen(SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_ATTRIBUTES, 0, attribute), 1u);
    CharCliAttribSetEntry(SK_LIST_TEST_AGENT, attribute, 2, 2);
    // Walks every attribute, yet adds no broadcast: attribute 7 already has its bit set and the
    // others have neither points nor a bit.
    SkillListContextUpdateAgent(SK_LIST_TEST_AGENT);
    // Fatal on failure, because the next line reads element 0.
    ASSERT_EQ(changes.Changes().size(), 1u);
    // This reference points into the recorder's vector, so it is read completely before the
    // closing update appends a second change and may move the elements.
    const GmCtlSkListGroupOpen& opened = changes.Changes()[0];
    EXPECT_EQ(opened.agent, SK_LIST_TEST_AGENT);
    EXPECT_EQ(opened.prefType, SK_CONTEXT_PREF_ATTRIBUTES);
    EXPECT_EQ(opened.sortMethod, SKILL_LIST_SORT_ATTRIBUTE);
    EXPECT_EQ(opened.groupValue, attribute);
    EXPECT_EQ(opened.open, 1u);
    CharCliAttribSetEntry(SK_LIST_TEST_AGENT, attribute, 0, 0);
    SkillListContextUpdateAgents();
    EXPECT_EQ(SkillListContextIsGroupOpen(SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_ATTRIBUTES, 0, attribute), 0u);
    EXPECT_EQ(changes.Changes().size(), 2u);
}

TEST(SkillListContext, TogglingTwiceRestoresTheStateAndBroadcastsTwice) {
    SkListTestCharacters characters;
    SkListTestGroupChanges changes;
    // The group starts open by default, so the first toggle has to create a record before it can
    // store 0.
    SkillListContextToggleGroup(SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 1);
    EXPECT_EQ(SkillListContextIsGroupOpen(SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 1), 0u);
    // The same group without memory still answers open, untouched by the stored 0.
    EXPECT_EQ(SkillListContextIsGroupOpen(SK_LIST_TEST_AGENT, GM_CTL_SKILL_LIST_PREF_TYPE_NONE, SK_CONTEXT_SORT_ELITE, 1),
              1u);
    SkillListContextToggleGroup(SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 1);
    EXPECT_EQ(SkillListContextIsGroupOpen(SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 1), 1u);
    EXPECT_EQ(changes.Changes().size(), 2u);
}

// Heroes run 1 to CHAR_HEROES: the last one has a memory of its own, apart from the first's and
// the controlled character's.
TEST(SkillListContext, EveryHeroKeepsItsOwnGroups) {
    SkListTestCharacters characters;
    const uint32_t firstAgent = 40, lastAgent = 41;
    // Activation is what turns an agent into a user; before it a toggle for the agent would be
    // logged and dropped.
    characters.AddHero(1, firstAgent);
    // The highest hero id must stay below `SKILL_LIST_USERS`, otherwise this agent would have no
    // user and the toggle below would do nothing.
    characters.AddHero(CHAR_HEROES, lastAgent);
    SkillListContextToggleGroup(lastAgent, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 0);
    EXPECT_EQ(SkillListContextIsGroupOpen(lastAgent, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 0), 0u);
    EXPECT_EQ(SkillListContextIsGroupOpen(firstAgent, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 0), 1u);
    EXPECT_EQ(SkillListContextIsGroupOpen(SK_LIST_TEST_AGENT, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 0), 1u);
    // Points of a hero, not of the controlled character, so the update has to reach it by
    // enumerating the active heroes.
    CharCliAttribSetEntry(lastAgent, 3, 4, 4);
    SkillListContextUpdateAgents();
    EXPECT_EQ(SkillListContextIsGroupOpen(lastAgent, SK_CONTEXT_PREF_ATTRIBUTES, 0, 3), 1u);
    SkillListContextReset();
    // The two groups return to opposite defaults, 1 and 0. The hero still has its points in
    // attribute 3, but a reset does not apply them again; that takes another update.
    EXPECT_EQ(SkillListContextIsGroupOpen(lastAgent, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 0), 1u);
    EXPECT_EQ(SkillListContextIsGroupOpen(lastAgent, SK_CONTEXT_PREF_ATTRIBUTES, 0, 3), 0u);
}

// A party's hero that is not activated yet, and a toggle for nobody's list, change nothing.
TEST(SkillListContext, AgentsOfNobodyAreIgnored) {
    SkListTestCharacters characters;
    SkListTestGroupChanges changes;
    // The owner is the local player, so the owner test lets this hero through and the missing user
    // for agent 77 is what stops the update.
    const PartyCliHero hero = {77, SK_LIST_TEST_PLAYER, 5, {0, 0}, 0};
    const PartyCliUiEntry added = {1, &hero};
    SkillListContextOnPartyChange(&added);
    SkillListContextToggleGroup(77, SK_CONTEXT_PREF_OTHER, SK_CONTEXT_SORT_ELITE, 0);
    // `CHAR_ATTRIBS` is the first index past the table; the agent is valid, so only the range test
    // can reject it.
    SkillListContextUpdateAttribute(SK_LIST_TEST_AGENT, CHAR_ATTRIBS);
    EXPECT_TRUE(changes.Changes().empty());
}

// The party's message for a hero of the local player updates that hero; another player's not.
TEST(SkillListContext, APartyHeroOfTheLocalPlayerIsUpdated) {
    SkListTestCharacters characters;
    const uint32_t heroAgent = 42;
    characters.AddHero(9, heroAgent);
    CharCliAttribSetEntry(heroAgent, 11, 1, 1);
    // Same agent and same points as the second message; only the owner differs, so a group opened
    // here could come only from a missing owner test.
    const PartyCliHero other = {heroAgent, SK_LIST_TEST_PLAYER + 1, 9, {0, 0}, 0};
    const PartyCliUiEntry otherAdded = {1, &other};
    SkillListContextOnPartyChange(&otherAdded);
    EXPECT_EQ(SkillListContextIsGroupOpen(heroAgent, SK_CONTEXT_PREF_ATTRIBUTES, 0, 11), 0u);
    const PartyCliHero own = {heroAgent, SK_LIST_TEST_PLAYER, 9, {0, 0}, 0};
    const PartyCliUiEntry ownAdded = {1, &own};
    SkillListContextOnPartyChange(&ownAdded);
    EXPECT_EQ(SkillListContextIsGroupOpen(heroAgent, SK_CONTEXT_PREF_ATTRIBUTES, 0, 11), 1u);
}

}  // namespace
