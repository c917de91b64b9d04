// What the mission selection dialog's list entries and foe panel share with the dialog.
#pragma once

#include <cstdint>

// An entry's notification to the list on a double click: the dialog confirms the choice.
const uint32_t GM_SELECT_MISSION_ENTRY_NOTIFY_CONFIRM = 8;

// The name text of mission `mission` (below MISSIONS), the random mission's for 0.
uint32_t IGmSelectMissionNameText(uint32_t mission);
