// The pages of the party search window: the parties that advertise in the district by search
// type, the heroes of the account by primary profession and the henchmen the outpost offers, each
// marked while in the own party. They only show and select; the window's buttons act.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The page's current selection (data: uint32_t* out): a search entry id, a
// hero id or a henchman agent id, 0 for none.
const uint32_t PT_SEARCH_PAGE_MSG_GET_SELECTION = 70;
// Of the parties page: the own party's size changed (every size text follows); filter again by
// district language.
const uint32_t PT_SEARCH_PAGE_MSG_PARTY_SIZE = 71;
const uint32_t PT_SEARCH_PAGE_MSG_REFILTER = 72;
// Notifications to the page's parent: an entry was activated (double click); the selection
// changed (value: the selected code, 0 when cleared).
const uint32_t PT_SEARCH_PAGE_NOTIFY_ACTIVATE = 6;
const uint32_t PT_SEARCH_PAGE_NOTIFY_SELECTION = 7;

uint32_t PtSearchPartyListProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtSearchHeroListProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtSearchHenchmanListProc(const FrameMsgHdr* hdr, void* data, void* result);
