// What the party search's pages share inside the module: the hero and henchman entries of their
// lists and the colours of selectable entries.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliui.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/frame/frame.h"
#include "ui/game/party/ptsearchpages.h"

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

// Anchors the tooltip of the row `frameId` on the side away from the screen's centre.
void IPtSearchPlaceTooltip(uint32_t frameId);

// Passes a selectable row list's notification on from `frameId` to its parent: a row's double
// click as PT_SEARCH_PAGE_NOTIFY_ACTIVATE, the selection as PT_SEARCH_PAGE_NOTIFY_SELECTION {the
// row's code, 0 when cleared}.
void IPtSearchRelayRows(uint32_t frameId, const FrameNotifyRecord& note);

// A row of the hero or henchman list; its create parameter is the hero id, respectively the
// henchman's agent id, by value. Message: in the party or not (data: flag by value).
const uint32_t PT_SEARCH_MEMBER_MSG_IN_PARTY = 73;
uint32_t PtSearchHeroProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtSearchHenchmanProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The parties page ---

// A party search category, one per search type; its create parameter points to the type.
// Messages: add the entry (data: const uint32_t* id), with the caption updated or quietly; clear
// every request mark; refresh every size text; sort and caption; the unfiltered count (data:
// uint32_t* out); remove the entry (data: id by value, result: uint32_t* removed); select the
// first shown entry (data: uint32_t* out id, 0 for none); set an entry's request bits (data:
// PtSearchRequestBits); select an entry or nothing (data: id by value); refresh every entry by
// change flags (data: flags by value); filter again; an entry changed (data: PtSearchChange,
// result: uint32_t* found).
const uint32_t PT_SEARCH_CATEGORY_MSG_ADD = 70;
const uint32_t PT_SEARCH_CATEGORY_MSG_ADD_QUIET = 71;
const uint32_t PT_SEARCH_CATEGORY_MSG_CLEAR_REQUESTS = 72;
const uint32_t PT_SEARCH_CATEGORY_MSG_REFRESH_SIZES = 73;
const uint32_t PT_SEARCH_CATEGORY_MSG_SORT = 74;
const uint32_t PT_SEARCH_CATEGORY_MSG_GET_UNFILTERED = 75;
const uint32_t PT_SEARCH_CATEGORY_MSG_REMOVE = 76;
const uint32_t PT_SEARCH_CATEGORY_MSG_SELECT_FIRST = 77;
const uint32_t PT_SEARCH_CATEGORY_MSG_SET_REQUESTS = 78;
const uint32_t PT_SEARCH_CATEGORY_MSG_SELECT = 79;
const uint32_t PT_SEARCH_CATEGORY_MSG_REFRESH_ENTRIES = 80;
const uint32_t PT_SEARCH_CATEGORY_MSG_REFILTER = 81;
const uint32_t PT_SEARCH_CATEGORY_MSG_CHANGED = 82;
// Notifications: an entry activated; the selection (value: the entry id, 0 when cleared).
const uint32_t PT_SEARCH_CATEGORY_NOTIFY_ACTIVATE = PT_SEARCH_PAGE_NOTIFY_ACTIVATE;
const uint32_t PT_SEARCH_CATEGORY_NOTIFY_SELECTION = PT_SEARCH_PAGE_NOTIFY_SELECTION;

// Request bits of an entry: it asked the own search, the own search asked it.
const uint32_t PT_SEARCH_REQUEST_IN = 0x1;
const uint32_t PT_SEARCH_REQUEST_OUT = 0x2;
const uint32_t PT_SEARCH_REQUEST_ALL = PT_SEARCH_REQUEST_IN | PT_SEARCH_REQUEST_OUT;

// The request bits of entry `searchId` as the party client keeps them.
uint32_t IPtSearchRequestBits(uint32_t searchId);

struct PtSearchRequestBits {
    uint32_t searchId;
    uint32_t value;
    uint32_t mask;  // bits cleared before `value` is set
};

// Change flags of the party client's entry-changed message.
const uint32_t PT_SEARCH_CHANGED_SIZE = 0x1;
const uint32_t PT_SEARCH_CHANGED_OPTIONS = 0x2;
const uint32_t PT_SEARCH_CHANGED_TYPE = 0x4;

struct PtSearchChange {
    uint32_t searchId;
    uint32_t flags;
};

// A party search entry's row, or (frame style PT_SEARCH_PARTY_STYLE_TOOLTIP) its tooltip; its
// create parameter points to the search id. Messages: deselected and selected (the frame list's);
// refresh the size text; refresh everything; set the request bits (data: PtSearchRequestBits);
// refresh by change flags (data: flags by value, 0 for everything but the tooltip).
const uint32_t PT_SEARCH_PARTY_STYLE_TOOLTIP = 0x1000;
const uint32_t PT_SEARCH_PARTY_MSG_REFRESH_SIZE = 72;
const uint32_t PT_SEARCH_PARTY_MSG_REFRESH = 74;
const uint32_t PT_SEARCH_PARTY_MSG_SET_REQUESTS = 75;
const uint32_t PT_SEARCH_PARTY_MSG_CHANGED = 76;
uint32_t PtSearchPartyProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtSearchPartyCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Messages the search's panels follow ---

// The character client: henchmen offered and withdrawn (data: the agent, respectively none and the
// agent as the value word), heroes put into the party, added to the pool, taken out of the party.
// The party client: the own party was set; the search entries, the own entry and the requests.

// The payload of the entry-changed message.
struct PtSearchChangedMsg {
    const PartyCliSearchEntry* entry;
    uint32_t flags;
};

// Show entries of every district language.
const uint32_t PT_PREF_FLAG_ALL_LANGUAGES = 43;
