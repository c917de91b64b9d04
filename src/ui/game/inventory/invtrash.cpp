// The trash of inv.h: it asks before an item is destroyed.
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/inventory/inv.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invslot.h"
#include "ui/game/inventory/invslotint.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace {

const int32_t TRASH_EFFECT = 4;
// A pop-up, as every other confirmation: a child of the small tab deep in the inventory, the
// question would open at the tab's corner, under the panels drawn after the tab row.
const uint32_t CONFIRM_STYLE = 0x289010 | FRAME_STYLE_POPUP;
const uint32_t TEXT_CONFIRM = 793;
const uint32_t TEXT_DESTROY = 23;
const uint32_t TEXT_KEEP = 24;
const uint32_t NAME_FULL = 255;
// The bag that can never be thrown away.
const uint32_t BAG_SLOT_FIRST = 0;
// The tab's picture, 32 x 32, our own art.
const uint32_t TRASH_ART = 410121;
const float TRASH_ART_SIDE = 32;

// The item a drag over the trash would throw away, 0 when it may not.
uint32_t TrashedItem(const FrameMsgDropTarget& drop) {
    uint32_t item = IInvSlotDraggedItem(drop.data);
    if (!item || !ItemCliHasDetails(item))
        return 0;
    if (drop.dataWord == INV_DRAG_ITEM)
        return item;
    if (drop.dataWord != INV_DRAG_BAG_ITEM)
        return 0;
    uint32_t bagSlot = ITEM_BAG_SLOTS, count = 0;
    InvBagItemInUse(item, &bagSlot, &count);
    return !count && bagSlot != BAG_SLOT_FIRST ? item : 0;
}

void AskToDestroy(uint32_t trashId, uint32_t item) {
    const wchar_t* name = ItemCliGetName(item, NAME_FULL, 0);
    DlgMsgCreate create = {TextEncodeArgs(TEXT_CONFIRM, TEXT_PARAM_SEG1, name, TEXT_PARAM_END)};
    if (uint32_t previous = FrameGetChild(trashId, INV_TRASH_CHILD_CONFIRM))
        FrameDestroy(previous);
    uint32_t box = FrameCreate(trashId, CONFIRM_STYLE, INV_TRASH_CHILD_CONFIRM, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_5, const_cast<wchar_t*>(TextEncode(TEXT_DESTROY)), nullptr);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_2, const_cast<wchar_t*>(TextEncode(TEXT_KEEP)), nullptr);
    FrameSetUserData(box, item);
}

void DrawArt(uint32_t trashId, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & 1))
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(TRASH_ART, art);
    FrameContentAddArt(trashId, draw.window, art, FrameArtDims{32, 32}, Vec2{0, 0},
                       Vec2{TRASH_ART_SIDE, TRASH_ART_SIDE}, 7, 0, 0, nullptr);
}

void OnConfirmed(const FrameNotifyRecord& note) {
    if (note.childCode != INV_TRASH_CHILD_CONFIRM || note.notifyId != DLGMSG_NOTIFY_BUTTON_5)
        return;
    uint32_t item = uint32_t(FrameGetUserData(note.childId));
    // The server may have taken the item away while the player read the question.
    if (!ItemCliValidate(item)) {
        LogMsg(1, "InvTrashProc: item %u went before it was destroyed", item);
        return;
    }
    ItemCliDestroyItem(item);
}

}  // namespace

uint32_t InvTrashProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0); break;
    case FRAME_MSG_DROP_QUERY: {
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        *drop.dropResult = TrashedItem(drop) ? TRASH_EFFECT : 0;
        return 0;
    }
    case FRAME_MSG_DROP: {
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        if (uint32_t item = TrashedItem(drop)) {
            *drop.dropResult = TRASH_EFFECT;
            AskToDestroy(hdr->frameId, item);
        }
        return 0;
    }
    case FRAME_MSG_NOTIFY: OnConfirmed(*static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_DRAWN: {
        const uint32_t answer = FrameDefProc(hdr, data, result);
        DrawArt(hdr->frameId, *static_cast<const FrameMsgDraw*>(data));
        return answer;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
