// What the alliance page, its list, categories and rows say to each other (guildalliance.h).
#pragma once

#include <cstdint>

// List messages.
const uint32_t GUILD_ALLIANCE_LIST_MSG_ADD = 70;        // data: alliance entry
const uint32_t GUILD_ALLIANCE_LIST_MSG_REMOVE = 71;     // data: guild index
const uint32_t GUILD_ALLIANCE_LIST_MSG_CLEAR = 73;
const uint32_t GUILD_ALLIANCE_LIST_MSG_KEEP_INVITED = 74;  // data: flag
const uint32_t GUILD_ALLIANCE_LIST_MSG_SELECT_FIRST = 75;  // result: uint32_t guild index, 0 none
// List notifications to the page: a row was double-clicked; the selection is now `value` (0 none).
const uint32_t GUILD_ALLIANCE_LIST_NOTIFY_DOUBLE_CLICK = 6;
const uint32_t GUILD_ALLIANCE_LIST_NOTIFY_SELECTION = 7;

// Category messages.
const uint32_t GUILD_ALLIANCE_CATEGORY_MSG_CLEAR_SELECTION = 70;
const uint32_t GUILD_ALLIANCE_CATEGORY_MSG_ADD = 72;          // data: alliance entry
const uint32_t GUILD_ALLIANCE_CATEGORY_MSG_IS_EMPTY = 73;     // result: uint32_t
const uint32_t GUILD_ALLIANCE_CATEGORY_MSG_REMOVE = 74;       // data: guild index; result: uint32_t removed
const uint32_t GUILD_ALLIANCE_CATEGORY_MSG_SELECT_FIRST = 75; // result: uint32_t guild index
// Category notifications to the list: double click; a row's selection (value: guild index, 0 none).
const uint32_t GUILD_ALLIANCE_CATEGORY_NOTIFY_DOUBLE_CLICK = 8;
const uint32_t GUILD_ALLIANCE_CATEGORY_NOTIFY_SELECTED = 9;

// Row message: show the entry again.
const uint32_t GUILD_ALLIANCE_MEMBER_MSG_SET = 72;  // data: alliance entry
// Row notifications to the category: click (select me), double click.
const uint32_t GUILD_ALLIANCE_MEMBER_NOTIFY_DOUBLE_CLICK = 8;
