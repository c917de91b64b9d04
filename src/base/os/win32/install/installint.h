// Internals of install integration, shared by its files and its tests: the reversible install
// actions and their list, the self-deleting script, and the decisions of the administrator check.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <cstddef>
#include <cstdint>

#include "base/rtl/mem.h"
#include "base/rtl/array.h"

// Characters of a widened install string (the disk-space message is the longest).
const size_t INSTALL_STRING_CHARS = 1024;

// The game's identifier given to InstallInit.
const GUID& IInstallGetGameId();

// The Windows version as major << 8 | minor (0x0600 for Vista).
uint32_t IInstallWindowsVersion();
const uint32_t INSTALL_WINDOWS_VISTA = 0x0600;

// The in-process COM object `clsid` through its interface `iid`, or null. (The object arrives
// through a plain pointer: writing it through a cast pointer-to-pointer is undefined.)
template <class T>
T* IInstallCreate(const GUID& clsid, const GUID& iid) {
    void* object = nullptr;
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object)) ? static_cast<T*>(object)
                                                                                             : nullptr;
}

// The interface `iid` of `from`, or null.
template <class T>
T* IInstallQuery(IUnknown* from, const GUID& iid) {
    void* object = nullptr;
    return SUCCEEDED(from->QueryInterface(iid, &object)) ? static_cast<T*>(object) : nullptr;
}

// --- Actions ---

// Flags of an action. One with neither scope bit belongs to both scopes.
const uint32_t INSTALL_ACTION_MACHINE = 1;  // a per-machine installation's (HKEY_LOCAL_MACHINE, all users)
const uint32_t INSTALL_ACTION_USER = 2;     // a per-user installation's (HKEY_CURRENT_USER, the user's folders)
const uint32_t INSTALL_ACTION_OPTIONAL = 4; // a failure does not stop the installation
const uint32_t INSTALL_ACTION_NOTIFY = 8;   // tell the shell that a shortcut's folder changed
const uint32_t INSTALL_ACTION_SCOPES = INSTALL_ACTION_MACHINE | INSTALL_ACTION_USER;

// One reversible step of an installation. Destroying it unlinks it from its list.
class CInstallAction {
public:
    explicit CInstallAction(uint32_t flags) : m_flags(flags) {}
    virtual ~CInstallAction() = default;
    CInstallAction(const CInstallAction&) = delete;
    CInstallAction& operator=(const CInstallAction&) = delete;

    // Performs the step; true on success. A failure leaves nothing for Undo to remove.
    virtual bool Do() = 0;
    // Removes what Do made, or would have made; reports nothing.
    virtual void Undo() = 0;

    uint32_t Flags() const { return m_flags; }

protected:
    uint32_t m_flags;
};

// The actions of one installation or uninstallation, in the order they were added; destroying the
// list destroys them.
class CInstallList {
public:
    CInstallList() = default;
    ~CInstallList();
    CInstallList(const CInstallList&) = delete;
    CInstallList& operator=(const CInstallList&) = delete;

    // Appends a new action of type `T` made from `args`.
    template <class T, class... Args>
    T* Add(Args... args) {
        T* action = MemNewObject<T>(__FILE__, __LINE__, args...);
        m_actions.Add(action);
        return action;
    }

    TArray<CInstallAction*> m_actions;
};

// The kinds of action. Paths hold MAX_PATH characters; longer ones are cut.
void IInstallAddFolder(CInstallList* list, uint32_t flags, const wchar_t* path, bool shortcutFolder);
void IInstallAddExeImage(CInstallList* list, uint32_t flags, const wchar_t* path, const void* bytes, uint32_t count);
void IInstallAddDataFile(CInstallList* list, uint32_t flags, const wchar_t* path, const void* bytes, uint32_t count);
void IInstallAddRegString(CInstallList* list, uint32_t flags, HKEY root, const wchar_t* keyPath,
                          const wchar_t* valueName, const wchar_t* string);
void IInstallAddRegNumber(CInstallList* list, uint32_t flags, HKEY root, const wchar_t* keyPath,
                          const wchar_t* valueName, uint32_t number);
void IInstallAddFilePattern(CInstallList* list, uint32_t flags, const wchar_t* pattern);
void IInstallAddLink(CInstallList* list, uint32_t flags, const wchar_t* path, const wchar_t* target,
                     const wchar_t* arguments);
