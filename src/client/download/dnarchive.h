// The content archive beside the program ("Kv.dat"): opened once for the whole process, the
// default archive of the file layer and the file client's store, held open by counted references.
// While the archive repairs itself at opening, a window shows how far it got.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"

// Takes a reference; with `open`, opens the archive when it is not yet open, trying 10 times
// before the error window tells the player. False when it cannot be opened or the process lacks
// the rights to install (which arranges what it needs itself).
bool ArchiveOpenRef(bool open);
// Drops a reference; the last commits every pending change and closes the archive.
void ArchiveReleaseRef();
// The open archive, for the file client.
HArchive ArchiveGetInterface();

// Commits what is pending in the content archive at once, and from now on after every change
// (`on`) or only when asked: tracking a download keeps the file table's writes few. The archive
// must be open.
void ArchiveCommitDefault(bool on);

// The repair's progress as the archive reports it: `done` of `total`.
void ArchiveRepairProgress(uint32_t done, uint32_t total);

// --- For tests ---

// Opens `path` instead of the archive beside the program (null: that one again), waiting
// `retryMs` between attempts.
void ArchiveTestSetPath(const wchar_t* path, uint32_t retryMs);
