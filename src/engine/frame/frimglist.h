// Image lists: sets of equally sized small images (icons, portraits, item pictures) kept side by
// side on shared texture pages and addressed by a small index. A list starts from an art file
// that already holds its images or blank, filled at run time from other textures; with a second
// layer each image is drawn from two textures of the same layout that its material combines.
// Controls draw an image as a quad of the material and texture coordinates it answers.
// Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/gr/grmaterial.h"

typedef HHandle HFrameImageList;

const uint32_t FRAME_IMAGE_LIST_KEY = HandleKey("fril");
// The most layers of a list.
const uint32_t FRAME_IMAGE_LIST_LAYERS = 2;
// The largest page side; a blank list's images are at most this large.
const uint32_t FRAME_IMAGE_LIST_MAX_PAGE = 512;

// For every operation on a list but FrameImageListGetImageDims a null handle is the fatal
// assertion "imgList" and one that does not resolve "ptr"; after a failed check the operation answers 0 or null or does nothing.

// A list whose page 0 is the art file `artFile` of `artDims`, holding `imageCount` images of
// `imgDims` already; its pages have texels of `format`, combined by `texOp` with `layerFlags`.
// Null after a failed check ("artFilename", "imgDims.x", "imgDims.y", "artDims.x >= imgDims.x",
// "artDims.y >= imgDims.y").
HFrameImageList FrameImageListCreate(uint32_t format, uint32_t texOp, uint32_t layerFlags, const Coord2u& imgDims,
                                     const Coord2u& artDims, const wchar_t* artFile, uint32_t imageCount);
// A list without images whose pages are the image size rounded up to powers of two; null for an
// image side of 0 or above FRAME_IMAGE_LIST_MAX_PAGE (fatal assertions).
HFrameImageList FrameImageListCreateBlank(uint32_t format, uint32_t texOp, uint32_t layerFlags, const Coord2u& imgDims);
// Adds the second layer; a third is the fatal assertion "layer < LAYERS".
void FrameImageListAdd(HFrameImageList list, uint32_t format, uint32_t texOp, uint32_t layerFlags);
// Makes the art file `artFile` layer 0's page 0, as a list made from art has it; the page's
// material is made again on its next use.
void FrameImageListSetArt(HFrameImageList list, const wchar_t* artFile);

// A free index: the one released last, else a new one.
uint32_t FrameImageListAllocIndex(HFrameImageList list);
// Gives `index` back for reuse.
void FrameImageListReleaseIndex(HFrameImageList list, uint32_t index);

// Operations on one image check its index: "index < m_nextIndex" and "index != *ptr" (released).

// A new handle to the material of image `index`'s page, and the image's texture size and
// position on it, half a texel inside its edges ("texDims", "texPos" must be given).
HGrMaterial FrameImageListGetImage(HFrameImageList list, uint32_t index, Vec2* texDims, Vec2* texPos);
// A new ARGB texture holding image `index`, every layer composed, with the image's texture size
// and position on it.
HGrTexture FrameImageListCopyImage(HFrameImageList list, uint32_t index, Vec2* texDims, Vec2* texPos);
// Copies `sourceRect` of `source` (from its level `levelOffset`) into image `index` on layer
// (flags >> 1) & 1; flag bit 0 blends.
void FrameImageListSetImage(HFrameImageList list, uint32_t index, HGrTexture source, const ImgRect& sourceRect,
                            uint32_t levelOffset, uint32_t flags);
// The same with the image-sized rectangle of `source` at `pos`.
void FrameImageListSetImageEx(HFrameImageList list, uint32_t index, HGrTexture source, const Coord2u& pos,
                              uint32_t levelOffset, uint32_t flags);
// Copies image `srcIndex` of `srcList`'s layer 0 into image `dstIndex` of `dstList` on layer
// (flags >> 1) & 1, blended over what is there with flag bit 0: how icons get their overlays.
// Both lists must have one image size ("dstList", "srcList" for null lists).
void FrameImageListCopy(HFrameImageList dstList, uint32_t dstIndex, HFrameImageList srcList, uint32_t srcIndex,
                        uint32_t flags);
// The image size in texels; 0 x 0 for a null list.
void FrameImageListGetImageDims(Vec2* dims, HFrameImageList list);
// The material flags and sort order of the pages' materials made from now on.
void FrameImageListSetUser(HFrameImageList list, uint32_t materialFlags, uint32_t sortOrder);
