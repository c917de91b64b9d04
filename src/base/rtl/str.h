// Bounded, always-terminated string operations over wide strings (UTF-16 code units, no suffix)
// and 8-bit strings (suffix A), printf-style formatting, the string hash of name-keyed tables,
// tokenizing, UTF-8 conversion and number parsing. Every module uses them.
//
// Counts are numbers of characters, never bytes, and a buffer's count includes its terminator.
// STR_NO_BOUND (all ones) means no bound. 8-bit strings compare and hash as signed bytes, wide
// strings as unsigned code units; the case-insensitive operations fold only A to Z.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"

const size_t STR_NO_BOUND = size_t(-1);

// --- Length and search ---

// Characters before the terminator.
size_t StrLen(const wchar_t* str);
size_t StrLenA(const char* str);

// Size in bytes, terminator included.
size_t StrBytes(const wchar_t* str);
size_t StrBytesA(const char* str);

// The first `ch` within `n` characters, the terminator included (so 0 finds it); null when absent.
const wchar_t* StrChr(const wchar_t* str, wchar_t ch, size_t n = STR_NO_BOUND);
const char* StrChrA(const char* str, char ch, size_t n = STR_NO_BOUND);

// The last `ch` before the terminator; null when absent.
const wchar_t* StrChrR(const wchar_t* str, wchar_t ch);
const char* StrChrRA(const char* str, char ch);

// The first occurrence of `sub` in `str` (`str` itself for an empty `sub`); null when absent.
const wchar_t* StrStr(const wchar_t* str, const wchar_t* sub);
const char* StrStrA(const char* str, const char* sub);
const wchar_t* StrStrI(const wchar_t* str, const wchar_t* sub);
const char* StrStrIA(const char* str, const char* sub);

// --- Comparison: -1, 0 or 1 over at most `n` characters ---

int StrCmp(const wchar_t* a, const wchar_t* b, size_t n = STR_NO_BOUND);
int StrCmpA(const char* a, const char* b, size_t n = STR_NO_BOUND);
int StrCmpI(const wchar_t* a, const wchar_t* b, size_t n = STR_NO_BOUND);
int StrCmpIA(const char* a, const char* b, size_t n = STR_NO_BOUND);

// --- Copy and concatenation: `count` is the destination's size in characters ---

// Copies at most count - 1 characters and terminates `dst` whenever count > 0.
void StrCopy(wchar_t* dst, const wchar_t* src, size_t count);
void StrCopyA(char* dst, const char* src, size_t count);

// StrCopy answering the number of characters copied.
size_t StrCopyLen(wchar_t* dst, const wchar_t* src, size_t count);

// StrCopy folding A-Z to a-z.
void StrCopyLower(wchar_t* dst, const wchar_t* src, size_t count);

// Appends `src` to `dst` while room remains; a `dst` unterminated within count - 1 characters is
// cut there. Always terminates when count > 0.
void StrCat(wchar_t* dst, const wchar_t* src, size_t count);
void StrCatA(char* dst, const char* src, size_t count);

// Folds A-Z to a-z in place, up to the terminator or count - 1 characters.
void StrLower(wchar_t* str, size_t count);

// A heap copy of `src`, released with MemFree.
wchar_t* StrDup(const wchar_t* src);
char* StrDupA(const char* src);

// --- Single characters ---

// Folds A-Z and the Latin-1 capitals to lower case; the multiplication sign (215), O with stroke
// (216) and thorn (222) stay, as does everything else.
wchar_t StrCharToLowerLatin1(wchar_t ch);

// Fold A-Z, respectively a-z, only.
wchar_t StrCharToLower(wchar_t ch);
wchar_t StrCharToUpper(wchar_t ch);

// The upper-case hexadecimal digit of the low four bits of `value`.
wchar_t StrHexDigit(uint32_t value);

// --- Hashing, over at most `n` characters ---

uint32_t StrHash(const wchar_t* str, size_t n = STR_NO_BOUND);
uint32_t StrHashA(const char* str, size_t n = STR_NO_BOUND);
// Agrees with StrCmpI: strings equal but for the case of A-Z hash alike.
uint32_t StrHashI(const wchar_t* str, size_t n = STR_NO_BOUND);

// --- Formatting ---
// Windows convention for string arguments: in a wide format %s takes a wide string and %S an
// 8-bit one, the reverse in an 8-bit format (%c and %C likewise); %hs is always 8-bit and %ls
// always wide. Besides the C conversions, I64 and I32 give the width of an integer, I a
// pointer-sized one. Wide text in 8-bit output keeps code units below 256 and shows others as '?';
// 8-bit text in wide output widens each byte as Latin-1. %n is not supported.

// Formats into `buf` of `count` characters. Answers the text's length, or count - 1 when it was
// cut to fit (the buffer then ends with the terminator); count 0 answers 0 and writes nothing.
int StrPrintf(wchar_t* buf, size_t count, const wchar_t* format, ...);
int StrPrintfA(char* buf, size_t count, const char* format, ...);
int StrPrintfV(wchar_t* buf, size_t count, const wchar_t* format, va_list args);
int StrPrintfVA(char* buf, size_t count, const char* format, va_list args);

// Appends formatted text to a character array whose last element is the terminator (or which is
// empty); the array ends with the terminator afterwards.
void StrArrayPrintf(TArray<wchar_t>* array, const wchar_t* format, ...);
void StrArrayPrintfA(TArray<char>* array, const char* format, ...);
void StrArrayPrintfVA(TArray<char>* array, const char* format, va_list args);

// --- Tokenizing ---

// Takes the next token from the text at `*cursor` into `dst` of `count` characters, advancing the
// cursor. Leading separators are skipped; when the double quote is a separator it opens a quoted
// token that only another double quote ends (and which is consumed). Characters beyond
// count - 1 are dropped. Answers false at the end of the text.
bool StrTokenize(const wchar_t** cursor, wchar_t* dst, size_t count, const wchar_t* separators);

// The same into `array`, which must be empty; the array is terminated in every case.
bool StrTokenizeArray(const wchar_t** cursor, TArray<wchar_t>* array, const wchar_t* separators);

// --- UTF-8 ---
// Every code unit is encoded on its own in at most three bytes (a surrogate half too), so three
// bytes per character always suffice. Four-byte sequences are not decoded.

// UTF-8 of `src` into `dst` of `bytes` bytes, stopping before a character that does not fit
// with the terminator. Answers the bytes written, terminator excluded.
size_t StrToUtf8(char* dst, const wchar_t* src, size_t bytes);

// Bytes the UTF-8 form of at most `n` characters of `src` needs, terminator included.
size_t StrUtf8Size(const wchar_t* src, size_t n = STR_NO_BOUND);

// Wide text from UTF-8 `src` into `dst` of `count` characters; malformed bytes are skipped.
// Answers the characters written, terminator excluded.
size_t StrFromUtf8(wchar_t* dst, const char* src, size_t count);

// --- Numbers: C library rules (leading white space, optional sign; radix 0 chooses by prefix) ---
// `end`, when not null, receives where parsing stopped.

int32_t StrToIntA(const char* str, const char** end = nullptr, int radix = 10);
int32_t StrToInt(const wchar_t* str, const wchar_t** end = nullptr, int radix = 10);
uint32_t StrToUnsignedA(const char* str, const char** end = nullptr, int radix = 10);
uint32_t StrToUnsigned(const wchar_t* str, const wchar_t** end = nullptr, int radix = 10);
float StrToFloat(const wchar_t* str, const wchar_t** end = nullptr);
