// Challenges as the quest log sees them.
#include "client/char/cli/chcliui_test.h"

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"

namespace {

// Sends hand-built word arrays through the client's message path and checks what the quest log can
// then ask for or hear. Each array starts with the message number, and the two adding helpers
// build messages 72 and 79 with fixed texts. The tests read the results back by enumerating the
// challenges, asking for the current one, its details or the completion bits, and by listening for
// interface messages. Rejected messages are checked through captured log lines.
class CharChallengeTest : public CharUiTest {
protected:
    // Message 72: challenge `id` at (x, y) on map `map`.
    static void Add(uint32_t id, float x, float y, uint32_t map) {
        Receive(Join(Join(Join(Join({72, id, Bits(x), Bits(y), 1, map, 0}, TextSlots(L"n", 8)), TextSlots(L"d", 8)),
                          TextSlots(L"t", 8)),
                     {3}));
    }

    static void AddUnplaced(uint32_t id, uint32_t flags) {
        Receive(Join(Join(Join(Join({79, id, flags}, TextSlots(L"n", 8)), TextSlots(L"d", 8)), TextSlots(L"t", 8)),
                     {3}));
    }

    static uint32_t Current(uint32_t* map = nullptr) {
        uint32_t id = 0;
        CharCliChallengeGetCurrent(&id, nullptr, map);
        return id;
    }
};

}  // namespace

TEST_F(CharChallengeTest, APlacedChallengeBecomesCurrentAnUnplacedOneDoesNot) {
    Add(5, 1.0f, 2.0f, 40);
    AddUnplaced(9, 0);
    uint32_t map = 0;
    EXPECT_EQ(Current(&map), 5u);
    EXPECT_EQ(map, 40u);
    uint32_t index = 0;
    // `index` is the cursor: the same variable must go into each call, and -1 marks the end of the
    // list.
    EXPECT_EQ(CharCliChallengeEnum(&index), 5);
    EXPECT_EQ(CharCliChallengeEnum(&index), 9);
    EXPECT_EQ(CharCliChallengeEnum(&index), -1);
    CharCliChallengeClearCurrent();
    EXPECT_EQ(Current(&map), 0u);
    // Clearing resets the map along with the id, so a caller cannot mistake map 40 for the place
    // of challenge 0.
    EXPECT_EQ(map, CHAR_CHALLENGE_NO_MAP);
    // Removing the current challenge leaves none, and is told either way.
    std::vector<uint32_t> removed;
    Listen({UI_MSG_CHALLENGE_REMOVED}, [&](uint32_t, const void*, uintptr_t value) { removed.push_back(uint32_t(value)); });
    // Challenge 9 came in unplaced. Giving it a position is enough to make it current.
    Receive({82, 9, Bits(3.0f), Bits(4.0f), 0, 41});
    EXPECT_EQ(Current(), 9u);
    Receive({81, 9});
    Receive({81, 12});
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(removed, (std::vector<uint32_t>{9, 12}));
}

TEST_F(CharChallengeTest, DetailsComeFirstAndTheSecondTextOnlyAfterThem) {
    AddUnplaced(5, 0);
    uint32_t posts = 0;
    Listen({UI_MSG_CHALLENGE_DETAILS}, [&](uint32_t, const void*, uintptr_t) { ++posts; });
    // Message 83 before message 75 is dropped whole: nothing is stored, nothing is posted and the
    // details call still returns 0.
    Receive(Join(Join({83, 5}, TextSlots(L"early", 128)), TextSlots(L"", 128)));
    CharCliChallengeDetails details = {};
    EXPECT_EQ(CharCliChallengeGetDetails(5, &details), 0u);
    EXPECT_EQ(posts, 0u);
    Receive(Join(Join({75, 5}, TextSlots(L"one", 128)), TextSlots(L"two", 128)));
    Receive(Join(Join({83, 5}, TextSlots(L"later", 128)), TextSlots(L"", 128)));
    ASSERT_EQ(CharCliChallengeGetDetails(5, &details), 1u);
    EXPECT_EQ(std::wstring(details.detail1), L"one");
    EXPECT_EQ(std::wstring(details.detail2), L"later");
    EXPECT_EQ(posts, 2u);
}

TEST_F(CharChallengeTest, ACompletedChallengeSetsItsBitAndGoes) {
    Add(70, 1.0f, 2.0f, 3);
    Receive({73, 70});
    const TArray<uint32_t>* bits = CharCliChallengeGetBits();
    ASSERT_EQ(bits->Count(), 3u);
    // Challenge 70 falls in word 70 / 32 = 2 at bit 70 % 32 = 6, which is why the array holds
    // three words.
    EXPECT_EQ((*bits)[2], 1u << 6);
    uint32_t index = 0;
    EXPECT_EQ(CharCliChallengeEnum(&index), -1);
    // The bits outlive the reset.
    CharCliContextReset();
    EXPECT_EQ(CharCliChallengeGetBits()->Count(), 3u);
}

TEST_F(CharChallengeTest, ANoticeListIsEmptyWhenItsWordsAre) {
    std::vector<uint32_t> counts;
    Listen({UI_MSG_CHALLENGE_NOTICE_LIST}, [&](uint32_t, const void* data, uintptr_t) {
        counts.push_back(static_cast<const uint32_t*>(data)[1]);
    });
    // Both closing words are zero here, so the count posted is 0; the 2 in the next message makes
    // it 1.
    Receive({77, 0, 0, 0});
    Receive({77, 0, 2, 0});
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 1}));
}

TEST_F(CharChallengeTest, MessagesForChallengesTheClientDoesNotHoldAreIgnoredWithAWarning) {
    const struct {
        std::vector<uint32_t> words;
        const wchar_t* warning;
    } cases[] = {
        {Join({75, 8}, TextSlots(L"x", 256)), L"Game message 75: unknown challenge 8"},
        {Join({83, 8}, TextSlots(L"x", 256)), L"Game message 83: unknown challenge 8"},
        {{76, 8, 0, 0, 0, 0}, L"Game message 76: unknown challenge 8"},
        {{80, 8, 0, 0, 0, 0}, L"Game message 80: unknown challenge 8"},
        {{82, 8, 0, 0, 0, 0}, L"Game message 82: unknown challenge 8"},
        {Join({79, 8, 1}, TextSlots(L"", 52)), L"Game message 79: challenge flags 1"},
        {{73, 2048}, L"Game message 73: challenge bit 2048"},
        {{72, 8, 0x7FC00000, 0, 0, 0, 0}, L"Game message 72: position"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps an earlier warning from satisfying a later check.
        CTestLogCapture log;
        Receive(c.words);
        EXPECT_TRUE(Logged(log, c.warning)) << c.words[0];
    }
    // None of the rejected messages may have left a challenge behind.
    uint32_t index = 0;
    EXPECT_EQ(CharCliChallengeEnum(&index), -1);
}
