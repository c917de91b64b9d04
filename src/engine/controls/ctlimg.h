// The image control: a frame class that shows one material stretched over its rectangle, covering
// it or contained in it, maps points between the texture and the frame, and tells its parent of
// presses, hovers and drags. Screens create it with FrameCreate and CtlImgProc; the frame
// toolkit's gamepad highlight is one. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

// Styles choosing how the image fills the frame; with none of them it is stretched.
const uint32_t CTLIMG_STYLE_COVER_CENTERED = 0x2000;  // covers the frame, its centre showing
const uint32_t CTLIMG_STYLE_COVER = 0x4000;           // covers the frame from the texture offset on
const uint32_t CTLIMG_STYLE_CONTAIN = 0x8000;         // whole and centred inside the frame

// Messages.
const uint32_t CTLIMG_MSG_TEX_TO_FRAME = 70;         // data: Vec2 texture point; result: Vec2
const uint32_t CTLIMG_MSG_FRAME_TO_TEX = 71;         // data: Vec2 frame point; result: Vec2
const uint32_t CTLIMG_MSG_SET_IMAGE = 72;            // data: CtlImgImage
const uint32_t CTLIMG_MSG_SET_PART_TRANSFORMS = 73;  // data: CtlImgPartTransforms

// Notifications to the parent, each with the toolkit message's data as value.
const uint32_t CTLIMG_NOTIFY_HOVER = 6;  // message 35
const uint32_t CTLIMG_NOTIFY_PRESS = 7;  // message 34
const uint32_t CTLIMG_NOTIFY_DRAG = 8;   // message 36

// The picture: a material (null: none), the part of the texture shown (size and offset in
// fractions of the texture) and the image's natural size in interface units.
struct CtlImgImage {
    HGrMaterial material;
    Vec2 texSize;
    Vec2 texOffset;
    Vec2 naturalSize;
};

// A texture transform of one model part: three axis rows {x, y, z, offset}.
struct CtlImgPartTransform {
    uint32_t part;
    float axes[3][4];
};

struct CtlImgPartTransforms {
    uint32_t count;
    const CtlImgPartTransform* records;
};

// The control's class. Its create parameter is a CtlImgImage to show at once, or null.
uint32_t CtlImgProc(const FrameMsgHdr* hdr, void* data, void* result);

// Shows `material` (null: nothing; the control keeps a second handle) of `naturalSize`, the part
// `texSize` from `texOffset` of its texture; the frame is drawn and laid out again.
void CtlImgSetImage(uint32_t frameId, HGrMaterial material, Vec2 naturalSize, Vec2 texSize, Vec2 texOffset);

// The frame point of texture point `uv` over the drawn image ((0, 0) is its top left corner).
Vec2 CtlImgTexToFrame(uint32_t frameId, Vec2 uv);

// The texture point of frame point `point`; (0, 0) while the drawn image has no area.
Vec2 CtlImgFrameToTex(uint32_t frameId, Vec2 point);

// Replaces the texture transforms given to the parts of the drawn model with a copy of
// `records`; the frame is drawn again.
void CtlImgSetPartTexTransforms(uint32_t frameId, uint32_t count, const CtlImgPartTransform* records);
