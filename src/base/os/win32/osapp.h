// Process-wide facts of the application that the OS layer keeps for everyone: its display name
// and flags word (the crash report prints the flags) and the data folder, where the log file and
// the crash dump are written. Plain values without a lock: start-up sets them before any other
// thread reads them.
#pragma once

#include <cstddef>
#include <cstdint>

// Keeps `name` (cut to 255 characters) and the flags word. The UI shell sets the flags to
// whether the archive holds file id 4.
void OsSetAppInfo(const char* name, uint32_t flags);

// The flags word of OsSetAppInfo; 0 before it.
uint32_t OsGetAppFlags();

// Makes `path` the data folder and creates every missing folder along it, but only while no data
// folder is set: a later call, or one after OsGetDataDir, changes nothing.
void OsSetDataDir(const wchar_t* path);

// Copies the data folder into `buffer` of `chars` characters (cut and terminated). When none is
// set, the program's folder with a trailing separator becomes the data folder and is created.
void OsGetDataDir(size_t chars, wchar_t* buffer);
