// tools/forms/formcheck.py, the check that ties the forms the code loads to the form file: on the
// tree as it stands, and with copies of its form file and list of forms without a section, or a
// source of its own, with one thing changed.
#include <gtest/gtest.h>

#include <string>

#include "testkit/linux.h"

namespace {

const std::string ROOT = KV_SOURCE_ROOT;

struct FormCase {
    const char* change;  // shell commands run where the copies are, in forms/ and tree/src/
    bool ownTree;        // the check reads tree/ (the list of forms and the changed sources)
    const char* fault;
};

const FormCase FORM_CASES[] = {
    // A section deleted: the gold edit's form, up to the blank line after it.
    {"sed -i '/^\\[GmGoldEdit\\]/,/^$/d' forms/forms.ini", false,
     "src/ui/uiforms.h: form GmGoldEdit has no section in tools/forms/forms.ini and no layout of its own"},
    {"printf '[Stray]\\r\\nDefSize=10,10\\r\\n' >>forms/forms.ini", false,
     "tools/forms/forms.ini: section [Stray] is loaded by nothing"},
    {"printf '[gmgoldedit]\\nDefSize=10,10\\n' >>forms/forms.ini", false,
     "tools/forms/forms.ini: section [GmGoldEdit] is there twice"},
    {"echo GmGoldEdit >>forms/unlaid.txt", false,
     "tools/forms/unlaid.txt: GmGoldEdit has its section now; take it off the list"},
    {"echo NoSuchForm >>forms/unlaid.txt", false, "tools/forms/unlaid.txt: NoSuchForm is no form of src/ui/uiforms.h"},
    // A load that names its form itself.
    {"printf '\\nvoid F() {\\n    FrameLoadForm(0,\\n                  L\"Stray\");\\n}\\n' >tree/src/extra.cpp", true,
     "src/extra.cpp:3: a form named by a string of its own; name it in src/ui/uiforms.h"},
};

LinuxResult Check(const FormCase& c) {
    std::string copies = "set -e\nmkdir -p forms tree/src/ui\ncp " + LinuxQuote(ROOT + "/tools/forms/forms.ini") + " " +
                         LinuxQuote(ROOT + "/tools/forms/unlaid.txt") + " forms/\ncp " +
                         LinuxQuote(ROOT + "/src/ui/uiforms.h") + " tree/src/ui/\n";
    std::string check = "python3 " + LinuxQuote(ROOT + "/tools/forms/formcheck.py") + " " +
                        (c.ownTree ? std::string("tree") : LinuxQuote(ROOT)) + " forms";
    return LinuxRun({"python3", "coreutils", "sed"}, copies + c.change + "\nset +e\n" + check);
}

}  // namespace

TEST(FormCheckTest, EveryFormTheCodeLoadsHasItsSectionAndEverySectionIsLoaded) {
    LinuxResult result = Check({"true", false, nullptr});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(FormCheckTest, EachGapBetweenCodeAndFormFileFailsTheCheck) {
    for (const FormCase& c : FORM_CASES) {
        SCOPED_TRACE(c.change);
        LinuxResult result = Check(c);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.out.find(c.fault), std::string::npos) << result.out;
    }
}
