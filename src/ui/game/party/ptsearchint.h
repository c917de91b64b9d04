// What the party search's pages share inside the module: the hero and henchman entries of their
// lists and the colours of selectable entries.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Entry colours: plain, selected, own or already in the party, both.
const uint32_t PT_SEARCH_COLOR_TEXT = 0xFFF0F0F0;
const uint32_t PT_SEARCH_COLOR_SELECTED = 0xFFFFEAB8;
const uint32_t PT_SEARCH_COLOR_OWN = 0xFFA0A0A0;
const uint32_t PT_SEARCH_COLOR_OWN_SELECTED = 0xFFB4B4B4;

// The colour of an entry's main text by its state.
uint32_t IPtSearchEntryColor(bool selected, bool own);

// A row's notifications to its list: select me (7, as the list's selection class takes it) and
// activate me, a double click (value: the row's code).
const uint32_t PT_SEARCH_ENTRY_NOTIFY_ACTIVATE = 8;

// A row of the hero or henchman list; its create parameter is the hero id, respectively the
// henchman's agent id, by value. Message: in the party or not (data: flag by value).
const uint32_t PT_SEARCH_MEMBER_MSG_IN_PARTY = 73;
uint32_t PtSearchHeroProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtSearchHenchmanProc(const FrameMsgHdr* hdr, void* data, void* result);
