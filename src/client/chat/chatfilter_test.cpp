// The chat filter with a "ChatFilter.ini" that iconv writes: whole-word and anywhere censoring,
// suppressed lines, keys without a value, and a rewritten file taking effect a second later.
#include <gtest/gtest.h>

#include <string>

#include "base/os/win32/ospath.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/chat/chatcli.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

// Runs the chat filter on a real "ChatFilter.ini" in a scratch folder. The fixture sets a context
// clock that tests advance by hand, and pointing the chat at the folder also drops word lists
// loaded before. WriteFile creates the file with a chosen modification time, and Filtered passes a
// line through the filter and returns what is left.
class ChatFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(1, 1000);
        m_folder = TestScratchFolder() + L"filter";
        PathCreateDirectory(m_folder.c_str(), PATH_DIR_ALL);
        ChatCliTestSetUserFolder(m_folder.c_str());
    }
    void TearDown() override {
        ChatCliTestSetUserFolder(nullptr);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Writes "ChatFilter.ini" from `lines` as iconv turns UTF-8 into UTF-16LE, after a byte-order
    // mark, with its modification time `age` from now ("+10 seconds").
    void WriteFile(const std::string& lines, const std::string& age) {
        std::string path = LinuxPathOf(m_folder + L"\\ChatFilter.ini");
        LinuxResult result = LinuxRun({"libc-bin", "coreutils"},
                                      "iconv -f UTF-8 -t UTF-16LE > " + LinuxQuote(path) + " && touch -d " +
                                          LinuxQuote(age) + " " + LinuxQuote(path),
                                      "\xEF\xBB\xBF[ChatFilter]\r\n" + lines);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    static std::wstring Filtered(const std::wstring& text) {
        wchar_t buffer[128];
        std::wcsncpy(buffer, text.c_str(), 127);
        // wcsncpy writes no terminator when the text fills all 127 units.
        buffer[127] = 0;
        // Level 0 ends the filtering before the server's word list, so only the built-in filter
        // and the file take part.
        ChatCliFilterText(buffer, 0);
        return buffer;
    }

    PropContext* m_context = nullptr;
    std::wstring m_folder;
};

TEST_F(ChatFilterTest, TheUsersWordsCensorOrSuppressAsTheFileSays) {
    // "lone" has no value and falls back to censoring anywhere, hence "a----" for "alone". "skip"
    // names an unknown action and goes into neither list.
    WriteFile("ant=Censor,Word\r\nugly=censor\r\nboom=\"Suppress\"\r\nlone\r\nskip=Other\r\n", "-10 seconds");
    const struct {
        const wchar_t* text;
        const wchar_t* filtered;
    } cases[] = {
        {L"a giant.", L"a giant."},     {L"an ant.", L"an ---."},       {L"ANT", L"---"},
        {L"ugly, ugly", L"----, ugly"}, {L"so uglyish", L"so ----ish"}, {L"it went boom today", L""},
        {L"skip this", L"skip this"},   {L"alone", L"a----"},           {L"\"ant\"", L"\"---\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filtered(c.text), c.filtered) << c.text;
}

TEST_F(ChatFilterTest, ARewrittenFileCountsAtTheFirstLookASecondLater) {
    WriteFile("ant=Censor\r\n", "-10 seconds");
    EXPECT_EQ(Filtered(L"an ant"), L"an ---");
    // The new time must be later than the one remembered, or the file would count as unchanged.
    WriteFile("ant=Suppress\r\n", "+10 seconds");
    // 999 ms after the last look is still under the 1000 ms limit; the one more below reaches it
    // and the file is opened again.
    TimeAdvance(999);
    EXPECT_EQ(Filtered(L"an ant"), L"an ---") << "looked at less than a second ago";
    TimeAdvance(1);
    EXPECT_EQ(Filtered(L"an ant"), L"");
}

TEST_F(ChatFilterTest, WithoutAFileOnlyTheBuiltInFilterApplies) {
    EXPECT_EQ(Filtered(L"an ant"), L"an ant");
}

}  // namespace
