// The UI context: which account the interface serves and since when it plays. It owns the
// account's district-population cache and resets it when another account signs in, so nothing of
// the previous account's data survives in the interface.
#pragma once

#include <cstdint>

const uint32_t UI_CONTEXT_KEY_BYTES = 16;

struct UiContext {
    uint8_t identity[UI_CONTEXT_KEY_BYTES];
    uint32_t playStartMinutes;     // since 2001-01-01
    uint32_t lastReminderMinutes;  // of the play-time reminder
};

// Creates the context (there must be none) with an empty identity, play starting now, and the
// district-population cache.
void UiContextCreate();

// Destroys the context and what it owns; nothing without one.
void UiContextDestroy();

// Makes the account of the 16-byte `key` the one served: the same account changes nothing;
// another empties the district cache and starts the play time anew.
void UiContextSetIdentity(const uint8_t* key);

// The context, which must exist.
UiContext* UiContextGet();
