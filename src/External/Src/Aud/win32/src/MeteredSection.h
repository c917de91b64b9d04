// A counting semaphore whose uncontended take and give never enter the kernel: a spin-locked
// counter block in a page-file mapping and one auto-reset event that only waiters sleep on. The
// engine's semaphores (aud_os_misc.h) are built on it.
#pragma once

#include <cstdint>

struct AudMeteredSection;

// A section with `initialCount` of `maximumCount` counts, named when `name` is not null. Null
// (with the last error ERROR_INVALID_PARAMETER) when the maximum is not above 0 or is below the
// initial count, the initial count is negative or the name exceeds 128 characters, and when the
// event or the mapping cannot be made.
AudMeteredSection* AudMeteredSectionCreate(int32_t initialCount, int32_t maximumCount, const wchar_t* name);

// Takes one count, waiting up to `timeoutMs` (0xFFFFFFFF forever). 0 when taken, 258 on time-out.
uint32_t AudMeteredSectionEnter(AudMeteredSection* section, uint32_t timeoutMs);

// Gives back `releaseCount` counts, waking as many waiters. 1 on success; 0 (nothing changed, the
// last error ERROR_INVALID_PARAMETER) when the count is negative or would pass the maximum.
// `previousCount` receives the count before the call when not null.
int32_t AudMeteredSectionLeave(AudMeteredSection* section, int32_t releaseCount, int32_t* previousCount);

// Frees the section; null is ignored.
void AudMeteredSectionClose(AudMeteredSection* section);
