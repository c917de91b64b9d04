// The party search window, the in-game view's floating dialog "PartySearch": other parties'
// search entries, the account's heroes and the outpost's henchmen on three pages, the actions on
// the selected entry, and for the leader the own party's search entry. It changes no client
// state itself: every action is one request of the party or character client.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The pages, also the values of the game UI context's remembered page.
const uint32_t PT_SEARCH_LIST_PARTIES = 0;
const uint32_t PT_SEARCH_LIST_HEROES = 1;
const uint32_t PT_SEARCH_LIST_HENCHMEN = 2;
const uint32_t PT_SEARCH_LISTS = 3;

// Announced when the window opens and closes; an open window answers the query with 1 in its
// result word (data: uint32_t*).
const uint32_t UI_MSG_PARTY_SEARCH_CLOSED = 0x100001A5;
const uint32_t UI_MSG_PARTY_SEARCH_QUERY_OPEN = 0x100001A6;
const uint32_t UI_MSG_PARTY_SEARCH_OPENED = 0x100001A7;

uint32_t PtSearchProc(const FrameMsgHdr* hdr, void* data, void* result);

// The description panel of the own search: its text (data: buffer size in characters by value,
// result: the buffer); its text's length and the chosen type (result: uint32_t*); load the own
// entry again (data: flag by value, set to clear the text). Notifications: the text was committed;
// a type was chosen (value: the type).
const uint32_t PT_SEARCH_DESCRIPTION_MSG_GET_TEXT = 70;
const uint32_t PT_SEARCH_DESCRIPTION_MSG_GET_LENGTH = 71;
const uint32_t PT_SEARCH_DESCRIPTION_MSG_GET_TYPE = 72;
const uint32_t PT_SEARCH_DESCRIPTION_MSG_RESET = 73;
const uint32_t PT_SEARCH_DESCRIPTION_NOTIFY_COMMIT = 6;
const uint32_t PT_SEARCH_DESCRIPTION_NOTIFY_TYPE = 7;
uint32_t PtSearchDescriptionProc(const FrameMsgHdr* hdr, void* data, void* result);
