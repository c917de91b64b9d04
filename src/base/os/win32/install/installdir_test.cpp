/*
 * Tests the preparation, the check, the default folder and the dialog with real folders and
 * windows. The fixture clears the registry and takes a scratch folder before each of its tests, so
 * that no recorded installation decides the default. A check that refuses a folder blocks in its
 * message box, so the helper that answers the box is started first. The dialog runs on a second
 * thread while the test drives it with window messages. Texts, control ids and the product name
 * are literals here and have to follow changes in the code.
 */
#include "base/os/win32/install/installdir.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "base/os/win32/install/installint.h"
#include "base/os/win32/install/install_test.h"
#include "testkit/child.h"
#include "testkit/files.h"

namespace {

// Closing the handle at once leaves an empty file that nothing holds open.
void MakeFile(const std::wstring& path) {
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

// The dialog's windows belong to another thread of this process, so the call sends them WM_GETTEXT
// and waits until that thread handles it.
std::wstring Text(HWND window) {
    wchar_t text[MAX_PATH] = {};
    GetWindowTextW(window, text, MAX_PATH);
    return text;
}

// Looks every 20 ms and answers null once the waits add up to INSTALL_TEST_HUNG_MS.
HWND WaitForWindow(const wchar_t* caption) {
    for (DWORD waited = 0; waited < INSTALL_TEST_HUNG_MS; waited += 20) {
        // #32770 is the system's class for dialogs. The dialog's template is not marked visible
        // and is shown after WM_INITDIALOG, so a visible window has its controls filled.
        HWND window = FindWindowW(L"#32770", caption);
        if (window && IsWindowVisible(window))
            return window;
        Sleep(20);
    }
    return nullptr;
}

// The query carries a pointer to a local buffer, which the tree can fill because both threads
// share one process.
std::wstring ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW query = {};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return text;
}

// The first item under `parent` (at any depth up to `depth`, expanding as it goes) whose text
// holds `part`.
HTREEITEM FindItem(HWND tree, HTREEITEM parent, const std::wstring& part, int depth) {
    // A null parent stands for the top level, which the tree gives out through TVGN_ROOT and not
    // TVGN_CHILD.
    for (HTREEITEM item = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT,
                                                 reinterpret_cast<LPARAM>(parent)));
         item; item = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        if (ItemText(tree, item).find(part) != std::wstring::npos)
            return item;
        // With `depth` 2 the starting level and two levels below it are compared; the lowest one
        // is not expanded.
        if (depth > 0) {
            // The dialog loads an item's folders while it handles the expanding notice, so they
            // are in the tree when this call returns.
            SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            if (HTREEITEM found = FindItem(tree, item, part, depth - 1))
                return found;
        }
    }
    return nullptr;
}

// The registry is cleared before a test and not after it, so a test that writes there clears it
// again itself.
class InstallDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTestInit();
        InstallTestClearRegistry();
        m_folder = TestScratchFolder();
    }
    std::wstring m_folder;
};

}  // namespace

// `full` starts with text so that its emptying on failure can be seen.
TEST_F(InstallDirTest, PrepareCreatesTheFolderOrAnswersTheError) {
    wchar_t full[MAX_PATH] = L"untouched";
    EXPECT_EQ(InstallPrepareFolder(MAX_PATH, L"", full), 3u);
    EXPECT_STREQ(full, L"");

    std::wstring nested = m_folder + L"a\\b\\Kestravel";
    EXPECT_EQ(InstallPrepareFolder(MAX_PATH, nested.c_str(), full), 0u);
    EXPECT_EQ(std::wstring(full), nested);
    EXPECT_TRUE(TestPathExists(nested));
    // The probe file must be gone once the preparation returns.
    EXPECT_FALSE(TestPathExists(nested + L"\\_temp$.dat"));

    MakeFile(m_folder + L"file");
    std::wstring underFile = m_folder + L"file\\Kestravel";
    EXPECT_NE(InstallPrepareFolder(MAX_PATH, underFile.c_str(), full), 0u);
    EXPECT_STREQ(full, L"");
}

