// The PvP/roleplay choice of uipvppvm.h.
#include "ui/uipvppvm.h"

#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"
#include "ui/uicardselect.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

// Runs the character creation page on which the player picks roleplay or PvP from a carousel of
// two cards. Creation builds the buttons, the title and the carousel, fills in the cards and
// preselects roleplay. After that the page only reacts to its children: Next or a double click on
// a card sends the carousel's current selection to the parent, and Back tells the parent to go
// back. The page stores no choice itself; the carousel holds it until it is asked.
const wchar_t UI_PVP_PVM_NAME[] = L"CharCreate-PvpPvm";

namespace {

const uint32_t TITLE_STYLE = 0x24000;
const uint32_t BACK_STYLE = 0x22000;
const uint32_t NEXT_STYLE = 0x24000;
const TextId TITLE_TEXT = 379;
const TextId BACK_TEXT = 27;
const TextId NEXT_TEXT = 28;
const int32_t TITLE_DEPTH = 1;
const int32_t CAROUSEL_DEPTH = -1;
const int32_t CAROUSEL_TEXT_STYLE = 9;
const UiCardSelectParams CAROUSEL_PARAMS = {0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};

struct PvpCard {
    uint32_t art;
    TextId caption;
};
// By carousel index: roleplay, PvP.
const PvpCard PVP_CARDS[] = {{164471, 380}, {164473, 382}};
const uint32_t CARD_TEXTURE_FLAGS = 0x40;
const uint32_t CARD_LAYER_OP = 0;
const uint32_t CARD_LAYER_FLAGS = 0x180;
const uint32_t CARD_MATERIAL_FLAGS = 256;

const uint32_t CLICK_SOUND = 175328;
const uint32_t BUTTON_NOTIFY_CLICKED = 6;
const uint32_t HEADER_LAYER = 0;

void PlayClick(uint32_t fileId) {
    UiPlaySound(fileId, false);
}

// Both buttons click through this pointer so that a test can put its own function in place of
// PlayClick.
void (*s_playSound)(uint32_t fileId) = PlayClick;

class UiPvpPvm : public UiCtlBase {
public:
    void OnAfterDraw(void* data) override;
    void OnCreate(void*) override;
    void OnChildNotify(void* data) override;
    void OnShown(void* data) override;

private:
    uint32_t Carousel() const { return FrameGetChild(ThisFrame(), UI_PVP_PVM_CHILD_CAROUSEL); }
    void AddCard(uint32_t carousel, uint32_t index);
    void Choose();
};

void UiPvpPvm::OnAfterDraw(void* data) {
    const auto& draw = *static_cast<const FrameMsgDraw*>(data);
    // The header layer is number 0, so the mask is 1; the header is drawn again only when that
    // layer was invalidated.
    if (draw.invalidLayers & (1u << HEADER_LAYER))
        UiArtDrawHeader(ThisFrame(), Vec2{draw.windowWidth, draw.windowHeight}, HEADER_LAYER);
}

// Captions are set by index, so the cards must be added in the order of PVP_CARDS: the card just
// added has to be the one at `index`. There is no range check; only 0 and 1 are valid.
void UiPvpPvm::AddCard(uint32_t carousel, uint32_t index) {
    const PvpCard& card = PVP_CARDS[index];
    HGrMaterial material =
        UiArtMaterial(card.art, CARD_TEXTURE_FLAGS, CARD_LAYER_OP, CARD_LAYER_FLAGS, CARD_MATERIAL_FLAGS, 0);
    UiCardSelectAdd add = {1, material, 0, 0, 1, 1};
    FrameSendMessage(carousel, UI_CARD_SELECT_MSG_ADD, &add, nullptr);
    // The page keeps no handle to the material, so the one made above is closed once the card has
    // been added.
    HandleCloseSafe(material);
    UiCardSelectCaption caption = {index, 0, carousel, TextEncode(card.caption)};
    FrameSendMessage(carousel, UI_CARD_SELECT_MSG_SET_CAPTION, &caption, nullptr);
}

void UiPvpPvm::OnCreate(void*) {
    uint32_t page = ThisFrame();
    FrameCreate(page, BACK_STYLE, UI_PVP_PVM_CHILD_BACK, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(BACK_TEXT)),
                L"Back");
    FrameCreate(page, NEXT_STYLE, UI_PVP_PVM_CHILD_NEXT, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(NEXT_TEXT)),
                L"Next");
    uint32_t title = FrameCreate(page, TITLE_STYLE, UI_PVP_PVM_CHILD_TITLE, UiCtlTitleProc,
                                 const_cast<wchar_t*>(TextEncode(TITLE_TEXT)), L"Title");
    FrameSetDepth(title, TITLE_DEPTH);
    UiCardSelectParams params = CAROUSEL_PARAMS;
    uint32_t carousel =
        FrameCreate(page, FRAME_STYLE_FILL_PARENT, UI_PVP_PVM_CHILD_CAROUSEL, UiCardSelectProc, &params, nullptr);
    FrameSetDepth(carousel, CAROUSEL_DEPTH);
    FrameSetTextStyle(carousel, CAROUSEL_TEXT_STYLE);
    AddCard(carousel, UI_PVP_PVM_CARD_ROLEPLAY);
    AddCard(carousel, UI_PVP_PVM_CARD_PVP);
    // Both cards must be in the carousel before one is selected. Because of this preselection,
    // pressing Next straight away chooses roleplay.
    FrameSendMessage(carousel, UI_CARD_SELECT_MSG_SET_SELECTION,
                     reinterpret_cast<void*>(uintptr_t(UI_PVP_PVM_CARD_ROLEPLAY)), nullptr);
    FrameLoadForm(page, UI_FORM_CHAR_CREATE_PVP_PVM);
}

