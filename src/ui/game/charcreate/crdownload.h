// The doll's list of equipment still downloading: a caption and one small icon per equipment slot
// whose item waits for its files. Icons slide to their places as others come and go. The doll
// creates it as its child "Download".
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages (data: pointer to the item equipment slot): list a slot, drop it.
const uint32_t CHAR_CREATE_DOWNLOAD_MSG_ADD = 70;
const uint32_t CHAR_CREATE_DOWNLOAD_MSG_REMOVE = 71;

// Children: the caption, and the icon of item equipment slot b as child b + 1.
const uint32_t CHAR_CREATE_DOWNLOAD_CAPTION = 0;

// Each icon's place: after the caption and a gap, one step per listed slot.
const float CHAR_CREATE_DOWNLOAD_GAP = 4;
const float CHAR_CREATE_DOWNLOAD_STEP = 28;

uint32_t CharCreateDownloadProc(const FrameMsgHdr* hdr, void* data, void* result);
