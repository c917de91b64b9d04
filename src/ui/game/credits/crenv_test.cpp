// The credits' tests run in the interface's environment.
#include "ui/ui_test.h"

namespace {

const ::testing::Environment* const s_creditsEnvironment = ::testing::AddGlobalTestEnvironment(new UiTestEnvironment);

}  // namespace
