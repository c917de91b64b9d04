/*
 * Builds error records, passes them to UiErrorGetText and compares a readable spelling of the
 * coded result with an expected string. Record lays out the bytes, CheckCases runs a table of
 * cases, and CodedReader turns the returned words back into ids and parameters without the
 * encoder. The texts are temporary, so the buffers are flushed only after reading. The last test
 * sends mutated records through the same call and asks only for a valid, readable text.
 */
#include "ui/uierror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/exe/exelookup.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"

namespace {

// A coded text written out the way its format defines it, independently of the encoder: items as
// "id{type:value,...}", literals quoted, nested texts in place, joined items with " + ".
class CodedReader {
public:
    explicit CodedReader(const wchar_t* coded) : m_at(coded) {}

    // Stops at the first word that does not join another item and leaves m_at on it. Item relies
    // on this: after a nested text it steps over exactly one word, the terminator.
    std::string Items() {
        std::string out = Item();
        while (*m_at == CONCAT_CODED) {
            ++m_at;
            out += " + " + Item();
        }
        return out;
    }

private:
    // A number is a run of digits in base TEXT_VALUE_RADIX, the most significant first. Each word
    // holds its digit plus WORD_VALUE_BASE, and WORD_BIT_MORE is set on each word but the last, so
    // digits 1 and 2 give TEXT_VALUE_RADIX + 2.
    uint32_t Value() {
        uint32_t value = 0;
        for (;;) {
            wchar_t word = *m_at++;
            value = value * TEXT_VALUE_RADIX + ((word & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
            if (!(word & WORD_BIT_MORE))
                return value;
        }
    }

    std::string Item() {
        std::string out = std::to_string(Value());
        bool first = true;
        // A parameter starts with its type as a single word just above WORD_VALUE_BASE; a word
        // outside that range ends the item. The type decides how the value is read: quoted
        // literal, nested text or number.
        while (*m_at > WORD_VALUE_BASE && *m_at < WORD_VALUE_BASE + TEXT_PARAM_TYPES) {
            uint32_t type = *m_at++ - WORD_VALUE_BASE;
            out += first ? "{" : ",";
            first = false;
            out += std::to_string(type) + ":";
            if (type >= TEXT_PARAM_STR1 && type <= TEXT_PARAM_STR3) {
                out += "'";
                for (; *m_at != TERM_INTERMEDIATE; ++m_at) {
                    // A backslash is dropped and the character after it is copied without being
                    // tested as the terminator.
                    if (*m_at == L'\\')
                        ++m_at;
                    out += char(*m_at);
                }
                ++m_at;
                out += "'";
            } else if (type >= TEXT_PARAM_SEG1 && type <= TEXT_PARAM_SEG3) {
                out += Items();
                ++m_at;  // its TERM_INTERMEDIATE
            } else {
                out += std::to_string(Value());
            }
        }
        return first ? out : out + "}";
    }

    const wchar_t* m_at;
};

std::string Read(const wchar_t* coded) {
    return CodedReader(coded).Items();
}

// An error record of the travel layout or the login's, filled field by field.
class Record {
public:
    explicit Record(uint32_t bytes, uint32_t code) : m_bytes(bytes) { Put(0, code); }
    Record& Put(uint32_t offset, uint32_t value) {
        std::memcpy(&m_bytes[offset], &value, sizeof(value));
        return *this;
    }
    Record& Put16(uint32_t offset, uint16_t value) {
        std::memcpy(&m_bytes[offset], &value, sizeof(value));
        return *this;
    }
    // Stores each character in 16 bits whatever the size of wchar_t, and writes no terminator:
    // "Mira" at 4 fills bytes 4 to 11, and the zero word already at 12 ends it.
    Record& Text(uint32_t offset, const wchar_t* text) {
        for (uint32_t i = 0; text[i]; ++i)
            Put16(offset + 2 * i, uint16_t(text[i]));
        return *this;
    }
    Record& Address(uint32_t offset, const wchar_t* text) {
        ExeSockAddr addr;
        EXPECT_TRUE(ExeAddrParse(&addr, text, 6112));
        std::memcpy(&m_bytes[offset], &addr, sizeof(addr));
        return *this;
    }
    const void* Data() const { return m_bytes.data(); }
    uint32_t Bytes() const { return uint32_t(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

const uint32_t UI_TEST_LOGIN_BYTES = 304;

// `code` is the code expected back, which can differ from the record's: 175 with sub-code 1001
// comes back as 1751001.
struct ErrorCase {
    const char* what;
    uint32_t context;
    Record record;
    uint32_t code;
    std::string text;
};

void CheckCases(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        uint32_t code = 0;
        const wchar_t* text = UiErrorGetText(c.context, c.record.Data(), c.record.Bytes(), &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(Read(text), c.text) << c.what;
        // The engine's own check is needed too, since the reader follows the words without judging
        // their form.
        EXPECT_EQ(TextValidateCoded(text), 1u) << c.what;
    }
    TextFlushTempBuffers();
}

// The four 16-bit words at 200 to 206 make the detail line, and a zero first word drops it even
// when others are set. The first prints unsigned and the last signed: 0xFFFF shows as 65535,
// uint16_t(-4) as -4. For code 21 the address wraps the text in 1241; text 1296 of code 8 already
// takes the address, so it is not wrapped.
TEST(UiErrorText, LoginDetailLineAfterAnEmptyLine) {
    CheckCases({
        {"detail words", UI_ERROR_CONTEXT_LOGIN,
         Record(UI_TEST_LOGIN_BYTES, 4).Put16(200, 1).Put16(202, 2).Put16(204, 3).Put16(206, uint16_t(-4)), 4,
         "1262 + 8{7:'\n\n[1:2:3:-4]'}"},
        {"first word 0: no line", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 4).Put16(202, 2), 4, "1262"},
        {"the first word is unsigned", UI_ERROR_CONTEXT_LOGIN,
         Record(UI_TEST_LOGIN_BYTES, 18).Put16(200, 0xFFFF).Put16(206, 0x7FFF), 18,
         "1280 + 8{7:'\n\n[65535:0:0:32767]'}"},
        {"with the server address", UI_ERROR_CONTEXT_LOGIN,
         Record(UI_TEST_LOGIN_BYTES, 21).Text(4, L"Mira").Address(172, L"10.1.2.3:6112"), 21,
         "1241{10:1277{7:'Mira'},11:8{7:'10.1.2.3:6112'}}"},
        {"territory names the address once", UI_ERROR_CONTEXT_LOGIN,
         Record(UI_TEST_LOGIN_BYTES, 8).Put(196, 2).Address(172, L"10.1.2.3:6112"), 8,
         "1296{10:2578,11:8{7:'10.1.2.3:6112'},12:17}"},
        {"territory without address", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 8).Put(196, 9), 8,
         "1295{10:100298,11:17}"},
        {"nested", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 225), 225, "81873{10:81864}"},
    });
}

// The length at 280 is in minutes and rounds up to whole hours: 1 gives 1 hour, 61 gives 2. At
// 525600 minutes, which is 8760 hours or 365 days, the ban reads as permanent, while 8759 hours
// are still counted. A length of 0 gives 1271 although kind 5 is set.
TEST(UiErrorText, BansByLengthAndKind) {
    CheckCases({
        {"no length", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 45).Put(284, 5), 45, "1271"},
        {"one minute is an hour", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 45).Put(280, 1).Put(284, 5),
         45, "1318{1:1}"},
        {"8759 hours", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 45).Put(280, 8759 * 60).Put(284, 99), 45,
         "1323{1:8759}"},
        {"a year of minutes is permanent", UI_ERROR_CONTEXT_LOGIN,
         Record(UI_TEST_LOGIN_BYTES, 45).Put(280, 525600).Put(284, 7), 45, "1307"},
        // Counted in 32 bits the hours would wrap to 0.
        {"the longest ban", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 45).Put(280, 0xFFFFFFFF).Put(284, 20),
         45, "81870"},
        {"permanent of another kind", UI_ERROR_CONTEXT_LOGIN,
         Record(UI_TEST_LOGIN_BYTES, 45).Put(280, 0xFFFFFFFF).Put(284, 1), 45, "1310"},
        {"kind 25 nests", UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 45).Put(280, 61).Put(284, 25), 45,
         "79423{10:81877,1:2}"},
    });
}

