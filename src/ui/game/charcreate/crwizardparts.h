// The wizard's own small children: the camera help panel of the name step, the create button
// (enabled only while the character can be created) and the step title. Each takes the creation
// context as create parameter.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

uint32_t CharCreateCameraHelpProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CharCreateCreateButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CharCreateTitleProc(const FrameMsgHdr* hdr, void* data, void* result);
// The label art the creation pages push on their labels: a plate under the text, reaching 5
// units further left and standing 8 units higher than the label.
uint32_t CharCreateLabelArtProc(const FrameMsgHdr* hdr, void* data, void* result);
// The colour, frame text style and font style of those labels.
const uint32_t CHAR_CREATE_LABEL_COLOR = 0xFFFFEAB8;
const uint32_t CHAR_CREATE_LABEL_TEXT_STYLE = 8;
// The sound of a pick on a creation page: an appearance variant or an item colour.
const uint32_t CHAR_CREATE_PICK_SOUND = 175330;
// The size `frameId` asks for, unbounded.
Vec2 CharCreateMeasured(uint32_t frameId);
// Draws art file `art`, a `width` x `height` texel piece, whole over `rect` on layer 0 of `frameId`.
void CharCreateDrawArt(uint32_t frameId, const MathRect& rect, uint32_t art, uint32_t width, uint32_t height);

// A one-layer material of art file `art` loaded with `textureFlags`, drawn with texture op
// `texOp`, `layerFlags`, `materialFlags` and `sortOrder`; null when the art cannot be had. The
// caller closes it.
HGrMaterial CharCreateArtMaterial(uint32_t art, uint32_t textureFlags, uint32_t texOp, uint32_t layerFlags,
                                  uint32_t materialFlags, uint32_t sortOrder = 0);
