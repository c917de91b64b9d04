// The look of the book window: the art files each book type loads as materials, the page paper
// every page frame stands on, and the fold shadows and page corners of the page-turning book.
// The book-type frames load their art on creation; the window releases it.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

// The book art files by index.
const uint32_t BK_ART_MODEL_PAPER = 0;
const uint32_t BK_ART_MODEL_COVER = 1;
const uint32_t BK_ART_CIPHER = 2;
const uint32_t BK_ART_PAPER_LEFT = 3;
const uint32_t BK_ART_PAPER_LEFT_PLAIN = 4;
const uint32_t BK_ART_MISSING_PAGE = 5;
const uint32_t BK_ART_PAPER_RIGHT = 6;
const uint32_t BK_ART_NOTE = 7;
const uint32_t BK_ART_SHADOW_LEFT = 8;
const uint32_t BK_ART_SHADOW_RIGHT = 9;
const uint32_t BK_ART_CORNER = 10;
const uint32_t ART_FILES = 11;

// Loads the art files book type `bookType` uses, releasing those of the type loaded before.
void BkArtLoad(uint32_t bookType);
// A second handle of the material of art file `file`, which the caller closes; null when its
// texture could not be made. A file the loaded type does not use is a fatal assertion.
HGrMaterial BkArtGetMaterial(uint32_t file);
// The art file's width and height.
Vec2 BkArtGetDims(uint32_t file);
// Releases the loaded art; nothing when none is loaded.
void BkArtRelease();

// Page corner sides: 0 at the right edge, 1 mirrored at the left edge.
const uint32_t BK_ART_CORNER_RIGHT = 0;
const uint32_t BK_ART_CORNER_LEFT = 1;
// Adds the page corner to content layer 1 of the frame being drawn, at `rect`'s bottom.
void BkArtDrawPageCorner(uint32_t frameId, uint32_t side, const MathRect& rect);

// The page paper, base class of every page frame (256 x 450, ignoring the mouse). Its side: 0 the
// left page, 1 the right page, 2 none (it draws nothing); its flag picks the plain left paper.
const uint32_t BK_PAPER_MSG_SET_FLAG = 70;  // data: the flag
const uint32_t BK_PAPER_MSG_SET_SIDE = 71;  // data: the side
const uint32_t BK_PAPER_SIDE_LEFT = 0;
const uint32_t BK_PAPER_SIDE_RIGHT = 1;
const uint32_t BK_PAPER_SIDE_NONE = 2;
uint32_t BkPaperProc(const FrameMsgHdr* hdr, void* data, void* result);

// The fold shadows of a turning sheet; the message's data is the direction, mirrored when not 0.
const uint32_t BK_SHADOW_MSG_SET_MIRROR = 70;
uint32_t BkArtShadowLeftProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkArtShadowRightProc(const FrameMsgHdr* hdr, void* data, void* result);

// How the book's art becomes materials: texture flags, the layer's operation and value, the
// material's flags.
const uint32_t BK_ART_TEXTURE_FLAGS = 48;
const uint32_t BK_ART_LAYER_OPERATION = 7;
const uint32_t BK_ART_LAYER_VALUE = 402;
const uint32_t BK_ART_MATERIAL_FLAGS = 992;

// Art files the book frames name directly.
const uint32_t BK_ART_FILE_CURSOR = 134684;
