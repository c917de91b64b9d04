// The auto-complete edit: an edit control that knows a set of words and, while the player types,
// drops a list of the words that begin with the typed text below (or above) itself, completes the
// text with the first of them (the completed tail selected, so typing on replaces it) and lets Up
// and Down walk the list. The list lives while the edit has the focus. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Style: the list shows on focus gain and also while the text is empty.
const uint32_t CTL_EDIT_AC_STYLE_LIST_ALWAYS = 0x4000000;

// The candidate list's child code: a view whose page is a frame list of rows.
const uint32_t CTL_EDIT_AC_CHILD_CANDIDATE_LIST = 0;

// Messages; every other one is the edit's.
const uint32_t CTL_EDIT_AC_MSG_SET_WORDS = 82;      // data: CtlEditAutoCompleteWords
const uint32_t CTL_EDIT_AC_MSG_GET_LIST_DESC = 83;  // to itself: result CtlEditAutoCompleteListDesc, defaults

// Consecutive terminated coded words filling `length` characters.
struct CtlEditAutoCompleteWords {
    const wchar_t* words;
    const wchar_t* unused;  // not read
    uint32_t length;
};

// How the candidate list is made and placed: the rows' and the list's classes, the list's x
// offset and extra width against the edit's, the gaps when above and below it and its height limit.
struct CtlEditAutoCompleteListDesc {
    FrameProc rowProc;
    FrameProc listProc;
    float xOffset;
    float extraWidth;
    float gapAbove;
    float gapBelow;
    float maxHeight;
};

// The class, over CtlEditProc; it reads no create parameter (no words until message 82).
uint32_t CtlEditAutoCompleteProc(const FrameMsgHdr* hdr, void* data, void* result);

// Replaces the word set: words known before keep their codes and rows, missing ones lose them.
void CtlEditAutoCompleteSetWords(uint32_t frameId, const wchar_t* words, uint32_t length);
