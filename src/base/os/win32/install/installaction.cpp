/*
 * Performs an installation as an ordered list of small actions and takes it back by undoing them
 * in reverse. The IInstallAdd functions append the actions, IInstallPerform runs them and settles
 * on the machine's or the user's scope as it goes, and IInstallUndoAll undoes a whole list for a
 * given scope. Each action copies its paths when it is built and clears the path if its own step
 * fails, so the rollback, which includes the failed action, leaves alone what was not made. File
 * deletions go through IInstallDeleteFile, which refuses a path that a link has led elsewhere.
 */
#include <windows.h>

#include "base/os/win32/install/installint.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/ospatch.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

// A folder and every missing one along it; undoing removes it and each parent that became empty.
// Shortcut folders are shared with other programs and stay.
class CFolderAction : public CInstallAction {
public:
    CFolderAction(uint32_t flags, const wchar_t* path, bool shortcutFolder)
        : CInstallAction(flags), m_shortcutFolder(shortcutFolder) {
        StrCopy(m_path, path, MAX_PATH);
    }
    bool Do() override { return PathCreateDirectory(m_path, PATH_DIR_ALL | PATH_DIR_WIN32_ERROR) == 0; }
    void Undo() override {
        if (!m_shortcutFolder)
            PathRemoveDirectory(m_path, PATH_DIR_ALL);
    }

private:
    wchar_t m_path[MAX_PATH];
    bool m_shortcutFolder;
};

// A file written whole; a failure clears the path, so undoing it deletes nothing.
class CFileAction : public CInstallAction {
public:
    // The path is copied but the bytes are not: they have to stay valid until Do has run. Undo
    // does not need them.
    CFileAction(uint32_t flags, const wchar_t* path, const void* bytes, uint32_t count)
        : CInstallAction(flags), m_bytes(bytes), m_count(count) {
        StrCopy(m_path, path, MAX_PATH);
    }
    void Undo() override {
        if (m_path[0])
            IInstallDeleteFile(m_path);
    }

protected:
    wchar_t m_path[MAX_PATH];
    const void* m_bytes;
    uint32_t m_count;
};