// A known pair of code and sub-code reports the extended code. An unknown pair, such as 175 with
// 1050, falls back to the plain code and text 1272, and code 5 gets its generic text although a
// sub-code is set.
TEST(UiErrorText, PortalSubCodes) {
    CheckCases({
        {"175/1001", UI_ERROR_CONTEXT_PORTAL, Record(8, 175).Put(4, 1001), 1751001, "39379"},
        {"175/1050 has no row", UI_ERROR_CONTEXT_PORTAL, Record(8, 175).Put(4, 1050), 175, "1272"},
        {"179/1346", UI_ERROR_CONTEXT_PORTAL_2, Record(8, 179).Put(4, 1346), 1791346, "81472"},
        {"179/1237", UI_ERROR_CONTEXT_PORTAL_3, Record(8, 179).Put(4, 1237), 1791237, "81372"},
        {"173", UI_ERROR_CONTEXT_PORTAL, Record(8, 173), 173, "40825"},
        {"other code, generic", UI_ERROR_CONTEXT_PORTAL, Record(8, 5).Put(4, 1001), 5, "1258"},
    });
}

// The context decides where a field is read and which texts a code can have: code 22 takes its
// name from 24 or from 132, and code 235 names its parameter in context 203 but gets text 1272 in
// context 37.
TEST(UiErrorText, ByContext) {
    CheckCases({
        {"creation name", UI_ERROR_CONTEXT_ACCOUNT_CREATE, Record(176, 22).Text(24, L"Aria Vale"), 22,
         "1270{7:'Aria Vale'}"},
        {"creation name 2", UI_ERROR_CONTEXT_ACCOUNT_CREATE_NAME, Record(176, 22).Text(132, L"Bo"), 22,
         "1270{7:'Bo'}"},
        {"travel flag 0", UI_ERROR_CONTEXT_TRAVEL, Record(UI_TRAVEL_ERROR_RECORD_BYTES, 19), 19, "1289"},
        {"travel flag", UI_ERROR_CONTEXT_TRAVEL, Record(UI_TRAVEL_ERROR_RECORD_BYTES, 19).Put(12, 1), 19, "1290"},
        {"travel address", UI_ERROR_CONTEXT_TRAVEL,
         Record(UI_TRAVEL_ERROR_RECORD_BYTES, 33).Address(56, L"192.168.0.9:80"), 33,
         "1241{10:1291,11:8{7:'192.168.0.9:80'}}"},
        {"parameter 203", UI_ERROR_CONTEXT_PARAM_EX, Record(40, 235).Text(4, L"a[b]"), 235, "87738{7:'a[b]'}"},
        {"parameter 37 lacks 235", UI_ERROR_CONTEXT_PARAM, Record(40, 235).Text(4, L"x"), 235, "1272"},
        {"parameter 37", UI_ERROR_CONTEXT_PARAM, Record(40, 29).Text(4, L"x"), 29, "1274{7:'x'}"},
        {"generic nested", UI_ERROR_CONTEXT_LEAVE, Record(4, 167), 167, "31413{10:31412}"},
        {"unknown", 999, Record(4, 250), 250, "1272"},
        {"a short record reads zeros", UI_ERROR_CONTEXT_LOGIN, Record(2, 0), 0, "1272"},
    });
}

