// The wizard's own small children: the camera help panel of the name step, the create button
// (enabled only while the character can be created) and the step title. Each takes the creation
// context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

uint32_t CharCreateCameraHelpProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CharCreateCreateButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CharCreateTitleProc(const FrameMsgHdr* hdr, void* data, void* result);

// A one-layer material of art file `art` loaded with `textureFlags`, drawn with texture op
// `texOp`, `layerFlags`, `materialFlags` and `sortOrder`; null when the art cannot be had. The
// caller closes it.
HGrMaterial CharCreateArtMaterial(uint32_t art, uint32_t textureFlags, uint32_t texOp, uint32_t layerFlags,
                                  uint32_t materialFlags, uint32_t sortOrder = 0);
