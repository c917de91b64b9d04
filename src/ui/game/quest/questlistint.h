// The inside of the quest log's list: its groups, each a collapsible header over its entries, and
// the entries, one per quest or the one for the current mission.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/game/quest/questtag.h"

// What a group is made from.
struct QuestGroupCreate {
    const wchar_t* heading;  // coded
    uint32_t sortClass;
};

// Group messages: clear the selection; add an entry unless present (data: const QuestTag*);
// answer whether the group is empty (data: uint32_t* out), its sort class (data: uint32_t* out),
// the selected tag or QUEST_TAG_NONE (data: QuestTag* out); write the decoded heading (data:
// wchar_t[UI_CTL_GROUP_HEADER_NAME_CHARS]); remove an entry (data: const QuestTag*); select an
// entry the group holds (data: const QuestTag*).
const uint32_t QUEST_GROUP_MSG_CLEAR_SELECTION = 70;
const uint32_t QUEST_GROUP_MSG_ADD = 72;
const uint32_t QUEST_GROUP_MSG_IS_EMPTY = 73;
const uint32_t QUEST_GROUP_MSG_GET_HEADING = 74;
const uint32_t QUEST_GROUP_MSG_GET_SELECTED = 75;
const uint32_t QUEST_GROUP_MSG_GET_SORT_CLASS = 76;
const uint32_t QUEST_GROUP_MSG_REMOVE = 77;
const uint32_t QUEST_GROUP_MSG_SELECT = 78;
// Group notifications: it now holds the selection; its entry lost the selection, respectively was
// chosen by the player (value: const QuestTag*); its heading changed and it must be placed again.
const uint32_t QUEST_GROUP_NOTIFY_HOLDS_SELECTION = 7;
const uint32_t QUEST_GROUP_NOTIFY_DESELECTED = 8;
const uint32_t QUEST_GROUP_NOTIFY_CHOSEN = 9;
const uint32_t QUEST_GROUP_NOTIFY_PLACE = 10;

// The list's child that holds the groups.
const uint32_t QUEST_LIST_CHILD_GROUPS = 0;

const uint32_t QUEST_GROUP_CHILD_HEADER = 0;
const uint32_t QUEST_GROUP_CHILD_ENTRIES = 1;

// A group; its create parameter is a QuestGroupCreate. Its entries are items of its entries list
// by their item codes (questgroup.h), of its child
// QUEST_GROUP_CHILD_ENTRIES.
uint32_t QuestEntryGroupProc(const FrameMsgHdr* hdr, void* data, void* result);

// Entry messages: shown as not selected, as selected; answer the guide flag (data: uint32_t* out),
// the decoded name (data: TArray<wchar_t>* out), the tag (data: QuestTag* out).
const uint32_t QUEST_ENTRY_MSG_DESELECT = 70;
const uint32_t QUEST_ENTRY_MSG_SELECT = 71;
const uint32_t QUEST_ENTRY_MSG_GET_GUIDE = 72;
const uint32_t QUEST_ENTRY_MSG_GET_NAME = 73;
const uint32_t QUEST_ENTRY_MSG_GET_TAG = 74;
// Entry notifications: pressed by the player; its name changed and it must be placed again.
const uint32_t QUEST_ENTRY_NOTIFY_PRESSED = 7;
const uint32_t QUEST_ENTRY_NOTIFY_PLACE = 8;

const uint32_t QUEST_ENTRY_CHILD_SELECTION = 0;
const uint32_t QUEST_ENTRY_CHILD_NAME = 1;

const uint32_t QUEST_ENTRY_COLOR_NORMAL = 0xFFF0F0F0;
const uint32_t QUEST_ENTRY_COLOR_SELECTED = 0xFFFFEAB8;

// A quest's entry (create parameter: the challenge id as a const uint32_t*), and the mission's (no
// create parameter).
uint32_t QuestChallengeEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t QuestMissionEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
