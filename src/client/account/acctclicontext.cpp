// The account client's record in its property slot and the game connection's coming and going
// (accountcli.h).
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "client/account/accountcli.h"
#include "client/account/acctcliint.h"

namespace {

// Ties the account client's record to its property slot: callbacks registered during static
// initialisation create and destroy it, and the account client's code reaches it through one
// checked getter. A lost game connection drops just the pending unlocks; the record itself lives
// on.
void* AccountCliContextCreate() {
    return MemNewObject<AccountCliContext>(__FILE__, __LINE__);
}

void AccountCliContextDestroy(void* context) {
    MemDeleteObject(static_cast<AccountCliContext*>(context));
}

// The bool exists only so that its initialiser runs the two registrations before the slot is used.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_ACCOUNT, AccountCliContextCreate);
    PropRegisterDestroy(PROP_SLOT_ACCOUNT, AccountCliContextDestroy);
    return true;
}();

}  // namespace

AccountCliContext* IAccountCliGetContext() {
    AccountCliContext* context = static_cast<AccountCliContext*>(PropGet(PROP_SLOT_ACCOUNT));
    ASSERT(context);
    return context;
}

void AccountCliOnGameConnect() {}

void AccountCliOnGameDisconnect() {
    IAccountUnlockDropPending(&IAccountCliGetContext()->unlocks);
}
