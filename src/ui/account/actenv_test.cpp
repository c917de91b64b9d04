// The account screens' tests run in the interface's environment, with the address language the
// program sets at start-up.
#include "base/rtl/url.h"
#include "engine/lang/lang.h"
#include "ui/ui_test.h"

namespace {

class AccountTestEnvironment : public UiTestEnvironment {
public:
    void SetUp() override {
        UiTestEnvironment::SetUp();
        UrlSetLanguage(LANGUAGE_ENGLISH);
    }
};

const ::testing::Environment* const s_accountEnvironment =
    ::testing::AddGlobalTestEnvironment(new AccountTestEnvironment);

}  // namespace
