// The registry: thin wrappers over the Windows registry with wide names everywhere. They keep no
// state and report nothing: opens and creates yield null, reads the empty string, false or 0, and
// writes and deletes are skipped silently. Only text (REG_SZ) and 32-bit numbers (REG_DWORD) are
// stored; a value of any other type reads as missing. Callers are the OS layer (install
// integration, the install-folder dialog, the input method, the product's own registry folder in
// installreg.h) and the sound system's music library (OsRegGetProgramString).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The key `keyName` under `key` opened with `access`; null when it cannot be opened.
HKEY OsRegOpenKey(HKEY key, const wchar_t* keyName, REGSAM access);

// The key `keyName` under `key`, created with every missing key on its path when needed
// (non-volatile, default security), opened with `access`; null on failure.
HKEY OsRegCreateKey(HKEY key, const wchar_t* keyName, REGSAM access);

// Closes `key`; null is ignored.
void OsRegCloseKey(HKEY key);

// Deletes the key `keyName` (which must have no sub-keys) under `key`; a null `key` does nothing.
void OsRegDeleteKey(HKEY key, const wchar_t* keyName);

// Deletes the value `value` of `key`; a null `key` does nothing.
void OsRegDeleteValue(HKEY key, const wchar_t* value);

// Copies the text value `value` into `string` of `chars` characters, cut to chars - 1 and always
// terminated. The empty string for a null key, a missing value, a value of another type or any
// error.
void OsRegGetString(HKEY key, const wchar_t* value, size_t chars, wchar_t* string);

// True with the number in `*result` when `key` holds a 32-bit number named `value`; otherwise
// false with `*result` set to 0, or left as it was when `key` is null.
bool OsRegGetDword(HKEY key, const wchar_t* value, uint32_t* result);

// Stores `string` as the text value `value` of `key`; a null key does nothing.
void OsRegSetString(HKEY key, const wchar_t* value, const wchar_t* string);

// Stores `number` as the 32-bit number `value` of `key`; a null key does nothing.
void OsRegSetDword(HKEY key, const wchar_t* value, uint32_t number);

// The text value `valueName` of the outside program's key "Software\<programName>" into `dest` of
// `chars` characters: the machine's (HKEY_LOCAL_MACHINE) when it holds a non-empty one, else the
// user's. Empty when neither holds one.
void OsRegGetProgramString(const wchar_t* programName, const wchar_t* valueName, wchar_t* dest, size_t chars);
