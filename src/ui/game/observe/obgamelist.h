// The observer game list: the categories of observable games, each a collapsible group of game
// entries keyed by game key, and the card of the selected game. The match browser fills it from
// the mission client's observe table and hears of the player's choices through its notifications.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

// Messages: 70 adds a game (data: const MissionCliObserveEntry*, which must outlive its entry);
// 71 empties the list; 72 appends the keys of the games the filter takes (data: ObGameListKeys);
// 73 removes the game of a key (data: the key); 74 selects the first game of the first shown
// category (result: uint32_t key, 0 when none).
const uint32_t OB_GAME_LIST_MSG_ADD = 70;
const uint32_t OB_GAME_LIST_MSG_CLEAR = 71;
const uint32_t OB_GAME_LIST_MSG_GET_KEYS = 72;
const uint32_t OB_GAME_LIST_MSG_REMOVE = 73;
const uint32_t OB_GAME_LIST_MSG_SELECT_FIRST = 74;

// Filters of message 72: the games of collapsed categories, of expanded ones, or all.
const uint32_t OB_GAME_LIST_KEYS_COLLAPSED = 1;
const uint32_t OB_GAME_LIST_KEYS_EXPANDED = 2;
const uint32_t OB_GAME_LIST_KEYS_ALL = 3;

struct ObGameListKeys {
    uint32_t filter;
    TArray<uint32_t>* keys;
};

// Notifications to the parent: a category was collapsed or expanded, a game was activated (a
// double click), the selection changed (value: the key, 0 for none).
const uint32_t OB_GAME_LIST_NOTIFY_COLLAPSE = 6;
const uint32_t OB_GAME_LIST_NOTIFY_ACTIVATE = 7;
const uint32_t OB_GAME_LIST_NOTIFY_SELECT = 8;

// The list's class. Its games are those of the mission client's observe table: an entry reads
// its game there.
uint32_t ObGameListProc(const FrameMsgHdr* hdr, void* data, void* result);
