// The party search through its receive entries: entries added, replaced and changed, the own
// entry and the requests between entries, and what it drops of a server's mistakes.
#include "client/party/partycli_test.h"

#include "client/party/partycliint.h"

namespace {

// A listener frame records the search notices as short text lines, so a test can compare their
// content and order in one step.
class PartySearchTest : public PartyCliTest {
protected:
    void SetUp() override {
        PartyCliTest::SetUp();
        m_searchListener = FrameCreate(0, 0, 0, SearchProc, nullptr, nullptr);
        // The list is static because the static frame procedure writes to it, so it outlives each
        // test and has to be emptied here.
        m_searchPosts.clear();
        for (uint32_t id = 0x10000131; id <= 0x10000137; ++id)
            FrameSubscribe(m_searchListener, id);
    }
    void TearDown() override {
        // The frame goes before the base fixture is torn down, the reverse of the setup order.
        FrameDestroy(m_searchListener);
        PartyCliTest::TearDown();
    }
    // Message 476 for `searchId` of `type` and `flags`, its description and leader `texts`.
    static void Entry(uint32_t searchId, uint32_t type = 1, uint32_t flags = 0,
                      const std::pair<const wchar_t*, const wchar_t*>& texts = {L"Looking", L"Leader"}) {
        // The words follow the field order of the handler's record: after the type number come
        // search id, district, language, size 3, second count 2, type and flags.
        std::vector<uint32_t> words = {476, searchId, 4, 1, 3, 2, type, flags};
        std::vector<uint32_t> text = PartyTextWords(texts.first);
        // Two characters share one 32-bit word, so the field takes half as many words as
        // characters. The resize pads with zeros and keeps the later fields in place.
        text.resize(PARTY_SEARCH_TEXT_CHARS / 2);
        words.insert(words.end(), text.begin(), text.end());
        text = PartyTextWords(texts.second);
        text.resize(PARTY_NAME_CHARS / 2);
        words.insert(words.end(), text.begin(), text.end());
        // Primary, secondary, level and sort key.
        words.insert(words.end(), {5, 6, 20, 1000});
        Receive(words);
    }
    static uint32_t SearchProc(const FrameMsgHdr* hdr, void* data, void* result);

    uint32_t m_searchListener = 0;
    static inline std::vector<std::string> m_searchPosts;
};

uint32_t PartySearchTest::SearchProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId < 0x10000131 || hdr->msgId > 0x10000137)
        return FrameDefProc(hdr, data, result);
    // The last hex digit of the message id starts the line: 0x10000134 gives "4".
    std::string line = std::to_string(hdr->msgId & 0xF);
    const uint32_t* words = static_cast<const uint32_t*>(data);
    if (hdr->msgId == 0x10000131) {
        line += " " + std::to_string(static_cast<const PartyCliSearchEntry*>(data)->searchId);
    } else if (hdr->msgId == 0x10000134) {
        // Here the data holds a pointer to the entry, with the mask right behind it; for
        // 0x10000131 the data is the entry itself.
        const PartyCliSearchEntry* entry = *static_cast<const PartyCliSearchEntry* const*>(data);
        const uint32_t* mask = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + sizeof(void*));
        line += " " + std::to_string(entry->searchId) + " m" + std::to_string(*mask);
    } else {
        line += " " + std::to_string(words[0]);
    }
    m_searchPosts.push_back(line);
    return 0;
}

TEST_F(PartySearchTest, EntriesAreAddedReplacedAndChanged) {
    Entry(9);
    const PartyCliSearchEntry* entry = PartyCliSearchGetEntry(9);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->leaderName, L"Leader");
    EXPECT_EQ(entry->sortKey, 1000u);
    Entry(9, 2);
    EXPECT_EQ(PartyCliSearchGetEntry(9), entry) << "the same entry, replaced";
    Receive({479, 9, 6, 1});
    Receive({480, 9, 2, 0});  // the same type and flags
    Receive({480, 9, 3, 1});
    // Four lines for five messages, since the repeated type and flags post nothing. Mask 0 is the
    // replacement, 1 the size, and 6 type and flags together.
    EXPECT_EQ(m_searchPosts, (std::vector<std::string>{"1 9", "4 9 m0", "4 9 m1", "4 9 m6"}));
    EXPECT_EQ(entry->partySize, 6u);
    // Entry 9 sits in the last of 10 slots: the first call walks over 0 to 8 and leaves the cursor
    // at 10, so the second finds nothing.
    uint32_t cursor = 0;
    EXPECT_EQ(PartyCliSearchNext(&cursor), entry) << "empty slots below are skipped";
    EXPECT_EQ(PartyCliSearchNext(&cursor), nullptr);
}