class CDataFileAction : public CFileAction {
public:
    using CFileAction::CFileAction;
    bool Do() override {
        HANDLE file = OsCreateFile(m_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        // A short write counts as a failure too, as on a full disk.
        bool done = file != INVALID_HANDLE_VALUE && WriteFile(file, m_bytes, m_count, &written, nullptr) &&
                    written == m_count;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (!done)
            m_path[0] = 0;
        return done;
    }
};

// The executable: written through the patcher, which moves a file in use aside, and keeps the
// access list the folder gives it. Deleting the running executable waits for the program to end.
class CExeImageAction : public CFileAction {
public:
    using CFileAction::CFileAction;
    bool Do() override {
        if (OsPatch(m_path, m_bytes, m_count, 0))
            return true;
        m_path[0] = 0;
        return false;
    }
    void Undo() override {
        // The plain deletion is tried first, and Windows refuses it for a running executable. The
        // answer is also false for a missing file or one that a link leads to, so the delayed
        // deletion is used only when the path is that of the running program, compared without
        // regard to case.
        if (!m_path[0] || IInstallDeleteFile(m_path))
            return;
        wchar_t running[MAX_PATH];
        PathGetExeName(running, MAX_PATH);
        if (running[0] && StrCmpI(running, m_path) == 0)
            IInstallDeleteWhenEnded(m_path);
    }
};

// A registry key with an optional value; a failed creation clears the key path.
class CRegAction : public CInstallAction {
public:
    CRegAction(uint32_t flags, HKEY root, const wchar_t* keyPath, const wchar_t* valueName)
        : CInstallAction(flags), m_root(root) {
        StrCopy(m_keyPath, keyPath, MAX_PATH);
        StrCopy(m_valueName, valueName, MAX_PATH);
    }
    bool Do() override {
        HKEY key = OsRegCreateKey(m_root, m_keyPath, KEY_ALL_ACCESS);
        if (!key) {
            m_keyPath[0] = 0;
            return false;
        }
        // An empty value name means that the key alone is wanted.
        if (m_valueName[0])
            Write(key);
        OsRegCloseKey(key);
        return true;
    }
    void Undo() override {
        // Empty after a failed creation: without this check the undo would go on with an empty key
        // path.
        if (!m_keyPath[0])
            return;
        if (m_valueName[0]) {
            HKEY key = OsRegOpenKey(m_root, m_keyPath, KEY_ALL_ACCESS);
            OsRegDeleteValue(key, m_valueName);
            OsRegCloseKey(key);
        }
        OsRegDeleteKey(m_root, m_keyPath);
    }

protected:
    // Stores the value under m_valueName. Do calls it only with an open key and a non-empty value
    // name, and closes the key itself afterwards.
    virtual void Write(HKEY key) = 0;
    HKEY m_root;
    wchar_t m_keyPath[MAX_PATH];
    wchar_t m_valueName[MAX_PATH];
};

class CRegStringAction : public CRegAction {
public:
    CRegStringAction(uint32_t flags, HKEY root, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* string)
        : CRegAction(flags, root, keyPath, valueName) {
        StrCopy(m_string, string, MAX_PATH);
    }

protected:
    void Write(HKEY key) override { OsRegSetString(key, m_valueName, m_string); }
    wchar_t m_string[MAX_PATH];
};

class CRegNumberAction : public CRegAction {
public:
    CRegNumberAction(uint32_t flags, HKEY root, const wchar_t* keyPath, const wchar_t* valueName, uint32_t number)
        : CRegAction(flags, root, keyPath, valueName), m_number(number) {}

protected:
    void Write(HKEY key) override { OsRegSetDword(key, m_valueName, m_number); }
    uint32_t m_number;
};

// Files the program makes while it runs (archive, logs): nothing to do, deleted on undo.
class CFilePatternAction : public CInstallAction {
public:
    CFilePatternAction(uint32_t flags, const wchar_t* pattern) : CInstallAction(flags) {
        StrCopy(m_pattern, pattern, MAX_PATH);
    }
    bool Do() override { return true; }
    void Undo() override {
        // The pattern is matched when undoing, not when the action is built, so files made since
        // then are found. Each match passes the check in IInstallDeleteFile on its own.
        TArray<PathFindRecord> found;
        PathFindFiles(&found, m_pattern, PATH_FIND_FILE);
        for (const PathFindRecord& record : found)
            IInstallDeleteFile(record.path);
    }

private:
    wchar_t m_pattern[MAX_PATH];
};

// Whether `file` reached the file by `path` itself: no link or junction on the way led it
// elsewhere. The system's final path of the handle names what will be deleted.
bool ReachedByPath(HANDLE file, const wchar_t* path) {
    // The 8 extra characters hold the longest prefix that the final path can carry, "\\?\UNC\".
    const DWORD FINAL_CHARS = MAX_PATH + 8;
    wchar_t final[FINAL_CHARS];
    DWORD length = GetFinalPathNameByHandleW(file, final, FINAL_CHARS, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // A length at or above the buffer's size means that the path did not fit. Whatever cannot be
    // compared counts as led elsewhere, so the file stays.
    if (!length || length >= FINAL_CHARS)
        return false;
    const wchar_t* reached = final;
    wchar_t share[FINAL_CHARS];
    // Turns "\\?\UNC\server\share\f" into "\\server\share\f". It has to be tested before the
    // shorter prefix, which such a path also begins with.
    if (StrCmp(final, L"\\\\?\\UNC\\", 8) == 0) {
        StrPrintf(share, FINAL_CHARS, L"\\\\%s", final + 8);
        reached = share;
    } else if (StrCmp(final, L"\\\\?\\", 4) == 0) {
        // Turns "\\?\C:\Games\Kv.exe" into "C:\Games\Kv.exe".
        reached = final + 4;
    }
    // The final path is in long names; so must the path compared be.
    wchar_t expected[MAX_PATH];
    // Expands short names such as "PROGRA~1" but does not follow links, so a path through a link
    // still differs from the final one. If the call fails, the path is compared as given.
    DWORD expectedLength = GetLongPathNameW(path, expected, MAX_PATH);
    if (!expectedLength || expectedLength >= MAX_PATH)
        StrCopy(expected, path, MAX_PATH);
    return CompareStringOrdinal(reached, -1, expected, -1, TRUE) == CSTR_EQUAL;
}

// Undoes the first `end` actions that `scope` does not skip, the last first.
void UndoFrom(CInstallList* list, uint32_t end, uint32_t scope) {
    // Counts down without the unsigned index wrapping: with `end` 3 it visits 2, 1 and 0, with 0
    // none.
    for (uint32_t i = end; i-- > 0;) {
        if (!IInstallSkips(scope, list->m_actions[i]->Flags()))
            list->m_actions[i]->Undo();
    }
}

}  // namespace

bool IInstallDeleteFile(const wchar_t* path) {
    // The reparse flag opens a link at the end of the path itself instead of its target; links
    // further up are still followed, and ReachedByPath detects those. Checking and deleting use
    // this one handle, so what was checked is what gets deleted.
    HANDLE file = OsCreateFile(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool deleted = false;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !ReachedByPath(file, path)) {
        LogMsgUnicode(2, L"Install: '%s' leads elsewhere; it stays", path);
    } else {
        // Only marks the file: it disappears once its last handle is closed, the one below
        // included.
        FILE_DISPOSITION_INFO disposition = {TRUE};
        deleted = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
    }
    CloseHandle(file);
    return deleted;
}

// The list owns its actions. They are freed without being undone, so a finished installation
// outlives its list.
CInstallList::~CInstallList() {
    for (CInstallAction* action : m_actions) {
        MemDeleteObject(action);
    }
}

void IInstallAddFolder(CInstallList* list, uint32_t flags, const wchar_t* path, bool shortcutFolder) {
    list->Add<CFolderAction>(flags, path, shortcutFolder);
}

// `bytes` is not copied and has to stay valid until the list has been performed; the same holds
// for IInstallAddDataFile.
void IInstallAddExeImage(CInstallList* list, uint32_t flags, const wchar_t* path, const void* bytes, uint32_t count) {
    list->Add<CExeImageAction>(flags, path, bytes, count);
}

void IInstallAddDataFile(CInstallList* list, uint32_t flags, const wchar_t* path, const void* bytes, uint32_t count) {
    list->Add<CDataFileAction>(flags, path, bytes, count);
}

void IInstallAddRegString(CInstallList* list, uint32_t flags, HKEY root, const wchar_t* keyPath,
                          const wchar_t* valueName, const wchar_t* string) {
    list->Add<CRegStringAction>(flags, root, keyPath, valueName, string);
}

void IInstallAddRegNumber(CInstallList* list, uint32_t flags, HKEY root, const wchar_t* keyPath,
                          const wchar_t* valueName, uint32_t number) {
    list->Add<CRegNumberAction>(flags, root, keyPath, valueName, number);
}

void IInstallAddFilePattern(CInstallList* list, uint32_t flags, const wchar_t* pattern) {
    list->Add<CFilePatternAction>(flags, pattern);
}

// With no scope chosen yet (0) nothing is skipped, and an action that carries neither scope or
// both runs in either case.
bool IInstallSkips(uint32_t chosenScope, uint32_t flags) {
    uint32_t scope = flags & INSTALL_ACTION_SCOPES;
    if (scope == INSTALL_ACTION_USER && (chosenScope & INSTALL_ACTION_MACHINE))
        return true;
    return scope == INSTALL_ACTION_MACHINE && (chosenScope & INSTALL_ACTION_USER);
}

// `chosenScope` is set on failure as well. False means that the rollback has already been called.
bool IInstallPerform(CInstallList* list, uint32_t* chosenScope) {
    uint32_t chosen = 0;
    uint32_t count = list->m_actions.Count();
    uint32_t stopped = count;
    for (uint32_t i = 0; i < count; ++i) {
        CInstallAction* action = list->m_actions[i];
        uint32_t flags = action->Flags();
        if (IInstallSkips(chosen, flags))
            continue;
        if (action->Do()) {
            chosen |= flags & INSTALL_ACTION_SCOPES;
            continue;
        }
        uint32_t scope = flags & INSTALL_ACTION_SCOPES;
        // The first action tied to a single scope decides. If a machine action fails here, as when
        // the all-users key is refused, the user's scope is taken and the walk goes on. Once a
        // scope is chosen, a failure in it is an ordinary one. This stands before the check for
        // optional actions, so an optional action can decide as well.
        if (scope && scope != INSTALL_ACTION_SCOPES && !chosen) {
            chosen = scope == INSTALL_ACTION_MACHINE ? INSTALL_ACTION_USER : INSTALL_ACTION_MACHINE;
            continue;
        }
        if (flags & INSTALL_ACTION_OPTIONAL)
            continue;
        stopped = i;
        break;
    }
    *chosenScope = chosen;
    if (stopped == count)
        return true;
    // The + 1 takes in the failed action: if the third one failed, `stopped` is 2 and actions 2, 1
    // and 0 are undone.
    UndoFrom(list, stopped + 1, chosen);
    return false;
}

// Works on a list that was built but not performed, because the undo steps use only the paths and
// names given at construction. A scope of 0 would undo the actions of both scopes.
void IInstallUndoAll(CInstallList* list, uint32_t scope) {
    UndoFrom(list, list->m_actions.Count(), scope);
}
