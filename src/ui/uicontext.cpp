// The UI context of uicontext.h.
#include "ui/uicontext.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "ui/game/gmcontext.h"
#include "ui/uidistrictcountscontext.h"

namespace {

// Null outside the span from UiContextCreate to UiContextDestroy.
UiContext* s_context;

// The reminder starts level with the play time, so its first interval is counted from the start of
// play.
void StartPlay(UiContext* context) {
    context->playStartMinutes = TimeGetMinutes();
    context->lastReminderMinutes = context->playStartMinutes;
}

}  // namespace

void UiContextCreate() {
    ASSERT(!s_context);
    s_context = MemNewObject<UiContext>(__FILE__, __LINE__);
    std::memset(s_context->identity, 0, sizeof(s_context->identity));
    StartPlay(s_context);
    DistrictCountsCreate();
    GmContextCreate();
}

void UiContextDestroy() {
    if (!s_context)
        return;
    // The pointer is cleared last, after which a second call returns early and a new context may
    // be created.
    DistrictCountsDestroy();
    GmContextDestroy();
    MemDeleteObject(s_context);
    s_context = nullptr;
}

void UiContextSetIdentity(const uint8_t* key) {
    ASSERT(s_context);
    if (!std::memcmp(s_context->identity, key, UI_CONTEXT_KEY_BYTES))
        return;
    // The game context is reset along with the district cache; both must be emptied, or the new
    // account would see the old one's data.
    DistrictCountsReset();
    GmContextReset();
    std::memcpy(s_context->identity, key, UI_CONTEXT_KEY_BYTES);
    StartPlay(s_context);
}

UiContext* UiContextGet() {
    ASSERT(s_context);
    return s_context;
}
