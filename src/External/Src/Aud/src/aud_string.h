// The engine's text functions: 8-bit strings for names, URLs and tags, 16-bit strings for wide
// file names, the status line of an HTTP or ICY reply and a Base64 encoder. All strings end in 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "External/Src/Aud/src/aud.h"

// --- 8-bit ---

size_t AudStrLen(const char* text);
char* AudStrCpy(char* dest, const char* source);
// Copies at most `n` bytes, stopping after a copied terminator; adds none when `n` is reached.
char* AudStrNCpy(char* dest, const char* source, size_t n);
char* AudStrCat(char* dest, const char* source);
// Appends at most `n` bytes and always terminates.
char* AudStrNCat(char* dest, const char* source, size_t n);
// A copy in engine memory; null when memory ran out.
char* AudStrDup(const char* text);
// Only 'A'..'Z' change.
char AudToLower(char c);
int AudStrCmp(const char* a, const char* b);
int AudStrNCmp(const char* a, const char* b, size_t n);
// The difference of the first differing bytes after lower-casing, or 0; stops at the end of `a`.
int AudStrICmp(const char* a, const char* b);
int AudStrNICmp(const char* a, const char* b, size_t n);
// The first occurrence of `part` in `text` or null; an empty `part` gives `text`.
const char* AudStrStr(const char* text, const char* part);
int AudMemCmp(const void* a, const void* b, size_t n);
void* AudMemMove(void* dest, const void* source, size_t n);
// Skips tabs, line feeds and spaces.
const char* AudSkipSpaces(const char* text);

// --- 16-bit ---

size_t AudStrLenW(const uint16_t* text);
// Copies `n` characters.
uint16_t* AudStrNCpyW(uint16_t* dest, const uint16_t* source, size_t n);
// Compares at most `n` characters, 'A'..'Z' folded to lower case.
int AudStrNICmpW(const uint16_t* a, const uint16_t* b, size_t n);

// --- Protocol texts ---

// Parses "HTTP/1.0", "HTTP/1.1" or "ICY" (protocol 0, 1, 2) and the decimal status from the first
// `length` bytes of `line`, terminating both words in place. AudResInvalidParam otherwise.
AudResult AudHttpParseStatusLine(char* line, uint32_t length, int32_t* protocol, int32_t* status);
// Base64 (RFC 4648, padded) of `text` into `output` of `outputSize` bytes, terminated.
// AudResInvalidParam for null pointers or when the output runs out before the terminator.
AudResult AudBase64Encode(const char* text, char* output, uint32_t outputSize);
