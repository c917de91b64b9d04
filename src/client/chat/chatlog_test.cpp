// The chat log: the last 512 lines oldest first, the channels it keeps, the plain names of
// decorated ones, and the chat dump files as iconv reads them back.
#include "client/chat/chatcli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/file.h"
#include "base/rtl/time.h"
#include "client/comm/commcli.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/lang/lang.h"
#include "engine/text/text_test.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The chat reads which channels the player hides from the preferences, which live in an archive
// of their own until a test sets another.
class ChatPrefEnvironment : public ::testing::Environment {
public:
    // The archive becomes the default before the preferences are initialised, so the tests run on
    // a file in the scratch folder.
    void SetUp() override {
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"prefs.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                      nullptr, nullptr));
        PrefInitialize();
    }
};

// Registering from a static initialiser puts the environment in place before the tests run.
// Googletest takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const s_chatPrefEnvironment =
    ::testing::AddGlobalTestEnvironment(new ChatPrefEnvironment);

// Text ids of the dump's texts and of two lines.
const TextId DUMP_LINE_A = 100;
const TextId DUMP_LINE_B = 101;

// Points at the running test's m_prints, since the frame procedure is a plain function that does
// not get the fixture. While it is null, prints go to the default procedure.
std::vector<std::wstring>* s_chatPrints = nullptr;

// Stores the coded text of each chat print and answers 0 itself; other messages reach
// FrameDefProc, as the frame still needs its default handling.
uint32_t ChatPrintProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_CHAT_PRINT || !s_chatPrints)
        return FrameDefProc(hdr, data, result);
    s_chatPrints->push_back(static_cast<const CommChatPrint*>(data)->text);
    return 0;
}

class ChatLogTest : public CTextTest {
protected:
    void SetUp() override {
        // Text 37651 lies in file 2353 of sixteen strings each.
        m_files = 2360;
        // The 2360 files of sixteen strings span ids 0 to 37759. Ids 37650 and 37651 are strings 2
        // and 3 of file 2353, as 2353 * 16 is 37648.
        CTextTest::SetUp();
        TimeSetContextTime(1, 1000);
        InstallLanguage(LANGUAGE_ENGLISH);
        TextSetLanguage(LANGUAGE_ENGLISH);
        // The last two strings are the dump's results: %str1% becomes the file's path when it was
        // written, and the folder when no number is free.
        WriteStrings(LANGUAGE_ENGLISH, {{2, L"\n"},
                                        {DUMP_LINE_A, L"a"},
                                        {DUMP_LINE_B, L"b"},
                                        {37650, L"written %str1%"},
                                        {37651, L"full %str1%"}});
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        // The listener subscribes before the chat starts, so that no print of a test can be
        // missed.
        m_listener = FrameCreate(0, 0, 0, ChatPrintProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_PRINT);
        s_chatPrints = &m_prints;
        m_folder = TestScratchFolder() + L"user";
        PathCreateDirectory(m_folder.c_str(), PATH_DIR_ALL);
        ChatCliTestSetUserFolder(m_folder.c_str());
        ChatCliStartup();
    }
    // Undoes SetUp in roughly reverse order. s_chatPrints is cleared before the listener goes, so
    // a message during its destruction cannot reach m_prints.
    void TearDown() override {
        ChatCliShutdown();
        ChatCliTestSetUserFolder(nullptr);
        s_chatPrints = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        CTextTest::TearDown();
    }

