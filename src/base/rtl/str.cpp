/*
 * Implements each string operation once as a template over the character type, with folding chosen
 * by a compile-time flag; the public functions only pick the wide or 8-bit instance. Comparison
 * and hashing both read characters through Ordinal, and searching for a substring is built on the
 * comparison, so a change to Ordinal or FoldLower reaches all of them. No function checks its
 * string pointers for null. The number parsers share ParseWith, which wraps the C library.
 */
#include "base/rtl/str.h"

#include <cstdlib>
#include <cwchar>

namespace {

// Every duplicate is allocated under this one file and line pair, whichever caller asked for it.
const char* const STR_ALLOC_FILE = "p:\\code\\base\\rtl\\str.cpp";
const uint32_t STR_ALLOC_LINE = 252;

// Hash picks a word by the low four bits of its running k, so changing a word changes the hashes
// of the strings that reach it.
const uint32_t STR_HASH_TABLE[16] = {
    0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
    0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F,
};

// The value a character compares and hashes as: 8-bit characters are signed, wide ones unsigned.
int32_t Ordinal(char ch) {
    // Plain char may be unsigned under some compiler settings, so the cast fixes the sign: 0xE9 is
    // -23 and sorts below 'a' (97).
    return static_cast<signed char>(ch);
}
int32_t Ordinal(wchar_t ch) {
    return static_cast<uint16_t>(ch);
}

template <class C>
C FoldLower(C ch) {
    return ch >= 'A' && ch <= 'Z' ? C(ch + ('a' - 'A')) : ch;
}

template <class C>
size_t Length(const C* str) {
    const C* end = str;
    while (*end)
        ++end;
    return size_t(end - str);
}

template <class C>
const C* FindChar(const C* str, C ch, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The match is tested before the terminator, which lets a search for 0 return the
        // terminator's position.
        if (str[i] == ch)
            return str + i;
        if (!str[i])
            break;
    }
    return nullptr;
}

// The loop ends before the terminator is compared, so looking for 0 gives null.
template <class C>
const C* FindLastChar(const C* str, C ch) {
    const C* found = nullptr;
    for (; *str; ++str)
        if (*str == ch)
            found = str;
    return found;
}

// Both kinds of character fit in int32_t, so they compare without overflow. If one string ends
// first, its 0 meets a different value and decides: "ab" against "abc" is 0 against 99, giving -1.
template <bool FOLD, class C>
int Compare(const C* a, const C* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int32_t ca = Ordinal(FOLD ? FoldLower(a[i]) : a[i]);
        int32_t cb = Ordinal(FOLD ? FoldLower(b[i]) : b[i]);
        if (ca != cb)
            return ca > cb ? 1 : -1;
        // Both strings end here; whatever follows the shared terminator is not read, even if n
        // allows it.
        if (!ca)
            break;
    }
    return 0;
}

template <bool FOLD, class C>
const C* FindString(const C* str, const C* sub) {
    // Needed before the loop, which would not run for an empty `str` and would answer null.
    if (!*sub)
        return str;
    // Bounding each comparison by this length makes it a prefix test. Near the end of `str` its
    // terminator differs from a character of `sub`, so the comparison stops before reading
    // further.
    size_t subLength = Length(sub);
    for (; *str; ++str)
        if (!Compare<FOLD>(str, sub, subLength))
            return str;
    return nullptr;
}

template <bool LOWER, class C>
size_t Copy(C* dst, const C* src, size_t count) {
    if (!count)
        return 0;
    size_t copied = 0;
    // One place is held back for the terminator: with count 6, "abcdefgh" copies five characters
    // and the 0 goes to index 5.
    while (copied + 1 < count && src[copied]) {
        dst[copied] = LOWER ? FoldLower(src[copied]) : src[copied];
        ++copied;
    }
    dst[copied] = 0;
    return copied;
}

template <class C>
void Concatenate(C* dst, const C* src, size_t count) {
    if (!count)
        return;
    // The scan stops at count - 1 at the latest, so Copy gets a room of at least 1 and always
    // terminates. "ab" in a buffer of 6 leaves 4: three more characters and the terminator. An
    // unterminated buffer of 4 leaves 1, and its last character becomes the terminator.
    size_t end = 0;
    while (end + 1 < count && dst[end])
        ++end;
    Copy<false>(dst + end, src, count - end);
}

template <class C>
C* Duplicate(const C* src) {
    size_t bytes = (Length(src) + 1) * sizeof(C);
    return static_cast<C*>(MemAllocCopy(src, bytes, 0, STR_ALLOC_FILE, STR_ALLOC_LINE));
}

template <bool FOLD_UPPER, class C>
uint32_t Hash(const C* str, size_t n) {
    uint32_t k = 0xE2C15C9D;
    uint32_t r = 0x325D1EAE;
    uint32_t s = 0x2170A28A;
    // The bound is tested first, so a string of n characters needs no terminator. For the single
    // wide character 0xE9, k becomes 0x160AE401 and picks word 1, s becomes 0x47459F12 and the
    // result is 0x6F0D9DBD. An empty string returns the start value of r.
    for (size_t i = 0; i < n && str[i]; ++i) {
        C ch = str[i];
        // Folds up where Compare folds down. Both join the same pairs of letters, so strings equal
        // under StrCmpI hash alike, and StrHashI of "Abc" is StrHash of "ABC".
        if (FOLD_UPPER && ch >= 'a' && ch <= 'z')
            ch = C(ch - ('a' - 'A'));
        k = uint32_t(Ordinal(ch)) ^ (k << 3);
        s = s + STR_HASH_TABLE[k & 15];
        r = r ^ (s + k);
    }
    return r;
}

}  // namespace

