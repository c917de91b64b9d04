/*
 * Exercises the installer from its single decisions up to whole installs and uninstalls, run
 * against the registry, shell folders and command interpreter that Wine provides. Table-driven
 * tests feed the action walk, the administrator decision and the script quoting, and compare the
 * answers. The tests built on the fixture share one registry, so the product's keys are cleared
 * from both hives before and after each of them, and two must not run at once in the same Wine
 * prefix. An uninstall that finds a record blocks in its closing message box: such a test first
 * starts a thread that will answer it, then uninstalls, then collects the text shown.
 */
#include "base/os/win32/install/install.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <future>
#include <string>
#include <vector>

#include "base/os/win32/install/installint.h"
#include "base/os/win32/install/install_test.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/osreg.h"
#include "base/os/win32/ossign.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/files.h"
#include "testkit/linux.h"

namespace {

// Both keys start with a backslash because the tests put "HKLM" or "HKCU" straight in front of
// them for `wine reg query`.
const char UNINSTALL_KEY[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestravel";
const char FOLDER_KEY[] = "\\Software\\Tulvanic\\Kestravel";

// Replaces any file already at `path`. Inside this namespace the helper's name hides the Windows
// function, hence the `::` on the inner call; further down, the argument types tell the two apart.
void WriteFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The path comes back without a closing backslash, so callers add their own. A folder that cannot
// be found fails the test and gives an empty string.
std::wstring SpecialFolder(int id) {
    wchar_t path[MAX_PATH];
    EXPECT_TRUE(OsGetFolderPath(id, MAX_PATH, path));
    return path;
}

// The target and arguments of the link `path`, as the shell reads it.
std::wstring LinkTarget(const std::wstring& path) {
    // The shell link is a COM object, so COM has to be running on this thread before it is
    // created. Only the target is returned, and it stays empty when the link is missing or cannot
    // be read, which a comparison with the expected path then reports.
    CoInitialize(nullptr);
    std::wstring target;
    if (IShellLinkW* link = IInstallCreate<IShellLinkW>(CLSID_ShellLink, IID_IShellLinkW)) {
        if (IPersistFile* file = IInstallQuery<IPersistFile>(link, IID_IPersistFile)) {
            wchar_t text[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(path.c_str(), STGM_READ)) && SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, 0)))
                target = text;
            file->Release();
        }
        // Both interfaces have to be released before CoUninitialize, which may unload the code
        // behind them.
        link->Release();
    }
    CoUninitialize();
    return target;
}

// Clearing beforehand removes what an aborted run may have left behind; clearing afterwards keeps
// a failed test's record from being uninstalled by the next one.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: the registry folder that the clearing asks for is set up by
        // InstallInit.
        InstallTestInit();
        InstallTestClearRegistry();
        m_folder = TestScratchFolder();
    }
    void TearDown() override { InstallTestClearRegistry(); }

    // Ends with a backslash, so names are appended to it directly.
    std::wstring m_folder;
};

// An action that records what was asked of it.
class CRecordedAction : public CInstallAction {
public:
    // `succeeds` is what Do will answer. Do logs "+name" even when it is told to fail, so the log
    // shows attempts and not successes; Undo logs "-name". `log` is borrowed and has to outlive
    // the action.
    CRecordedAction(uint32_t flags, bool succeeds, std::string* log, char name)
        : CInstallAction(flags), m_succeeds(succeeds), m_log(log), m_name(name) {}
    bool Do() override {
        *m_log += std::string("+") + m_name;
        return m_succeeds;
    }
    void Undo() override { *m_log += std::string("-") + m_name; }

private:
    bool m_succeeds;
    std::string* m_log;
    char m_name;
};

}  // namespace

