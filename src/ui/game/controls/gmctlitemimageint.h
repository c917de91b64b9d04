// What the item image's files share: the ten models every image draws with their shared
// materials and quads, and the pending child that covers an icon whose art is still downloading.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"

// The models of an image, one per shared quad.
enum GmItemImageModel : uint32_t {
    ITEM_MODEL_FRAME = 0,
    ITEM_MODEL_KEY = 1,
    ITEM_MODEL_ICON = 2,
    ITEM_MODEL_OVERLAY = 3,
    ITEM_MODEL_MARK_A = 4,
    ITEM_MODEL_MARK_B = 5,
    ITEM_MODEL_DIGIT_FIRST = 6,
    ITEM_MODELS = 10,
};
const uint32_t ITEM_IMAGE_DIGITS = ITEM_MODELS - ITEM_MODEL_DIGIT_FIRST;

// Makes, respectively releases, the shared materials and quads (the first image's class init and
// the last one's uninit).
void IGmItemImageArtCreate();
void IGmItemImageArtRelease();
// A new model of shared quad `model` drawn with its shared material (or `material`, for the icon).
HGrModel IGmItemImageArtModel(uint32_t model, HGrMaterial material);
// A new reference to the placeholder icon's material.
HGrMaterial IGmItemImageArtPlaceholder();
// A new material of `texture` as the icon is drawn.
HGrMaterial IGmItemImageArtIconMaterial(HGrTexture texture);
// Shows cell `cell` of model `model`'s sheet (its quad is made for cell 0).
void IGmItemImageArtSetCell(HGrModel modelHandle, uint32_t model, uint32_t cell);

// The pending child: create parameter.
struct GmItemImageWaitCreate {
    uint32_t itemId;
    uint32_t type;
    HGrMaterial material;
};
// Code of the pending child under its image; it notifies GM_ITEM_IMAGE_WAIT_NOTIFY_ARRIVED.
const uint32_t GM_ITEM_IMAGE_CHILD_WAIT = 0;
const uint32_t GM_ITEM_IMAGE_WAIT_NOTIFY_ARRIVED = 6;
// The archive file the image of `itemId` of `type` is made from; 0 when it names none.
uint32_t IGmItemImageArtFile(uint32_t itemId, uint32_t type);
uint32_t GmItemImageWaitProc(const FrameMsgHdr* hdr, void* data, void* result);
