// The image-list control: shows one image of a toolkit image list over its rectangle and tells
// its parent of presses, hovers and drags as the image control does. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// Messages.
const uint32_t CTLIMAGELIST_MSG_GET_IMAGE = 70;        // result: CtlImageListImage, list duplicated
const uint32_t CTLIMAGELIST_MSG_GET_IMAGE_INDEX = 71;  // result: uint32_t
const uint32_t CTLIMAGELIST_MSG_SET_IMAGE_INDEX = 72;  // data: the index
const uint32_t CTLIMAGELIST_MSG_SET_IMAGE = 73;        // data: CtlImageListImage

// Notifications to the parent, each with the toolkit message's data as value.
const uint32_t CTLIMAGELIST_NOTIFY_HOVER = 6;
const uint32_t CTLIMAGELIST_NOTIFY_PRESS = 7;
const uint32_t CTLIMAGELIST_NOTIFY_DRAG = 8;

// An image of a list; index 0xFFFFFFFF is none.
struct CtlImageListImage {
    HFrameImageList imageList;
    uint32_t index;
};

// The control's class; its create parameter is a CtlImageListImage to show, or null.
uint32_t CtlImageListProc(const FrameMsgHdr* hdr, void* data, void* result);

// The list (a new handle the caller closes, or null) and the index shown.
void CtlImageListGetImage(uint32_t frameId, CtlImageListImage* image);

// The index shown.
void CtlImageListGetImageIndex(uint32_t frameId, uint32_t* imageIndex);

// Shows image `index` of the list the control has; without a list it is a fatal assertion.
void CtlImageListSetImageIndex(uint32_t frameId, uint32_t index);

// Shows `image`; the control keeps a second handle to its list, which must not be null.
void CtlImageListSetImage(uint32_t frameId, const CtlImageListImage& image);
