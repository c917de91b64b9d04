// The account as the game-server client answers for it: its type, its values and the creation of a
// new one.
#pragma once

#include <cstdint>

// The account's login type. Interim: 0, a type without pages or graphs of its own.
uint32_t GcGetAccountType();

// Asks the login server for a new account with e-mail `address` and `password`
// (GC_EVENT_ACCOUNT_CREATED {error}). Interim: the login link has no request for it yet, so the
// request is logged (the address's length only) and answered at once as cancelled.
void GcCreateAccount(const wchar_t* address, const wchar_t* password);

// The account value under `key` that the accepted login listed (key 1: the character slots beyond
// the first two); 0 for a key it did not list.
uint32_t GcGetAccountValue(uint32_t key);
