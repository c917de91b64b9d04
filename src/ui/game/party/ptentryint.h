// What the agent and player entries of the roster share: their status bar (child 0), which they
// enable with themselves and highlight when the roster selects them.
#pragma once

#include <cstdint>

const uint32_t PT_ENTRY_CHILD_STATUS = 0;
// The frame style bits an entry gives its status bar besides PtGetAgentStatusStyle's.
const uint32_t PT_ENTRY_STATUS_STYLE = 0x300;
// The status bar's click notification (value: the selected flag).
const uint32_t PT_ENTRY_STATUS_NOTIFY_CLICK = 6;

// Creates the status bar of `agent` (0: none yet) as child 0 of `frameId`, with the style bits of
// `clearStyle` removed.
uint32_t IPtEntryCreateStatus(uint32_t frameId, uint32_t agent, uint32_t clearStyle);
// Takes mouse input and enables the status bar with the entry, or neither.
void IPtEntryEnable(uint32_t frameId, bool enabled);
// Shows the status bar selected, or not.
void IPtEntryShowSelected(uint32_t frameId, uint32_t selected);
// Asks the entry's roster to select, or deselect, the member.
void IPtEntryRequestSelection(uint32_t frameId, uint32_t memberType, uint32_t selected, uint32_t id);