// Each case lists actions a, b, c and so on, and the log shows which of them were called. In the
// second case b, the machine action, fails while no scope is chosen: that selects the user scope
// instead of failing the walk, so c runs, d is skipped and e runs, giving "+a+b+c+e". In the
// fourth case a and b succeed, c is skipped, d succeeds and e fails for good: the rollback starts
// at e itself and passes over c, giving "-e-d-b-a".
TEST(InstallWalkTest, ScopeIsChosenByTheFirstScopedActionAndFailuresRollBack) {
    const uint32_t M = INSTALL_ACTION_MACHINE;
    const uint32_t U = INSTALL_ACTION_USER;
    const uint32_t O = INSTALL_ACTION_OPTIONAL;
    struct Step {
        uint32_t flags;
        bool succeeds;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;  // named a, b, c ... in order
        bool result;
        // The scope is checked for failed walks too, since the rollback depends on it.
        uint32_t scope;
        const char* log;
    };
    const Case cases[] = {
        {"per machine", {{0, true}, {M, true}, {U, true}, {M | O, true}, {U | O, true}}, true, M, "+a+b+d"},
        {"all-users key refused", {{0, true}, {M, false}, {U, true}, {M, true}, {U | O, true}}, true, U, "+a+b+c+e"},
        {"optional failure goes on", {{0, true}, {M, true}, {M | O, false}, {0, true}}, true, M, "+a+b+c+d"},
        {"a failure rolls back the chosen scope", {{0, true}, {M, true}, {U, true}, {M, true}, {M, false}, {0, true}},
         false, M, "+a+b+d+e-e-d-b-a"},
        {"per user rolls back the user's", {{0, true}, {M, false}, {U, true}, {0, false}}, false, U, "+a+b+c+d-d-c-a"},
    };
    for (const Case& c : cases) {
        std::string log;
        CInstallList list;
        char name = 'a';
        for (const Step& step : c.steps)
            list.Add<CRecordedAction>(step.flags, step.succeeds, &log, name++);
        uint32_t scope = 0;
        EXPECT_EQ(IInstallPerform(&list, &scope), c.result) << c.what;
        EXPECT_EQ(scope, c.scope) << c.what;
        // Undo of a failed action is harmless: it made nothing; it is called like any other.
        EXPECT_EQ(log, c.log) << c.what;
    }
}

