// The executive's per-thread state: the current property context of base/rtl/prop.h.
#include "base/rtl/prop.h"

namespace {

thread_local PropContext* s_currentContext = nullptr;

}  // namespace

PropContext* PropContextGet() {
    return s_currentContext;
}

void PropContextSet(PropContext* context) {
    s_currentContext = context;
}
