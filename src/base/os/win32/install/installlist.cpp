// What an installation consists of: the list of actions that installing performs and
// uninstalling undoes.
#include <windows.h>

#include <shlobj.h>

#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osweb.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"

namespace {

// Builds the ordered list of reversible steps that describes one installation; nothing is
// installed or removed here. IInstallBuildList is the entry point: it adds the program's folder
// and image, then registry items, shortcuts and the uninstall entry, with the helpers above it
// composing paths and adding per-scope copies. Installing performs the list from the front and
// uninstalling undoes it from the back, so whatever contains other items must be added before
// them. Both uses build their list here, so a step changed for installing changes what
// uninstalling looks for.
const wchar_t INSTALL_MAKER_KEY[] = L"Software\\Tulvanic\\";
const wchar_t INSTALL_UNINSTALL_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const wchar_t INSTALL_GAMEUX_MACHINE_KEY[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\GameUX\\GamesToFindOnWindowsUpgrade";
const wchar_t INSTALL_GAMEUX_USER_KEY[] =
    L"Software\\Classes\\Software\\Microsoft\\Windows\\CurrentVersion\\GameUX\\GamesToFindOnWindowsUpgrade";
// Has a separator at both ends because it is set directly between the application-data folder and
// the identifier; the two GameUX keys above have none at the end, as their format string supplies
// it.
const wchar_t INSTALL_GAME_EXPLORER[] = L"\\Microsoft\\Windows\\GameExplorer\\";
const wchar_t INSTALL_MEDIA_CENTER_OLD[] = L"\\Programs\\Accessories\\Media Center\\Media Center Programs";
const wchar_t INSTALL_MEDIA_CENTER[] = L"\\Media Center Programs";
// StringFromGUID2 writes 38 characters, braces and hyphens included, and a terminating null, so 39
// is the least that works.
const size_t INSTALL_GUID_CHARS = 40;

struct ShortcutFolder {
    int folder;
    uint32_t flags;
    bool productFolder;  // a subfolder named by the product, with the web links
};

// The all-users folders carry the machine flag and the user's own folders the user flag, so the
// chosen scope picks one of each pair. All are optional: a shortcut that cannot be made does not
// stop an installation.
const ShortcutFolder s_shortcutFolders[] = {
    {CSIDL_COMMON_PROGRAMS, INSTALL_ACTION_MACHINE | INSTALL_ACTION_OPTIONAL, true},
    {CSIDL_PROGRAMS, INSTALL_ACTION_USER | INSTALL_ACTION_OPTIONAL, true},
    {CSIDL_COMMON_DESKTOPDIRECTORY, INSTALL_ACTION_MACHINE | INSTALL_ACTION_OPTIONAL | INSTALL_ACTION_NOTIFY, false},
    {CSIDL_DESKTOPDIRECTORY, INSTALL_ACTION_USER | INSTALL_ACTION_OPTIONAL | INSTALL_ACTION_NOTIFY, false},
};

struct AppDataFolder {
    int folder;
    uint32_t flags;
};

const AppDataFolder s_gameExplorerFolders[] = {
    {CSIDL_COMMON_APPDATA, INSTALL_ACTION_MACHINE | INSTALL_ACTION_OPTIONAL | INSTALL_ACTION_NOTIFY},
    {CSIDL_LOCAL_APPDATA, INSTALL_ACTION_USER | INSTALL_ACTION_OPTIONAL | INSTALL_ACTION_NOTIFY},
};

// Every registry item comes as a pair: the machine's copy, then the user's.
void AddRegPair(CInstallList* list, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* string) {
    // The machine's copy has to come first: the user's copy is the fallback when the all-users key
    // cannot be made.
    IInstallAddRegString(list, INSTALL_ACTION_MACHINE, HKEY_LOCAL_MACHINE, keyPath, valueName, string);
    IInstallAddRegString(list, INSTALL_ACTION_USER, HKEY_CURRENT_USER, keyPath, valueName, string);
}

// `dst` = the folder `dir` and the file `name` with `extension`.
void Join(wchar_t* dst, const wchar_t* dir, const wchar_t* name, const wchar_t* extension) {
    StrPrintf(dst, MAX_PATH, L"%s\\%s%s", dir, name, extension);
}

// A shortcut whose target is an address, or none when the address is no web address.
void AddAddressLink(CInstallList* list, uint32_t flags, const wchar_t* dir, uint32_t nameString,
                    uint32_t addressString) {
    wchar_t name[MAX_PATH];
    wchar_t address[MAX_PATH];
    InStrGetWide(addressString, MAX_PATH, address);
    // Leaving here adds no action at all, so the list may hold a task folder without a link in it.
    if (!OsIsWebAddress(address))
        return;
    wchar_t path[MAX_PATH];
    Join(path, dir, InStrGetWide(nameString, MAX_PATH, name), L".lnk");
    IInstallAddLink(list, flags, path, address, L"");
}

void AddWebShortcut(CInstallList* list, uint32_t flags, const wchar_t* dir, uint32_t nameString,
                    uint32_t addressString) {
    wchar_t name[MAX_PATH];
    wchar_t address[MAX_PATH];
    wchar_t path[MAX_PATH];
    Join(path, dir, InStrGetWide(nameString, MAX_PATH, name), L".url");
    IInstallAddWebShortcut(list, flags, path, InStrGetWide(addressString, MAX_PATH, address));
}

// The registrations an older version made with the game explorer and the media center. Only the
// uninstaller's list holds them, and it only removes: the data files are never written.
void AddShellRegistrations(CInstallList* list, const wchar_t* exePath, const wchar_t* folder) {
    const wchar_t* name = IInStrGetLocalizedGameName();
    bool vista = IInstallWindowsVersion() >= INSTALL_WINDOWS_VISTA;
    wchar_t id[INSTALL_GUID_CHARS];
    StringFromGUID2(IInstallGetGameId(), id, INSTALL_GUID_CHARS);
    // The path buffers are filled anew for one action after another, so an action must not rely on
    // them after the call that adds it.
    wchar_t path[MAX_PATH];
    wchar_t tasks[MAX_PATH];

    for (const AppDataFolder& entry : s_gameExplorerFolders) {
        wchar_t base[MAX_PATH];
        // The flag asks Windows to create the folder if it is missing. A folder that still cannot
        // be found drops its whole group of actions, not the rest of the list.
        if (!OsGetFolderPath(entry.folder | CSIDL_FLAG_CREATE, MAX_PATH, base))
            continue;
        wchar_t game[MAX_PATH];
        StrPrintf(game, MAX_PATH, L"%s%s%s", base, INSTALL_GAME_EXPLORER, id);
        if (vista)
            IInstallAddGameExplorer(list, entry.flags, IInstallGetGameId());
        // Ends with a separator because "Play.lnk" is appended directly below; the SupportTasks
        // paths have none, since Join puts one in.
        StrPrintf(tasks, MAX_PATH, L"%s\\PlayTasks\\0\\", game);
        IInstallAddFolder(list, entry.flags, tasks, false);
        StrPrintf(path, MAX_PATH, L"%sPlay.lnk", tasks);
        IInstallAddLink(list, entry.flags, path, exePath, L"");
        StrPrintf(tasks, MAX_PATH, L"%s\\SupportTasks\\0", game);
        IInstallAddFolder(list, entry.flags, tasks, false);
        AddAddressLink(list, entry.flags, tasks, INSTALL_STR_WEB_SITE, INSTALL_STR_WEB_ADDRESS);
        StrPrintf(tasks, MAX_PATH, L"%s\\SupportTasks\\1", game);
        IInstallAddFolder(list, entry.flags, tasks, false);
        AddAddressLink(list, entry.flags, tasks, INSTALL_STR_SUPPORT_SITE, INSTALL_STR_SUPPORT_ADDRESS);
    }

    wchar_t media[MAX_PATH];
    if (GetSystemMetrics(SM_MEDIACENTER) &&
        OsGetFolderPath((vista ? CSIDL_COMMON_APPDATA : CSIDL_COMMON_STARTMENU) | CSIDL_FLAG_CREATE, MAX_PATH, media)) {
        // Machine scope only, with no user counterpart, so undoing a per-user installation skips
        // this group.
        const uint32_t flags = INSTALL_ACTION_MACHINE | INSTALL_ACTION_OPTIONAL;
        // The room left is counted from the end of the text already there, so the suffix is cut
        // rather than written past the buffer.
        StrCopy(media + StrLen(media), vista ? INSTALL_MEDIA_CENTER : INSTALL_MEDIA_CENTER_OLD, MAX_PATH - StrLen(media));
        IInstallAddFolder(list, flags, media, false);
        // This link lies in the program's own folder, unlike the two files after it, which lie in
        // the media center's.
        Join(path, folder, name, L".lnk");
        IInstallAddLink(list, flags, path, exePath, L"-mce");
        Join(path, media, name, L".mcl");
        IInstallAddDataFile(list, flags, path, nullptr, 0);
        Join(path, media, name, L".jpg");
        IInstallAddDataFile(list, flags, path, nullptr, 0);
    }

    // The user's key path has an extra "Software\Classes" in front, so AddRegPair, which uses one
    // path for both roots, does not fit here.
    if (!vista) {
        StrPrintf(path, MAX_PATH, L"%s\\%s", INSTALL_GAMEUX_MACHINE_KEY, id);
        IInstallAddRegString(list, INSTALL_ACTION_MACHINE, HKEY_LOCAL_MACHINE, path, L"GDFBinaryPath", exePath);
        IInstallAddRegString(list, INSTALL_ACTION_MACHINE, HKEY_LOCAL_MACHINE, path, L"GameInstallPath", folder);
        StrPrintf(path, MAX_PATH, L"%s\\%s", INSTALL_GAMEUX_USER_KEY, id);
        IInstallAddRegString(list, INSTALL_ACTION_USER, HKEY_CURRENT_USER, path, L"GDFBinaryPath", exePath);
        IInstallAddRegString(list, INSTALL_ACTION_USER, HKEY_CURRENT_USER, path, L"GameInstallPath", folder);
    }
}

}  // namespace

// Splits into local buffers before writing the result. "C:\Games\a.exe" gives "C:\Games\" and then
// "C:\Games", while "C:\a.exe" stays "C:\". The length test keeps the look at the last two
// characters inside the text, so an empty result or a lone separator is left as it is.
void IInstallFolderOf(wchar_t* folder, size_t chars, const wchar_t* path) {
    // `path` may be `folder`.
    wchar_t drive[MAX_PATH];
    wchar_t dir[MAX_PATH];
    PathSplitPath(path, drive, dir, nullptr, nullptr);
    StrPrintf(folder, chars, L"%s%s", drive, dir);
    size_t length = StrLen(folder);
    // A drive's root keeps its separator: "C:" alone names the drive's current folder.
    if (length > 1 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/') && folder[length - 2] != L':')
        folder[length - 1] = 0;
}

void IInstallReplaceExtension(wchar_t* dst, const wchar_t* path, const wchar_t* extension) {
    StrCopy(dst, path, MAX_PATH);
    wchar_t* dot = const_cast<wchar_t*>(PathGetExtension(dst));
    // The room is what remains after the dot's position: in "C:\Kv\Kv.exe" the dot is at index 8,
    // which leaves 260 - 8 = 252 characters.
    StrCopy(dot, extension, MAX_PATH - size_t(dot - dst));
}

bool IInstallIsOwnExecutable(const wchar_t* exePath) {
    wchar_t own[MAX_PATH];
    StrPrintf(own, MAX_PATH, L"%s.exe", ProductGetAbbrev());
    // Compared without regard to case, as Windows treats file names.
    if (StrCmpI(PathGetFileName(exePath), own) != 0)
        return false;
    wchar_t archive[MAX_PATH];
    IInstallReplaceExtension(archive, exePath, L".dat");
    return PathIsFile(archive);
}

void IInstallBuildList(CInstallList* list, const wchar_t* exePath, const wchar_t* writePath, const void* image,
                       uint32_t bytes, bool ownFiles) {
    const wchar_t* name = IInStrGetLocalizedGameName();
    wchar_t folder[MAX_PATH];
    IInstallFolderOf(folder, MAX_PATH, exePath);
    wchar_t path[MAX_PATH];

    if (ownFiles) {
        // First in the list and so undone last, when the files inside have had their turn. Flags
        // of 0 make both steps part of either scope.
        IInstallAddFolder(list, 0, folder, false);
        // The image goes to `writePath`, yet the registry and the shortcuts name `exePath`, the
        // program's final place.
        IInstallAddExeImage(list, 0, writePath, image, bytes);
    }
    // The first registry item of the list, and therefore the one that settles the scope in
    // IInstallPerform.
    AddRegPair(list, INSTALL_MAKER_KEY, L"", L"");
    AddRegPair(list, InstallGetRegistryFolder(), L"Path", exePath);
    // The program now running, which during an installation is the setup program and not
    // `exePath`.
    PathGetExeName(path, MAX_PATH);
    AddRegPair(list, InstallGetRegistryFolder(), L"Src", path);
    // No image bytes means that the list is the uninstaller's.
    if (!bytes)
        AddShellRegistrations(list, exePath, folder);

    for (const ShortcutFolder& entry : s_shortcutFolders) {
        wchar_t dir[MAX_PATH];
        if (!OsGetFolderPath(entry.folder | CSIDL_FLAG_CREATE, MAX_PATH, dir))
            continue;
        // Start-menu entries get a folder of their own, as in "Programs\name\name.lnk"; on the
        // desktop the link lies directly in the folder.
        if (entry.productFolder)
            StrPrintf(dir + StrLen(dir), MAX_PATH - StrLen(dir), L"\\%s", name);
        IInstallAddFolder(list, entry.flags, dir, true);
        Join(path, dir, name, L".lnk");
        IInstallAddLink(list, entry.flags, path, exePath, L"");
        if (entry.productFolder) {
            AddWebShortcut(list, entry.flags, dir, INSTALL_STR_WEB_SITE, INSTALL_STR_WEB_ADDRESS);
            AddWebShortcut(list, entry.flags, dir, INSTALL_STR_SUPPORT_SITE, INSTALL_STR_SUPPORT_ADDRESS);
        }
    }

    wchar_t key[MAX_PATH];
    // The key takes the product's name and not the localized one, which serves only as the
    // displayed text.
    StrPrintf(key, MAX_PATH, L"%s%s", INSTALL_UNINSTALL_KEY, ProductGetName());
    AddRegPair(list, key, L"", L"");
    AddRegPair(list, key, L"DisplayName", name);
    // The quotation marks keep a path with spaces in one piece, as in "C:\My Games\a.exe"
    // -uninstall.
    StrPrintf(path, MAX_PATH, L"\"%s\" -uninstall", exePath);
    AddRegPair(list, key, L"UninstallString", path);

    // Files the program made while in use, so only the uninstaller lists them. Being last, they
    // are undone first, before the folder that holds them. The log pattern takes in every .log
    // file of the folder, whatever its name.
    if (!image && ownFiles) {
        IInstallReplaceExtension(path, exePath, L".dat");
        IInstallAddFilePattern(list, 0, path);
        IInstallReplaceExtension(path, exePath, L".tmp");
        IInstallAddFilePattern(list, 0, path);
        StrPrintf(path, MAX_PATH, L"%s\\*.log", folder);
        IInstallAddFilePattern(list, 0, path);
    }
}
