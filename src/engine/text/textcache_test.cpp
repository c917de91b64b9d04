/*
 * Checks the text cache at two levels. The record tests pass hand-built bytes straight to the
 * unpacker and the record walk, while the others write string files, decode coded strings and
 * advance the cache's clock with TextUpdate. They all work on the one text context, whose entries,
 * buffer counts and recorded downloads are then inspected directly.
 */
#include <gtest/gtest.h>

#include "engine/text/text_test.h"
#include "engine/text/textint.h"
#include "testkit/logcapture.h"

namespace {

class TextCacheTest : public CTextTest {
protected:
    void SetUp() override {
        CTextTest::SetUp();
        InstallLanguage(LANGUAGE_ENGLISH);
    }

    // Entries are keyed by id and language together. The result is null when the string is not
    // cached, and looking does not count as a use.
    static ITextEntry* Entry(uint32_t id) { return ITextContextGet()->m_entries.Find({id, LANGUAGE_ENGLISH}); }

    // The text of the record `bytes` as the cache unpacks it.
    static std::wstring Unpack(const std::string& record, uint64_t key = 0) {
        // The text lands in the context's shared m_recordText, which the next unpacking
        // overwrites, so the return value is a copy.
        ITextDecodeRecord(ITextContextGet(), reinterpret_cast<const uint8_t*>(record.data()), key);
        return ITextContextGet()->m_recordText.Ptr();
    }
};

}  // namespace

