// Operations of the game-server client that the interface calls before the client keeps what they
// answer. Each is interim: it answers the least its caller needs.
#pragma once

#include <cstdint>

// The account's login type. Interim: 0, a type without pages or graphs of its own.
uint32_t GcGetAccountType();

// The two values of the server context the net graph shows. Interim: both 0.
void GcGetNetGraphValues(float* cpu, uint32_t* tickRate);

// Asks the login server for a new account with e-mail `address` and `password`
// (GC_EVENT_ACCOUNT_CREATED {error}). Interim: the login link has no request for it yet, so the
// request is logged (the address's length only) and answered at once as cancelled.
void GcCreateAccount(const wchar_t* address, const wchar_t* password);

// The account value under `key` (key 1: the character slots beyond the first two). Interim: 0.
uint32_t GcGetAccountValue(uint32_t key);
