// The guild window's memory of guildcontext.h.
#include "ui/game/guild/guildcontext.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

GuildContext* s_context = nullptr;

}  // namespace

void GuildContextCreate() {
    ASSERT_MSG(!s_context, "!s_context");
    s_context = MemNewObject<GuildContext>(__FILE__, __LINE__);
    // Must follow the assignment: the reset reaches the object through GuildContextGet, which
    // asserts on null.
    GuildContextReset();
}

void GuildContextDestroy() {
    MemDeleteObject(s_context);
    // The null pointer lets a later GuildContextCreate pass its assertion.
    s_context = nullptr;
}

void GuildContextReset() {
    *GuildContextGet() = GuildContext{};
}

GuildContext* GuildContextGet() {
    ASSERT_MSG(s_context, "s_context");
    return s_context;
}
