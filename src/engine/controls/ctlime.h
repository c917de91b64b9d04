// The input-method windows: the candidate window shows one page of at most 10 candidates with
// number labels, pages by buttons or a scroll bar and passes a click on to the input method; the
// reading window shows the strings of the composition being typed. The product skins both.
// Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Child codes of the candidate window.
const uint32_t CHILD_NEXT_PAGE = 0;
const uint32_t CHILD_PREV_PAGE = 1;
const uint32_t CHILD_CANDIDATE_FIRST = 2;
const uint32_t CHILD_CANDIDATE_TERM = 12;
const uint32_t CHILD_SCROLL = 13;
const uint32_t CHILD_PAGE_TEXT = 14;

// Messages of the candidate window.
const uint32_t CTLIMECAND_MSG_SHOW = 70;         // data: CtlImeCandList
const uint32_t CTLIMECAND_MSG_GET_METRICS = 71;  // to itself: CtlImeCandMetrics, filled with the defaults

// Messages of the reading window.
const uint32_t CTLIMEREADING_MSG_SHOW = 70;      // data: CtlImeReading
const uint32_t CTLIMEREADING_MSG_ADD_TEXT = 71;  // to itself: FrameTextRecord

// One page of candidates from the input method.
struct CtlImeCandList {
    uint32_t vertical;    // nonzero: one candidate a line
    uint32_t count;       // candidates in all
    uint32_t firstLabel;  // the number before the first entry
    int32_t selection;    // -1 none, else a candidate index
    uint32_t pageStart;
    uint32_t pageSize;         // at most 10
    uint32_t currentPageSize;  // candidates on this page, at most 10
    uint32_t reserved;
    const wchar_t* strings;  // the page's candidates, consecutive zero-terminated strings
};

// What a skin may change of the candidate window: its children's classes and its sizes.
struct CtlImeCandMetrics {
    FrameProc nextPageProc;
    FrameProc prevPageProc;
    FrameProc entryProc;
    FrameProc scrollProc;
    FrameProc textProc;
    float prevPageGap;
    float scrollGap;
    float pageTextGap;
    float labelWidthHorizontal;
    float minWidthVertical;
    float labelWidthVertical;
};

// The composition's strings from the input method.
struct CtlImeReading {
    uint32_t mode;  // nonzero: in a row
    uint32_t count;
    uint32_t highlight;  // index of the highlighted string
    uint32_t reserved;
    const wchar_t* strings;  // consecutive zero-terminated strings
};

// The windows' classes; neither reads a create parameter.
uint32_t CtlImeCandProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CtlImeReadingProc(const FrameMsgHdr* hdr, void* data, void* result);

// The default classes of the candidate window's children: the ">" and "<" buttons and the
// numbered entry.
uint32_t CtlImeCandNextBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CtlImeCandPrevBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CtlImeCandEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
