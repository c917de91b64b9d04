// The dependency manifest's parser and expansion, and the acknowledgement window's rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/filecli/fc_test.h"
#include "engine/net/filecli/fcint.h"
#include "testkit/fuzz.h"

namespace {

// Feeds manifests built in memory to the parser and the expansion, and scripted and pseudo-random
// round trips to the window rule. Parse and Expand adapt standard containers to the engine's
// calls. Expansion with dependencies must only follow a parse that answered FC_MANIFEST_OK,
// because it asserts that each dependency has a record. Each test builds its own manifest or
// window state, so the loaded manifest behind the lock is not involved.
uint32_t Parse(const std::string& bytes, FcManifest* manifest) {
    return IFcManifestParse(bytes.data(), uint32_t(bytes.size()), manifest);
}

// Keeps only the base ids, in output order, so one vector comparison checks placement, omissions
// and repeats together.
std::vector<uint32_t> Expand(FcManifest& manifest, const std::vector<uint32_t>& bases, bool withDeps) {
    TArray<FcFilePair> pairs;
    IFcManifestExpand(manifest, bases.data(), uint32_t(bases.size()), withDeps, &pairs);
    std::vector<uint32_t> bases2;
    for (const FcFilePair& pair : pairs)
        bases2.push_back(pair.baseId);
    return bases2;
}

TEST(FcManifestTest, ParseErrorsNameWhatIsWrong) {
    // The zero word a manifest must open with; alone it is a valid manifest without records.
    const std::string head = TestWord(0);
    // On the wire a record is file id, base id, dependencies, then 0. So {7, 9} after the head
    // ends at byte 12 with nothing left for the closing 0, while 7 bytes after the head cannot
    // even hold the two ids.
    const struct {
        const char* name;
        std::string bytes;
        uint32_t error;
    } cases[] = {
        {"empty records", head, FC_MANIFEST_OK},
        {"two records, one needing the other", TestManifest({{20, 10, {30}}, {31, 30, {}}}), FC_MANIFEST_OK},
        {"3 bytes", std::string(3, '\0'), FC_MANIFEST_SHORT},
        {"a record begun with 7 bytes left", head + std::string(7, '\1'), FC_MANIFEST_SHORT},
        {"first word 5", TestWord(5) + TestManifest({{20, 10, {}}}).substr(4), FC_MANIFEST_BAD_HEAD},
        {"a file id of 0", head + TestWord(0) + TestWord(10) + TestWord(0), FC_MANIFEST_NO_FILE_ID},
        {"a file id with the top bit", head + TestWord(0x80000001) + TestWord(10) + TestWord(0),
         FC_MANIFEST_NO_FILE_ID},
        {"a base id of 0", head + TestWord(20) + TestWord(0) + TestWord(0), FC_MANIFEST_NO_BASE_ID},
        {"{7, 9} without its closing 0", head + TestWord(7) + TestWord(9), FC_MANIFEST_UNTERMINATED},
        {"a dependency cut short", head + TestWord(7) + TestWord(9) + std::string(3, '\1'), FC_MANIFEST_UNTERMINATED},
        {"a base id listed twice", TestManifest({{20, 10, {}}, {21, 10, {}}}), FC_MANIFEST_DUPLICATE},
        {"a dependency no record lists", TestManifest({{20, 10, {11}}}), FC_MANIFEST_UNKNOWN_DEPENDENCY},
    };
    for (const auto& test : cases) {
        FcManifest manifest;
        EXPECT_EQ(Parse(test.bytes, &manifest), test.error) << test.name;
    }
}

TEST(FcManifestTest, FilesComeAfterWhatTheyNeedEachOnce) {
    FcManifest manifest;
    // 1 needs 2 and 3; 2 and 3 need 4; 7 and 8 need each other.
    ASSERT_EQ(Parse(TestManifest(
                        {{101, 1, {2, 3}}, {102, 2, {4}}, {103, 3, {4}}, {104, 4, {}}, {107, 7, {8}}, {108, 8, {7}}}),
                    &manifest),
              FC_MANIFEST_OK);
    // Dependencies are walked from the last listed: 1 opens 3, which opens 4, so 4 and 3 are
    // placed, then 2 (4 is already marked), then 1. In the loop, 8 finds 7 already being visited
    // and is placed first. Without dependencies no marks are kept, so {2, 2} stays doubled; the
    // unlisted 99 is skipped.
    const struct {
        std::vector<uint32_t> bases;
        bool withDeps;
        std::vector<uint32_t> expected;
    } cases[] = {
        {{1}, true, {4, 3, 2, 1}}, {{1, 2, 4}, true, {4, 3, 2, 1}}, {{3, 1}, true, {4, 3, 2, 1}}, {{1, 99}, false, {1}},
        {{7}, true, {8, 7}},       {{2, 2}, false, {2, 2}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Expand(manifest, test.bases, test.withDeps), test.expected);
    // Expand drops the file ids, so the pairing of base id 1 with file id 101 is checked directly.
    TArray<FcFilePair> pairs;
    IFcManifestExpand(manifest, std::vector<uint32_t>{1}.data(), 1, false, &pairs);
    ASSERT_EQ(pairs.Count(), 1u);
    EXPECT_EQ(pairs[0].fileId, 101u);
}

TEST(FcManifestTest, MutatedManifestsParseOrFailWithoutHarm) {
    std::vector<std::string> samples = {
        TestManifest({{101, 1, {2, 3}}, {102, 2, {4}}, {103, 3, {4}}, {104, 4, {}}}),
        TestManifest({{0x10000, 9000, {9001, 9002, 9003}}, {0x10001, 9001, {9000}}, {0x10002, 9002, {}}})};
    TestFuzz(samples, 0x4d414e, 3000, [](const uint8_t* data, size_t bytes) {
        FcManifest manifest;
        // A nonzero answer is a refusal, and a refused manifest may lack dependencies that the
        // expansion asserts on.
        if (IFcManifestParse(data, uint32_t(bytes), &manifest))
            return;
        TArray<FcFilePair> pairs;
        // Base ids taken from the samples, so that expansion has records to walk; those a mutated
        // manifest lacks are skipped.
        const uint32_t bases[4] = {1, 2, 9000, 9001};
        IFcManifestExpand(manifest, bases, 4, true, &pairs);
    });
}

TEST(FcWindowTest, FourRoundTripsOfAKindChangeTheWindowWithinItsBounds) {
    const uint32_t target = 500;
    // A round trip equal to the target counts as fast, and one of the other kind breaks the run:
    // after 501 only three fast ones follow, one short of FC_WINDOW_STEPS. A change restarts the
    // count, so eight fast ones take 4096 to 8192, then 16384.
    const struct {
        const char* name;
        uint32_t window;
        std::vector<uint32_t> rtts;
        uint32_t expected;
    } cases[] = {
        {"four at the target double it", 16384, {500, 500, 500, 500}, 32768},
        {"three do not", 16384, {500, 100, 0}, 16384},
        {"one above the target starts again", 16384, {500, 500, 501, 500, 500, 500}, 16384},
        {"four at twice the target halve it", 16384, {1000, 1000, 1000, 1000}, 8192},
        {"a fast one among slow ones starts again", 16384, {1000, 1000, 400, 1000, 1000, 1000}, 16384},
        {"32768 does not double", 32768, {0, 0, 0, 0}, 32768},
        {"1536 halves to 512", 1536, {5000, 5000, 5000, 5000}, 512},
        {"512 does not halve", 512, {5000, 5000, 5000, 5000}, 512},
        {"eight fast ones double twice", 4096, {0, 0, 0, 0, 0, 0, 0, 0}, 16384},
    };
    for (const auto& test : cases) {
        FcWindowState state = {test.window, 0, 0};
        for (uint32_t rtt : test.rtts)
            IFcWindowAdapt(&state, rtt, target);
        EXPECT_EQ(state.window, test.expected) << test.name;
    }
    // One state is carried through the whole run, so the bounds are tested from whatever window
    // and streaks earlier steps left.
    FcWindowState state = {16384, 0, 0};
    uint32_t seed = 1;
    for (uint32_t i = 0; i < 100000; ++i) {
        // Unsigned arithmetic wraps, and the fixed seed repeats the same sequence on each run. The
        // remainder gives 0 to 1999 ms, on both sides of the 500 ms target.
        seed = seed * 1103515245 + 12345;
        IFcWindowAdapt(&state, (seed >> 8) % 2000, target);
        ASSERT_GE(state.window, FC_WINDOW_MIN);
        ASSERT_LE(state.window, FC_WINDOW_MAX);
    }
}

}  // namespace