// Codes are read from the low bits up. In 0x68 0x7F at 5 bits, the low five bits of 0x68 give 8,
// its top three with the low two of 0x7F give 27, and the next five give 31. Codes from 32 up
// count from the base, so 0x4E00 + 0x40 - 32 is 0x4E20.
TEST_F(TextCacheTest, RecordsUnpackPlainAndPackedForms) {
    const struct {
        std::string record;
        std::wstring text;
    } cases[] = {
        {StrFileRawRecord(6, 0, 16, ""), L""},
        {StrFileRawRecord(6, 0, 0, ""), L""},
        {StrFileRawRecord(10, 0, 16, std::string("h\0i\0", 4)), L"hi"},
        // Code 0x40 at base 0x4E00 is 0x4E20, and the zero bits after it end the text.
        {StrFileRawRecord(8, 0x4E00, 9, std::string("\x40\x00", 2)), L"\u4E20"},
        // Codes 1 to 31 are the common characters: 8 is 's', 27 the space, 31 the line feed.
        {StrFileRawRecord(8, 0, 5, std::string("\x68\x7F", 2)), L"s \n"},
        // A base near the top would carry codes past the last UTF-16 unit.
        {StrFileRawRecord(8, 0xFFF0, 16, std::string("\x40\x00", 2)), std::wstring(1, TEXT_CHAR_INVALID)},
        {StrFileRawRecord(8, 0, 16, std::string("\x05\x00", 2)), std::wstring(1, TEXT_CHAR_INVALID)},
        {StrFileRecord(L"Hello, world 0123!"), L"Hello, world 0123!"},
        {StrFileRecord(L"\uD55C\uAD6D\uC5B4 text"), L"\uD55C\uAD6D\uC5B4 text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unpack(c.record), c.text) << ::testing::PrintToString(c.record);
    EXPECT_EQ(Unpack(StrFileRecord(L"under key", 77), 77), L"under key");
}

// Valid records fill the places after most bad ones, so the index in the warning must come from
// the bad record itself. The first case holds 15 records for 16 places and fails at string 15.
TEST_F(TextCacheTest, DamagedFilesAreRejectedWholeWithTheirFirstBadString) {
    const std::string good = StrFileRecord(L"ok");
    const struct {
        std::string file;
        const wchar_t* warning;
    } cases[] = {
        {StrFileBuild({}, 0, PER_FILE - 1), L"Invalid text string file data at language 0 string 15"},
        {StrFileRawRecord(8, 0, 17, "ab") + StrFileBuild({}, 1, PER_FILE - 1),
         L"Invalid text string file data at language 0 string 0"},
        // A record shorter than its header would never advance the walk.
        {good + StrFileRawRecord(0, 0, 16, "") + StrFileBuild({}, 2, PER_FILE - 2),
         L"Invalid text string file data at language 0 string 1"},
        // Packed text of 0 bits cannot be unpacked.
        {good + good + StrFileRawRecord(8, 0, 0, "ab") + StrFileBuild({}, 3, PER_FILE - 3),
         L"Invalid text string file data at language 0 string 2"},
        {good + StrFileRawRecord(200, 0, 16, "ab"), L"Invalid text string file data at language 0 string 1"},
    };
    for (const auto& c : cases) {
        ITextFile file;
        file.m_first = 0;
        file.m_end = PER_FILE;
        CTestLogCapture log;
        EXPECT_FALSE(ITextWalkRecords(ITextContextGet(), &file, reinterpret_cast<const uint8_t*>(c.file.data()),
                                      uint32_t(c.file.size())));
        EXPECT_TRUE(log.Has(c.warning)) << ::testing::PrintToString(std::wstring(c.warning));
    }
}

TEST_F(TextCacheTest, LoadedFilesKeepOnlyTheirNonEmptyStrings) {
    WriteStrings(LANGUAGE_ENGLISH, {{1, L"one"}});
    EXPECT_EQ(Decode(TextEncode(1)), L"one");
    EXPECT_TRUE(Entry(1));
    // Id 2 lies in the same file as id 1, so its empty record has been walked by now and left no
    // entry.
    EXPECT_FALSE(Entry(2));
}

TEST_F(TextCacheTest, StringsUnusedForAMinuteAreDropped) {
    WriteStrings(LANGUAGE_ENGLISH, {{1, L"one"}, {2, L"two"}});
    EXPECT_EQ(Decode(TextEncode(1)), L"one");
    EXPECT_EQ(Decode(TextEncode(2)), L"two");
    TextUpdate(TEXT_EVICT_MS - 1);
    EXPECT_EQ(Decode(TextEncode(2)), L"two");
    TextUpdate(1);
    // The updates now add up to exactly TEXT_EVICT_MS, which still keeps string 1; one millisecond
    // more drops it. String 2 stays because it was decoded again in between.
    EXPECT_TRUE(Entry(1));
    TextUpdate(1);
    EXPECT_FALSE(Entry(1));
    EXPECT_TRUE(Entry(2));
}

TEST_F(TextCacheTest, MissingFilesAreDownloadedOnceAndPolled) {
    TestDecoded decoded;
    TextDecode(TextEncode(20), TestOnDecoded, &decoded);
    for (int i = 0; i < 50; ++i)
        TextUpdate(32);
    ASSERT_EQ(s_downloads.size(), 1u);
    // With 16 strings to a file, id 20 falls in file 1.
    EXPECT_EQ(s_downloads[0], FileId(LANGUAGE_ENGLISH, 1));
    WriteStrings(LANGUAGE_ENGLISH, {{20, L"twenty"}});
    Await(decoded);
    EXPECT_EQ(decoded.text, L"twenty");
    EXPECT_EQ(s_downloads.size(), 1u);
}

TEST_F(TextCacheTest, AFlushKeepsAtMostSixteenBuffers) {
    for (int i = 0; i < 20; ++i)
        TextEncode(1);
    ITextContext* context = ITextContextGet();
    EXPECT_EQ(context->m_inUseCount, 20u);
    TextFlushTempBuffers();
    EXPECT_EQ(context->m_inUseCount, 0u);
    EXPECT_EQ(context->m_freeCount, TEXT_FREE_BUFFERS_MAX);
    TextEncode(1);
    // The new encode reuses a free buffer instead of allocating one.
    EXPECT_EQ(context->m_freeCount, TEXT_FREE_BUFFERS_MAX - 1);
}
