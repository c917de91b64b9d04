// Profile files: an in-memory store of sections, keys and values filled from one or more INI-style
// text files and written back as one. The file-download client's settings, the local preferences,
// the chat filter, the sound configuration and the frame toolkit's forms are kept this way.
//
// A profile file is UTF-16 text beginning with U+FEFF (files read through FileLockText arrive so,
// whatever their encoding): "[section]" lines, "key=value,value" lines, values optionally in double
// quotes (which may hold ',', ';' and line ends), ';' starting a comment at the start of a line or
// after white space. Section and key names compare without regard to the case of A-Z; enumeration
// and saving follow the order of creation. Files added to a profile are parsed, in the order they
// were added, by the next operation on it; a later file replaces values index by index. A profile
// is used by one thread at a time. Handles are closed with HandleClose.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"

typedef HHandle HProfile;
typedef HHandle HProfSectionEnum;
typedef HHandle HProfKeyEnum;

// A new, empty profile.
HProfile ProfileCreate();

// Opens `path` (a disk path or an archive file-id name) for reading and adds it to the files the
// profile parses next; false when the profile is null or the file cannot be opened.
bool ProfileAddFile(HProfile profile, const wchar_t* path);

// Value `index` of `key` in `section`; `defaultValue` when the section, key or index is missing or
// the value is null or empty. The answer stays valid until that value is replaced or the profile goes.
const wchar_t* ProfileGetString(HProfile profile, const wchar_t* section, const wchar_t* key,
                                const wchar_t* defaultValue, uint32_t index);

// The value converted as wcstol, wcstoul (base 0: "0x" hexadecimal, a leading 0 octal) and wcstod
// do. A value that does not convert is logged and answers the default; one followed by anything but
// white space is logged and converted all the same.
int32_t ProfileGetInt(HProfile profile, const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                      uint32_t index);
uint32_t ProfileGetUnsigned(HProfile profile, const wchar_t* section, const wchar_t* key, uint32_t defaultValue,
                            uint32_t index);
float ProfileGetFloat(HProfile profile, const wchar_t* section, const wchar_t* key, float defaultValue,
                      uint32_t index);

// Stores a copy of `value` as value `index` of `key` in `section`, creating them when missing; the
// values below `index` that did not exist are null.
void ProfileSetString(HProfile profile, const wchar_t* section, const wchar_t* key, const wchar_t* value,
                      uint32_t index);

// Stores `value` formatted with "%u".
void ProfileSetUnsigned(HProfile profile, const wchar_t* section, const wchar_t* key, uint32_t value,
                        uint32_t index);

// Writes the whole profile to `path` as UTF-16LE with its mark and CR LF line ends; values are
// written without quotes. False when the file cannot be opened or written.
bool ProfileSave(HProfile profile, const wchar_t* path);

// Enumerate the section names, respectively the key names of `section` (none when it does not
// exist), in order of creation; Next answers null at the end. An enumerator keeps its profile alive.
HProfSectionEnum ProfileSectionEnumCreate(HProfile profile);
const wchar_t* ProfileSectionEnumNext(HProfSectionEnum enumerator);
HProfKeyEnum ProfileKeyEnumCreate(HProfile profile, const wchar_t* section);
const wchar_t* ProfileKeyEnumNext(HProfKeyEnum enumerator);
