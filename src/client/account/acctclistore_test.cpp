// The build-template store under Wine: template files that Python writes and reads, listed,
// read, saved, renamed and deleted, and the names the store refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/os/win32/osapp.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/prop.h"
#include "client/account/accountcli.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

// Checks the template store against real files: the tests lay out a scratch folder through Python,
// call the store, then compare its answers, the bytes on disk and the frame messages it sent. A
// listener frame notes messages through this pointer into the running test's list, which Take
// hands over and empties. The data folder is set before the store is asked for its skill folder,
// and the property context and frame root are set up before the listener.
std::vector<std::string>* s_storeHeard = nullptr;

// Notes a message as its last hex digit and the first word of its data, so 0x10000004 with a first
// word of 0 becomes "4 0". Other messages, and those that arrive while no list is set, go to the
// default handler.
uint32_t StoreListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!s_storeHeard || hdr->msgId < 0x10000002 || hdr->msgId > 0x10000005)
        return FrameDefProc(hdr, data, result);
    s_storeHeard->push_back(std::to_string(hdr->msgId & 0xF) + " " +
                            std::to_string(*static_cast<const uint32_t*>(data)));
    return 0;
}

// Cuts each character to one byte, which suits the ASCII names and codes used here but would
// mangle wider characters.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

// Skill(1) encodes to this text, and reading it back gives a primary profession of 1.
const char* const EMPTY_SKILL_CODE = "OQAAAAAAAAAAAAAA";

class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so the path is worked out once and shared by the tests of a run; files left by
        // an earlier test would otherwise show up in the next.
        static const std::wstring dataDir = TestScratchFolder() + L"user";
        OsSetDataDir(dataDir.c_str());
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, StoreListenProc, nullptr, nullptr);
        for (uint32_t msg = 0x10000002; msg <= 0x10000005; ++msg)
            FrameSubscribe(m_listener, msg);
        s_storeHeard = &m_heard;
        wchar_t folder[MAX_PATH];
        AccountCliTemplateGetFolder(ACCOUNT_TEMPLATE_TYPE_SKILL, 0, folder);
        PathCreateDirectory(folder, PATH_DIR_ALL);
        // find and Python need the Linux form of the Windows path. With -mindepth 1 the clean-up
        // spares the folder itself.
        m_skills = LinuxPathOf(folder);
        // Each test starts from an empty folder.
        Shell("find " + LinuxQuote(m_skills) + " -mindepth 1 -delete");
    }
    void TearDown() override {
        // Unloading sends messages, so it comes first, while the context and the listener still
        // exist.
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_EQUIP);
        // From here the listener passes everything to the default handler, so nothing more reaches
        // the list while the frames are torn down.
        s_storeHeard = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // A non-zero exit fails the test and prints the command with its error output, but the test
    // runs on with whatever text came back.
    static std::string Shell(const std::string& command) {
        LinuxResult result = LinuxRun({"python3"}, command);
        EXPECT_EQ(result.exitCode, 0) << command << result.err;
        return result.out;
    }
    // Writes files below the skill folder: relative path, contents.
    void WriteFiles(const std::map<std::string, std::string>& files) {
        // One Python program writes all the files. It creates parent folders as needed, for
        // "Sub/Deeper/Ice.txt" both levels, and opens the files in binary mode so that "\r\n"
        // reaches the disk unchanged.
        std::string script = "import os, sys\nroot = sys.argv[1]\n";
        for (const auto& file : files) {
            script += "p = os.path.join(root, " + Py(file.first) +
                      ")\n"
                      "os.makedirs(os.path.dirname(p), exist_ok=True)\n"
                      "open(p, 'wb').write(" +
                      Py(file.second) + ".encode())\n";
        }
        Shell("/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(m_skills));
    }
    // The skill folder's files with their contents, "path=contents" a line, sorted.
    std::string Files() {
        // repr prints the bytes as b'...', which makes a stray line end or blank visible in a
        // comparison. Folders without files leave no trace in the result.
        const char* script =
            "import os, sys\n"
            "root = sys.argv[1]\n"
            "for d, _, names in sorted(os.walk(root)):\n"
            "    for n in sorted(names):\n"
            "        p = os.path.join(d, n)\n"
            "        print(os.path.relpath(p, root) + '=' + repr(open(p, 'rb').read()))\n";
        return Shell("/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(m_skills));
    }
    // Makes a single-quoted Python literal. Quotes and backslashes get a backslash and line ends
    // become \r and \n, since a raw line end inside the quotes would be a syntax error: a'b turns
    // into 'a\'b'.
    static std::string Py(const std::string& text) {
        std::string out = "'";
        for (char ch : text) {
            if (ch == '\'' || ch == '\\')
                out += '\\';
            if (ch == '\r')
                out += "\\r";
            else if (ch == '\n')
                out += "\\n";
            else
                out += ch;
        }
        return out + "'";
    }
    // The templates (full names) and folders listed inside `filter`.
    static std::vector<std::string> Templates(const wchar_t* filter) {
        std::vector<std::string> out;
        // Zero starts the walk; after that the id of the last hit is handed back in to get the
        // next one. The order is the store's own, so tests with several names sort them.
        uint32_t id = 0;
        while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, filter, &id))
            out.push_back(Narrow(AccountCliTemplateGetName(id)));
        return out;
    }
    static std::vector<std::string> Dirs(const wchar_t* filter) {
        std::vector<std::string> out;
        uint32_t id = 0;
        while (AccountCliTemplateDirEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, filter, &id))
            out.push_back(Narrow(AccountCliTemplateDirGetPath(id)));
        return out;
    }
    // Compares case-sensitively and looks only in the folder given by the filter, by default the
    // top one. Zero means not found, which is also the value that starts a walk.
    static uint32_t FindId(const char* shortName, const wchar_t* filter = L"") {
        uint32_t id = 0;
        while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, filter, &id)) {
            if (Narrow(AccountCliTemplateGetName(id)) == shortName)
                return id;
        }
        return 0;
    }
    static AccountTemplateDataSkill Skill(uint32_t primary) {
        AccountTemplateDataSkill data = {};
        data.profPrimary = primary;
        return data;
    }
    // Swapping empties the list in place, so the listener's pointer to it stays valid and the next
    // call returns only what came later.
    std::vector<std::string> Take() {
        std::vector<std::string> heard;
        heard.swap(m_heard);
        return heard;
    }

    std::string m_skills;
    PropContext* m_context = nullptr;

