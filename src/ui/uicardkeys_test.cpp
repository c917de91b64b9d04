#include "ui/uicardkeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyStepCase {
    const char* enabled;  // one character per card, 'x' for enabled
    int32_t selection;
    bool forward;
    int32_t expected;
};

TEST(UiCardKeys, StepsToTheNextEnabledCardAndWraps) {
    const KeyStepCase cases[] = {
        {"xxxx", 1, true, 2},
        {"xxxx", 1, false, 0},
        {"x.x.", 0, true, 2},
        {"x.x.", 2, true, 0},   // wraps past the end
        {"x.x.", 0, false, 2},  // wraps past the start
        {"xxxx", -1, true, 0},  // no selection: from the last card forward
        {"xxxx", -1, false, 3}, // and from card 0 backward
        {"..x.", 2, true, 2},   // the only enabled card is found again
        {"..x.", 2, false, 2},
        {"....", 1, true, -1},
        {"", -1, true, -1},
        {"xx", 7, true, 0},     // a selection left from cards since removed counts as none
    };
    for (const KeyStepCase& c : cases) {
        std::string enabled = c.enabled;
        int32_t found = UiCardKeyStep(uint32_t(enabled.size()), c.selection, c.forward,
                                      [&](uint32_t index) { return enabled[index] == 'x'; });
        EXPECT_EQ(found, c.expected) << c.enabled << " " << c.selection << " " << c.forward;
    }
}

}  // namespace
