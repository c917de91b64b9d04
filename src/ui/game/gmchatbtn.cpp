// The chat window's state button (gmchatint.h): a product push button that shows whether the
// window is closed or open.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "ui/game/gmchatint.h"
#include "ui/uictlbtn.h"

namespace {

// Two images of 40 x 32 on a 64 x 64 art: the closed window's and the open one's.
const uint32_t STATE_ART = 143014;
const uint32_t STATE_IMAGES = 2;
const uint32_t STATE_IMAGE_CLOSED = 0;
const uint32_t STATE_IMAGE_OPEN = 1;
const uint32_t STATE_LAYER = 5;

// Kept in the frame's param from create to destroy, and the owner of the image list. While the
// state is GM_CHAT_UNSET, no state image is drawn.
struct StateButton {
    HFrameImageList images = nullptr;
    uint32_t state = GM_CHAT_UNSET;
};

StateButton* StateButtonCreate() {
    StateButton* button = MemNewObject<StateButton>(__FILE__, __LINE__);
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(STATE_ART, art);
    // One image 40 wide fits across the 64, and two rows of 32 fill the height.
    button->images = FrameImageListCreate(3, 7, 0, Coord2u(40, 32), Coord2u(64, 64), art, STATE_IMAGES);
    return button;
}

void StateButtonDestroy(StateButton* button) {
    if (button->images)
        HandleClose(button->images);
    MemDeleteObject(button);
}

void DrawState(uint32_t frameId, const StateButton& button, const FrameMsgDraw& draw) {
    // Layer 5 is bit 32 of invalidLayers; without that bit nothing is added on this pass.
    if (!(draw.invalidLayers & (1u << STATE_LAYER)) || button.state == GM_CHAT_UNSET || !button.images)
        return;
    // Any set state other than closed gets the open image.
    uint32_t image = button.state == GM_CHAT_CLOSED ? STATE_IMAGE_CLOSED : STATE_IMAGE_OPEN;
    FrameContentAddImageListImage(frameId, draw.client, button.images, image, STATE_LAYER, nullptr);
}

}  // namespace

uint32_t GmChatBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlBtnProc;
        return 0;
    case FRAME_MSG_CREATE:
        *hdr->param = StateButtonCreate();
        break;
    case FRAME_MSG_DESTROY:
        StateButtonDestroy(static_cast<StateButton*>(*hdr->param));
        *hdr->param = nullptr;
        break;
    // The state travels in the data pointer's own value, so data must not be dereferenced here.
    case GM_CHAT_BTN_MSG_SET_STATE:
        static_cast<StateButton*>(*hdr->param)->state = uint32_t(reinterpret_cast<uintptr_t>(data));
        FrameInvalidate(hdr->frameId);
        return 0;
    case FRAME_MSG_DRAWN: {
        // The base button handles the message first, and the state image is added afterwards. The
        // frame is checked in between because its param is freed and nulled once the frame is
        // destroyed.
        uint32_t answer = FrameDefProc(hdr, data, result);
        if (FrameIsValid(hdr->frameId))
            DrawState(hdr->frameId, *static_cast<StateButton*>(*hdr->param), *static_cast<const FrameMsgDraw*>(data));
        return answer;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