private:
    uint32_t m_listener = 0;
    std::vector<std::string> m_heard;
};

using Names = std::vector<std::string>;

}  // namespace

// Dots and outer blanks vanish from listed names, so "a.b.txt" shows as "ab" and " .x.txt" as "x",
// while notes.doc is not listed.
TEST_F(AccountStoreTest, FilesAreListedByTheirFilteredNamesOnceUntilUnloaded) {
    WriteFiles({{"a.b.txt", EMPTY_SKILL_CODE},
                {" .x.txt", EMPTY_SKILL_CODE},
                {"Sub/Fire.txt", EMPTY_SKILL_CODE},
                {"Sub/Deeper/Ice.txt", EMPTY_SKILL_CODE},
                {"notes.doc", "x"}});
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL), 1u);
    // The whole load is announced by one message, not one for each file.
    EXPECT_EQ(Take(), (Names{"4 0"}));
    Names top = Templates(L"");
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (Names{"ab", "x"}));
    EXPECT_EQ(Templates(L"Sub\\"), (Names{"Fire"}));
    EXPECT_EQ(Templates(L"Sub\\Deeper\\"), (Names{"Ice"}));
    // Folders are listed one level at a time but named by their full path, hence "Sub\Deeper"
    // below.
    EXPECT_EQ(Dirs(L""), (Names{"Sub"}));
    EXPECT_EQ(Dirs(L"Sub\\"), (Names{"Sub\\Deeper"}));
    // A second load without an unload must not list the same files twice.
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(Templates(L"").size(), 2u);
    AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
    // This covers everything since the last Take, the second load included: four messages, as many
    // as the templates ab, x, Fire and Ice.
    EXPECT_EQ(Take().size(), 4u);
    EXPECT_EQ(Templates(L"").size(), 0u);
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(Templates(L"").size(), 2u);
}

TEST_F(AccountStoreTest, SavingWritesTheCodeAloneAndASecondSaveChangesTheTemplate) {
    uint32_t error = 0;
    EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Fire", Skill(1), &error), 1u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
    const uint32_t id = FindId("Fire");
    // Names match regardless of case, so this updates the first template under its old id: message
    // 2 for the new template, then 5 for the change. The file keeps the spelling "Fire".
    EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"fIRE", Skill(2), &error), 1u);
    EXPECT_EQ(Take(), (Names{"2 " + std::to_string(id), "5 " + std::to_string(id)}));
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(Skill(2), &code);
    // The file holds the bare code, with no line end after it.
    EXPECT_EQ(Files(), "Fire.txt=b'" + Narrow(code.Ptr()) + "'\n");
    AccountTemplateDataSkill data = {};
    EXPECT_EQ(AccountCliTemplateGetSkill(id, &data, &error), 1u);
    EXPECT_EQ(data.profPrimary, 2u);
    // Parts are trimmed; a device name saves nothing.
    EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Sub \\Fire", Skill(1), &error), 1u);
    EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"nul", Skill(1), &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NAME);
    // A device name is refused in any part of the path, and after trimming, so the blank behind
    // "Aux" does not help.
    EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Sub\\Aux ", Skill(1), &error), 0u);
    // Nothing is left of this name once dots and blanks are gone, which counts as a name error
    // too.
    EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L" ...", Skill(1), &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NAME);
    // The refused saves left no file behind, and the accepted one created the folder "Sub" under
    // its trimmed name.
    EXPECT_EQ(Files(), "Fire.txt=b'" + Narrow(code.Ptr()) + "'\nSub/Fire.txt=b'" + EMPTY_SKILL_CODE + "'\n");
}

