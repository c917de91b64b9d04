// The self-patcher: the program replaces its own executable while it runs. The old program writes
// the new image beside itself with the extension ".tmp" and starts it; that copy waits for the old
// program to end, writes itself over the executable and starts it; the new executable clears the
// copy and the backups at start-up. The named mutex "TV-Mutex-OsPatch" orders the three. A
// downloaded image runs only when it is signed with the running executable's certificate.
// Callers: start-up (restarting an installed copy), the installer and the download front end.
#pragma once

#include <cstddef>
#include <cstdint>

// Takes the patch mutex, waiting while another process holds it. The process keeps it until
// OsPatchFinish lets go or the process ends.
void OsPatchLock();

// Opens `path` for writing (no sharing, created when missing) or for reading (sharing reads, an
// existing file only). A file that cannot be opened for writing is first moved aside under the
// extension ".000" (or the next of ".001" to ".099" that works); while the file is in use by
// another program, tries again for up to `waitMs` milliseconds. Answers the handle, or null.
void* OsPatchOpenFile(const wchar_t* path, bool write, uint32_t waitMs);

// Writes `count` bytes as the whole file `path` (clearing its read-only attribute, waiting up to
// `waitMs` for it as OsPatchOpenFile does). The file keeps the access list it inherits. False
// when it could not be opened or written; failures are logged.
bool OsPatch(const wchar_t* path, const void* bytes, uint32_t count, uint32_t waitMs);

// Starts the program `path` with this process's arguments, and " -image" after them when `image`
// is set. True when it started; failures are logged with the program's path only (the arguments
// can hold the password).
bool OsPatchLaunch(const wchar_t* path, bool image);

// Takes the patch mutex and starts `path` (an existing file; otherwise the running executable).
// With `imageBytes`, first writes them beside it under the extension ".tmp" (or ".000", ".001",
// ... when that is in use) and starts that copy instead. What it starts must be signed with the
// running executable's certificate: otherwise a written copy is deleted, the mutex let go and the
// answer is false. True once the program started; the caller then ends the process. Failing to
// write or to start what passed the check is fatal.
bool OsPatchRun(const void* imageBytes, uint32_t count, const wchar_t* path, bool image);

// Completes a pending replacement at start-up. Running as a temporary copy, writes itself over
// the executable (its name with ".exe"), starts that and answers false: the program must end now.
// The copy's own file and then the executable must carry the running program's signature, as
// anything OsPatchRun starts. Running as the executable, empties the temporary copy, deletes the
// backups and answers true; so does a copy that could not replace the executable (or was
// refused), which goes on running as it is.
bool OsPatchFinish();

// The command line OsPatchLaunch starts `path` with, from the process command line `processLine`,
// into `dst` of `dstChars` characters: the quoted path, the arguments after the program's name
// (as OsSkipProgramName finds them) and " -image" when `image` is set.
void IOsPatchMakeCommandLine(const wchar_t* processLine, const wchar_t* path, bool image, wchar_t* dst,
                             size_t dstChars);
