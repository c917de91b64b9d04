// The process-wide table of the sound file names that map sound emitters refer to: each name is
// kept once, with a count of its holders, so that emitters of every map share one copy. The table
// itself is used on the game thread only; the counts change by interlocked operations.
#pragma once

// The table's copy of `name` with one more holder (made when absent); null gives null.
const wchar_t* MapSoundNameAcquire(const wchar_t* name);

// Drops one holder of an interned `name`; the last holder frees the copy. Null is ignored.
void MapSoundNameRelease(const wchar_t* name);
