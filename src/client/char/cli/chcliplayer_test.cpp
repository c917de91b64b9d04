// Players' groups, markers, titles and tiers, and the character's statistics and progress values.
#include "client/char/cli/chcliui_test.h"

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "engine/text/text.h"

namespace {

// Feeds raw server messages to the character client as word lists whose first word is the message
// id, then checks what became of them. State is read back through the CharCli query functions,
// while a listener records the broadcasts sent along the way. The messages within a test build on
// one another, so their order matters: later expectations count every broadcast heard since
// listening began. Refused input is checked through a captured log, and two tests reset the
// context to see which values survive.
const uint32_t UI_CHAT = 0x1000007e;

class CharPlayerTest : public CharUiTest {
protected:
    // Records the value words of the broadcasts of `ids`.
    std::vector<uint32_t>* Hear(std::initializer_list<uint32_t> ids) {
        // The returned pointer refers to the fixture's own list, so a test calls this once and
        // then sees the list grow with every later message.
        m_heard.clear();
        // Only the value word is kept, not the message id, so broadcasts of two different ids
        // would look alike in the list.
        Listen(ids, [this](uint32_t, const void*, uintptr_t value) { m_heard.push_back(uint32_t(value)); });
        return &m_heard;
    }

    std::vector<uint32_t> m_heard;
};

}  // namespace

TEST_F(CharPlayerTest, APlayerMovesBetweenGroupsOnlyWhenItsLeaderChanges) {
    std::vector<uint32_t>* heard = Hear({UI_MSG_PLAYER_GROUP_CHANGED});
    // The first two messages put players 7 and 8 under leader 3. The third repeats what is already
    // known and must stay silent, leaving {7, 8}.
    Receive({176, 7, 3});
    Receive({176, 8, 3});
    Receive({176, 7, 3});
    EXPECT_EQ(*heard, (std::vector<uint32_t>{7, 8}));
    uint32_t leader = 0;
    uint32_t value = 0;
    // Message 175 gives group 3 the value 9 and is announced once per member, which appends 7 and
    // 8 to the list again.
    Receive({175, 3, 9});
    EXPECT_EQ(*heard, (std::vector<uint32_t>{7, 8, 7, 8}));
    EXPECT_EQ(CharCliPlayerGetGroup(7, &leader, &value)->Count(), 2u);
    EXPECT_EQ(leader, 3u);
    EXPECT_EQ(value, 9u);
    // Player 7 leaves for leader 4: the last member takes its place in group 3.
    Receive({176, 7, 4});
    const TArray<uint32_t>* group = CharCliPlayerGetGroup(8, &leader, &value);
    ASSERT_EQ(group->Count(), 1u);
    EXPECT_EQ((*group)[0], 8u);
    EXPECT_EQ(CharCliPlayerGetGroup(7, &leader, &value)->Count(), 1u);
}

TEST_F(CharPlayerTest, MarkersChangeOnlyWhenTheyAreThere) {
    std::vector<uint32_t>* heard = Hear({UI_MSG_MARKER_CHANGED});
    // After the marker id 12 come x, y, the plane 3, then 4, 5 and 6 for a, b and c, and last the
    // name in eight text slots.
    Receive(Join({140, 12, Bits(1.5f), Bits(-2.0f), 3, 4, 5, 6}, TextSlots(L"Gate", 8)));
    // Marker 13 was never made, so removing or changing it must neither create it nor broadcast.
    Receive({141, 13});
    Receive({142, 13, 9});
    // Message 142 turns a from 4 into 9 and message 143 turns c from 6 into 10; b keeps its 5.
    Receive({142, 12, 9});
    Receive({143, 12, 10});
    CharCliMarkerData marker = {};
    ASSERT_TRUE(CharCliMarkerGetData(12, &marker));
    EXPECT_EQ(marker.markerId, 12u);
    EXPECT_EQ(marker.x, 1.5f);
    EXPECT_EQ(marker.plane, 3u);
    EXPECT_EQ(marker.a, 9u);
    EXPECT_EQ(marker.b, 5u);
    EXPECT_EQ(marker.c, 10u);
    EXPECT_EQ(std::wstring(marker.name), L"Gate");
    uint32_t index = 0;
    CharCliMarkerData listed = {};
    // The call advances the index itself, so the second call finds the list used up and answers 0.
    ASSERT_EQ(CharCliMarkerEnum(&index, &listed), 1u);
    EXPECT_EQ(listed.markerId, 12u);
    EXPECT_EQ(CharCliMarkerEnum(&index, &listed), 0u);
    Receive({141, 12});
    EXPECT_FALSE(CharCliMarkerGetData(12, &marker));
    // Four broadcasts for marker 12: made, changed twice, removed. None for 13.
    EXPECT_EQ(*heard, (std::vector<uint32_t>{12, 12, 12, 12}));
}

