// The storage window's page control and tabs of invaccount.h.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invaccount.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invelementbag.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace {

// Turns a page control into one whose tabs show icons and accept dragged items. A drop reaches the
// tab, which checks it and notifies the page control; that finds the page through the complement
// of the tab's code and sends it the move. Since the page control sends one message whatever the
// page's kind, the storage bag's and the element bag's codes have to be equal. The tabs draw from
// one image list shared by all windows, so it must be acquired before they draw and released
// afterwards.
static_assert(INV_BAG_MSG_MOVE_IN == INV_ELEMENT_BAG_MSG_MOVE_IN, "every page takes a dropped item alike");

const uint32_t ACCOUNT_ART_TAB_ICONS = 277149;
const uint32_t ACCOUNT_TAB_ICONS = 18;
// Null while nobody has acquired the icons; drawing then leaves the icon out.
HFrameImageList s_iconImageList;
uint32_t s_tabIconUsers;

const uint32_t ACCOUNT_TAB_PAGES = INV_ACCOUNT_PAGE_MATERIALS + 1;
// Indexed by page, as is the tooltip table below, so both need an entry per page. The images are
// not in page order: page 4 shows image 8 and page 8 shows image 4.
const uint32_t ACCOUNT_TAB_ICON[ACCOUNT_TAB_PAGES] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 16, 17};
const uint32_t ACCOUNT_TAB_TOOLTIP[ACCOUNT_TAB_PAGES] = {47760, 47761, 47762, 47763, 87534,  87535,  87536, 87537,
                                         87538, 100282, 100283, 100284, 100285, 100279, 18435};
const Vec2 ACCOUNT_TAB_SIZE = {43, 32};
const float ACCOUNT_TAB_ICON_LEFT = 10;
const float ACCOUNT_TAB_ICON_DOWN = 4;
const uint32_t ACCOUNT_TAB_ICON_LAYER = 5;
const uint32_t ACCOUNT_TAB_TIP_ANCHOR = 10;
const uint32_t ACCOUNT_TAB_TIP_ALIGN = 5;
const uint32_t ACCOUNT_TAB_HOVER_TIMER = 0;
const float ACCOUNT_TAB_HOVER_SECONDS = 0.5f;
const int32_t ACCOUNT_TAB_EFFECT_ITEM = 5;

// The page of a tab, whose button code is the page code's complement.
uint32_t AccountTabPage(uint32_t tab) {
    // The complement undoes itself, so code 0xFFFFFFFD gives page 2.
    return ~FrameGetChildCode(tab);
}

// Whether an item drag may end on the tab: its page must be in use, and the material storage
// takes only items whose element it has a slot for.
bool AccountTabTakes(uint32_t tab, const FrameMsgDropTarget& drop) {
    if (drop.dataWord != INV_DRAG_ITEM || !FrameIsEnabled(tab))
        return false;
    if (AccountTabPage(tab) != INV_ACCOUNT_PAGE_MATERIALS)
        return true;
    uint32_t item = GmPanelWord(drop.data);
    // The order matters: the item's element is read only once the item is known to be nonzero and
    // to have its details.
    return item && ItemCliHasDetails(item) && InvElementIsShown(ItemCliGetElement(item));
}

void AccountTabOnDrawn(uint32_t tab, const FrameMsgDraw& draw) {
    uint32_t page = AccountTabPage(tab);
    // Adds the icon only when its own layer is being redrawn, and keeps the page within the icon
    // table.
    if (!(draw.invalidLayers & (1u << ACCOUNT_TAB_ICON_LAYER)) || page >= ACCOUNT_TAB_PAGES || !s_iconImageList)
        return;
    const MathRect& client = draw.client;
    // The icon is a square of the client's shorter side. In a client of 43 by 32 it is 32 wide,
    // runs from x 10 to 42, and sits 4 lower than the client, as y grows upwards.
    float side = std::min(client.x2 - client.x1, client.y2 - client.y1);
    float x = client.x1 + ACCOUNT_TAB_ICON_LEFT, y = client.y1 - ACCOUNT_TAB_ICON_DOWN;
    FrameContentAddImageListImage(tab, MathRect{x, y, x + side, y + side}, s_iconImageList, ACCOUNT_TAB_ICON[page],
                                  ACCOUNT_TAB_ICON_LAYER, nullptr);
}

