// The blurb list: the server's short news lines, kept by the character client, on a tooltip-styled
// card that the in-game view's "Blurb" queue holds as its one item. The card shows when a line
// arrives, stays 21 seconds, fades away and waits for the next line; a double click or its close
// box puts it away at once.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The card's child: the list of lines, one item per line.
const uint32_t GM_BLURB_CHILD_LIST = 0;
// A line's children: its text, and the bullet of a plain line.
const uint32_t GM_BLURB_LINE_CHILD_TEXT = 0;
const uint32_t GM_BLURB_LINE_CHILD_BULLET = 1;
// A line's message: shows (data nonzero) or hides its bullet.
const uint32_t GM_BLURB_LINE_MSG_SHOW_BULLET = 70;

// The card, a queue item; it reads no create parameter.
uint32_t GmBlurbProc(const FrameMsgHdr* hdr, void* data, void* result);
// A line of the card; its create parameter is a CharCliBlurbLine.
uint32_t GmBlurbLineProc(const FrameMsgHdr* hdr, void* data, void* result);