void UiPvpPvm::Choose() {
    // Stays -1 if the carousel gives no answer. The cast through uint32_t below then sends
    // 0xFFFFFFFF, without the sign extension that a 64-bit uintptr_t would otherwise bring.
    int32_t selection = -1;
    FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_GET_SELECTION, nullptr, &selection);
    FrameNotify(ThisFrame(), UI_PVP_PVM_NOTIFY_CHOSEN, uintptr_t(uint32_t(selection)), nullptr);
}

void UiPvpPvm::OnChildNotify(void* data) {
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    switch (note.childCode) {
    case UI_PVP_PVM_CHILD_CAROUSEL:
        // The notification id is tested first because `value` is read as a UiCardSelectChoice only
        // for a selection. A single click just moves the selection inside the carousel; a double
        // click acts like Next, but without the click sound.
        if (note.notifyId == UI_CARD_SELECT_NOTIFY_SELECT &&
            reinterpret_cast<const UiCardSelectChoice*>(note.value)->doubleClick)
            Choose();
        break;
    case UI_PVP_PVM_CHILD_BACK:
        if (note.notifyId != BUTTON_NOTIFY_CLICKED)
            break;
        // Disabled at once: a second click cannot go back twice.
        FrameEnable(ThisFrame(), false);
        FrameNotify(ThisFrame(), UI_PVP_PVM_NOTIFY_BACK, 0, nullptr);
        s_playSound(CLICK_SOUND);
        break;
    case UI_PVP_PVM_CHILD_NEXT:
        if (note.notifyId != BUTTON_NOTIFY_CLICKED)
            break;
        // Unlike Back, this leaves the page enabled.
        Choose();
        s_playSound(CLICK_SOUND);
        break;
    default: break;
    }
}

// `data` serves only as a flag and is not dereferenced; null means there is nothing to restart.
void UiPvpPvm::OnShown(void* data) {
    // Back from character creation: the cards swing in again.
    if (data)
        FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_RESTART_FADE, nullptr, nullptr);
}

}  // namespace

uint32_t UiPvpPvmProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlInstance<UiPvpPvm>(hdr, data, result);
}

// Null brings PlayClick back, so s_playSound is never null and the click handlers can call it
// unchecked.
void UiPvpPvmTestSetSound(void (*play)(uint32_t fileId)) {
    s_playSound = play ? play : PlayClick;
}