TEST_F(CharPlayerTest, TitlesAndTheirValuesAsTheInterfaceShowsThem) {
    std::vector<uint32_t>* heard = Hear({UI_MSG_TITLE_CHANGED});
    Receive(Join(Join({245, 2, 0, 125, 0, 0, 0, 0, 0, 0}, TextSlots(L"", 8)), TextSlots(L"", 8)));
    Receive(Join(Join({245, 5, 0, 0, 0, 0, 0, 0, 0, 0}, TextSlots(L"A", 8)), TextSlots(L"B", 8)));
    // A title without a second name keeps its value.
    Receive({244, 2, 7});
    EXPECT_EQ(CharCliTitleGetValue(2), 125u);
    // The character has a title with a value; not one without, nor one never described.
    EXPECT_TRUE(CharCliHasTitle(2));
    EXPECT_FALSE(CharCliHasTitle(3));
    EXPECT_FALSE(CharCliHasTitle(CHAR_TITLES_MAX + 1));
    Receive({244, 5, 3});
    // Title 5 is heard twice, once described and once given a value; message 244 for title 2 adds
    // nothing.
    EXPECT_EQ(*heard, (std::vector<uint32_t>{2, 5, 5}));
    uint32_t iterator = 0;
    // The walk goes up by title index, passes over the indices never described and ends with -1.
    EXPECT_EQ(CharCliTitleEnum(&iterator), 2);
    EXPECT_EQ(CharCliTitleEnum(&iterator), 5);
    EXPECT_EQ(CharCliTitleEnum(&iterator), -1);
    // With flag 1 the value is split into tenths: 125 becomes 12 and 5. Without it the number is
    // shown whole.
    const struct {
        uint32_t flags;
        const wchar_t* expected;
    } cases[] = {
        {1, TextEncodeArgs(33145, TEXT_PARAM_NUM1, 12u, TEXT_PARAM_NUM2, 5u, TEXT_PARAM_END)},
        {0, TextEncodeArgs(4, TEXT_PARAM_NUM1, 125u, TEXT_PARAM_END)},
    };
    for (const auto& c : cases) {
        std::wstring expected = c.expected;
        EXPECT_EQ(std::wstring(CharCliTitleFormatValue(c.flags, 125)), expected) << c.flags;
    }
    // A tier keeps its coded name; one that is not coded is refused.
    std::wstring name = TextEncode(77);
    Receive(Join({242, 3, 1, 125}, TextSlots(name, 8)));
    CTestLogCapture log;
    Receive(Join({242, 4, 1, 125}, TextSlots(L"plain", 8)));
    EXPECT_TRUE(Logged(log, L"Game message 242: coded name"));
    CharCliTierData tier = {};
    CharCliTitleGetTier(3, &tier);
    EXPECT_EQ(tier.value, 125u);
    EXPECT_EQ(std::wstring(CharCliTierGetText(3, 0, false)), name);
    std::wstring value = CharCliTitleFormatValue(1, 125);
    // The tier's name fills the first segment and the value, formatted with flag 1, the second.
    std::wstring withValue =
        TextConcatArgs(TextEncode(11), 33146, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_SEG2, value.c_str(),
                       TEXT_PARAM_END);
    EXPECT_EQ(std::wstring(CharCliTierGetText(3, 0, true)), withValue);
}

TEST_F(CharPlayerTest, StatsArePublishedWhenTheyChange) {
    std::vector<uint32_t>* heard = Hear({UI_MSG_CHAR_STAT_CHANGED});
    std::vector<uint32_t> all(15, 0);
    all[0] = 500;
    Receive(Join({232}, all));
    all[0] = 600;
    Receive(Join({232}, all));
    // Of the fifteen stats only stat 0 is ever announced; the fourteen that stay 0 cause no
    // broadcast.
    EXPECT_EQ(*heard, (std::vector<uint32_t>{0}));
    Receive({237, 1, 10});
    // Message 237 carries a signed step and not a new value: 10 and then -4 leave 6.
    Receive({237, 1, uint32_t(-4)});
    EXPECT_EQ(CharCliGetStat(1), 6u);
    EXPECT_EQ(CharCliGetStat(0), 600u);
    CTestLogCapture log;
    // A full list holds fifteen stats, 0 to 14, so 15 is the first index refused.
    Receive({237, 15, 1});
    EXPECT_TRUE(Logged(log, L"Game message 237: stat index 15"));
}