TEST_F(AccountStoreTest, ReadingTakesTheCodeUpToItsEndAndRefusesTheOtherKind) {
    WriteFiles({{"Crlf.txt", std::string(EMPTY_SKILL_CODE) + "\r\n"}, {"Gear.txt", "PkZUBaOA"}, {"Bad.txt", "!"}});
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountTemplateDataSkill data = {};
    uint32_t error = 0;
    EXPECT_EQ(AccountCliTemplateGetSkill(FindId("Crlf"), &data, &error), 1u);
    EXPECT_EQ(data.profPrimary, 1u);
    EXPECT_EQ(AccountCliTemplateGetSkill(FindId("Gear"), &data, &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_INVALID);
    EXPECT_EQ(AccountCliTemplateGetSkill(FindId("Bad"), &data, &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_INVALID);
    // With the file gone the error changes from invalid to file, so the earlier refusal was not
    // remembered.
    Shell("rm " + LinuxQuote(m_skills + "/Gear.txt"));
    EXPECT_EQ(AccountCliTemplateGetSkill(FindId("Gear"), &data, &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_FILE);
}

TEST_F(AccountStoreTest, RenamingKeepsTheDataAndNeverOverwrites) {
    WriteFiles({{"Old.txt", "OQAAAAAAAAAAAAAA"}, {"Taken.txt", "OgAAAAAAAAAAAAAA"}});
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Take();
    uint32_t error = 0;
    // The target exists, so the rename fails with a file error and both files stay as they were.
    EXPECT_EQ(AccountCliTemplateRename(FindId("Old"), L"Taken", &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_FILE);
    EXPECT_EQ(AccountCliTemplateRename(FindId("Old"), L". . .", &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NAME);
    EXPECT_NE(FindId("Old"), 0u);
    // Never read before, the template still moves with its data.
    const uint32_t old = FindId("Old");
    EXPECT_EQ(AccountCliTemplateRename(old, L"New", &error), 1u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
    const uint32_t renamed = FindId("New");
    // A rename gives the template a new id. The new one is announced before the old one goes, so
    // whoever holds the old id has to switch.
    EXPECT_EQ(Take(), (Names{"2 " + std::to_string(renamed), "3 " + std::to_string(old)}));
    EXPECT_EQ(Files(), "New.txt=b'OQAAAAAAAAAAAAAA'\nTaken.txt=b'OgAAAAAAAAAAAAAA'\n");
    EXPECT_EQ(AccountCliTemplateDelete(renamed, &error), 1u);
    EXPECT_EQ(Take(), (Names{"3 " + std::to_string(renamed)}));
    EXPECT_EQ(Files(), "Taken.txt=b'OgAAAAAAAAAAAAAA'\n");
}

TEST_F(AccountStoreTest, TheNameFilter) {
    // Dots go before device names are looked for, so "nul.txt" passes as "nultxt". Empty parts are
    // dropped, and one device name, as in "Sub\Lpt9", refuses the whole path.
    const struct {
        const wchar_t* name;
        const wchar_t* filtered;
    } cases[] = {
        {L"  ..a.b", L"ab"},      {L"a*:/<>|\"?b", L"ab"}, {L"Sub \\ Fire ", L"Sub\\Fire"},
        {L"\\\\Fire", L"Fire"},   {L"COM1", L""},          {L"Sub\\Lpt9", L""},
        {L"console", L"console"}, {L"nul.txt", L"nultxt"}, {L". .", L""},
    };
    for (const auto& c : cases) {
        wchar_t out[260];
        const bool accepted = AccountTemplateFilterName(out, 260, c.name);
        EXPECT_EQ(Narrow(out), Narrow(c.filtered)) << Narrow(c.name);
        // The filter returns false exactly when the result is empty, and even then leaves a
        // terminated string in the buffer.
        EXPECT_EQ(accepted, c.filtered[0] != 0) << Narrow(c.name);
    }
    wchar_t small[4];
    // The size counts the terminator: four places hold "abc". A name cut short is still accepted.
    EXPECT_TRUE(AccountTemplateFilterName(small, 4, L"abcdef"));
    EXPECT_EQ(Narrow(small), "abc");
}

TEST_F(AccountStoreTest, TheEndOfTheAccountClientDeletesEveryTemplate) {
    // The store's data belongs to the property context, so a second context gets its own store and
    // can be ended in the middle of a test.
    PropContext* inner = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(inner);
    uint32_t error;
    AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"One", Skill(1), &error);
    AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Two", Skill(1), &error);
    Take();
    // The fixture's context is made current again before the inner one goes, as TearDown expects
    // it.
    PropContextSet(m_context);
    PropContextDestroy(inner);
    // Ids in the new context start at 1 and follow the order of saving.
    EXPECT_EQ(Take(), (Names{"3 1", "3 2"}));
}
