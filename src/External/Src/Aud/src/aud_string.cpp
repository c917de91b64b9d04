/*
 * Works on text one character at a time up to its terminating 0, folding case for ASCII letters
 * alone, and adds two protocol helpers on top. The unbounded comparisons call the bounded ones
 * with SIZE_MAX as the limit, and the substring search runs a bounded comparison at each position.
 * Copying and appending leave the room in the destination to the caller; the Base64 encoder is
 * told the size and checks it. Null pointers are tested for in the two protocol helpers alone.
 */
#include "External/Src/Aud/src/aud_string.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"

size_t AudStrLen(const char* text) {
    size_t n = 0;
    while (text[n])
        n++;
    return n;
}

char* AudStrCpy(char* dest, const char* source) {
    size_t i = 0;
    do
        dest[i] = source[i];
    while (source[i++]);
    return dest;
}

char* AudStrNCpy(char* dest, const char* source, size_t n) {
    for (size_t i = 0; i < n; i++) {
        dest[i] = source[i];
        if (!source[i])
            break;
    }
    return dest;
}

char* AudStrCat(char* dest, const char* source) {
    AudStrCpy(dest + AudStrLen(dest), source);
    return dest;
}

char* AudStrNCat(char* dest, const char* source, size_t n) {
    char* end = dest + AudStrLen(dest);
    size_t i = 0;
    for (; i < n && source[i]; i++)
        end[i] = source[i];
    end[i] = 0;
    return dest;
}

char* AudStrDup(const char* text) {
    size_t bytes = AudStrLen(text) + 1;
    // The terminator is counted in, so an empty text still allocates one byte. The copy belongs to
    // the caller.
    char* copy = static_cast<char*>(AudMemAlloc(bytes, __FILE__, __LINE__, 0));
    if (copy)
        memcpy(copy, text, bytes);
    return copy;
}

char AudToLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

int AudStrCmp(const char* a, const char* b) {
    return AudStrNCmp(a, b, SIZE_MAX);
}

// A shorter string ends the loop through the difference itself: "ab" against "abc" meets 0 and 'c'
// and gives -99. Only when both end together does the test for 0 stop the loop, before anything
// behind the terminators is read.
int AudStrNCmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
        if (!a[i])
            break;
    }
    return 0;
}

int AudStrICmp(const char* a, const char* b) {
    return AudStrNICmp(a, b, SIZE_MAX);
}

int AudStrNICmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char ca = AudToLower(a[i]);
        char cb = AudToLower(b[i]);
        if (ca != cb)
            return int(ca) - int(cb);
        if (!a[i])
            break;
    }
    return 0;
}

const char* AudStrStr(const char* text, const char* part) {
    size_t partLength = AudStrLen(part);
    if (!partLength)
        return text;
    for (; *text; text++) {
        // Near the end of the text the comparison stops at its terminator, which differs from the
        // next character of the part, so nothing behind the text is read.
        if (!AudStrNCmp(text, part, partLength))
            return text;
    }
    return nullptr;
}

// Bytes compare as unsigned values and a 0 byte does not end the comparison, unlike in the string
// versions.
int AudMemCmp(const void* a, const void* b, size_t n) {
    const uint8_t* pa = static_cast<const uint8_t*>(a);
    const uint8_t* pb = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < n; i++) {
        if (pa[i] != pb[i])
            return int(pa[i]) - int(pb[i]);
    }
    return 0;
}

void* AudMemMove(void* dest, const void* source, size_t n) {
    return memmove(dest, source, n);
}

const char* AudSkipSpaces(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n')
        text++;
    return text;
}

size_t AudStrLenW(const uint16_t* text) {
    size_t n = 0;
    while (text[n])
        n++;
    return n;
}

uint16_t* AudStrNCpyW(uint16_t* dest, const uint16_t* source, size_t n) {
    for (size_t i = 0; i < n; i++)
        dest[i] = source[i];
    return dest;
}

int AudStrNICmpW(const uint16_t* a, const uint16_t* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        uint16_t ca = a[i] >= 'A' && a[i] <= 'Z' ? uint16_t(a[i] - 'A' + 'a') : a[i];
        uint16_t cb = b[i] >= 'A' && b[i] <= 'Z' ? uint16_t(b[i] - 'A' + 'a') : b[i];
        if (ca != cb)
            return int(ca) - int(cb);
        if (!a[i])
            break;
    }
    return 0;
}

AudResult AudHttpParseStatusLine(char* line, uint32_t length, int32_t* protocol, int32_t* status) {
    if (!line || !protocol || !status)
        return AudResInvalidParam;
    uint32_t i = 0;
    while (i < length && line[i] && line[i] != ' ')
        i++;
    if (i >= length || line[i] != ' ')
        return AudResInvalidParam;
    // Ending the first word in place lets it be compared as a string. For "HTTP/1.1 200 OK" the
    // space at index 8 becomes 0, the digits start at index 9 and the space at index 12 becomes 0
    // too.
    line[i] = 0;
    if (!AudStrCmp(line, "HTTP/1.0"))
        *protocol = 0;
    else if (!AudStrCmp(line, "HTTP/1.1"))
        *protocol = 1;
    else if (!AudStrCmp(line, "ICY"))
        *protocol = 2;
    else
        return AudResInvalidParam;
    uint32_t start = ++i;
    int32_t value = 0;
    while (i < length && line[i] && line[i] != ' ') {
        // The line is the server's: a number of more digits than any status must not overflow.
        if (line[i] < '0' || line[i] > '9' || value > 99999999)
            return AudResInvalidParam;
        value = value * 10 + (line[i] - '0');
        i++;
    }
    // No digit at all, as after a double space, is an error and not status 0.
    if (i == start)
        return AudResInvalidParam;
    // A number that runs up to the length has no byte left for a terminator.
    if (i < length)
        line[i] = 0;
    *status = value;
    return AudResOk;
}

AudResult AudBase64Encode(const char* text, char* output, uint32_t outputSize) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!text || !output)
        return AudResInvalidParam;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
    size_t length = AudStrLen(text);
    uint32_t out = 0;
    for (size_t i = 0; i < length; i += 3) {
        // Each group needs four characters and one more byte for the terminator: a single group
        // fits in 5 bytes but not in 4.
        if (out + 4 >= outputSize)
            return AudResInvalidParam;
        // Three bytes form 24 bits, cut into four 6-bit indexes from the top. "Ma" gives 0x4D6100,
        // indexes 19, 22 and 4, and so "TWE=": the missing third byte becomes padding.
        uint32_t bits = uint32_t(in[i]) << 16;
        if (i + 1 < length)
            bits |= uint32_t(in[i + 1]) << 8;
        if (i + 2 < length)
            bits |= in[i + 2];
        output[out++] = ALPHABET[(bits >> 18) & 63];
        output[out++] = ALPHABET[(bits >> 12) & 63];
        output[out++] = i + 1 < length ? ALPHABET[(bits >> 6) & 63] : '=';
        output[out++] = i + 2 < length ? ALPHABET[bits & 63] : '=';
    }
    if (out >= outputSize)
        return AudResInvalidParam;
    output[out] = 0;
    return AudResOk;
}
