#include "base/os/win32/exe/exe.h"

namespace {

thread_local PropContext* s_currentContext = nullptr;

}  // namespace

PropContext* PropContextGet() {
    return s_currentContext;
}

void PropContextSet(PropContext* context) {
    s_currentContext = context;
}