TEST_F(InstallDirTest, CheckRefusesFoldersItCannotUseAndTellsWhy) {
    MakeFile(m_folder + L"file");
    struct Case {
        std::wstring path;
        std::wstring start;  // how the message begins
        std::wstring end;
    };
    // For a path that is itself a file only the closing bracket is compared, so that case does not
    // fix the error number.
    const Case cases[] = {
        {L"", L"Invalid folder name ", L" (3)"},
        {m_folder + L"file\\Kestravel", L"Invalid folder name ", L" (3)"},  // under a file: no such path
        {m_folder + L"file", L"Error: unable to create folder. ", L")"},       // a file of that name
    };
    for (const Case& c : cases) {
        wchar_t path[MAX_PATH];
        wcscpy(path, c.path.c_str());
        // Started before the check, which does not return until its modal box is closed.
        std::future<std::wstring> box = InstallTestAnswerBox(L"Invalid folder name");
        EXPECT_FALSE(InstallCheckFolder(nullptr, MAX_PATH, path));
        std::wstring message = box.get();
        EXPECT_EQ(message.compare(0, c.start.size(), c.start), 0) << InstallTestUtf8(message);
        EXPECT_GE(message.size(), c.end.size());
        EXPECT_EQ(message.compare(message.size() - c.end.size(), c.end.size(), c.end), 0) << InstallTestUtf8(message);
    }
}

TEST_F(InstallDirTest, CheckingAFolderLeavesNoFolderItMadeBehind) {
    // An empty folder that was there before stays.
    std::wstring before = m_folder + L"empty";
    CreateDirectoryW(before.c_str(), nullptr);
    std::wstring chosen = before + L"\\new\\Kestravel";
    wchar_t path[MAX_PATH];
    wcscpy(path, chosen.c_str());
    // `empty` holds nothing once `new` is gone, so only the length measured before the preparation
    // keeps it from being removed too.
    EXPECT_TRUE(InstallCheckFolder(nullptr, MAX_PATH, path));
    EXPECT_EQ(std::wstring(path), chosen);
    EXPECT_FALSE(TestPathExists(before + L"\\new"));
    EXPECT_TRUE(TestPathExists(before));
}

// A disk short of the needed space refuses the folder with the warning and leaves nothing made.
TEST_F(InstallDirTest, CheckRefusesAFolderOnADiskShortOfSpace) {
    std::wstring chosen = m_folder + L"short\\Kestravel";
    wchar_t path[MAX_PATH];
    wcscpy(path, chosen.c_str());
    // The largest requirement the setting can hold makes the disk fall short without filling it.
    IInstallSetRequiredSpace(UINT32_MAX);
    std::future<std::wstring> box = InstallTestAnswerBox(L"Invalid folder name");
    EXPECT_FALSE(InstallCheckFolder(nullptr, MAX_PATH, path));
    // Set low again for the later checks in this process, which would otherwise be refused for
    // lack of space.
    IInstallSetRequiredSpace(1);
    EXPECT_NE(box.get().find(L"Required:  4294967295 MB"), std::wstring::npos);
    EXPECT_FALSE(TestPathExists(m_folder + L"short"));
}

TEST(InstallDirSpaceTest, TooLittleSpaceGivesTheMessageWithBothAmounts) {
    InstallTestInit();
    wchar_t message[INSTALL_STRING_CHARS] = {};
    EXPECT_FALSE(IInstallDiskSpaceMessage(3600 * INSTALL_DISK_UNIT, INSTALL_REQUIRED_MB, message, INSTALL_STRING_CHARS));
    EXPECT_STREQ(message, L"");
    // One byte less than 3600 units rounds down to 3599, while the exact amount above passes.
    EXPECT_TRUE(IInstallDiskSpaceMessage(3600 * INSTALL_DISK_UNIT - 1, INSTALL_REQUIRED_MB, message,
                                         INSTALL_STRING_CHARS));
    std::wstring text = message;
    EXPECT_NE(text.find(L"    Required:  3600 MB\n    Available: 3599 MB\n"), std::wstring::npos)
        << InstallTestUtf8(text);
}

// The registry is empty and the test program does not bear a setup name, so the search ends at the
// program's folder. TestProgramFolder ends in a separator, which the answer lacks.
TEST_F(InstallDirTest, DefaultFolderIsTheProgramsOwnWhenNothingIsInstalled) {
    wchar_t folder[MAX_PATH];
    InstallGetDefaultFolder(MAX_PATH, folder);
    std::wstring program = TestProgramFolder();
    EXPECT_EQ(std::wstring(folder) + L"\\", program);
}

