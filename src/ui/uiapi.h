// The UI shell: its start-up and shutdown, the root frame, the frame-rate cap and the tables the
// preferences borrow from the interface.
//
// Interim: the UI is not built yet. Each function logs its call at debug level and does the least
// its callers need; the UI's own work replaces them.
#pragma once

#include <cstdint>

// One pair of a mapping table: the value the client uses and the value stored with the server.
struct UiPrefMapping {
    uint32_t clientValue;
    uint32_t storedValue;
};

// The mapping table of value preference `pref` (0, 16, 17 or 18) into `table` and `tableSize`.
// Interim: the windows that own the tables are not built, so each maps its one value 0 to itself.
void UiGetPrefMappingTable(uint32_t pref, const UiPrefMapping** table, uint32_t* tableSize);
