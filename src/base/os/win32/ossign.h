// Authenticode checks for code that arrives by download: such code runs only when it carries a
// valid signature made with the very certificate that signed the running executable. Called by
// the self-patcher before it starts a downloaded executable, and by the installer and the file
// client before they take a downloaded image.
#pragma once

#include <cstdint>

// What Windows says of the signature of the file at `path` (open as `file`, or null): 0 when its
// signed hash matches and its chain is trusted, else the trust error. Checks nothing online.
uint32_t OsSignCheckTrust(const wchar_t* path, void* file);

// True when the file at `path`, open as `file` (a handle with read access that keeps writers,
// renames and deletes away while the check and the caller's use run), carries a valid
// signature whose signer certificate is the running executable's. Logs why when not; an
// unsigned running executable accepts nothing.
bool OsSignVerifySameSigner(const wchar_t* path, void* file);

// OsSignVerifySameSigner for code held in memory (a downloaded executable or library): the bytes
// are written to a new file of a name of their own (in the system's temporary folder when the
// process runs with administrator rights, else in the user's), checked through the handle that
// wrote them while no one else may write, rename or delete the file, and the file goes with that
// handle. False, with the reason logged, when they cannot be written or do not pass.
bool OsSignVerifyImage(const void* bytes, uint32_t count);

// --- For tests ---

// Has `hook` (null: none) called with the path of OsSignVerifyImage's copy of an image, once the
// copy is written and before it is checked.
void OsSignTestSetCopyHook(void (*hook)(const wchar_t* copyPath));
