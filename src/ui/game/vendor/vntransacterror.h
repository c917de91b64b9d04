// The texts a vendor page shows when the game server refuses one of its requests.
#pragma once

#include <cstdint>

// The text id of the message for a request of service kind `service` that the server refused
// with `result`; codes without a text of their own get the general refusal's.
uint32_t VnGetTransactErrorText(uint32_t service, uint32_t result);
