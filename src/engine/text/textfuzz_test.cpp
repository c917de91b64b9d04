/*
 * Feeds mutated coded strings and mutated string files to the text system and expects it to reject
 * or decode them without failing. The fixture installs English and writes a few strings whose
 * texts quote parameters of several kinds, then decodes three of them so that the files are loaded
 * before the first case. Each case runs a validating step over the mutated bytes, and just what
 * that step accepts goes on to the decoder.
 */
#include <gtest/gtest.h>

#include "base/rtl/mem.h"
#include "engine/text/text_test.h"
#include "engine/text/textint.h"
#include "testkit/fuzz.h"

namespace {

class TextFuzzTest : public CTextTest {
protected:
    void SetUp() override {
        CTextTest::SetUp();
        InstallLanguage(LANGUAGE_ENGLISH);
        WriteStrings(LANGUAGE_ENGLISH, {{1, L"%str1% and %str2% [an] %num1% item[s]"},
                                        {2, L"<c=@Warning>%str1%</c> %%"},
                                        {17, L"[le] [f]%str3% %num2%[ein]"},
                                        {33, L"%num1%%num2%%num3%%num4%%num5%%num6%%str1%%str2%%str3%"}});
        // Load the files once, so that the cases decode at once.
        for (TextId id : {1, 17, 33})
            Decode(TextEncode(id));
    }

    // StrLen stops at the terminator, so the samples carry none and the mutations work on the
    // coded words alone.
    static std::string Bytes(const wchar_t* coded) {
        return std::string(reinterpret_cast<const char*>(coded), StrLen(coded) * sizeof(wchar_t));
    }
};

}  // namespace

TEST_F(TextFuzzTest, ValidatorAndDecoderSurviveMutatedStrings) {
    std::vector<std::string> samples = {
        Bytes(TextEncodeArgs(1, TEXT_PARAM_STR1, L"[x]<b>", TEXT_PARAM_SEG2, TextEncode(2), TEXT_PARAM_NUM1, 1000,
                             TEXT_PARAM_END)),
        Bytes(TextConcat(TextEncodeArgs(17, TEXT_PARAM_SEG3, TextEncodeArgs(2, TEXT_PARAM_SEG1, TextEncode(33), TEXT_PARAM_END),
                                        TEXT_PARAM_END),
                         0xFFFFFFFF)),
        Bytes(TestWords({0x121, 0x8200, 0x300, 0x101, 0x8101, 0x100, 3, 'a', '\\', 1, 2, 0x102, 0x10D, 0x105, 0}).c_str()),
    };
    TestFuzz(samples, 0x7E47, 10000, [this](const uint8_t* data, size_t bytes) {
        // An odd trailing byte is dropped by the division. A case of no bytes still gets a buffer
        // of one word, which later holds the terminator.
        uint32_t count = uint32_t(bytes / sizeof(wchar_t));
        // Without a terminator in the range: the readers must stop at its end.
        wchar_t* words = static_cast<wchar_t*>(MemAlloc((count + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
        MemCopy(words, data, count * sizeof(wchar_t));
        CParser::Validate(words, words + count, false);
        // TextValidateCoded finds the end by searching for the zero, so it must be written before
        // that call.
        words[count] = 0;
        if (TextValidateCoded(words)) {
            TestDecoded decoded;
            TextDecode(words, TestOnDecoded, &decoded);
            Await(decoded);
            EXPECT_EQ(decoded.calls, 1);
            // Odd values resolve to a coded string and even ones to null, so both answers of the
            // callback are exercised.
            TextResolveParams(words, TEXT_PARAM_NUM1, TEXT_PARAM_NUM3, [](uint32_t value) -> const wchar_t* {
                return value & 1 ? TextEncode(value & 0xFF) : nullptr;
            });
        }
        MemFree(words);
        TextFlushTempBuffers();
    });
}

TEST_F(TextFuzzTest, StringFileReaderSurvivesMutatedFiles) {
    std::vector<std::string> samples = {
        StrFileBuild({{40, L"plain \u4E00\uFFFF text"}, {41, L"packed text"}, {47, L"ok"}}, 40, PER_FILE),
        StrFileBuild({{42, L"key"}}, 40, PER_FILE, {{42, 5}}),
    };
    TestFuzz(samples, 0x5F11, 3000, [](const uint8_t* data, size_t bytes) {
        ITextContext* context = ITextContextGet();
        ITextFile file;
        file.m_first = 40;
        file.m_end = 40 + PER_FILE;
        if (!ITextWalkRecords(context, &file, data, uint32_t(bytes)))
            return;
        for (uint32_t id = file.m_first; id < file.m_end; ++id) {
            ITextEntry* entry = context->m_entries.Find({id, LANGUAGE_ENGLISH});
            // The low bit of the id serves as the key: record 40 is read as plain text with key 0,
            // record 41 is decrypted with key 1.
            if (entry)
                ITextDecodeRecord(context, entry->m_record, id & 1);
        }
        // Later files must be free to store their own records.
        while (ITextEntry* entry = context->m_entries.Head()) {
            context->m_entries.Remove(entry);
            // The entry holds its record by a bare pointer and has no destructor to free it, so
            // the record goes first.
            MemFree(entry->m_record);
            MemDeleteObject(entry);
        }
    });
}
