// Stand-ins for what the login screens use from parts not built yet. Each is interim: it does the
// least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The sort handler of lists of account names, which answers 1 when row a's name (message 72,
// TArray<wchar_t> result) sorts after row b's: ascending and case-sensitive. Interim: the vendor
// window's name page, which owns it, is not built yet.
uint32_t VnAcctNameCompare(uint32_t rowA, uint32_t rowB);
