// The game controls' tests run in the interface's environment.
#include "ui/ui_test.h"

namespace {

const ::testing::Environment* const s_gameControlsEnvironment =
    ::testing::AddGlobalTestEnvironment(new UiTestEnvironment);

}  // namespace
