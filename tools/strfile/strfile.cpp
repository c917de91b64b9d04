/*
 * Turns texts into string file records and joins the records into a file. Each text is first
 * coded, packed or plain, then encrypted if it has a key, and gets its header last, because the
 * header's size field counts the finished data. No state is kept between calls, so asking for a
 * record's size runs the whole encoding as well.
 */
#include "strfile/strfile.h"

#include <algorithm>
#include <vector>

#include "base/rtl/assertion.h"
#include "engine/text/textint.h"

namespace {

const uint32_t HEADER_BYTES = 6;
const uint32_t PLAIN_BITS = 16;

// Codes 1 to 31 stand for these characters whatever the record's base.
const wchar_t PACKED_CHARS[] = L"0123456strnum()[]<>%#/:-'\" ,.!\n";

// The answer 0 means the character has no code of its own; a null character ends the search, so it
// gets 0 too.
int PackedCode(wchar_t ch) {
    for (int i = 0; PACKED_CHARS[i]; ++i) {
        if (PACKED_CHARS[i] == ch)
            return i + 1;
    }
    return 0;
}

std::string Header(uint32_t bytes, uint32_t base, uint32_t bits) {
    std::string header;
    header += char(bytes & 0xFF);
    header += char(bytes >> 8);
    header += char(base & 0xFF);
    header += char(base >> 8);
    header += char(bits);
    header += char(0);
    return header;
}

std::string Plain(const std::wstring& text) {
    std::string data;
    for (wchar_t ch : text) {
        data += char(ch & 0xFF);
        data += char((ch >> 8) & 0xFF);
    }
    return data;
}

// The packed data of `text`, or false when its other characters span too wide a range.
bool Pack(const std::wstring& text, uint32_t* base, uint32_t* bits, std::string* data) {
    uint32_t low = 0xFFFF;
    uint32_t high = 0;
    for (wchar_t ch : text) {
        if (!PackedCode(ch)) {
            low = std::min<uint32_t>(low, ch);
            high = std::max<uint32_t>(high, ch);
        }
    }
    *base = low <= high ? low : 0;
    // The width must fit the highest code. For "ab", low is 97 and high 98, so the codes are 32
    // and 33 and take 6 bits; common characters alone need 5.
    uint32_t maxCode = low <= high ? high - low + 32 : 31;
    if (maxCode > 0xFFFF)
        return false;
    *bits = 1;
    while ((1u << *bits) <= maxCode)
        ++*bits;
    uint64_t accumulator = 0;
    uint32_t held = 0;
    data->clear();
    for (wchar_t ch : text) {
        int code = PackedCode(ch);
        uint32_t value = code ? uint32_t(code) : uint32_t(ch) - *base + 32;
        accumulator |= uint64_t(value) << held;
        held += *bits;
        // Codes fill each byte from its low bits up. "ab" gives 32 | 33 << 6 = 0x860, written as
        // 0x60, then 0x08 as the zero-padded rest.
        while (held >= 8) {
            *data += char(accumulator & 0xFF);
            accumulator >>= 8;
            held -= 8;
        }
    }
    if (held)
        *data += char(accumulator & 0xFF);
    return true;
}

// The data of the record of `text` and the header fields that go with it.
std::string Encode(const std::wstring& text, uint32_t* base, uint32_t* bits) {
    std::string plain = Plain(text);
    *base = 0;
    *bits = PLAIN_BITS;
    // Packing at 16 bits is no shorter than plain text and loses the tie, so a width of 16 always
    // means plain here.
    std::string packed;
    uint32_t packedBase;
    uint32_t packedBits;
    if (text.empty() || !Pack(text, &packedBase, &packedBits, &packed) || packed.size() >= plain.size())
        return plain;
    *base = packedBase;
    *bits = packedBits;
    return packed;
}

std::string Encrypt(const std::string& data, uint64_t key) {
    if (!key || data.empty())
        return data;
    TArray<uint8_t> out;
    ITextApplyKey(key, uint32_t(data.size()), data.data(), &out);
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

}  // namespace

std::string StrFileRawRecord(uint32_t bytes, uint32_t base, uint32_t bits, const std::string& data) {
    return Header(bytes, base, bits) + data;
}

// No key is needed, since RC4 leaves the length unchanged.
uint64_t StrFileRecordBytes(const std::wstring& text) {
    uint32_t base;
    uint32_t bits;
    return HEADER_BYTES + uint64_t(Encode(text, &base, &bits).size());
}

std::string StrFileRecord(const std::wstring& text, uint64_t key) {
    uint32_t base;
    uint32_t bits;
    std::string data = Encrypt(Encode(text, &base, &bits), key);
    // Must come before the header is built, which keeps only the low 16 bits of the size.
    ASSERT_MSG(HEADER_BYTES + data.size() <= STRFILE_RECORD_MAX_BYTES, "text fits a record");
    return Header(uint32_t(HEADER_BYTES + data.size()), base, bits) + data;
}

std::string StrFileBuild(const std::map<uint32_t, std::wstring>& texts, uint32_t first, uint32_t count,
                         const std::map<uint32_t, uint64_t>& keys) {
    std::string file;
    // Records do not store their id, so an absent text still adds a bare 6-byte header to keep
    // later ids in place.
    for (uint32_t id = first; id < first + count; ++id) {
        auto text = texts.find(id);
        auto key = keys.find(id);
        file += StrFileRecord(text == texts.end() ? std::wstring() : text->second, key == keys.end() ? 0 : key->second);
    }
    return file;
}
