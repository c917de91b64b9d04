// The item image's pending child of gmctlitemimageint.h: covers the icon while its art file
// downloads, looks for the file ten times a second, and fades out once it has arrived.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlitemimageint.h"

namespace {

// Keeps one ItemWait per frame, from the create message to the destroy message, and lets a timer
// drive it. Each tick either arms the timer again or, once, starts the fade and notifies the
// parent image. Until the frame goes, draw messages paint the material it was given.
const uint32_t ITEM_WAIT_TIMER = 0;
const float ITEM_WAIT_PERIOD = 0.1f;
const float ITEM_WAIT_FADE_SECONDS = 0.75f;
const uint32_t ITEM_WAIT_FADE_DESTROY = 1;
const uint32_t ITEM_WAIT_LAYER = 0;

struct ItemWait {
    uint32_t frameId;
    uint32_t itemId;
    HGrMaterial material;
    uint32_t type;
    bool arrived;
};

void ItemWaitCreate(const FrameMsgHdr* hdr, const GmItemImageWaitCreate* param) {
    ItemWait* wait = MemNewObject<ItemWait>(__FILE__, __LINE__);
    // Takes its own reference, closed in ItemWaitDestroy, so the creator may close its handle at
    // any time.
    HGrMaterial material = param->material ? HandleDuplicate(param->material) : nullptr;
    *wait = ItemWait{hdr->frameId, param->itemId, material, param->type, false};
    *hdr->param = wait;
    FrameSetTimer(hdr->frameId, ITEM_WAIT_TIMER, ITEM_WAIT_PERIOD);
}

void ItemWaitDestroy(const FrameMsgHdr* hdr, ItemWait* wait) {
    HandleCloseSafe(wait->material);
    MemDeleteObject(wait);
    *hdr->param = nullptr;
}

void ItemWaitTick(ItemWait* wait) {
    if (wait->arrived)
        return;
    // Looked up afresh on each tick, so a change in the item's data is noticed while waiting.
    uint32_t fileId = IGmItemImageArtFile(wait->itemId, wait->type);
    // A file id of 0 counts as arrived: there is nothing to download, and waiting for it would
    // never end.
    if (fileId && !FileExistsId(nullptr, fileId, 0)) {
        FrameSetTimer(wait->frameId, ITEM_WAIT_TIMER, ITEM_WAIT_PERIOD);
        return;
    }
    // Set before the fade and the notification, so a further timer message during the 0.75 seconds
    // of fading cannot start either again.
    wait->arrived = true;
    FrameFadeOpacity(wait->frameId, 1, 0, ITEM_WAIT_FADE_SECONDS, ITEM_WAIT_FADE_DESTROY);
    FrameNotify(wait->frameId, GM_ITEM_IMAGE_WAIT_NOTIFY_ARRIVED, 0, nullptr);
}

}  // namespace

uint32_t GmItemImageWaitProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled ahead of the state lookup, because the state does not exist until ItemWaitCreate has
    // stored it.
    if (hdr->msgId == FRAME_MSG_CREATE && hdr->frameId) {
        ItemWaitCreate(hdr, static_cast<const GmItemImageWaitCreate*>(*static_cast<void**>(data)));
        return FrameDefProc(hdr, data, result);
    }
    auto* wait = hdr->param ? static_cast<ItemWait*>(*hdr->param) : nullptr;
    // Without a frame or its state, as after the destroy message has cleared the pointer, messages
    // get only the default handling.
    if (!hdr->frameId || !wait)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        ItemWaitDestroy(hdr, wait);
        break;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // Without a material the child draws nothing, but it still looks for the file and
        // notifies.
        if ((draw.invalidLayers & 1) && wait->material)
            FrameContentAddMaterial(wait->frameId, draw.client, wait->material, Vec2{1, 1}, Vec2{0, 0}, ITEM_WAIT_LAYER,
                                    nullptr);
        return 0;
    }
    case FRAME_MSG_TIMER:
        ItemWaitTick(wait);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
