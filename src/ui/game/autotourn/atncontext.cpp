// The remembered instances of atncontext.h. Tournament ids come from the server: they key a hash
// table instead of indexing an array grown to the id.
#include "ui/game/autotourn/atncontext.h"

#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"

namespace {

struct AtnRemembered {
    THashKeyVal<uint32_t> tournId;  // first, as the hash table reads it
    THashLink<AtnRemembered> link;
    uint32_t instanceId;
};

struct AtnContext {
    THashTable<AtnRemembered, THashKeyVal<uint32_t>> byTourn{int32_t(offsetof(AtnRemembered, link))};

    ~AtnContext() { Empty(); }
    void Empty() {
        while (AtnRemembered* remembered = byTourn.Head()) {
            byTourn.Remove(remembered);
            MemDeleteObject(remembered);
        }
    }
};

AtnContext* s_context = nullptr;

}  // namespace

void AtnContextCreate() {
    ASSERT_MSG(!s_context, "!s_context");
    s_context = MemNewObject<AtnContext>(__FILE__, __LINE__);
}

void AtnContextDestroy() {
    ASSERT_MSG(s_context, "s_context");
    MemDeleteObject(s_context);
    s_context = nullptr;
}

void AtnContextReset() {
    ASSERT_MSG(s_context, "s_context");
    s_context->Empty();
}

uint32_t AtnContextGetInstance(uint32_t tournId) {
    ASSERT_MSG(s_context, "s_context");
    const AtnRemembered* remembered = s_context->byTourn.Find(tournId);
    return remembered ? remembered->instanceId : 0;
}

void AtnContextSetInstance(uint32_t tournId, uint32_t instanceId) {
    ASSERT_MSG(s_context, "s_context");
    AtnRemembered* remembered = s_context->byTourn.Find(tournId);
    if (!remembered) {
        remembered = MemNewObject<AtnRemembered>(__FILE__, __LINE__);
        remembered->tournId.m_value = tournId;
        s_context->byTourn.Add(remembered, THashKeyVal<uint32_t>::Hash(tournId));
    }
    remembered->instanceId = instanceId;
}
