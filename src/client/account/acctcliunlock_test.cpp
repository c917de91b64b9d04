// The account's unlocks through the account messages: item unlocks with their runs of modifier
// words, the complete list and its commit, heroes, skills and what the interface is told.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/account/accountcli.h"
#include "client/account/accountmsg.h"
#include "client/account/acctcliint.h"
#include "client/item/itemcli.h"
#include "client/item/itemtree_test.h"
#include "engine/const/constitem.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

// Feeds raw message words to the account's receive handlers and checks the unlock state and the
// interface messages that result. Receive finds the handler by message number, and Unlock and
// Pending build the two item messages on top of it. A listener frame turns each message it knows
// into a line of text, which reaches the running test's list through a file-level pointer. Live
// and Detail show the stored unlocks, and Take returns the lines heard since its last call.
const uint32_t UI_MSG_UNLOCK_ADDED = 0x100000BE;
const uint32_t UI_MSG_ACCOUNT_TEXT = 0x100000C4;
// Words each other UI message of the unlocks carries.
const std::map<uint32_t, uint32_t> UNLOCK_UI_WORDS = {
    {0x100000A5, 1}, {0x100000A6, 1}, {0x100000A7, 1}, {0x100000BC, 4}, {0x100000BD, 0}, {0x100000C1, 2},
    {0x100000C2, 0}, {0x100000FA, 0}, {0x10000144, 1}, {0x10000145, 3}, {0x10000146, 2},
};

// Has to match, field for field, the payload that AccountCliUnlockAdd sends, since the listener
// casts the message data to it.
struct UnlockAddedPayload {
    uint32_t unlockIndex;
    const wchar_t* name;
    const wchar_t* detail;
    uint32_t recordWord;
};

std::vector<std::string>* s_unlockHeard = nullptr;

// Writes the low twelve bits of the message in hex, then its data: 0x100000BC with four words
// gives "BC 40 3 100 200". Messages missing from the table go to the default handler.
uint32_t UnlockListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!s_unlockHeard)
        return FrameDefProc(hdr, data, result);
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(hdr->msgId & 0xFFF));
    std::string line = text;
    // This payload holds text pointers, so it cannot be printed as plain words; the texts are
    // rendered while the message is being handled.
    if (hdr->msgId == UI_MSG_UNLOCK_ADDED) {
        const UnlockAddedPayload* added = static_cast<const UnlockAddedPayload*>(data);
        line += " " + std::to_string(added->unlockIndex) + " " + Tree(added->name) + " " + Tree(added->detail) + " " +
                std::to_string(added->recordWord);
    } else if (hdr->msgId == UI_MSG_ACCOUNT_TEXT) {
        const wchar_t* chars = static_cast<const wchar_t*>(data);
        line += " " + std::string(chars, chars + std::wcslen(chars));
    } else {
        auto words = UNLOCK_UI_WORDS.find(hdr->msgId);
        if (words == UNLOCK_UI_WORDS.end())
            return FrameDefProc(hdr, data, result);
        // The table's count decides how many words are read, so a count larger than the real
        // payload would read past its end.
        for (uint32_t i = 0; i < words->second; ++i)
            line += " " + std::to_string(static_cast<const uint32_t*>(data)[i]);
    }
    s_unlockHeard->push_back(line);
    return 0;
}

using Heard = std::vector<std::string>;

// Packs id from bit 20 up, high from bit 8 and low below it: 580, 3, 0 gives 608174080 + 768 =
// 608174848. Nothing is masked, so high must stay below 4096 and low below 256.
uint32_t Modifier(uint32_t id, uint32_t high, uint32_t low) {
    return id << 20 | high << 8 | low;
}

class AccountUnlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, UnlockListenProc, nullptr, nullptr);
        for (const auto& entry : UNLOCK_UI_WORDS)
            FrameSubscribe(m_listener, entry.first);
        FrameSubscribe(m_listener, UI_MSG_UNLOCK_ADDED);
        FrameSubscribe(m_listener, UI_MSG_ACCOUNT_TEXT);
        // Set last, so nothing sent during the set-up is recorded.
        s_unlockHeard = &m_heard;
    }
    void TearDown() override {
        // Cleared before the frames go, so messages sent while they are destroyed do not land in
        // the list.
        s_unlockHeard = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    static void Receive(std::vector<uint32_t> words) {
        // Pads with zeros, so fields a test leaves out read as zero and the handler finds a
        // full-sized buffer.
        words.resize(160);
        const MsgTables* tables = AccountMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                // Dispatch is expected to return 1 even for messages whose content is refused;
                // refusals are seen in the state and the log instead.
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    // Message 25 or 26 with its words.
    static void Unlock(uint32_t unlockIndex, std::vector<uint32_t> words, bool quiet = true) {
        // The layout is message number, index, quiet flag, word count, words: Unlock(5, {7}) sends
        // 25 5 1 1 7. Quiet is the default, so a test hears an add only when it asks to.
        std::vector<uint32_t> message = {25, unlockIndex, quiet ? 1u : 0u, uint32_t(words.size())};
        message.insert(message.end(), words.begin(), words.end());
        Receive(message);
    }
    static void Pending(uint32_t unlockIndex, std::vector<uint32_t> words) {
        // Like message 25 but without a quiet flag, as pending entries are not announced.
        std::vector<uint32_t> message = {26, unlockIndex, uint32_t(words.size())};
        message.insert(message.end(), words.begin(), words.end());
        Receive(message);
    }
    static const AccountUnlockState& State() { return IAccountCliGetContext()->unlocks; }
    // Each live unlock as "index:words".
    static std::vector<std::string> Live() {
        std::vector<std::string> out;
        const AccountUnlockState& state = State();
        for (const AccountUnlockItem& item : state.itemUnlocks) {
            std::string line = std::to_string(item.unlockIndex) + ":";
            for (uint32_t i = 0; i < item.count; ++i)
                line += " " + std::to_string(state.itemValues[item.offset + i]);
            out.push_back(line);
            // Checks on the way that each listed entry also has its bit set.
            EXPECT_TRUE(BitArrayTest(AccountCliUnlockGetItemBits(), item.unlockIndex));
        }
        return out;
    }
    static std::string Detail(uint32_t unlockIndex) {
        const wchar_t* name;
        const wchar_t* detail;
        // Uses flags 0, while the text sent with an added unlock is made with flags 1, so the two
        // need not be equal.
        AccountCliUnlockGetItemText(unlockIndex, 0, &name, &detail);
        return Tree(detail);
    }
    Heard Take() {
        Heard heard;
        heard.swap(m_heard);
        return heard;
    }

private:
    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    Heard m_heard;
};

}  // namespace

// Covers both ways of updating an entry and the sorted insert of new ones.
TEST_F(AccountUnlockTest, AnUpdateKeepsOneEntryAndItsRunWhenTheCountStays) {
    // Unlock 0's record has no item flags of its own: its detail is the words' lines alone.
    Unlock(0, {Modifier(580, 1, 0), 2});
    const uint32_t offset = State().itemUnlocks[0].offset;
    Unlock(0, {Modifier(580, 3, 0), 4});
    EXPECT_EQ(State().itemUnlocks.Count(), 1u);
    EXPECT_EQ(State().itemUnlocks[0].offset, offset);
    EXPECT_EQ(Detail(0), "2464{n1=3}");
    // One word instead of two: the new run goes behind the old one, which filled places 0 and 1,
    // so the offset becomes 2.
    Unlock(0, {Modifier(580, 6, 0)});
    EXPECT_EQ(State().itemUnlocks.Count(), 1u);
    EXPECT_EQ(State().itemUnlocks[0].offset, 2u);
    EXPECT_EQ(Detail(0), "2464{n1=6}");
    Unlock(5, {7});
    // Index 2 arrives after 5 and has to be inserted between 0 and 5, not appended.
    Unlock(2, {7});
    Unlock(9, {8});
    EXPECT_EQ(Live(), (std::vector<std::string>{"0: " + std::to_string(Modifier(580, 6, 0)), "2: 7", "5: 7", "9: 8"}));
    EXPECT_EQ(Take(), Heard{});
    // Heard unless quiet: the index, the texts and the first word of the constant record.
    const uint32_t words[] = {Modifier(580, 2, 0)};
    const wchar_t* name;
    const wchar_t* detail;
    // The expected texts are made with flags 1 and the same word, as AccountCliUnlockAdd does for
    // its message.
    ItemCliGetPvpUnlockName(5, 1, 1, words, &name, &detail);
    const std::string expected =
        "BE 5 " + Tree(name) + " " + Tree(detail) + " " + std::to_string(ConstItemPvpGetUnlock(5)->data[0]);
    Unlock(5, {Modifier(580, 2, 0)}, false);
    EXPECT_EQ(Take(), (Heard{expected}));
    Receive({17, 9});
    // The second removal finds the bit already cleared, so only one A6 is heard.
    Receive({17, 9});
    EXPECT_EQ(Take(), (Heard{"A6 9"}));
    EXPECT_EQ(Live().size(), 3u);
}

