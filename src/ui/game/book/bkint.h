// What the book window's frames say to each other: the messages the window sends its book-type
// frame and that pages receive, and the notifications they send up.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"

// To a book-type frame: open the book at its start, refresh it from the context, its content
// changed (an item came or went).
const uint32_t BK_MSG_OPEN = 70;
const uint32_t BK_MSG_REFRESH = 71;
const uint32_t BK_MSG_CHANGED = 72;

// From a book-type frame to the window (pages 1-based in the value).
const uint32_t BK_NOTIFY_CLOSE = 6;
const uint32_t BK_NOTIFY_COMMAND = 7;
const uint32_t BK_NOTIFY_REMOVE_PAGE = 8;
const uint32_t BK_NOTIFY_INSERT_PAGE = 9;

// A message whose data is one value carries it in the data pointer itself, as the controls do.
inline uint32_t BkSendValue(uint32_t frameId, uint32_t msgId, uint32_t value) {
    return FrameSendMessage(frameId, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}
inline uint32_t BkValueOf(const void* data) {
    return uint32_t(reinterpret_cast<uintptr_t>(data));
}

// What the book's frames share: children that relayout their parent, the dividers under titles,
// the scroll views of texts and lists, the number text, the take-out caption, the least width of
// a page's buttons, and the answer that takes a drop.
const uint32_t BK_STYLE_RELAYOUT = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t BK_DIVIDER_STYLE = 4352;
const uint32_t BK_VIEW_STYLE = 0x20100;
const uint32_t BK_TEXT_NUMBER = 4;
const uint32_t BK_TEXT_TAKE_OUT = 72191;
const float BK_BUTTON_MIN_WIDTH = 100;
const int32_t BK_DROP_ACCEPT = 3;

// Of a draw message (8): whether it rebuilds `layer`, and the client rectangle.
inline bool BkDrawsLayer(const void* data, uint32_t layer) {
    return static_cast<const FrameMsgDraw*>(data)->invalidLayers & (1u << layer);
}
inline const MathRect& BkDrawClient(const void* data) {
    return static_cast<const FrameMsgDraw*>(data)->client;
}

// An image list of `count` images of `image` texels cut from the art file `art` of `dims`, as the
// book's lists are made; closing one clears the handle.
HFrameImageList BkImageListCreate(uint32_t art, Coord2u image, Coord2u dims, uint32_t count);
void BkImageListClose(HFrameImageList* list);

// The frame procedures of the four book types.
uint32_t BkBookProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkModelBookProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkAlbumProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkNoteProc(const FrameMsgHdr* hdr, void* data, void* result);
