// scripts/doc-paths, the check scripts/test runs on the paths README.md and docs/ name, against small
// trees made for each case and against the real tree.
#include <gtest/gtest.h>

#include <string>

#include "testkit/linux.h"

namespace {

// The files every fixture tree holds.
const char* const FIXTURE_FILES[] = {
    "scripts/run",
    "src/engine/gr/dx9/dx9shader.h",
    "src/engine/const/constdata_skill.cpp",
    "tools/peers/kvproto.py",
};

struct DocCase {
    const char* page;  // the page of the fixture tree that holds `text`
    const char* text;
    const char* missing;  // what the check names as missing, with the page and line; null when it passes
};

const DocCase DOC_CASES[] = {
    // From the root, from src/ for a module, by a bare file name anywhere, by a wildcard.
    {"README.md", "`scripts/run`, `src/engine/gr/dx9/` and `tools/peers`", nullptr},
    {"README.md", "the back end `engine/gr/dx9` (`dx9shader.h`)", nullptr},
    {"README.md", "`kvproto.py` codes them", nullptr},
    {"README.md", "`constdata_*.cpp` and `src/engine/const/*.cpp`", nullptr},
    {"README.md", "see `scripts/walk`", "README.md:1: `scripts/walk`"},
    {"README.md", "intro\n\nthe back end `engine/gr/dx10`", "README.md:3: `engine/gr/dx10`"},
    {"README.md", "`kvcodec.py` codes them", "README.md:1: `kvcodec.py`"},
    {"README.md", "`constgen_*.cpp`", "README.md:1: `constgen_*.cpp`"},
    {"README.md", "`src/engine/gr/*.py`", "README.md:1: `src/engine/gr/*.py`"},
    {"docs/layout.md", "- `engine/gr/dx9` \xe2\x80\x94 the back end\n- `engine/gr/img` \xe2\x80\x94 images",
     "docs/layout.md:2: `engine/gr/img`"},
    // Not paths of the tree: command lines (also across a line break), placeholders, include
    // spellings, options, files the program writes or reads at run time, build outputs, code blocks.
    {"README.md", "`python3 tools/gen.py >\n  src/gen.cpp` and `kv_archput <archive> <id> <file>`", nullptr},
    {"README.md", "`tools/standin/<name>/`, `testkit/...`, `\"../x.h\"`, `--game-script`", nullptr},
    {"README.md", "`Kv.dat`, `Screens\\kv001.jpg`, `build/run/road-*.png`, `http://example.com/a`", nullptr},
    {"docs/testing.md", "```\nscripts/gone\n```\n\n    src/gone.cpp", nullptr},
};

// The command that runs the check over the tree at `root`.
std::string DocPaths(const std::string& root) {
    return "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/scripts/doc-paths") + " " + LinuxQuote(root);
}

// A command that makes the fixture tree with `page` holding `text`, then runs the check over it.
std::string CheckFixture(const std::string& page, const std::string& text) {
    std::string command = "set -e\nmkdir -p docs\n";
    for (const char* file : FIXTURE_FILES)
        command += "mkdir -p $(dirname " + std::string(file) + ") && touch " + file + "\n";
    command += "printf '%s\\n' " + LinuxQuote(text) + " >" + LinuxQuote(page) + "\nset +e\n";
    return command + DocPaths(".");
}

}  // namespace

TEST(DocPathsTest, EveryNamedPathMustExistAndOnlyPathsAreJudged) {
    for (const DocCase& c : DOC_CASES) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.text);
        LinuxResult result = LinuxRun({"python3", "coreutils"}, CheckFixture(c.page, c.text));
        if (!c.missing) {
            EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.out.find(c.missing), std::string::npos) << result.out;
    }
}

TEST(DocPathsTest, AFileRemovedFromTheTreeFailsThePageThatNamesIt) {
    LinuxResult result = LinuxRun({"python3", "coreutils"},
                                  CheckFixture("README.md", "the shader objects: `src/engine/gr/dx9/dx9shader.h`") +
                                      " && echo passed && rm src/engine/gr/dx9/dx9shader.h && " + DocPaths("."));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("passed\nREADME.md:1: `src/engine/gr/dx9/dx9shader.h`"), std::string::npos) << result.out;
}

TEST(DocPathsTest, TheRealTreeNamesOnlyPathsThatExist) {
    LinuxResult result = LinuxRun({"python3"}, DocPaths(KV_SOURCE_ROOT));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}
