// Smaller services of the Windows layer: the command line and its parameters, free disk space, error texts and the
// table-driven byte hash.
#pragma once

#include <cstddef>
#include <cstdint>

// The program's command line as UTF-16, kept from start-up to exit.
const wchar_t* OsGetCommandLine();

// The parameters of `commandLine`: what follows its first token (the program, quoted or not) and
// the blanks after it. An unquoted program path with blanks is one token when it names the
// running program, as the system read it when it started the program.
const wchar_t* OsSkipProgramName(const wchar_t* commandLine);

// Bytes free on the volume that holds the folder `path`: the smaller of what the caller may use
// and what is free in all; 0 when the system cannot tell.
uint64_t OsGetDiskFreeSpace(const wchar_t* path);

// The system's text for the Win32 error `code` into `dst` of `dstChars` characters, on one line;
// empty when the system has none.
void OsGetErrorText(uint32_t code, size_t dstChars, wchar_t* dst);

// Writes `bytes` bytes of `text` to the process's standard error, when it has one.
void OsWriteStandardError(const char* text, size_t bytes);

// Sets `*accumulator` to the byte hash of `count` bytes at `bytes` (the hash of HashDword,
// from the same seed and table).
void HashBytes(uint32_t* accumulator, const void* bytes, size_t count);