// The texts become literals of the search's coded lines, which hold no character below 10.
TEST_F(PartySearchTest, AnEntryWhoseTextsALiteralCannotCarryIsIgnored) {
    // Character 10 is the lowest that passes, as the last case shows. One leader is split into two
    // literals because the hex escape would otherwise take in the following "e" as a digit.
    const struct {
        const wchar_t* description;
        const wchar_t* leader;
        bool kept;
    } cases[] = {
        {L"Looking", L"Leader", true},
        {L"Look\x01ing", L"Leader", false},
        {L"Looking",
         L"Lead\x09"
         L"er",
         false},
        {L"", L"\x03", false},
        {L"Tab\x0A", L"Leader", true},
    };
    for (const auto& c : cases) {
        m_searchPosts.clear();
        CTestLogCapture log;
        Entry(4, 1, 0, {c.description, c.leader});
        EXPECT_EQ(PartyCliSearchGetEntry(4) != nullptr, c.kept) << testing::PrintToString(c.description);
        EXPECT_EQ(m_searchPosts.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(log.Lines().size(), c.kept ? 0u : 1u);
        // Empties slot 4 so the next case can't find this one's entry. After a refused case this
        // logs a drop of its own, but the lines have been counted by then.
        Receive({478, 4});
    }
}

TEST_F(PartySearchTest, RequestsBetweenEntriesFollowTheOwnEntry) {
    for (uint32_t id : {1u, 2u, 3u})
        Entry(id);
    Receive({477, 1});
    Receive({474, 1, 2});  // out from the own entry
    Receive({474, 3, 1});  // in to it
    Receive({474, 2, 3});  // neither is the own entry
    EXPECT_EQ(PartyCliSearchHasOutgoing(2), 1u);
    EXPECT_EQ(PartyCliSearchHasIncoming(3), 1u);
    EXPECT_EQ(PartyCliSearchHasIncoming(2), 0u);
    // Only the outgoing bit for 2 is cleared; the incoming request from 3 stays until entry 3 is
    // removed.
    Receive({475, 1, 2});
    EXPECT_EQ(PartyCliSearchHasOutgoing(2), 0u);
    Receive({478, 3});
    EXPECT_EQ(PartyCliSearchHasIncoming(3), 0u);
    EXPECT_EQ(PartyCliSearchGetEntry(3), nullptr);
    // Entry 3 is gone, so this request is ignored and adds no line to the list below.
    Receive({474, 3, 1});
    Receive({477, 1});
    // The leading digits are 1 added, 2 own set, 7 request out, 5 request in, 6 request gone and 3
    // removed. Removing entry 3 gives "6 3" before "3 3".
    EXPECT_EQ(m_searchPosts,
              (std::vector<std::string>{"1 1", "1 2", "1 3", "2 1", "7 2", "5 3", "6 2", "6 3", "3 3", "2 1"}));
    PartyCliReset();
    EXPECT_EQ(PartyCliSearchGetEntry(1), nullptr);
    EXPECT_EQ(PartyCliSearchGetOwnId(), 1u) << "the own id stays";
}

TEST_F(PartySearchTest, MistakenSearchIdsAreLoggedAndDropped) {
    // Id 2 makes a table of 3 slots, so 5 and 7 lie outside it and 1 is an empty slot inside.
    Entry(2);
    CTestLogCapture capture;
    Receive({478, 5});  // outside the table
    Receive({478, 1});  // empty slot
    Receive({479, 7, 1, 1});
    Receive({480, 7, 1, 1});
    Receive({479, 1, 1, 1});  // empty slot inside the table: ignored
    // Removing from an empty slot is logged, while a size change for one is not, so five messages
    // give four lines.
    EXPECT_EQ(PartyDroppedLines(capture), 4u);
    EXPECT_NE(PartyCliSearchGetEntry(2), nullptr);
}

}  // namespace
