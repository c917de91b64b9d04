// The card helpers of crcards.h.
#include "ui/game/charcreate/crcards.h"

#include "base/rtl/handle.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/crwizardparts.h"

namespace {

const uint32_t CAROUSEL_STYLE = 128;
const uint32_t CARD_LAYER_FLAGS = 384;

// Read at each creation, so a test has to set its class before the page makes its carousel.
FrameProc s_carouselProc = UiCardSelectProc;

}  // namespace

uint32_t CharCreateCardsCreate(uint32_t page, const UiCardSelectParams& params) {
    // The old carousel goes first because both use the same child code; a frame id kept from it is
    // no longer valid.
    if (uint32_t old = FrameGetChild(page, CHAR_CREATE_CARDS))
        FrameDestroy(old);
    uint32_t carousel = FrameCreate(page, CAROUSEL_STYLE, CHAR_CREATE_CARDS, s_carouselProc,
                                    const_cast<UiCardSelectParams*>(&params), nullptr);
    FrameSetTextStyle(carousel, CHAR_CREATE_CARD_TEXT_STYLE);
    return carousel;
}

void CharCreateCardsAdd(uint32_t carousel, uint32_t index, uint32_t art, uint32_t textureFlags, uint32_t materialFlags,
                        float u1, float v1, uint32_t captionFlags, uint32_t captionText) {
    HGrMaterial material = CharCreateArtMaterial(art, textureFlags, 0, CARD_LAYER_FLAGS, materialFlags);
    CharCreateCardsAddMaterial(carousel, index, material, u1, v1, captionFlags, captionText);
    // Adding the card does not close the handle, so the one made here is released here. A caller
    // of CharCreateCardsAddMaterial likewise still has its own handle to close.
    HandleCloseSafe(material);
}

void CharCreateCardsAddMaterial(uint32_t carousel, uint32_t index, HGrMaterial material, float u1, float v1,
                                uint32_t captionFlags, uint32_t captionText) {
    // The add message carries no index, only the caption does, so callers add cards in order from
    // 0 to keep the two together.
    UiCardSelectAdd card = {1, material, 0, 0, u1, v1};
    FrameSendMessage(carousel, UI_CARD_SELECT_MSG_ADD, &card, nullptr);
    UiCardSelectCaption caption = {index, captionFlags, carousel, TextEncode(captionText)};
    FrameSendMessage(carousel, UI_CARD_SELECT_MSG_SET_CAPTION, &caption, nullptr);
}

void CharCreateCardsEnable(uint32_t carousel, uint32_t index) {
    // The index travels in the pointer value itself; the receiver converts it back and must not
    // dereference it.
    FrameSendMessage(carousel, UI_CARD_SELECT_MSG_ENABLE, reinterpret_cast<void*>(uintptr_t(index)), nullptr);
}

void CharCreateCardsTestSetProc(FrameProc proc) {
    s_carouselProc = proc ? proc : UiCardSelectProc;
}

void CharCreateCardsSelect(uint32_t carousel, uint32_t index) {
    FrameSendMessage(carousel, UI_CARD_SELECT_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(index)), nullptr);
}