void AccountTabOnDrop(uint32_t tab, const FrameMsgDropTarget& drop) {
    // Stops the hover timer even for a refused drop, or it would still choose this page after the
    // drag has ended.
    FrameKillTimer(tab, ACCOUNT_TAB_HOVER_TIMER);
    if (!AccountTabTakes(tab, drop))
        return;
    InvSlotMove move = {GmPanelWord(drop.data), (drop.modifiers & INV_SPLIT_MODIFIER) ? 1u : 0u};
    // A split asks for a quantity over the page the stack goes to.
    if (move.split)
        CtlBtnPress(tab);
    // The record is on the stack and its address is passed on to the page, so whoever receives it
    // must copy what it wants to keep.
    FrameNotify(tab, INV_ACCOUNT_TAB_NOTIFY_DROP, reinterpret_cast<uintptr_t>(&move), nullptr);
}

}  // namespace

// Counts users; the first one creates the list and later ones share it.
void InvAccountTabIconsAcquire() {
    if (s_tabIconUsers++)
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(ACCOUNT_ART_TAB_ICONS, art);
    s_iconImageList = FrameImageListCreate(19, 7, 0, Coord2u(32, 32), Coord2u(256, 256), art, ACCOUNT_TAB_ICONS);
}

// Must be paired with an earlier acquire, because the count is unsigned and cannot go below zero.
// The last user closes the list and clears the handle, so that a later acquire starts afresh.
void InvAccountTabIconsRelease() {
    if (--s_tabIconUsers)
        return;
    HandleCloseSafe(s_iconImageList);
    s_iconImageList = nullptr;
}

void InvAccountTabSetTooltip(uint32_t tab, uint32_t page) {
    ASSERT_MSG(page < ACCOUNT_TAB_PAGES, "page < ACCOUNT_TAB_PAGES");
    const wchar_t* text = TextEncode(ACCOUNT_TAB_TOOLTIP[page]);
    // The size is in bytes and includes the terminating null: three characters take (3 + 1) *
    // sizeof(wchar_t).
    FrameSetTooltip(tab, 0, UiTipProc, text, uint32_t((StrLen(text) + 1) * sizeof(wchar_t)));
    FrameUpdateTooltip(tab, ACCOUNT_TAB_TIP_ANCHOR, ACCOUNT_TAB_TIP_ALIGN, Vec2{0, 0});
}

// Handles the tab's look and drags and leaves everything else to the default procedure.
uint32_t InvAccountTabProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The page control's buttons take no part in the toolkit's drop hit tests by themselves.
    case FRAME_MSG_CREATE:
        FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
        break;
    case FRAME_MSG_DRAWN: {
        uint32_t answer = FrameDefProc(hdr, data, result);
        AccountTabOnDrawn(hdr->frameId, *static_cast<const FrameMsgDraw*>(data));
        return answer;
    }
    // Without margins the client area is the whole tab, which the icon is placed by.
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = MathRect{0, 0, 0, 0}; return 0;
    case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = ACCOUNT_TAB_SIZE; return 0;
    case FRAME_MSG_DROP_QUERY: {
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        *drop.dropResult = AccountTabTakes(hdr->frameId, drop) ? ACCOUNT_TAB_EFFECT_ITEM : 0;
        return 0;
    }
    case FRAME_MSG_DROP_TARGET:
        // Data is present while a drag is over the tab and null once it has gone, so the page
        // opens only after the drag has rested for half a second.
        if (data)
            FrameSetTimer(hdr->frameId, ACCOUNT_TAB_HOVER_TIMER, ACCOUNT_TAB_HOVER_SECONDS);
        else
            FrameKillTimer(hdr->frameId, ACCOUNT_TAB_HOVER_TIMER);
        return 0;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code != ACCOUNT_TAB_HOVER_TIMER)
            break;
        // Killed before the press so that one rest chooses the page once.
        FrameKillTimer(hdr->frameId, ACCOUNT_TAB_HOVER_TIMER);
        if (FrameIsEnabled(hdr->frameId))
            CtlBtnPress(hdr->frameId);
        return 0;
    case FRAME_MSG_DROP: AccountTabOnDrop(hdr->frameId, *static_cast<const FrameMsgDropTarget*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Builds on the skinned page control and changes two things: which procedure its buttons use and
// what a drop on a tab does.
uint32_t InvAccountPagesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlPagesProc; return 0;
    case CTL_PAGE_MSG_GET_ART: {
        uint32_t answer = FrameDefProc(hdr, data, result);
        // Set after the default procedure has filled in the art, so that its own button procedure
        // does not replace this one.
        static_cast<CtlPageArt*>(result)->buttonProc = InvAccountTabProc;
        return answer;
    }
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId != INV_ACCOUNT_TAB_NOTIFY_DROP)
            break;
        // The notification comes from the tab, whose code's complement is the page's code; without
        // such a page the drop is ignored.
        if (uint32_t page = FrameGetChild(hdr->frameId, ~note.childCode))
            FrameSendMessage(page, INV_BAG_MSG_MOVE_IN, reinterpret_cast<void*>(note.value), nullptr);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