// The recorded installation's folder and the program's own are both cut to the caller's
// capacity: nothing past it is written.
TEST_F(InstallDirTest, DefaultFolderStaysWithinTheCallersCapacity) {
    std::wstring installed = m_folder + L"a folder name long enough to pass any small buffer\\Kestravel";
    // Fills the buffer beforehand, so that a write past the capacity shows as a changed character.
    const wchar_t UNTOUCHED = 0xCDCD;
    for (bool recorded : {true, false}) {
        InstallTestClearRegistry();
        if (recorded) {
            HKEY key = OsRegCreateKey(HKEY_LOCAL_MACHINE, InstallGetRegistryFolder(), KEY_ALL_ACCESS);
            // The registry records the program file, while the default has to be the folder around
            // it.
            OsRegSetString(key, L"Path", (installed + L"\\Kv.exe").c_str());
            OsRegCloseKey(key);
        }
        std::wstring expected = recorded ? installed : TestProgramFolder().substr(0, TestProgramFolder().size() - 1);
        // A cut right after a separator would leave a folder that ends in one, which the folder's
        // own trimming takes off: where the cut falls depends on the temporary folder's name.
        size_t chars = 12;
        // `chars` counts the terminator, so the last character kept is at index chars - 2, which
        // is 10 for a capacity of 12.
        while (expected[chars - 2] == L'\\')
            ++chars;
        wchar_t folder[MAX_PATH];
        std::fill(folder, folder + MAX_PATH, UNTOUCHED);
        InstallGetDefaultFolder(chars, folder);
        EXPECT_EQ(std::wstring(folder), expected.substr(0, chars - 1)) << recorded;
        EXPECT_EQ(std::count(folder + chars, folder + MAX_PATH, UNTOUCHED), MAX_PATH - chars) << recorded;
    }
    InstallTestClearRegistry();
}

// The dialog driven as a player would: a refused folder keeps it open, choosing a drive in the
// tree proposes that drive's product folder, and a usable folder closes it.
TEST_F(InstallDirTest, DialogRefusesABadFolderAndTakesAGoodOne) {
    std::wstring proposed = m_folder + L"proposed\\Kestravel";
    wchar_t path[MAX_PATH];
    wcscpy(path, proposed.c_str());
    // InstallBrowseFolder is modal and returns only when the dialog ends, so it needs a thread of
    // its own.
    std::future<bool> result = std::async(std::launch::async, [&path] { return InstallBrowseFolder(path, MAX_PATH); });

    HWND dialog = WaitForWindow(L"Select installation folder");
    ASSERT_NE(dialog, nullptr);
    // 103 is the path edit and 104 the folder tree.
    HWND edit = GetDlgItem(dialog, 103);
    HWND tree = GetDlgItem(dialog, 104);
    EXPECT_EQ(Text(edit), proposed);
    EXPECT_EQ(Text(GetDlgItem(dialog, 101)), L"&Location");
    EXPECT_EQ(Text(GetDlgItem(dialog, 1)), L"OK");

    SetWindowTextW(edit, L"");
    std::future<std::wstring> box = InstallTestAnswerBox(L"Invalid folder name");
    // Posted, not sent: OK opens a message box here, and a sent message would hold this thread
    // until the box was closed.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_NE(box.get().find(L"(3)"), std::wstring::npos);
    EXPECT_TRUE(IsWindow(dialog));

    // Only the bracketed letter is searched for, since the volume label beside it differs between
    // machines.
    HTREEITEM drive = FindItem(tree, nullptr, L"(C:)", 2);
    ASSERT_NE(drive, nullptr);
    // The selection notice is handled before SendMessageW returns, so the edit can be read at
    // once.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(drive));
    EXPECT_EQ(Text(edit), L"C:\\Kestravel");

    std::wstring chosen = m_folder + L"chosen\\Kestravel";
    SetWindowTextW(edit, chosen.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(INSTALL_TEST_HUNG_MS)), std::future_status::ready);
    EXPECT_TRUE(result.get());
    EXPECT_EQ(std::wstring(path), chosen);
    // Confirming a folder only checks it; the folders made for the check are gone again.
    EXPECT_FALSE(TestPathExists(m_folder + L"chosen"));
}

// The text typed into the edit must not reach the caller's buffer, which the dialog writes only on
// a confirmed folder.
TEST_F(InstallDirTest, DialogCancelKeepsThePath) {
    wchar_t path[MAX_PATH] = L"C:\\Kestravel";
    std::future<bool> result = std::async(std::launch::async, [&path] { return InstallBrowseFolder(path, MAX_PATH); });
    HWND dialog = WaitForWindow(L"Select installation folder");
    ASSERT_NE(dialog, nullptr);
    SetWindowTextW(GetDlgItem(dialog, 103), L"D:\\elsewhere");
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(INSTALL_TEST_HUNG_MS)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_STREQ(path, L"C:\\Kestravel");
}
