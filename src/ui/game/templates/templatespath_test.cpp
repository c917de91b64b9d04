// The template list's folder paths, and the names built in them landing as files inside the
// type's template folder whatever the player types, as Python walks the data folder.
#include "ui/game/templates/templatespath.h"

#include <gtest/gtest.h>

#include <string>

#include "base/os/win32/osapp.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/prop.h"
#include "client/account/accountcli.h"
#include "engine/frame/frameint.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

// Checks the folder paths first as plain text, then by their effect on disk. The text tests enter
// and leave folders and try paths that point outside. The last test saves skill templates under
// hostile names through the account client, then lists the data folder with a separate Python
// program, so the result doesn't rest on the code being tested. It needs a property context and a
// root frame, set up before the first save and taken down at the end.
std::string PathNarrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

}  // namespace

TEST(TemplatesPathTest, EnteringAndLeavingFoldersEndsAtTheTop) {
    wchar_t path[TEMPLATES_PATH_CHARS];
    TemplatesPathSetRoot(path);
    EXPECT_STREQ(TemplatesPathFilter(path), L"");
    ASSERT_TRUE(TemplatesPathEnter(path, L"Sub\\Inner"));
    EXPECT_STREQ(path, L"Sub\\Inner\\");
    EXPECT_STREQ(TemplatesPathFilter(path), L"Sub\\Inner\\");
    TemplatesPathParent(path);
    EXPECT_STREQ(path, L"Sub\\");
    TemplatesPathParent(path);
    EXPECT_TRUE(TemplatesPathIsRoot(path));
    // Going up once more from the top must change nothing.
    TemplatesPathParent(path);
    EXPECT_TRUE(TemplatesPathIsRoot(path));
}

// Folder paths that would leave the template folder are filtered or refused, leaving the path.
TEST(TemplatesPathTest, FoldersOutsideTheTemplatesCannotBeEntered) {
    const struct {
        const wchar_t* dir;
        const wchar_t* path;
    } cases[] = {
        {L"..\\..\\Windows", L"Windows\\"},
        {L"C:\\Users", L"C\\Users\\"},
        {L"\\\\server\\share", L"server\\share\\"},
        {L"/etc/x", L"etcx\\"},
        {L"..", L"\\"},
        {L"Sub\\NUL", L"\\"},
    };
    for (const auto& c : cases) {
        wchar_t path[TEMPLATES_PATH_CHARS];
        TemplatesPathSetRoot(path);
        // The return value is left aside, since path shows the outcome: each case starts at the
        // root, so a refused folder such as ".." or "Sub\NUL" leaves "\" behind.
        TemplatesPathEnter(path, c.dir);
        EXPECT_STREQ(path, c.path) << PathNarrow(c.dir);
    }
    wchar_t path[TEMPLATES_PATH_CHARS];
    TemplatesPathSetRoot(path);
    // 259 characters would fit the buffer with a terminator, but the closing backslash brings the
    // need to 261, one more than there is.
    const std::wstring tooLong(TEMPLATES_PATH_CHARS - 1, L'a');
    EXPECT_FALSE(TemplatesPathEnter(path, tooLong.c_str()));
    EXPECT_TRUE(TemplatesPathIsRoot(path));
}

// Saving under names built in a folder puts every file inside the type's folder.
TEST(TemplatesPathTest, SavedNamesStayInsideTheTemplateFolder) {
    // The data folder is set once for the program; this test starts by emptying it.
    static const std::wstring chosen = TestScratchFolder() + L"templatesuser";
    OsSetDataDir(chosen.c_str());
    wchar_t dataDirBuffer[MAX_PATH];
    // The folder is read back, so that emptying and listing work on the one the program really
    // uses.
    OsGetDataDir(MAX_PATH, dataDirBuffer);
    const std::wstring dataDir = dataDirBuffer;
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    IFrameUiScaleUpdate(1024, 768);
    IFrameRootCreate();
    const std::string linuxDataDir = LinuxPathOf(dataDir);
    ASSERT_FALSE(linuxDataDir.empty());
    // Files of an earlier run would show up in the listing, which is compared as a whole. With
    // -mindepth 1 the data folder itself stays.
    LinuxResult emptied = LinuxRun({}, "find " + LinuxQuote(linuxDataDir) + " -mindepth 1 -delete");
    ASSERT_EQ(emptied.exitCode, 0) << emptied.err;

    wchar_t path[TEMPLATES_PATH_CHARS];
    TemplatesPathSetRoot(path);
    ASSERT_TRUE(TemplatesPathEnter(path, L"Sub"));
    AccountTemplateDataSkill data = {};
    data.profPrimary = 1;
    const wchar_t* const names[] = {L"..\\..\\..\\escaped", L"C:\\drive", L"\\rooted", L"\\\\server\\share\\unc",
                                    L"Inner\\..\\..\\up",   L"plain",     L"CON",      L"..",
                                    L"a/../../slash"};
    for (const wchar_t* name : names) {
        wchar_t joined[TEMPLATES_PATH_CHARS];
        // "CON" and ".." are refused here and never saved, so nine names lead to seven files.
        if (!TemplatesPathJoin(path, name, joined, TEMPLATES_PATH_CHARS))
            continue;
        uint32_t error = 0;
        EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, joined, data, &error), 1u)
            << PathNarrow(name);
    }
    // Prints each file relative to the data folder, so a file that landed elsewhere inside it
    // would show too. Sorting makes the order independent of the walk; capitals come before small
    // letters, which puts "Inner" ahead of "aslash".
    const char* script =
        "import os, sys\n"
        "root = sys.argv[1]\n"
        "found = [os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names]\n"
        "print('\\n'.join(sorted(found)))\n";
    LinuxResult result =
        LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(linuxDataDir));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Each file is under Sub, the folder entered above. "C:\drive" loses only its colon and
    // becomes a folder C, while forward slashes make no folders, so "a/../../slash" ends as the
    // single name "aslash".
    EXPECT_EQ(result.out,
              "Templates/Skills/Sub/C/drive.txt\n"
              "Templates/Skills/Sub/Inner/up.txt\n"
              "Templates/Skills/Sub/aslash.txt\n"
              "Templates/Skills/Sub/escaped.txt\n"
              "Templates/Skills/Sub/plain.txt\n"
              "Templates/Skills/Sub/rooted.txt\n"
              "Templates/Skills/Sub/server/share/unc.txt\n");

    AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
    IFrameRootDestroy();
    IFrameReleaseParkedIds();
    // The context is detached before it is destroyed, so the current one never points to a context
    // that is gone.
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