// A context word, then a record of that context.
std::string FuzzSample(uint32_t context, const Record& record) {
    std::string sample(reinterpret_cast<const char*>(&context), sizeof(context));
    return sample + std::string(static_cast<const char*>(record.Data()), record.Bytes());
}

// Records of every context as servers send them, mutated: texts come back whole and valid.
TEST(UiErrorText, FuzzedRecordsGiveValidTexts) {
    const std::vector<std::string> samples = {
        FuzzSample(UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 45).Put(280, 600).Put(284, 7).Put16(200, 3)),
        FuzzSample(UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 8).Put(196, 2).Address(172, L"10.1.2.3:6112")),
        FuzzSample(UI_ERROR_CONTEXT_LOGIN, Record(UI_TEST_LOGIN_BYTES, 21).Text(4, L"Mira")),
        FuzzSample(UI_ERROR_CONTEXT_TRAVEL, Record(UI_TRAVEL_ERROR_RECORD_BYTES, 7).Address(56, L"10.0.0.2:80")),
        FuzzSample(UI_ERROR_CONTEXT_PORTAL, Record(8, 175).Put(4, 1001)),
        FuzzSample(UI_ERROR_CONTEXT_ACCOUNT_CREATE, Record(176, 22).Text(24, L"Aria")),
        FuzzSample(UI_ERROR_CONTEXT_PARAM_EX, Record(40, 235).Text(4, L"x")),
        FuzzSample(UI_ERROR_CONTEXT_ACCOUNT_EDIT_ADDRESS, Record(84, 8).Address(60, L"10.9.9.9:1")),
    };
    size_t done = 0;
    TestFuzz(samples, 0x52E1, 4000, [&done](const uint8_t* data, size_t bytes) {
        uint32_t context = 0;
        std::memcpy(&context, data, bytes < sizeof(context) ? bytes : sizeof(context));
        const uint8_t* record = bytes > sizeof(context) ? data + sizeof(context) : nullptr;
        uint32_t recordBytes = bytes > sizeof(context) ? uint32_t(bytes - sizeof(context)) : 0;
        uint32_t code = 0;
        const wchar_t* text = UiErrorGetText(context, record, recordBytes, &code);
        // Read has no bounds check of its own, so ASSERT must leave the lambda before an invalid
        // text reaches it.
        ASSERT_EQ(TextValidateCoded(text), 1u);
        Read(text);
        // Texts pile up in the temporary buffers, so they are released every 64 runs, when the
        // current one has already been read.
        if (++done % 64 == 0)
            TextFlushTempBuffers();
    });
    TextFlushTempBuffers();
}

}  // namespace
