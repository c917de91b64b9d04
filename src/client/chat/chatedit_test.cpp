// The chat edit state: the history of entered lines with its browse cursor, the recent whisper
// partners, the half-typed lines and the names offered for completion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/chat/chatcli.h"
#include "client/friend/friendcli.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"

namespace {

// Drives the edit state through its public calls, with a listener frame that counts the broadcasts
// of a changed name set. The state is a static that outlives a single test, so the fixture starts
// the chat before each test and shuts it down afterwards, which empties the history and the
// partners. Tracking is not covered by that reset and is switched off separately. Tests compare
// whole sequences or packed sets, so order and terminators count too.
const uint32_t UI_MSG_NAME_SET = 0x1000007D;
int* s_nameSetPosts = nullptr;

uint32_t NameSetProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Without a counter the message goes the default way, so nothing is written once the fixture
    // has let go of it.
    if (hdr->msgId != UI_MSG_NAME_SET || !s_nameSetPosts)
        return FrameDefProc(hdr, data, result);
    ++*s_nameSetPosts;
    return 0;
}

class ChatEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, NameSetProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_NAME_SET);
        s_nameSetPosts = &m_posts;
        FriendCliClear();
        ChatCliStartup();
    }
    void TearDown() override {
        // Comes before the shutdown, whose reset would otherwise rebuild and broadcast the names.
        ChatCliDisableNames();
        ChatCliShutdown();
        FriendCliClear();
        s_nameSetPosts = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // Gives null a visible text, so the end of the history can stand in an expected sequence.
    static std::wstring Text(const wchar_t* text) { return text ? text : L"(null)"; }
    static std::wstring Names(std::initializer_list<const wchar_t*> names) {
        std::wstring set;
        for (const wchar_t* name : names) {
            set += TextEncodeArgs(8, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
            // Appending a C string drops its terminator, and the packed set keeps one after each
            // name.
            set += L'\0';
        }
        return set;
    }
    static std::wstring NameSet() {
        TArray<wchar_t> names;
        ChatCliGetNameSet(&names);
        // Built from a range, since construction from a pointer would stop at the first name's
        // terminator.
        return std::wstring(names.begin(), names.end());
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    int m_posts = 0;
};

TEST_F(ChatEditTest, BrowsingTheHistoryGoesOlderAndNewerWithinItsEnds) {
    for (const wchar_t* line : {L"A", L"B", L"C"})
        ChatCliHistoryAdd(line);
    std::vector<std::wstring> seen;
    // One call more than there are lines: the fourth finds nothing older than A and returns A
    // again.
    for (int i = 0; i < 4; ++i)
        seen.push_back(Text(ChatCliHistoryOlder()));
    for (int i = 0; i < 3; ++i)
        seen.push_back(Text(ChatCliHistoryNewer()));
    // The null before it left the cursor behind C, so this step goes to B and not to C.
    seen.push_back(Text(ChatCliHistoryOlder()));
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"C", L"B", L"A", L"A", L"B", L"C", L"(null)", L"B"}));
}

TEST_F(ChatEditTest, ARecalledLineIsNotRecordedAgainButARetypedOneIs) {
    ChatCliHistoryAdd(L"A");
    ChatCliHistoryAdd(L"B");
    EXPECT_EQ(Text(ChatCliHistoryOlder()), L"B");
    ChatCliHistoryAdd(L"B");  // sent as recalled
    ChatCliHistoryResetCursor();
    EXPECT_EQ(Text(ChatCliHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatCliHistoryOlder()), L"A") << "B once";
    ChatCliHistoryResetCursor();
    // The cursor is unlinked now, so there is no recalled line to compare with and B is stored a
    // second time.
    ChatCliHistoryAdd(L"B");
    ChatCliHistoryResetCursor();
    EXPECT_EQ(Text(ChatCliHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatCliHistoryOlder()), L"B") << "typed again, recorded again";
}

TEST_F(ChatEditTest, TheFiftyFirstLineDropsTheFirst) {
    for (int i = 1; i <= 51; ++i)
        ChatCliHistoryAdd(std::to_wstring(i).c_str());
    const wchar_t* oldest = nullptr;
    // More steps than the 50 lines kept, so the walk surely ends at the oldest.
    for (int i = 0; i < 60; ++i)
        oldest = ChatCliHistoryOlder();
    EXPECT_EQ(Text(oldest), L"2");
}

TEST_F(ChatEditTest, WhisperPartnersAreTheLatestEightMostRecentFirst) {
    ChatCliAddWhisperName(L"untracked");
    EXPECT_EQ(ChatCliGetLastWhisperName(), nullptr) << "names are tracked only with the game view";
    ChatCliEnableNames();
    // The ninth name takes over the node of p1, which is why p1 is missing below.
    for (int i = 1; i <= 9; ++i)
        ChatCliAddWhisperName((L"p" + std::to_wstring(i)).c_str());
    // p5 is still known, so it only moves to the front and pushes nobody out.
    ChatCliAddWhisperName(L"p5");
    EXPECT_STREQ(ChatCliGetLastWhisperName(), L"p5");
    EXPECT_EQ(NameSet(), Names({L"p5", L"p9", L"p8", L"p7", L"p6", L"p4", L"p3", L"p2"}));
}

TEST_F(ChatEditTest, TheNameSetTakesOnlineFriendsAndIsPublishedOnlyWhenItChanges) {
    ChatCliEnableNames();
    // Enabling the names may itself broadcast, as the stored set can stem from an earlier test.
    m_posts = 0;
    FriendCliAdd(L"Online", L"pal", 3);
    ChatCliRebuildNames();
    EXPECT_EQ(NameSet(), Names({L"Online"}));
    EXPECT_EQ(m_posts, 1);
    ChatCliRebuildNames();
    EXPECT_EQ(m_posts, 1) << "the same set is not published again";
}

TEST_F(ChatEditTest, FragmentsCarryTheHalfTypedLines) {
    TArray<wchar_t> text;
    // A starting value other than the expected 0 shows that the getter writes it.
    uint32_t hadFocus = 7;
    ChatCliGetMessageFragment(&text, &hadFocus);
    EXPECT_STREQ(text.Ptr(), L"");
    EXPECT_EQ(hadFocus, 0u);
    ChatCliSetWhisperFragment(L"half", 1);
    ChatCliGetWhisperFragment(&text, &hadFocus);
    EXPECT_STREQ(text.Ptr(), L"half");
    EXPECT_EQ(hadFocus, 1u);
}

}  // namespace