void IInstallAddWebShortcut(CInstallList* list, uint32_t flags, const wchar_t* path, const wchar_t* address);
void IInstallAddGameExplorer(CInstallList* list, uint32_t flags, const GUID& gameId);

// Deletes the file `path` through a handle, and only when that handle reached it by this very
// path: a folder on the way that leads elsewhere (a link put in while an uninstall with
// administrator rights runs) leaves the file there alone, logged. False when nothing was deleted.
bool IInstallDeleteFile(const wchar_t* path);

// True when an action with `flags` is left out once `chosenScope` is chosen.
bool IInstallSkips(uint32_t chosenScope, uint32_t flags);

// Runs the actions in order, choosing the scope as they succeed or fail (the first registry key
// decides: per machine when the all-users key can be made, else per user). When an action that
// is neither optional nor answered by the other scope fails, undoes it and every earlier action
// of the chosen scope and answers false. `*chosenScope` receives the scope.
bool IInstallPerform(CInstallList* list, uint32_t* chosenScope);

// Undoes every action that `scope` does not skip, the last first.
void IInstallUndoAll(CInstallList* list, uint32_t scope);

// Fills `list` with the installation of `exePath`, whose image (`bytes` bytes; none for the
// uninstaller) goes to `writePath`. Without `ownFiles` the list leaves the executable, its folder
// and its companion files out: the uninstaller could not tell that they are the product's.
void IInstallBuildList(CInstallList* list, const wchar_t* exePath, const wchar_t* writePath, const void* image,
                       uint32_t bytes, bool ownFiles);

// `dst` (MAX_PATH characters) = `path` with its extension replaced by `extension`.
void IInstallReplaceExtension(wchar_t* dst, const wchar_t* path, const wchar_t* extension);

// `folder` (`chars` characters) = the folder of the file `path`, without a trailing separator; cut
// to fit.
void IInstallFolderOf(wchar_t* folder, size_t chars, const wchar_t* path);

// True when `exePath` names the product's executable ("Kv.exe") in a folder that holds the
// product's archive ("Kv.dat").
bool IInstallIsOwnExecutable(const wchar_t* exePath);

// --- Deleting the running executable ---

// `path` escaped for use between double quotation marks in a batch file run with delayed
// expansion off ('%' doubled), into `dst` of `chars` characters. False when the path holds a
// character that cannot stand there (a quotation mark or a control character) or does not fit.
bool IInstallScriptQuote(wchar_t* dst, size_t chars, const wchar_t* path);

// The ANSI text of the script that deletes `exePath` once its program has ended, removes its
// folder and then itself (`scriptPath`), into `dst` of `chars` bytes. False when a path cannot be
// escaped or does not survive the ANSI code page unchanged.
bool IInstallScriptText(char* dst, size_t chars, const wchar_t* exePath, const wchar_t* scriptPath);

// Has the running executable `exePath` and then its folder, once empty, deleted after the program
// has ended: by a script written into the user's temporary folder and started at idle priority;
// with administrator rights, by the system at its next start instead. Failures are logged.
void IInstallDeleteWhenEnded(const wchar_t* exePath);

// --- Install folder ---

// Free disk space is counted in units of 1,000,000 bytes; an installation needs 3600 of them.
const uint64_t INSTALL_DISK_UNIT = 1000000;
const uint32_t INSTALL_REQUIRED_MB = 3600;

// The disk-space warning (install string 13) into `message` of `chars` characters when
// `freeBytes` fall short of `requiredMb` units; false, leaving `message` alone, when they do not.
bool IInstallDiskSpaceMessage(uint64_t freeBytes, uint32_t requiredMb, wchar_t* message, size_t chars);

// The free space InstallCheckFolder asks of a folder's disk, INSTALL_REQUIRED_MB unless set. Tests
// set it: the machine that runs them may have less free, or more than any amount they could count on.
void IInstallSetRequiredSpace(uint32_t requiredMb);

// --- Administrator check ---

const uint32_t INSTALL_ADMIN_OK = 0;       // go on installing
const uint32_t INSTALL_ADMIN_RESTART = 1;  // restart with administrator rights
const uint32_t INSTALL_ADMIN_REFUSE = 2;   // tell the user the folder cannot be created

// What the administrator check does on Windows `major`.`minor` for a user who is (`member`) or
// is not an administrator, with user-account control `enableLua`, when the running program's
// extension is (`isExe`) or is not ".exe".
uint32_t IInstallAdminDecision(uint32_t major, uint32_t minor, bool member, uint32_t enableLua, bool isExe);

