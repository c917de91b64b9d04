// What the chapter and profession pages share: their carousel, a card of art, and the rule that
// a card chosen with a double click also moves the wizard on.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"
#include "ui/uicardselect.h"

const uint32_t CHAR_CREATE_CARDS = 0;  // the pages' carousel child
const int32_t CHAR_CREATE_CARD_TEXT_STYLE = 9;

// Replaces the page's carousel with a new one of `params`.
uint32_t CharCreateCardsCreate(uint32_t page, const UiCardSelectParams& params);
// Adds card `index` showing art file `art` from the texture's corner to (u1, v1), with the caption
// `captionText` (`captionFlags`).
void CharCreateCardsAdd(uint32_t carousel, uint32_t index, uint32_t art, uint32_t textureFlags, uint32_t materialFlags,
                        float u1, float v1, uint32_t captionFlags, uint32_t captionText);
// Adds card `index` showing the whole of `material`, with the caption `captionText` (`captionFlags`).
void CharCreateCardsAddMaterial(uint32_t carousel, uint32_t index, HGrMaterial material, float u1, float v1,
                                uint32_t captionFlags, uint32_t captionText);
void CharCreateCardsSelect(uint32_t carousel, uint32_t index);
void CharCreateCardsEnable(uint32_t carousel, uint32_t index);

// The carousel's class; tests replace it (null: the carousel).
void CharCreateCardsTestSetProc(FrameProc proc);
