// Inside the OS input: what the translation asks of the key table. For osinput*.cpp only.
#pragma once

#include <cstdint>

#include "base/os/win32/osinput.h"

// The key of a key message: its scan code read on the US layout, with its extended-key flag.
uint32_t IOsInputKeyOfMessage(uint32_t wParam, int32_t lParam);
