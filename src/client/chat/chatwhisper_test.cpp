// Whispers and the login server's chat notices through the chat log's handler: held until
// released, refused from ignored players, counted in the recent-whisperer cache, filtered and
// printed; and the notices of codes 46 to 50.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/chat/chatint.h"
#include "client/comm/commcli.h"
#include "client/friend/friendint.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/child.h"
#include "testkit/logcapture.h"

namespace {

// Set for the length of one test and null otherwise, which sends prints to the default procedure.
std::vector<std::wstring>* s_whisperPrints = nullptr;

uint32_t WhisperPrintProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_CHAT_PRINT || !s_whisperPrints)
        return FrameDefProc(hdr, data, result);
    const CommChatPrint* print = static_cast<const CommChatPrint*>(data);
    // Puts the channel type before the coded text, as in "14 ...", so that one comparison checks
    // both.
    s_whisperPrints->push_back(std::to_wstring(print->commType) + L" " + print->text);
    return 0;
}

class ChatWhisperTest : public ::testing::Test {
protected:
    // Each test gets a property context of its own, made current before anything else is set up,
    // so that no state of one test reaches the next.
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(1, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, WhisperPrintProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_PRINT);
        s_whisperPrints = &m_prints;
        // A folder without a filter file of the player's.
        std::wstring folder = TestScratchFolder() + L"whispers";
        PathCreateDirectory(folder.c_str(), PATH_DIR_ALL);
        ChatCliTestSetUserFolder(folder.c_str());
        // A friend entry left by another test would change which senders are accepted.
        FriendCliClear();
        ChatCliStartup();
        ChatCliEnableNames();
    }
    // Shuts the chat down while its context is still current. The print pointer is cleared before
    // the listener is destroyed, and the context goes last.
    void TearDown() override {
        ChatCliDisableNames();
        ChatCliShutdown();
        ChatCliTestSetUserFolder(nullptr);
        FriendCliClear();
        s_whisperPrints = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Calls the handler below IChatOnLoginEvent, so the check of the source is not part of these
    // tests. The size in the head is the body's true size, which lets a test send a short event by
    // passing a short body.
    static void Report(uint32_t code, const std::string& body) {
        const EventAppHead head = {0, code, uint32_t(body.size())};
        IChatOnLoginReport(head, reinterpret_cast<const uint8_t*>(body.data()));
    }
    // Writes exactly `chars` units, padded with zeros or cut. With `chars` equal to the text's
    // length there is no terminator, which one test uses.
    static std::string Units(const std::wstring& text, size_t chars) {
        std::string out;
        for (size_t i = 0; i < chars; ++i) {
            uint16_t unit = i < text.size() ? uint16_t(text[i]) : 0;
            out.append(reinterpret_cast<const char*>(&unit), 2);
        }
        return out;
    }
    static std::string Word(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
    // Builds event 45 as OnWhisper reads it: a word whose value no test checks, the sender in its
    // fixed field and the text with its terminator.
    static void Whisper(const std::wstring& sender, const std::wstring& text) {
        Report(45, Word(9) + Units(sender, CHAT_WHISPER_NAME_CHARS) + Units(text, text.size() + 1));
    }
    // The expected print of a whisper: channel 14 and text 1645 with the sender and the text as
    // its two arguments. The numbers are spelled out, as the names for the texts are local to the
    // tested code.
    static std::wstring Shown(const std::wstring& sender, const std::wstring& text) {
        return L"14 " + std::wstring(TextEncodeArgs(1645, TEXT_PARAM_STR1, sender.c_str(), TEXT_PARAM_STR2,
                                                    text.c_str(), TEXT_PARAM_END));
    }
    std::vector<std::wstring> Prints() {
        std::vector<std::wstring> prints;
        // Empties the list, so each check sees only what was printed since the one before.
        prints.swap(m_prints);
        return prints;
    }
    static uint32_t Whisperers() {
        uint32_t count = 0;
        const ChatLog* log = IChatGetLog();
        // Counts along the list ordered by time, so a node that was linked twice or not removed
        // would show in the number.
        for (ChatWhisperer* node = log->whispererTimes.Head(); node; node = log->whispererTimes.Next(node))
            ++count;
        return count;
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<std::wstring> m_prints;
};

using PrintLines = std::vector<std::wstring>;

TEST_F(ChatWhisperTest, WhispersAreHeldUntilReleasedAndThenComeInOrder) {
    // The chat starts out holding, so nothing is printed until the first release.
    Whisper(L"Ann", L"first");
    Whisper(L"Bob", L"second");
    EXPECT_EQ(Prints(), PrintLines{});
    ChatCliReleaseWhispers();
    EXPECT_EQ(Prints(), (PrintLines{Shown(L"Ann", L"first"), Shown(L"Bob", L"second")}));
    // After the release a whisper is printed on arrival, with no further call.
    Whisper(L"Cid", L"third");
    EXPECT_EQ(Prints(), PrintLines{Shown(L"Cid", L"third")});
    EXPECT_STREQ(ChatCliGetLastWhisperName(), L"Cid");
    ChatCliHoldWhispers();
    Whisper(L"Dee", L"held");
    EXPECT_EQ(Prints(), PrintLines{});
}

TEST_F(ChatWhisperTest, HeldWhispersKeepTheLatestWhenTooMany) {
    // Sends "0" to "64", one more than the list holds, so "0" is dropped and "1" to "64" remain in
    // order.
    for (uint32_t i = 0; i < 65; ++i)
        Whisper(L"Ann", std::to_wstring(i));
    ChatCliReleaseWhispers();
    PrintLines prints = Prints();
    ASSERT_EQ(prints.size(), 64u);
    EXPECT_EQ(prints.front(), Shown(L"Ann", L"1")) << "the oldest went";
    EXPECT_EQ(prints.back(), Shown(L"Ann", L"64"));
}

TEST_F(ChatWhisperTest, AnIgnoredPlayerIsNeverHeard) {
    // An entry added locally does not make the player ignored, so the first whisper is still
    // printed.
    FriendCliAdd(L"Foe", L"foe", 3);
    ChatCliReleaseWhispers();
    Whisper(L"Foe", L"heard while only local");
    EXPECT_EQ(Prints().size(), 1u);
    FriendCliClear();
    // The login server's entry of an ignored player.
    std::string entry = Word(0) + Word(FRIEND_CATEGORY_IGNORED) + std::string(16, '\1') +
                        Units(L"Foe", FRIEND_NAME_CHARS) + Units(L"foe", FRIEND_NAME_CHARS);
    // The entry goes through the friend list's own handler, as event 38, so the refusal is tested
    // with an entry made the way the server makes it.
    EventAppHead head = {0, 38, uint32_t(entry.size())};
    IFriendOnReport(head, reinterpret_cast<const uint8_t*>(entry.data()));
    // Stops the test if the entry did not take, as the silence expected below would then prove
    // nothing.
    ASSERT_EQ(FriendCliIsIgnored(L"Foe"), 1u);
    Whisper(L"Foe", L"not heard");
    EXPECT_EQ(Prints(), PrintLines{});
}

TEST_F(ChatWhisperTest, ANewWhispererIsCountedOncePerThreeMinutes) {
    ChatCliReleaseWhispers();
    Whisper(L"Ann", L"one");
    ChatWhisperer* first = IChatGetLog()->whisperers.Find(L"Ann");
    ASSERT_NE(first, nullptr);
    // One second short of the lifetime, so the second whisper finds the entry and renews its time.
    TimeAdvance(179000);
    Whisper(L"Ann", L"two");
    // The same address shows that the node was reused and not deleted and made again.
    EXPECT_EQ(IChatGetLog()->whisperers.Find(L"Ann"), first) << "still recent: no sound";
    // Exactly the lifetime after Ann's second whisper, which already counts as expired.
    TimeAdvance(180000);
    // Expired entries go only when another whisper is noted, so Bob has to speak before Ann's
    // entry disappears.
    Whisper(L"Bob", L"other");
    EXPECT_EQ(IChatGetLog()->whisperers.Find(L"Ann"), nullptr) << "expired";
    Whisper(L"Ann", L"three");
    // Bob's entry and the new one for Ann.
    EXPECT_EQ(Whisperers(), 2u);
}

TEST_F(ChatWhisperTest, ShortOrUnprintableWhispersAreDropped) {
    ChatCliReleaseWhispers();
    CTestLogCapture capture;
    // Ten units do not fill the sender's field, so the event falls short of its minimum size. This
    // and the control character below log one line each, which makes the two lines expected.
    Report(45, Word(9) + Units(L"Ann", 10));
    Whisper(L"Ann", L"bad\x01");
    EXPECT_EQ(Prints(), PrintLines{});
    EXPECT_EQ(capture.Lines().size(), 2u);
    // A whisper whose text fills the event without a terminator is cut at the event's end.
    Report(45, Word(9) + Units(L"Ann", CHAT_WHISPER_NAME_CHARS) + Units(L"cut", 3));
    // The 6 bytes of text get room for 4 units, so all three letters arrive and a terminator
    // follows them.
    EXPECT_EQ(Prints(), PrintLines{Shown(L"Ann", L"cut")});
}

TEST_F(ChatWhisperTest, NoticesPrintTheirStrings) {
    // The counts 29 and 30 lie on either side of the limit for the second notice. Status 7 has no
    // text and prints nothing, while 44 has text 1268. The body of 49 is a zero word and 40 more
    // bytes, which puts its text at byte 44. Code 51 lies just past the handled range.
    const struct {
        uint32_t code;
        std::string body;
        PrintLines prints;
    } cases[] = {
        {47, Word(1), {L"13 " + std::wstring(TextEncode(1925))}},
        {47, Word(0), {}},
        {50, Word(29), {L"10 " + std::wstring(TextEncodeArgs(1892, TEXT_PARAM_NUM1, 29u, TEXT_PARAM_END))}},
        {50,
         Word(30),
         {L"10 " + std::wstring(TextEncodeArgs(1892, TEXT_PARAM_NUM1, 30u, TEXT_PARAM_END)),
          L"10 " + std::wstring(TextEncode(1926))}},
        {46, Word(7) + Word(1) + Units(L"a", 512) + Units(L"b", 512), {}},
        {46,
         Word(44) + Word(3) + Units(L"a", 512) + Units(L"b", 512),
         {L"10 " + std::wstring(TextEncodeArgs(1268, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_STR1, L"a", TEXT_PARAM_STR2, L"b",
                                               TEXT_PARAM_END))}},
        {49,
         Word(0) + std::string(40, '\0') + Units(L"t", 2),
         {L"10 " + std::wstring(TextEncodeArgs(1890, TEXT_PARAM_STR1, L"t", TEXT_PARAM_END))}},
        {51, Word(1), {}},
    };
    for (const auto& c : cases) {
        Report(c.code, c.body);
        // Prints empties the list after each case, so a stray notice fails the case that caused
        // it; the code is shown to tell which one.
        EXPECT_EQ(Prints(), c.prints) << c.code;
    }
}

}  // namespace