    std::wstring DumpFolder() const { return m_folder + L"\\ChatDumps"; }
    // Creates an empty file, as the numbering tests need nothing but its name. A failed
    // ASSERT_TRUE leaves this helper only; the test itself runs on with the failure recorded.
    void Touch(const wchar_t* name) {
        PathCreateDirectory(DumpFolder().c_str(), PATH_DIR_ALL);
        HFile file = FileOpen((DumpFolder() + L"\\" + name).c_str(), FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        HandleClose(file);
    }
    // Runs the decode that the dump started until it printed its result.
    std::vector<std::wstring> AwaitPrints() {
        // Gives up after 2000 rounds of at least 1 ms each and then returns an empty list, which
        // the caller's size check reports.
        for (int i = 0; i < 2000 && m_prints.empty(); ++i) {
            TextUpdate(32);
            if (m_prints.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The swap empties m_prints, so a second dump in the same test is waited for afresh.
        std::vector<std::wstring> prints;
        prints.swap(m_prints);
        return prints;
    }
    std::wstring Decoded(const std::wstring& coded) { return Decode(coded.c_str()); }

    uint32_t m_listener = 0;
    std::vector<std::wstring> m_prints;
    std::wstring m_folder;
};

TEST_F(ChatLogTest, TheLogKeepsTheLast512LinesOldestFirstAndNoFriendLines) {
    for (uint32_t i = 0; i < CHAT_LOG_LINES + 2; ++i)
        ChatCliLogAddLine(TextEncodeArgs(DUMP_LINE_A, TEXT_PARAM_NUM1, i, TEXT_PARAM_END), i == 5 ? 7 : 1);
    // An index of 0 starts the walk at the oldest line, and each call moves it on.
    uint32_t index = 0, type = 0;
    uint64_t time = 0;
    const wchar_t* first = ChatCliLogEnum(&index, &type, &time);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::wstring(first), TextEncodeArgs(DUMP_LINE_A, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END));
    EXPECT_EQ(type, 1u);
    EXPECT_NE(time, 0u);
    uint32_t count = 1;
    while (ChatCliLogEnum(&index, &type, &time))
        ++count;
    EXPECT_EQ(count, CHAT_LOG_LINES) << "line 0 overwritten, line 5 never kept";
    // The call that returns null also resets its outputs: the type to COMM_TYPES, which is no
    // valid channel, and the time to 0.
    EXPECT_EQ(type, COMM_TYPES);
    EXPECT_EQ(time, 0u);
    CTestLogCapture capture;
    ChatCliLogAddLine(TextEncode(DUMP_LINE_A), COMM_TYPES);
    EXPECT_EQ(capture.Lines().size(), 1u) << "a channel type beyond the table";
    index = 0;
    EXPECT_EQ(std::wstring(ChatCliLogEnum(&index, &type, &time)),
              TextEncodeArgs(DUMP_LINE_A, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END))
        << "nothing overwritten";
}

TEST_F(ChatLogTest, DecoratedNamesLoseTheirBracketedSuffix) {
    // A bracket opens a suffix at the start of the name or after white space, so "In(side) word"
    // stays whole while "(tag) name" becomes empty. White space before the suffix goes too, but a
    // leading space stays.
    const struct {
        const wchar_t* source;
        // The room in the output including the terminator: with 5, "Four Five" keeps four letters.
        size_t chars;
        const wchar_t* plain;
    } cases[] = {
        {L"Two Words [TAG]", 32, L"Two Words"},
        {L" Lead (x)", 32, L" Lead"},
        {L"Trail ", 32, L"Trail"},
        {L"In(side) word", 32, L"In(side) word"},
        {L"(tag) name", 32, L""},
        {L"Four Five", 5, L"Four"},
        {L"Tab\t[x]", 32, L"Tab"},
    };
    for (const auto& c : cases) {
        wchar_t out[32];
        ChatCliStripNameSuffix(out, c.source, c.chars);
        EXPECT_STREQ(out, c.plain) << c.source;
    }
}

TEST_F(ChatLogTest, ADumpTakesTheNextNumberAndIconvReadsItsLines) {
    // The next number follows the highest one taken, so 7 gives 8 and the gap from 2 to 6 stays
    // open. The name without digits does not count.
    Touch(L"kv001.txt");
    Touch(L"kv007.txt");
    Touch(L"kvabc.txt");
    ChatCliLogAddLine(TextEncode(DUMP_LINE_A), 1);
    ChatCliLogAddLine(TextEncode(DUMP_LINE_B), 2);
    ChatCliLogDump();
    std::wstring path = DumpFolder() + L"\\kv008.txt";
    std::vector<std::wstring> prints = AwaitPrints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(Decoded(prints[0]), L"written " + path);
    // od shows each byte as a character or an escape, and the two tr calls squeeze its columns
    // into one line. A byte order mark would survive iconv and show up here, so the match also
    // proves there is none.
    LinuxResult shown =
        LinuxRun({"libc-bin", "coreutils"}, "iconv -f UTF-16LE -t UTF-8 " + LinuxQuote(LinuxPathOf(path)) +
                                                " | od -An -c | tr -s ' ' | tr -d '\\n'");
    // Each line is followed by two line ends, and a single terminator closes the file.
    EXPECT_EQ(shown.out, " a \\r \\n \\r \\n b \\r \\n \\r \\n \\0");
}

TEST_F(ChatLogTest, WithEveryNumberTakenTheDumpSaysSoAndWritesNothing) {
    Touch(L"kv999.txt");
    Touch(L"kv001.txt");
    ChatCliLogAddLine(TextEncode(DUMP_LINE_A), 1);
    ChatCliLogDump();
    // Takes the first dump's print away, so that the later count covers the second dump alone.
    AwaitPrints();
    EXPECT_TRUE(PathIsFile((DumpFolder() + L"\\kv002.txt").c_str())) << "the lowest free number after 999";
    // Together with 1, 2 and 999 this takes every number from 1 to 999.
    for (uint32_t number = 3; number < 999; ++number) {
        wchar_t name[16];
        std::swprintf(name, 16, L"kv%03u.txt", number);
        Touch(name);
    }
    ChatCliLogDump();
    std::vector<std::wstring> prints = AwaitPrints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(Decoded(prints[0]), L"full " + DumpFolder());
}

TEST_F(ChatLogTest, AnEmptyLogWritesNoDump) {
    ChatCliLogDump();
    // There is no print to wait for, so a fixed number of updates gives a wrongly started dump the
    // chance to show itself.
    for (int i = 0; i < 50; ++i)
        TextUpdate(32);
    EXPECT_TRUE(m_prints.empty());
    EXPECT_FALSE(PathIsFile((DumpFolder() + L"\\kv001.txt").c_str()));
}

}  // namespace