// A new location is told to the quest-complete panel in its completion record: a notes pointer
// (none), a reward count and a pointer to rewards of eight words each.
TEST_F(CharPlayerTest, ANewLocationIsToldAsAQuestCompletionOfOneReward) {
    struct CompletionHead {
        const wchar_t* notes;
        uint32_t rewardCount;
        const uint32_t* rewards;
    };
    std::vector<uint32_t> reward;
    // Starts as a non-null text, so the null expected below can only come from the listener having
    // run.
    const wchar_t* notes = L"unset";
    uint32_t count = 0;
    Listen({UI_MSG_LOCATION_BIT_SET}, [&](uint32_t, const void* data, uintptr_t) {
        const CompletionHead& head = *static_cast<const CompletionHead*>(data);
        notes = head.notes;
        count = head.rewardCount;
        // The eight words are copied during the broadcast, because the listener is only lent the
        // sender's record.
        reward.assign(head.rewards, head.rewards + 8);
    });
    // The 7 and the 9 arrive as words 1 and 3 of the reward; the location number 40 is not part of
    // it.
    Receive({250, 40, 7, 9});
    EXPECT_EQ(notes, nullptr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(reward, (std::vector<uint32_t>{4, 7, 0, 9, 0, 0, 0, 0}));
}

TEST_F(CharPlayerTest, TheToldStatPrintsItsValueAndStep) {
    std::vector<std::wstring> lines;
    Listen({UI_CHAT}, [&](uint32_t, const void* data, uintptr_t) {
        lines.push_back(static_cast<const std::pair<uint32_t, const wchar_t*>*>(data)->second);
    });
    Receive({237, 9, 12});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::wstring(TextEncodeArgs(84410, TEXT_PARAM_NUM1, 12u, TEXT_PARAM_NUM2, 10u, TEXT_PARAM_END)));
}

TEST_F(CharPlayerTest, ProgressValuesFollowTheirMessages) {
    Receive({238, 0x10, 0});
    Receive({238, 0x20, 0x30});
    EXPECT_EQ(CharCliGetEquipVisibility(), 0x20u);
    EXPECT_EQ(CharCliEquipIsVisible(5), 1u);
    Receive({236, 40});
    Receive({233, 30});
    Receive({251, 7, 1});
    EXPECT_EQ(CharCliGetEffectValue(), 7u);
    // Pair B's first set gets bit 70, its second loses it.
    Receive({148, 70, 0x4 | 0x1});
    Receive({152, 9, 1});
    // The locations come as 32-bit words: 0x4 in the second word is bit 2 of word 1, which is
    // location 32 + 2 = 34. Message 250 then adds location 40 without clearing 34.
    Receive({249, 2, 0, 0x4});
    Receive({250, 40, 1, 2});
    EXPECT_EQ(CharCliMissionCompleteIsSet(2, 70), 1u);
    EXPECT_EQ(CharCliMissionCompleteIsSet(3, 70), 0u);
    EXPECT_EQ(CharCliMissionCompleteIsSet(4, 9), 1u);
    EXPECT_EQ(CharCliLocationIsSet(34), 1u);
    EXPECT_EQ(CharCliLocationIsSet(40), 1u);
    // The reset keeps faction type 3's maximum, the completion sets and the locations.
    CharCliContextReset();
    EXPECT_EQ(CharCliFactionGetMax(3), 40u);
    EXPECT_EQ(CharCliFactionGetMax(0), 0u);
    EXPECT_EQ(CharCliGetEquipVisibility(), 0u);
    EXPECT_EQ(CharCliMissionCompleteIsSet(2, 70), 1u);
    EXPECT_EQ(CharCliLocationIsSet(40), 1u);
}

TEST_F(CharPlayerTest, TheOwnTagOptionOutlivesAResetAndATierIsKnownOnceTheServerSentIt) {
    EXPECT_EQ(CharCliHideOwnGuildTag(), 0u);
    CharCliSetHideOwnGuildTag(5);
    // The option is kept as a yes or no, so setting 5 reads back as 1.
    EXPECT_EQ(CharCliHideOwnGuildTag(), 1u);
    CharCliContextReset();
    EXPECT_EQ(CharCliHideOwnGuildTag(), 1u);
    CharCliSetHideOwnGuildTag(0);
    EXPECT_EQ(CharCliHideOwnGuildTag(), 0u);
    EXPECT_FALSE(CharCliTitleHasTier(0));
    Receive(Join({242, 3, 1, 125}, TextSlots(TextEncode(77), 8)));
    EXPECT_TRUE(CharCliTitleHasTier(3));
    EXPECT_FALSE(CharCliTitleHasTier(4));
}
