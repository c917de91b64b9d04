// The skill image's effect children: each a frame class that draws over the whole icon. The
// highlight effects draw one image of a class-wide image list (marks, highlights, the glow, a cover
// for unusable skills, a placeholder while the icon is being downloaded, the bound key); the timer
// effects keep state of their own (the recharge sweep with its adrenaline flash, the timer bar,
// the countdown clock, the requirement marks). Only the skill image makes and destroys them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// --- Highlight effects ---

uint32_t GmCtlSkImageActivationProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageMarkProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageOverlayProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageDropTargetProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageHoverProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageIdleProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageGlowProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageUnusableProc(const FrameMsgHdr* hdr, void* data, void* result);
// Its create parameter is the pending icon's archive file id (not 0); it fades away once the
// archive holds the file.
uint32_t GmCtlSkImagePendingProc(const FrameMsgHdr* hdr, void* data, void* result);
// Message 70 sets the key (0..KEYS, KEYS none).
uint32_t GmCtlSkImageKeyProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t GM_CTL_SK_IMAGE_KEY_MSG_SET = 70;

// The glyph of the key label for `key`; GM_CTL_SK_IMAGE_KEY_NO_GLYPH for keys without one.
uint32_t GmCtlSkImageKeyGlyph(uint32_t key);
const uint32_t GM_CTL_SK_IMAGE_KEY_NO_GLYPH = 0xFFFFFFFF;

// How often the pending placeholder looks for its file, and how long it then fades.
const float GM_CTL_SK_IMAGE_PENDING_POLL_SECONDS = 1.0f;
const float GM_CTL_SK_IMAGE_PENDING_FADE_SECONDS = 1.5f;

// The animations of the glow and the recharge sweep: 16 images at 16 a second.
const uint32_t GM_CTL_SK_IMAGE_ANIMATION_IMAGES = 16;
const float GM_CTL_SK_IMAGE_ANIMATION_STEP = 0.0625f;
