// The vendor window's account name page: the player picks which of their characters' names the
// account shows, types it again to confirm, and the game server is asked to set it. The sort rule
// of its names is shared with the login screens' account chooser.
#pragma once

#include <cstdint>

// The sort handler of lists of account names: asks both rows for their names (row message 72,
// a TArray<wchar_t> result holding the name and its terminator) and answers 1 when row a's name
// sorts after row b's, else 0; names sort ascending and case-sensitively.
uint32_t VnAcctNameCompare(uint32_t rowA, uint32_t rowB);
