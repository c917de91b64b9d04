// UTF-8 conversion one code unit at a time, at most three bytes each: buffers throughout the
// program are sized by that rule, so a surrogate half travels as a three-byte sequence of its own.
#include "base/rtl/str.h"

namespace {

size_t Utf8Bytes(wchar_t ch) {
    uint16_t unit = static_cast<uint16_t>(ch);
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

}  // namespace

size_t StrToUtf8(char* dst, const wchar_t* src, size_t bytes) {
    size_t written = 0;
    for (; *src; ++src) {
        uint16_t unit = static_cast<uint16_t>(*src);
        size_t need = Utf8Bytes(*src);
        if (written + need + 1 > bytes)
            break;
        if (need == 1) {
            dst[written++] = char(unit);
        } else if (need == 2) {
            dst[written++] = char(0xC0 | (unit >> 6));
            dst[written++] = char(0x80 | (unit & 0x3F));
        } else {
            dst[written++] = char(0xE0 | (unit >> 12));
            dst[written++] = char(0x80 | ((unit >> 6) & 0x3F));
            dst[written++] = char(0x80 | (unit & 0x3F));
        }
    }
    if (written < bytes)
        dst[written] = 0;
    return written;
}

size_t StrUtf8Size(const wchar_t* src, size_t n) {
    size_t bytes = 1;
    for (size_t i = 0; i < n && src[i]; ++i)
        bytes += Utf8Bytes(src[i]);
    return bytes;
}

size_t StrFromUtf8(wchar_t* dst, const char* src, size_t count) {
    size_t written = 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    while (*in && written + 2 <= count) {
        unsigned char lead = *in++;
        uint32_t value;
        int continuations;
        if (lead < 0x80) {
            value = lead;
            continuations = 0;
        } else if ((lead & 0xF0) == 0xE0) {
            value = lead & 0x0F;
            continuations = 2;
        } else if ((lead & 0xE0) == 0xC0) {
            value = lead & 0x1F;
            continuations = 1;
        } else {
            continue;  // a stray continuation or the lead of a longer sequence
        }
        bool cut = false;
        for (int i = 0; i < continuations; ++i) {
            if (!*in) {
                cut = true;
                break;
            }
            unsigned char next = *in++;
            // Whatever follows the lead is consumed; only a continuation byte adds its bits.
            value = (next & 0xC0) == 0x80 ? (value << 6) | (next & 0x3F) : value << 6;
        }
        if (cut)
            break;  // a sequence cut short by the terminator stores nothing
        dst[written++] = wchar_t(value);
    }
    if (written < count)
        dst[written] = 0;
    return written;
}