// Expected decisions: before version 6.0 membership does not matter, and from 6.0 on a member may
// go ahead. A non-member gets the elevated restart when `lua` is 1, or whatever `lua` says from
// version 6.2 on: 6.1 with `lua` 0 is refused, 6.2 with `lua` 0 restarts. The last case is refused
// despite 6.2 and `lua` 1, because `isExe` is false.
TEST(InstallAdminTest, DecisionFollowsVersionRightsAndAccountControl) {
    struct Case {
        uint32_t major, minor;
        bool member;
        uint32_t lua;
        bool isExe;
        uint32_t decision;
    };
    const Case cases[] = {
        {5, 1, false, 0, true, INSTALL_ADMIN_OK},       {6, 0, true, 1, true, INSTALL_ADMIN_OK},
        {6, 0, false, 1, true, INSTALL_ADMIN_RESTART},  {6, 1, false, 0, true, INSTALL_ADMIN_REFUSE},
        {6, 0, false, 0, true, INSTALL_ADMIN_REFUSE},   {6, 2, false, 0, true, INSTALL_ADMIN_RESTART},
        {10, 0, false, 0, true, INSTALL_ADMIN_RESTART}, {6, 2, false, 1, false, INSTALL_ADMIN_REFUSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IInstallAdminDecision(c.major, c.minor, c.member, c.lua, c.isExe), c.decision)
            << c.major << "." << c.minor << " member " << c.member << " lua " << c.lua << " exe " << c.isExe;
}

TEST(InstallAdminTest, AnAdministratorUnderWineMayInstall) {
    // This test does not use the fixture, so it has to set the installer up itself; the call does
    // its work once per process, whichever test comes first.
    InstallTestInit();
    EXPECT_TRUE(InstallCheckAdmin());
}

// Percent signs are doubled, because a batch file expands variables and arguments even inside
// quotes. The other special characters pass unchanged, while a double quote or a line break makes
// the whole path refused, since either would end the quoted text.
TEST(InstallScriptTest, PathsAreEscapedForTheCommandInterpreter) {
    struct Case {
        const wchar_t* path;
        bool accepted;
        const wchar_t* quoted;
    };
    const Case cases[] = {
        {L"C:\\Games\\Kv.exe", true, L"C:\\Games\\Kv.exe"},
        {L"C:\\100%\\%PATH%\\Kv.exe", true, L"C:\\100%%\\%%PATH%%\\Kv.exe"},
        {L"C:\\a&b|c<d>e^f(g)!h!;i,j=k\\Kv.exe", true, L"C:\\a&b|c<d>e^f(g)!h!;i,j=k\\Kv.exe"},
        {L"C:\\%~dp0\\Kv.exe", true, L"C:\\%%~dp0\\Kv.exe"},
        {L"C:\\quote\"d\\Kv.exe", false, L""},
        {L"C:\\line\r\nbreak\\Kv.exe", false, L""},
    };
    for (const Case& c : cases) {
        wchar_t quoted[MAX_PATH * 2];
        ASSERT_EQ(IInstallScriptQuote(quoted, MAX_PATH * 2, c.path), c.accepted) << InstallTestUtf8(c.path);
        // Only the answer counts for a refused path; what the buffer then holds is not checked.
        if (c.accepted) {
            EXPECT_STREQ(quoted, c.quoted);
        }
    }
    // The path has 7 characters and would just fit with its terminator. With its four percent
    // signs doubled it needs 11 and a terminator, so this fails unless the bound is applied to the
    // escaped length.
    wchar_t small[8];
    EXPECT_FALSE(IInstallScriptQuote(small, 8, L"C:\\%%%%"));
}

// The command interpreter itself runs each script: it must delete exactly the named file, remove
// the emptied folder and itself, whatever special characters the paths hold.
TEST(InstallScriptTest, CommandInterpreterDeletesExactlyTheNamedFiles) {
    // Each name is used for the folder and again within the file name, so a script has to get it
    // right in both places.
    const wchar_t* const names[] = {
        L"plain",         L"with space",     L"100%",         L"%PATH%",      L"%~dp0",     L"a&b",
        L"x^y",           L"(paren)",        L"bang!x!",      L"semi;comma,eq=", L"quote'tick`", L"at@tilde~",
        L"[b]{c}+#$",     L"%%double%%",
    };
    std::wstring root = TestScratchFolder();
    // Taken by reference on purpose: the script's number below is the distance of `name` from the
    // start of the array, which a copy would not give.
    for (const wchar_t* const& name : names) {
        std::wstring folder = root + name + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << InstallTestUtf8(name);
        std::wstring exe = folder + L"Kv " + name + L".exe";
        WriteFile(exe, "MZ");
        // A decoy beside the folder that a wrong expansion could hit.
        std::wstring decoy = root + name + L".exe";
        WriteFile(decoy, "decoy");
        // The script's own name stays plain: the command line that starts it here is no script text.
        std::wstring script = root + L"script" + std::to_wstring(&name - names) + L".bat";
        char text[4096];
        ASSERT_TRUE(IInstallScriptText(text, sizeof(text), exe.c_str(), script.c_str())) << InstallTestUtf8(name);
        WriteFile(script, text);

        TestChild child;
        // With /s the interpreter strips just the first and last quote of what follows /c. The
        // doubled quotes therefore leave the script path with one pair around it, which it needs
        // if the scratch folder's path holds a space.
        ASSERT_TRUE(TestChildStart(&child, L"C:\\windows\\system32\\cmd.exe", L"/s /c \"\"" + script + L"\"\"", root));
        EXPECT_EQ(TestChildWait(&child, INSTALL_TEST_HUNG_MS), 0u) << InstallTestUtf8(name);
        EXPECT_FALSE(TestPathExists(exe)) << InstallTestUtf8(name);
        EXPECT_FALSE(TestPathExists(folder)) << InstallTestUtf8(name);
        EXPECT_FALSE(TestPathExists(script)) << InstallTestUtf8(name);
        // The script has ended by now, so a decoy that is still there was not hit at all.
        EXPECT_TRUE(TestPathExists(decoy)) << InstallTestUtf8(name);
    }
}

// Takes one installation through its whole life. The list is built and performed directly, because
// InstallRun would refuse the image: the test program carries no signature to match. The archive
// is written by hand after the install, since the uninstall deletes files only from a folder that
// holds it.
TEST_F(InstallTest, InstallRegistersTheProductAndUninstallRemovesExactlyWhatWasMade) {
    std::wstring folder = m_folder + L"Kestravel";
    std::wstring exe = folder + L"\\Kv.exe";
    const std::string image = "MZ image of the game";
    {
        // The list lives in this block only. It is gone before the uninstall starts, which shows
        // that the registry record alone is enough to find what has to be removed.
        CInstallList list;
        IInstallBuildList(&list, exe.c_str(), exe.c_str(), image.data(), uint32_t(image.size()), true);
        uint32_t scope = 0;
        ASSERT_TRUE(IInstallPerform(&list, &scope));
        EXPECT_EQ(scope, INSTALL_SCOPE_MACHINE);  // Wine's user may write the all-users keys
    }
    EXPECT_EQ(TestReadFile(exe), image);

    // What Windows and the uninstaller read, as Wine's own registry tool lists it.
    std::string exeText = InstallTestUtf8(exe);
    // The registry tool prints name, type and value with four spaces between them, and the
    // searches below rely on that layout.
    WineRegListing product = InstallTestRegQuery(std::string("HKLM") + FOLDER_KEY);
    ASSERT_TRUE(product.found);
    EXPECT_NE(product.text.find("Path    REG_SZ    " + exeText), std::string::npos) << product.text;
    // Only the presence of this value is checked, not its content.
    EXPECT_NE(product.text.find("Src    REG_SZ    "), std::string::npos) << product.text;
    WineRegListing uninstall = InstallTestRegQuery(std::string("HKLM") + UNINSTALL_KEY);
    ASSERT_TRUE(uninstall.found);
    EXPECT_NE(uninstall.text.find("DisplayName    REG_SZ    Kestravel"), std::string::npos) << uninstall.text;
    // The executable's path stands in quotes within the value, so a folder name with spaces is
    // still read as one program path.
    EXPECT_NE(uninstall.text.find("UninstallString    REG_SZ    \"" + exeText + "\" -uninstall"), std::string::npos)
        << uninstall.text;
    // The machine scope was chosen, so the user's actions must have been skipped: nothing in the
    // user's hive here, and no shortcut in the user's own Programs folder below.
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKCU") + FOLDER_KEY).found);

    // A per-machine install puts its shortcuts into the folders common to all users.
    std::wstring programs = SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\Kestravel\\";
    std::wstring desktop = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Kestravel.lnk";
    EXPECT_EQ(LinkTarget(programs + L"Kestravel.lnk"), exe);
    EXPECT_EQ(LinkTarget(desktop), exe);
    EXPECT_NE(TestReadFile(programs + L"Kestravel Web Site.url").find("URL=https://www.kestravel.example/"),
              std::string::npos);
    EXPECT_NE(TestReadFile(programs + L"Kestravel Support Web Site.url").find("URL=https://support.kestravel.example/"),
              std::string::npos);
    EXPECT_FALSE(TestPathExists(SpecialFolder(CSIDL_PROGRAMS) + L"\\Kestravel\\Kestravel.lnk"));

    // What the program makes as it runs, and a file of the player's own.
    WriteFile(folder + L"\\Kv.dat", "archive");
    WriteFile(folder + L"\\Kv.tmp", "");
    WriteFile(folder + L"\\Tulvanic.log", "log");
    WriteFile(folder + L"\\notes.txt", "mine");

    // Has to start before the uninstall, which does not return until somebody presses OK. The
    // future's get() then waits for the answering thread.
    std::future<std::wstring> box = InstallTestAnswerBox(L"Kestravel");
    InstallUninstall();
    EXPECT_EQ(box.get(), L"Uninstall Successful");

    for (const wchar_t* gone : {L"\\Kv.exe", L"\\Kv.dat", L"\\Kv.tmp", L"\\Tulvanic.log"})
        EXPECT_FALSE(TestPathExists(folder + gone)) << InstallTestUtf8(gone);
    // The player's file survives, and with it the folder, because only empty folders are removed.
    EXPECT_EQ(TestReadFile(folder + L"\\notes.txt"), "mine");
    EXPECT_FALSE(TestPathExists(programs + L"Kestravel.lnk"));
    EXPECT_FALSE(TestPathExists(programs + L"Kestravel Web Site.url"));
    EXPECT_FALSE(TestPathExists(programs + L"Kestravel Support Web Site.url"));
    EXPECT_FALSE(TestPathExists(desktop));
    EXPECT_TRUE(TestPathExists(programs));  // a shortcut folder stays
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKLM") + FOLDER_KEY).found);
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKLM") + UNINSTALL_KEY).found);
}

// A registry record alone does not permit deletion: the file has to be named "Kv.exe" and the
// archive has to lie beside it. Each case breaks one of these conditions. The uninstall still
// drops the record and reports success, but touches no file.
TEST_F(InstallTest, UninstallLeavesFilesAloneThatAreNotTheProducts) {
    struct Case {
        const wchar_t* exe;      // the file the registry names
        const wchar_t* archive;  // a file beside it, or null
    };
    const Case cases[] = {
        {L"victim.exe", L"Kv.dat"},  // another program's name
        {L"Kv.exe", nullptr},        // no archive beside it
    };
    for (const Case& c : cases) {
        std::wstring folder = TestScratchFolder();
        std::wstring exe = folder + c.exe;
        WriteFile(exe, "someone's program");
        // A log beside the executable is something a real uninstall would delete, so its survival
        // shows that the file patterns were held back too.
        WriteFile(folder + L"a.log", "someone's log");
        if (c.archive)
            WriteFile(folder + c.archive, "data");
        // The machine's record: the only one an uninstall with administrator rights reads.
        HKEY key = OsRegCreateKey(HKEY_LOCAL_MACHINE, InstallGetRegistryFolder(), KEY_ALL_ACCESS);
        OsRegSetString(key, L"Path", exe.c_str());
        OsRegCloseKey(key);

        std::future<std::wstring> box = InstallTestAnswerBox(L"Kestravel");
        InstallUninstall();
        EXPECT_EQ(box.get(), L"Uninstall Successful");
        EXPECT_EQ(TestReadFile(exe), "someone's program") << InstallTestUtf8(c.exe);
        EXPECT_EQ(TestReadFile(folder + L"a.log"), "someone's log");
        if (c.archive) {
            EXPECT_EQ(TestReadFile(folder + c.archive), "data");
        }
        // The record is gone although the files stayed, so the next case starts without it.
        EXPECT_FALSE(InstallTestRegQuery(std::string("HKLM") + FOLDER_KEY).found);
    }
}

// An uninstall with administrator rights (Wine's user holds them) trusts only the machine's
// record: any program the user runs can write the user's hive.
TEST_F(InstallTest, ElevatedUninstallTakesTheInstallationFromTheMachinesHiveOnly) {
    // Two complete installations that would both qualify for deletion; they differ only in the
    // hive that records them.
    std::wstring machine = m_folder + L"machine\\";
    std::wstring user = m_folder + L"user\\";
    for (const std::wstring& folder : {machine, user}) {
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        WriteFile(folder + L"Kv.exe", "MZ");
        WriteFile(folder + L"Kv.dat", "archive");
    }
    const struct {
        HKEY root;
        const std::wstring& folder;
    } records[] = {{HKEY_LOCAL_MACHINE, machine}, {HKEY_CURRENT_USER, user}};
    for (const auto& record : records) {
        HKEY key = OsRegCreateKey(record.root, InstallGetRegistryFolder(), KEY_ALL_ACCESS);
        OsRegSetString(key, L"Path", (record.folder + L"Kv.exe").c_str());
        OsRegCloseKey(key);
    }

    std::future<std::wstring> box = InstallTestAnswerBox(L"Kestravel");
    InstallUninstall();
    EXPECT_EQ(box.get(), L"Uninstall Successful");
    EXPECT_FALSE(TestPathExists(machine + L"Kv.exe"));
    EXPECT_FALSE(TestPathExists(machine + L"Kv.dat"));
    EXPECT_EQ(TestReadFile(user + L"Kv.exe"), "MZ");
    EXPECT_EQ(TestReadFile(user + L"Kv.dat"), "archive");
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKLM") + FOLDER_KEY).found);
    // The user's record is removed as well, even though the files it names were left alone.
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKCU") + FOLDER_KEY).found);
}

// What an uninstall deletes it reaches by the recorded path itself: through an install folder
// that leads elsewhere (a link, made here on the Linux side), the files there stay.
TEST_F(InstallTest, UninstallDeletesNothingThroughAFolderThatLeadsElsewhere) {
    std::wstring elsewhere = m_folder + L"elsewhere\\";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    // All four names are ones that an uninstall deletes in a genuine install folder, so only the
    // link can be what saves them.
    for (const wchar_t* name : {L"Kv.exe", L"Kv.dat", L"Kv.tmp", L"other.log"})
        WriteFile(elsewhere + name, "kept");
    std::wstring folder = m_folder + L"Kestravel";
    LinuxResult linked = LinuxRun({"coreutils"}, "ln -s " + LinuxQuote(LinuxPathOf(elsewhere)) + " " +
                                                     LinuxQuote(LinuxPathOf(m_folder) + "/Kestravel"));
    ASSERT_EQ(linked.exitCode, 0) << linked.err;
    // Proves that the link really leads to the other folder under Wine. Without this the test
    // could pass merely because the recorded path reached nothing.
    ASSERT_EQ(TestReadFile(folder + L"\\other.log"), "kept");
    HKEY key = OsRegCreateKey(HKEY_LOCAL_MACHINE, InstallGetRegistryFolder(), KEY_ALL_ACCESS);
    OsRegSetString(key, L"Path", (folder + L"\\Kv.exe").c_str());
    OsRegCloseKey(key);

    std::future<std::wstring> box = InstallTestAnswerBox(L"Kestravel");
    InstallUninstall();
    EXPECT_EQ(box.get(), L"Uninstall Successful");
    // The handle's final path names the folder "elsewhere" while the recorded path says
    // "Kestravel"; that mismatch makes IInstallDeleteFile refuse.
    for (const wchar_t* name : {L"Kv.exe", L"Kv.dat", L"Kv.tmp", L"other.log"})
        EXPECT_EQ(TestReadFile(elsewhere + name), "kept") << InstallTestUtf8(name);
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKLM") + FOLDER_KEY).found);
}

TEST_F(InstallTest, UninstallWithoutARecordedInstallationDoesNothing) {
    // No message box either: it would wait for an answer here.
    InstallUninstall();
    // The fixture cleared the record beforehand; looking for one must not create the key.
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKLM") + FOLDER_KEY).found);
}

namespace {

// Kept at file level because the hook is a plain function without a context argument.
std::wstring s_checkedCopy;

void NoteCheckedCopy(const wchar_t* path) {
    s_checkedCopy = path;
}

}  // namespace

// The image is checked on the system layer's copy of its own (whose safety its own tests show)
// before anything is installed; the test program is not signed, so it takes no image at all.
TEST_F(InstallTest, RunRefusesAnImageNotSignedLikeTheProgram) {
    std::wstring folder = m_folder + L"Kestravel";
    std::wstring exe = folder + L"\\Kv.exe";
    const std::string image = "MZ not signed";
    s_checkedCopy.clear();
    // The hook stays in force for the whole process, so it is taken out again right after the
    // call, before other tests can run into it.
    OsSignTestSetCopyHook(NoteCheckedCopy);
    EXPECT_FALSE(InstallRun(image.data(), uint32_t(image.size()), exe.c_str(), false));
    OsSignTestSetCopyHook(nullptr);
    // A noted path shows that the refusal came after the copy was made and not from some earlier
    // failure. The copy itself must be gone again.
    EXPECT_FALSE(s_checkedCopy.empty());
    EXPECT_FALSE(TestPathExists(s_checkedCopy));
    // Not even the folder exists: the image was refused before the first install action ran.
    EXPECT_FALSE(TestPathExists(folder));
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKLM") + FOLDER_KEY).found);
    EXPECT_FALSE(InstallTestRegQuery(std::string("HKCU") + FOLDER_KEY).found);
}

// Expects the rule for Windows Vista and later, so Wine has to report such a version.
TEST(InstallPathTest, UserDataFolderIsTheProductFolderInDocuments) {
    InstallTestInit();
    wchar_t path[MAX_PATH];
    InstallGetUserDataPath(path, MAX_PATH);
    EXPECT_EQ(std::wstring(path), SpecialFolder(CSIDL_PERSONAL) + L"\\Kestravel");
}

TEST(InstallPathTest, StringsAreWidenedAndAnIndexPastTheTableIsFatal) {
    InstallTestInit();
    wchar_t text[64];
    EXPECT_STREQ(InStrGetWide(INSTALL_STR_UNINSTALLED, 64, text), L"Uninstall Successful");
    EXPECT_STREQ(IInStrGetLocalizedGameName(), L"Kestravel");
    // INSTALL_STRINGS is 15 and the valid indexes run from 0 to 14, so this is the first one past
    // the table.
    EXPECT_ASSERTION(InStrGet(INSTALL_STRINGS), "index < arrsize(s_installStrings)");
}