TEST_F(AccountUnlockTest, ACompleteListReplacesTheLiveOneOnlyAtItsCommit) {
    Unlock(1, {11});
    Unlock(2, {12});
    Pending(0, {Modifier(580, 3, 0)});
    Pending(4, {14});
    Pending(6, {16, 17});
    // Until the commit, pending entries show neither in the live list nor in the received flag.
    EXPECT_EQ(Live(), (std::vector<std::string>{"1: 11", "2: 12"}));
    EXPECT_EQ(AccountCliUnlockIsReceived(), 0u);
    Receive({27});
    EXPECT_EQ(Live(), (std::vector<std::string>{"0: " + std::to_string(Modifier(580, 3, 0)), "4: 14", "6: 16 17"}));
    // The commit replaces the bits instead of merging them, so index 1 is gone along with its
    // entry.
    EXPECT_FALSE(BitArrayTest(AccountCliUnlockGetItemBits(), 1));
    EXPECT_EQ(AccountCliUnlockIsReceived(), 1u);
    // One message stands for the whole list; its items are not announced one by one.
    EXPECT_EQ(Take(), (Heard{"FA"}));
    EXPECT_EQ(Detail(0), "2464{n1=3}");
    // Out of order and twice: the live list is sorted and keeps the later entry.
    Pending(8, {1});
    Pending(7, {2});
    Pending(8, {3});
    Receive({27});
    // The entries arrive with the words 1, 2 and 3 at offsets 0, 1 and 2. After the sort, 7 still
    // points at offset 1 and the surviving 8 at offset 2.
    EXPECT_EQ(Live(), (std::vector<std::string>{"7: 2", "8: 3"}));
    Receive({17, 7});
    Receive({17, 8});
    EXPECT_EQ(Live().size(), 0u);
}

TEST_F(AccountUnlockTest, ALostConnectionDropsAPartialListAndAnEmptyCommitEmptiesTheList) {
    Unlock(1, {11});
    Pending(3, {13});
    // Drops the gathered entry for index 3, so the commit that follows has nothing to install and
    // also clears the live index 1.
    AccountCliOnGameDisconnect();
    Receive({27});
    EXPECT_EQ(Live().size(), 0u);
    // An empty list counts as received too.
    EXPECT_EQ(AccountCliUnlockIsReceived(), 1u);
    EXPECT_TRUE(AccountCliUnlockGetItemBits().Count() == 0);
}

TEST_F(AccountUnlockTest, AnItemNotUnlockedShowsItsDefaultWords) {
    const ConstItemPvpUnlock* record = ConstItemPvpGetUnlock(3);
    const wchar_t* name;
    const wchar_t* expected;
    // Follows the same rule as the code under test: the count is in data[3], capped at six, and
    // the words start at data[4].
    ItemCliGetPvpUnlockName(3, 0, std::min(record->data[3], 6u), record->data + 4, &name, &expected);
    const std::string defaults = Tree(expected);
    EXPECT_EQ(Detail(3), defaults);
    Unlock(3, {Modifier(580, 9, 0)});
    EXPECT_NE(Detail(3), defaults);
}

TEST_F(AccountUnlockTest, HeroesSkillsAndTheAccountText) {
    Receive({24, 2, 0x5, 0x1});
    // Bit 32 is the lowest bit of the second word, so this shows that both words were taken.
    EXPECT_TRUE(BitArrayTest(State().heroBits, 32));
    Receive({23, 40, 3, 100, 200, 0});
    // The last word is the quiet flag: hero 41 is unlocked like hero 40, but no message is
    // expected for it.
    Receive({23, 41, 3, 100, 200, 1});
    EXPECT_TRUE(BitArrayTest(State().heroBits, 41));
    Receive({16, 40});
    EXPECT_FALSE(BitArrayTest(State().heroBits, 40));
    Receive({29, 1, 0x3});
    Receive({28, 700, 0});
    Receive({28, 701, 1});
    Receive({18, 1});
    EXPECT_TRUE(BitArrayTest(AccountCliUnlockGetSkillBits(), 700));
    EXPECT_TRUE(BitArrayTest(AccountCliUnlockGetSkillBits(), 701));
    EXPECT_FALSE(BitArrayTest(AccountCliUnlockGetSkillBits(), 1));
    // Two 16-bit characters share one word, the first in the low half. The terminator comes from
    // the zeros that Receive adds.
    Receive({22, 'H' | 'i' << 16});
    // Neither hero 41 nor skill 701 appears, as both were added quietly.
    EXPECT_EQ(Take(), (Heard{"BD", "BC 40 3 100 200", "A5 40", "C2", "C1 700 0", "A7 1", "C4 Hi"}));
}

TEST_F(AccountUnlockTest, TheAnnouncedAccountValuesArePostedWithTheirFields) {
    Receive({19, 7});
    Receive({20, 1, 2, 3});
    Receive({21, 4, 5});
    // Message 19 is heard twice, as 144 and as a 145 with zeros in its last two fields, while
    // message 20 fills all three fields of 145.
    EXPECT_EQ(Take(), (Heard{"144 7", "145 7 0 0", "145 1 2 3", "146 4 5"}));
}

TEST_F(AccountUnlockTest, UnlockIndexesPastTheTableAreRefused) {
    CTestLogCapture log;
    Unlock(390, {1});
    Pending(400, {1});
    // Adding, pending and removing are each tried with an index past the table.
    Receive({17, 390});
    EXPECT_EQ(Live().size(), 0u);
    EXPECT_EQ(State().pendingUnlocks.Count(), 0u);
    uint32_t refused = 0;
    // Counts the log lines that mention the unlock index: one for each of the three messages,
    // while the live and pending lists stay empty.
    for (const std::wstring& line : log.Lines())
        refused += line.find(L"unlock index") != std::wstring::npos;
    EXPECT_EQ(refused, 3u);
}
