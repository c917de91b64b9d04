// The observer windows' memory of obcontext.h.
#include "ui/game/observe/obcontext.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

// The windows keep nothing across openings yet; the object marks the context's lifetime.
struct ObContext {};

ObContext* s_context;

}  // namespace

void ObContextCreate() {
    ASSERT_MSG(!s_context, "!s_context");
    s_context = MemNewObject<ObContext>(__FILE__, __LINE__);
}

void ObContextDestroy() {
    MemDeleteObject(s_context);
    s_context = nullptr;
}

void ObContextReset() {
    ASSERT_MSG(s_context, "s_context");
}
