// scripts/layers, the include check scripts/test runs first, against small trees made for each case.
#include <gtest/gtest.h>

#include <string>

#include "testkit/linux.h"

namespace {

// The headers every fixture tree holds: the base's parts, the libraries above it, a header of
// each layer above the base and the test kit.
const char* const FIXTURE_HEADERS[] = {
    "src/base/rtl/str.h",        "src/base/crypt/crypt.h",
    "src/base/services/color.h", "src/base/os/win32/install/install.h",
    "src/param/param.h",         "src/External/Src/Aud/src/aud.h",
    "src/sound/sound.h",         "src/engine/event/event.h",
    "src/engine/gr/gr.h",        "src/engine/map/map.h",
    "src/engine/net/msg/msg.h",  "src/client/agent/agent.h",
    "src/client/mission/missioncli.h", "src/client/pref/pref.h",
    "src/ui/uiapi.h",            "src/main/client.h",
    "tools/testkit/linux.h",
};

struct LayersCase {
    const char* file;
    const char* include;
    const char* fault;  // what the check says of it; null when it passes
};

const LayersCase LAYERS_CASES[] = {
    {"src/base/rtl/a.cpp", "#include \"../../engine/event/event.h\"", "the base includes engine/event/event.h"},
    {"src/base/rtl/a.cpp", "#include \"base/crypt/crypt.h\"", "base includes base/crypt/crypt.h"},
    {"src/base/compress/a.cpp", "#include \"../crypt/crypt.h\"", "base includes base/crypt/crypt.h"},
    {"src/base/os/win32/exe/w9x/a.cpp", "#include \"base/services/color.h\"", "base includes base/services/color.h"},
    {"src/base/os/win32/a.cpp", "#include \"install/install.h\"", "base includes base/os/win32/install/install.h"},
    {"src/base/os/win32/exe/errdump/a.h", "#include \"../../install/install.h\"",
     "base includes base/os/win32/install/install.h"},
    {"src/engine/event/a.cpp", "#include \"../../../tools/testkit/linux.h\"", "test-kit header testkit/linux.h"},
    // A part's tests link the libraries above it, and those libraries link the base.
    {"src/base/rtl/a_test.cpp", "#include \"base/crypt/crypt.h\"", nullptr},
    {"src/base/crypt/a.cpp", "#include \"../rtl/str.h\"", nullptr},
    {"src/base/rtl/a.cpp", "#include \"str.h\"", nullptr},
};

// Each layer includes only its own and lower layers' headers, however the include is spelled.
const LayersCase LAYER_ORDER_CASES[] = {
    {"src/client/pref/pref.cpp", "#include \"ui/uiapi.h\"",
     "code of the agents and client modules includes ui/uiapi.h, of the product UI above it"},
    {"src/client/pref/prefdefaults.cpp", "#include \"../../ui/uiapi.h\"", "includes ui/uiapi.h, of the product UI"},
    {"src/engine/net/gamelib/gcgame.cpp", "#include \"client/agent/agent.h\"",
     "code of the engine includes client/agent/agent.h, of the agents and client modules above it"},
    {"src/sound/sndenv.cpp", "#include \"../engine/map/map.h\"",
     "code of the sound system includes engine/map/map.h, of the engine above it"},
    {"src/External/Src/Aud/src/a.cpp", "#include \"sound/sound.h\"",
     "code of the audio engine includes sound/sound.h, of the sound system above it"},
    {"src/param/a.cpp", "#include \"engine/event/event.h\"",
     "code of the command-line parameters includes engine/event/event.h, of the engine above it"},
    {"src/ui/uistartup.cpp", "#include \"main/client.h\"",
     "code of the product UI includes main/client.h, of the start-up code above it"},
    // Downward, and across one layer whatever order its modules were built in.
    {"src/main/a.cpp", "#include \"ui/uiapi.h\"", nullptr},
    {"src/ui/game/a.cpp", "#include \"../uiapi.h\"", nullptr},
    {"src/engine/map/a.cpp", "#include \"sound/sound.h\"", nullptr},
    {"src/sound/a.cpp", "#include \"External/Src/Aud/src/aud.h\"", nullptr},
    {"src/client/agent/a.cpp", "#include \"engine/net/msg/msg.h\"", nullptr},
    {"src/client/pref/a.cpp", "#include \"client/agent/agent.h\"", nullptr},
    {"src/engine/event/a.cpp", "#include \"engine/gr/gr.h\"", nullptr},
    {"src/client/mission/a.cpp", "#include \"client/pref/pref.h\"", nullptr},
    {"src/engine/net/msg/a.cpp", "#include \"param/param.h\"", nullptr},
    // A test drives its module from above.
    {"src/client/pref/pref_test.cpp", "#include \"ui/uiapi.h\"", nullptr},
};

// Runs scripts/layers over a fixture tree that holds `c.file` with its one include line.
void ExpectVerdict(const LayersCase& c) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.include);
    std::string tree = "set -e\n";
    for (const char* header : FIXTURE_HEADERS)
        tree += "mkdir -p $(dirname " + std::string(header) + ") && touch " + header + "\n";
    std::string file = LinuxQuote(c.file);
    LinuxResult result =
        LinuxRun({"python3", "coreutils"}, tree + "mkdir -p $(dirname " + file + ") && printf '%s\\n' " +
                                               LinuxQuote(c.include) + " >" + file + "\nset +e\npython3 " +
                                               LinuxQuote(std::string(KV_SOURCE_ROOT) + "/scripts/layers") + " .");
    if (!c.fault) {
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        return;
    }
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find(std::string(c.file) + ":1: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.fault), std::string::npos) << result.out;
}

}  // namespace

TEST(LayersTest, IncludesAreJudgedByTheFileTheyReachHoweverSpelled) {
    for (const LayersCase& c : LAYERS_CASES)
        ExpectVerdict(c);
}

TEST(LayersTest, NoLayerIncludesAHeaderOfAHigherOne) {
    for (const LayersCase& c : LAYER_ORDER_CASES)
        ExpectVerdict(c);
}
