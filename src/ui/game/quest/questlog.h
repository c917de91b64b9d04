// The quest log window: the player's quests and the current mission's objectives in collapsible
// groups, the details of the chosen entry below them, and the button that abandons a quest. Choosing
// an entry makes that quest the current one. The in-game view opens it as a floating dialog.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/game/quest/questtag.h"

const uint32_t QUEST_LOG_CHILD_ABANDON = 0;
const uint32_t QUEST_LOG_CHILD_CONFIRM = 1;
const uint32_t QUEST_LOG_CHILD_LIST = 3;
const uint32_t QUEST_LOG_CHILD_LIST_HEADING = 4;
const uint32_t QUEST_LOG_CHILD_DETAILS_HEADING = 5;
const uint32_t QUEST_LOG_CHILD_DETAILS = 6;

// The window's class; it reads no create parameter.
uint32_t GmQuestLogProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The list ---

// Messages of the list (the page of the window's list view): add an entry (data: QuestTag*, its
// group made as needed), answer the selected entry's tag or QUEST_TAG_NONE (data: QuestTag* out),
// remove an entry (data: QuestTag*; a group left empty goes), select an entry, or nothing for a
// tag of type none (data: QuestTag*).
const uint32_t QUEST_LIST_MSG_ADD = 70;
const uint32_t QUEST_LIST_MSG_GET_SELECTED = 71;
const uint32_t QUEST_LIST_MSG_REMOVE = 72;
const uint32_t QUEST_LIST_MSG_SELECT = 73;
// Notifications of the list: the selected entry lost the selection (value: const QuestTag*); the
// player chose an entry (value: const QuestTag*).
const uint32_t QUEST_LIST_NOTIFY_DESELECTED = 6;
const uint32_t QUEST_LIST_NOTIFY_SELECTED = 7;

// The list's class; it reads no create parameter. Its items are the groups, by their group codes.
uint32_t QuestListProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The abandon confirmation ---

// Messages: answer the quest asked about (data: QuestTag* out); set it (data: const QuestTag*).
const uint32_t QUEST_CONFIRM_MSG_GET_TAG = 80;
const uint32_t QUEST_CONFIRM_MSG_SET_TAG = 81;

// The confirmation's class over the product message box (whose create record it takes); it tells
// its parent DLGMSG_NOTIFY_BUTTON_5 when the player confirms.
uint32_t QuestAbandonConfirmProc(const FrameMsgHdr* hdr, void* data, void* result);
