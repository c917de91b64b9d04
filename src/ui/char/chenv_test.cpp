// The character screens' tests run in the interface's environment.
#include "ui/ui_test.h"

namespace {

const ::testing::Environment* const s_charEnvironment = ::testing::AddGlobalTestEnvironment(new UiTestEnvironment);

}  // namespace