size_t StrLen(const wchar_t* str) {
    return Length(str);
}
size_t StrLenA(const char* str) {
    return Length(str);
}
size_t StrBytes(const wchar_t* str) {
    return (Length(str) + 1) * sizeof(wchar_t);
}
size_t StrBytesA(const char* str) {
    return Length(str) + 1;
}

const wchar_t* StrChr(const wchar_t* str, wchar_t ch, size_t n) {
    return FindChar(str, ch, n);
}
const char* StrChrA(const char* str, char ch, size_t n) {
    return FindChar(str, ch, n);
}
const wchar_t* StrChrR(const wchar_t* str, wchar_t ch) {
    return FindLastChar(str, ch);
}
const char* StrChrRA(const char* str, char ch) {
    return FindLastChar(str, ch);
}

const wchar_t* StrStr(const wchar_t* str, const wchar_t* sub) {
    return FindString<false>(str, sub);
}
const char* StrStrA(const char* str, const char* sub) {
    return FindString<false>(str, sub);
}
const wchar_t* StrStrI(const wchar_t* str, const wchar_t* sub) {
    return FindString<true>(str, sub);
}
const char* StrStrIA(const char* str, const char* sub) {
    return FindString<true>(str, sub);
}

int StrCmp(const wchar_t* a, const wchar_t* b, size_t n) {
    return Compare<false>(a, b, n);
}
int StrCmpA(const char* a, const char* b, size_t n) {
    return Compare<false>(a, b, n);
}
int StrCmpI(const wchar_t* a, const wchar_t* b, size_t n) {
    return Compare<true>(a, b, n);
}
int StrCmpIA(const char* a, const char* b, size_t n) {
    return Compare<true>(a, b, n);
}

void StrCopy(wchar_t* dst, const wchar_t* src, size_t count) {
    Copy<false>(dst, src, count);
}
void StrCopyA(char* dst, const char* src, size_t count) {
    Copy<false>(dst, src, count);
}
size_t StrCopyLen(wchar_t* dst, const wchar_t* src, size_t count) {
    return Copy<false>(dst, src, count);
}
void StrCopyLower(wchar_t* dst, const wchar_t* src, size_t count) {
    Copy<true>(dst, src, count);
}

void StrCat(wchar_t* dst, const wchar_t* src, size_t count) {
    Concatenate(dst, src, count);
}
void StrCatA(char* dst, const char* src, size_t count) {
    Concatenate(dst, src, count);
}

void StrLower(wchar_t* str, size_t count) {
    // Written as i + 1 < count because count - 1 would wrap for count 0; this way 0 touches
    // nothing.
    for (size_t i = 0; i + 1 < count && str[i]; ++i)
        str[i] = FoldLower(str[i]);
}

wchar_t* StrDup(const wchar_t* src) {
    return Duplicate(src);
}
char* StrDupA(const char* src) {
    return Duplicate(src);
}

wchar_t StrCharToLowerLatin1(wchar_t ch) {
    // Lower case lies 32 above the capital in both alphabets, so one offset serves: 192 gives 224
    // and 221 gives 253.
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 192 && ch <= 214) || (ch >= 217 && ch <= 221))
        return wchar_t(ch + 32);
    return ch;
}

wchar_t StrCharToLower(wchar_t ch) {
    return FoldLower(ch);
}

wchar_t StrCharToUpper(wchar_t ch) {
    return ch >= 'a' && ch <= 'z' ? wchar_t(ch - ('a' - 'A')) : ch;
}

wchar_t StrHexDigit(uint32_t value) {
    // The mask keeps the index within the sixteen digits: 0x1F gives 15, which is F.
    return L"0123456789ABCDEF"[value & 15];
}

uint32_t StrHash(const wchar_t* str, size_t n) {
    return Hash<false>(str, n);
}
uint32_t StrHashA(const char* str, size_t n) {
    return Hash<false>(str, n);
}
uint32_t StrHashI(const wchar_t* str, size_t n) {
    return Hash<true>(str, n);
}

// The C library parses within 32 bits here: long is 32 bits wide on Windows.
template <class R, class C, class Parse>
R ParseWith(Parse parse, const C* str, const C** end) {
    C* stop;
    R value = R(parse(str, &stop));
    // When no number is found, parsing stops at `str` itself, which lets a caller tell that from a
    // parsed 0.
    if (end)
        *end = stop;
    return value;
}

int32_t StrToIntA(const char* str, const char** end, int radix) {
    // Values out of range saturate at the limits of long instead of wrapping.
    return ParseWith<int32_t>([radix](const char* s, char** e) { return std::strtol(s, e, radix); }, str, end);
}

int32_t StrToInt(const wchar_t* str, const wchar_t** end, int radix) {
    return ParseWith<int32_t>([radix](const wchar_t* s, wchar_t** e) { return std::wcstol(s, e, radix); }, str, end);
}

uint32_t StrToUnsignedA(const char* str, const char** end, int radix) {
    // strtoul accepts a minus sign and negates in unsigned arithmetic, so "-1" gives 4294967295.
    return ParseWith<uint32_t>([radix](const char* s, char** e) { return std::strtoul(s, e, radix); }, str, end);
}

uint32_t StrToUnsigned(const wchar_t* str, const wchar_t** end, int radix) {
    return ParseWith<uint32_t>([radix](const wchar_t* s, wchar_t** e) { return std::wcstoul(s, e, radix); }, str,
                               end);
}

float StrToFloat(const wchar_t* str, const wchar_t** end) {
    // wcstof takes no radix, and its decimal point follows the current C locale.
    return ParseWith<float>([](const wchar_t* s, wchar_t** e) { return std::wcstof(s, e); }, str, end);
}
