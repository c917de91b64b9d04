// Conversions between the program's UTF-16 text and the system's ANSI code page, for the Windows
// calls, files and libraries that speak 8-bit text. A result that does not fit is cut at a whole
// character and always terminated.
#pragma once

#include <cstdint>

// Converts `source` into `dest` of `destChars` bytes through the ANSI code page and answers the
// bytes written without the terminator; characters the code page lacks become its default
// character. destChars 0 answers 0 and writes nothing.
uint32_t OsStrToAnsi(char* dest, const wchar_t* source, uint32_t destChars);

// The same from ANSI `source` into `dest` of `destChars` UTF-16 units.
uint32_t OsStrToWide(wchar_t* dest, const char* source, uint32_t destChars);
