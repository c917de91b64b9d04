// The album, BkAlbumProc of bkint.h: a small dialog with a grid of its page slots, three to a row,
// that takes page items dropped on it and lets present pages be dragged out.
#include <algorithm>
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtimer.h"
#include "ui/game/book/bkart.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkint.h"
#include "ui/game/book/bkpage.h"
#include "ui/game/gmtipitem.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uiart.h"
#include "ui/uictldlg.h"
#include "ui/uictltip.h"

namespace {

const uint32_t SLOT_STYLE = 768;
const uint32_t DIALOG_FLAGS = 65;
const Vec2 ALBUM_SIZE = {256, 256};
const Vec2 SLOT_SIZE = {64, 64};
// Half of SLOT_SIZE in each direction, so the two have to change together.
const Vec2 DRAG_HOTSPOT = {32, 32};
const uint32_t SLOTS_PER_ROW = 3;

const uint32_t ART_BACKGROUND = 332773;
const uint32_t ART_SLOT_FRAME = 332775;
const uint32_t BACKGROUND_LAYER_VALUE = 18;
const float MISSING_OPACITY = 0.5f;

// Builds a material, gives it to the image and closes the handle again, so callers have nothing to
// release.
void SetArt(uint32_t image, uint32_t fileId, uint32_t layerValue, Vec2 texSize, Vec2 size) {
    HGrMaterial material = UiArtMaterial(fileId, BK_ART_TEXTURE_FLAGS, BK_ART_LAYER_OPERATION, layerValue, BK_ART_MATERIAL_FLAGS, 0);
    CtlImgSetImage(image, material, size, texSize, {0, 0});
    HandleCloseSafe(material);
}

// The page of this book that a dragged item of kind INV_DRAG_ITEM is, -1 for none.
int32_t DraggedPage(uint32_t dataWord, const void* data) {
    // The kind is tested before the cast, because only an INV_DRAG_ITEM drag is read as pointing
    // to an item id.
    if (dataWord != INV_DRAG_ITEM || !data)
        return -1;
    return BkUtilPageOfItem(*static_cast<const uint32_t*>(data));
}

// --- A slot ---

const uint32_t SLOT_FRAME = 0;
const uint32_t SLOT_IMAGE = 3;

// One cell of the grid, a frame picture with the page's image above it. It shows nothing of a page
// until BK_PAGE_MSG_SET_PAGE arrives. Set then keeps the image description and the drag
// permission, which BeginDrag later uses without asking for the page's data again.
class AlbumSlot : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t frame = FrameCreate(m_frameId, SLOT_STYLE, SLOT_FRAME, CtlImgProc, nullptr, nullptr);
        FrameSetDepth(frame, 0);
        FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
        SetArt(frame, ART_SLOT_FRAME, BK_ART_LAYER_VALUE, {1, 1}, SLOT_SIZE);
        const uint32_t image = FrameCreate(m_frameId, SLOT_STYLE, SLOT_IMAGE, BkPageImageProc, nullptr, nullptr);
        FrameSetDepth(image, 1);
    }

    // Cases that break are answered with 0 and count as handled. The mouse cases only note the
    // press or start a drag and then return false, as unknown messages do.
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_MSG_SET_PAGE: Set(BkValueOf(data)); break;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            // A press of another button clears the flag too, so only a press with button 0 can
            // lead to a drag.
            m_pressed = mouse.button == 0;
            return false;
        }
        case FRAME_MSG_MOUSE_MOVE:
            // The first move after the press starts the drag, with no minimum distance. BeginDrag
            // clears the flag, so later moves of the same press do not start another.
            if (m_pressed)
                BeginDrag();
            return false;
        case FRAME_MSG_MOUSE_UP: m_pressed = false; return false;
        // The counterpart of FrameDragBegin in BeginDrag: it ends the picture that follows the
        // mouse.
        case FRAME_MSG_DRAG_END: FrameDragEnd(); break;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // Both children share one centred rectangle. A client area of 100 by 80 puts them at
            // 18, 8.
            for (uint32_t code : {SLOT_FRAME, SLOT_IMAGE})
                FrameSetRect(FrameGetChild(m_frameId, code), {(layout.clientWidth - SLOT_SIZE.x) / 2,
                                                             (layout.clientHeight - SLOT_SIZE.y) / 2},
                             SLOT_SIZE);
            break;
        }
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = SLOT_SIZE; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    void Set(uint32_t page) {
        m_page = int32_t(page);
        BkPageInfo info;
        BkUtilGetPageInfo(page, &info);
        m_present = info.present != 0;
        // A missing page cannot be dragged, whatever its definition's flags say.
        m_draggable = m_present && (info.definition->flags & BK_PAGE_FLAG_REMOVABLE);
        const uint32_t image = FrameGetChild(m_frameId, SLOT_IMAGE);
        m_image = {(info.definition->flags & BK_PAGE_FLAG_ICON) ? BK_PAGE_IMAGE_ICON : BK_PAGE_IMAGE_ARCHIVE,
                   info.definition->imageFileId, BK_PAGE_IMAGE_SMALL, m_present ? 0u : 1u};
        // A file id of 0 means there is no picture to set, and the image frame is then left as it
        // is. BeginDrag makes the same test.
        if (m_image.fileId)
            FrameSendMessage(image, BK_PAGE_IMAGE_MSG_SET, &m_image, nullptr);
        FrameSetOpacity(image, m_present ? 1 : MISSING_OPACITY);
        const wchar_t* title = BkUtilGetPageTitle(info);
        // A present page shows its title, a missing one the item that would supply it. With
        // neither at hand the tooltip is cleared, so one from an earlier Set does not linger. The
        // size passed is in bytes and includes the terminator: a title of 5 characters counts as 6
        // times sizeof(wchar_t).
        if (m_present && title) {
            FrameSetTooltip(m_frameId, 0, UiTipProc, title, uint32_t((StrLen(title) + 1) * sizeof(wchar_t)));
        } else if (!m_present && info.pageItem) {
            const GmTipItemCreate tip = {info.pageItem, 0};
            FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
        } else {
            FrameClearTooltip(m_frameId);
        }
    }

    void BeginDrag() {
        // Cleared before the permission test, so a page that may not be taken out is tried once
        // per press and not on each move.
        m_pressed = false;
        if (!m_draggable)
            return;
        // The page's picture follows the mouse, held at its centre.
        const uint32_t picture = FrameDragBegin(0, BkPageImageProc, nullptr, SLOT_SIZE, DRAG_HOTSPOT);
        if (m_image.fileId)
            FrameSendMessage(picture, BK_PAGE_IMAGE_MSG_SET, &m_image, nullptr);
        // Slots count pages from 1 but the drag carries an index from 0, so page 3 travels as 2.
        // The item id names the book the page is taken from.
        const InvBookPageDrag drag = {BkContextGet()->bookDef.itemId, uint32_t(m_page - 1)};
        FrameDragDropBegin(m_frameId, 0, 0, INV_DRAG_BOOK_PAGE, &drag, sizeof(drag));
    }

    // Stays -1 until Set runs. BeginDrag does not use it before then, because m_draggable is still
    // false.
    int32_t m_page = -1;
    BkPageImageSet m_image = {};
    bool m_pressed = false;
    bool m_present = false;
    bool m_draggable = false;
};

uint32_t BkAlbumSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AlbumSlot>(hdr, data, result);
}

// --- The grid ---

const uint32_t GRID_LIST = 0;

// Fills rows from the left and from the top down, with y measured upward from the bottom. In a
// grid 192 high, item 0 lies at 0, 128 and item 3, the first of the second row, at 0, 64. The
// position follows the item's index in the list, so slots must be added in page order.
void BkAlbumGridLayout(const TArray<uint32_t>& items, const FrameMsgLayout& layout) {
    for (uint32_t i = 0; i < items.Count(); ++i) {
        const float x = float(i % SLOTS_PER_ROW) * SLOT_SIZE.x;
        const float y = layout.clientHeight - float(i / SLOTS_PER_ROW + 1) * SLOT_SIZE.y;
        FrameSetRect(items[i], {x, y}, SLOT_SIZE);
    }
}

// Rows of the album's page count, whatever slots are shown.
uint32_t AlbumRows() {
    // Slots exist for pages 1 to pageCount - 1, hence one less than the count. The subtraction is
    // unsigned, so pageCount has to be at least 1.
    const uint32_t pages = BkContextGet()->bookDef.pageCount - 1;
    // Division rounded up, so a partly filled row counts as a whole one: 7 pages give (7 + 2) / 3
    // = 3 rows.
    return (pages + SLOTS_PER_ROW - 1) / SLOTS_PER_ROW;
}

// Both the items and the available space are ignored; the size depends on the book alone. Seven
// pages need 3 * 64 = 192 in width and 3 * 64 = 192 in height.
void BkAlbumGridMeasure(const TArray<uint32_t>&, FrameMsgMeasure* measure) {
    *measure->result = {SLOTS_PER_ROW * SLOT_SIZE.x, float(AlbumRows()) * SLOT_SIZE.y};
}

// A thin wrapper around one frame list. BK_MSG_OPEN rebuilds the slots from the current book
// context, and measuring goes through the list to the two handlers above, which do the arithmetic
// for the grid.
class AlbumGrid : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t list = FrameCreate(m_frameId, SLOT_STYLE, GRID_LIST, CtlFrameListProc, nullptr, nullptr);
        CtlFrameListSetLayoutHandler(list, BkAlbumGridLayout);
        CtlFrameListSetMeasureHandler(list, BkAlbumGridMeasure);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_MSG_OPEN: Fill(); break;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(List(), {0, 0}, {layout.clientWidth, layout.clientHeight});
            break;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            FrameMeasure(measure.result, List(), {measure.availWidth, measure.availHeight});
            break;
        }
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t List() const { return FrameGetChild(m_frameId, GRID_LIST); }

    void Fill() {
        const uint32_t list = List();
        // The old slots go first, because the new ones are added under the same page numbers as
        // item codes. Each fill starts with fresh slots, so a press noted in an old one is lost.
        CtlFrameListClear(list);
        for (uint32_t page = 1; page < BkContextGet()->bookDef.pageCount; ++page) {
            const uint32_t slot = CtlFrameListAddItem(list, SLOT_STYLE, page, BkAlbumSlotProc, nullptr);
            // The slot is created without data, so this message has to follow for it to show its
            // page.
            BkSendValue(slot, BK_PAGE_MSG_SET_PAGE, page);
        }
        FrameUpdateLayout(m_frameId);
    }
};

uint32_t BkAlbumGridProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AlbumGrid>(hdr, data, result);
}

// --- The album ---

const uint32_t CHILD_BACKGROUND = 0;
const uint32_t CHILD_GRID = 1;

// The book's dialog around the grid. Open, refresh and change messages all end in Refresh, which
// makes the grid read the book context anew. The album changes no book data itself: a drop or a
// close goes to the parent as a notification.
class Album : public CtlInstance {
public:
    void OnCreate(void*) override {
        BkArtLoad(BK_BOOK_TYPE_ALBUM);
        FramePushClass(m_frameId, UiCtlDlgProc, DIALOG_FLAGS);
        FrameSetMouseFlags(m_frameId, FRAME_MOUSE_DROP, 0);
        FrameCreate(m_frameId, SLOT_STYLE, CHILD_GRID, BkAlbumGridProc, nullptr, nullptr);
        const uint32_t background = FrameCreate(m_frameId, SLOT_STYLE, CHILD_BACKGROUND, CtlImgProc, nullptr, nullptr);
        SetArt(background, ART_BACKGROUND, BACKGROUND_LAYER_VALUE, {1, 0.5f}, ALBUM_SIZE);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case BK_MSG_OPEN:
            // Without a name the title set before stays as it is.
            if (const wchar_t* name = BkUtilGetBookName())
                FrameSetTitle(m_frameId, name);
            Refresh();
            break;
        case BK_MSG_REFRESH:
        case BK_MSG_CHANGED: Refresh(); break;
        case FRAME_MSG_CLOSE_QUERY:
            // The dialog's close closes the whole book window.
            *static_cast<uint32_t*>(result) = 1;
            FrameNotify(m_frameId, BK_NOTIFY_CLOSE, 0, nullptr);
            break;
        case FRAME_MSG_DROP: {
            const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
            const int32_t page = DraggedPage(drop.dataWord, drop.data);
            // Stops both -1, for a drag that is no page of this book, and 0, as album pages count
            // from 1.
            if (page > 0)
                FrameNotify(m_frameId, BK_NOTIFY_INSERT_PAGE, uint32_t(page), nullptr);
            break;
        }
        case FRAME_MSG_DROP_QUERY: {
            const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
            const int32_t page = DraggedPage(drop.dataWord, drop.data);
            // The result is written only to accept. For a page already present, or a drag that is
            // none of this book's pages, the value the sender put there stands.
            if (page > 0 && !BkUtilIsPagePresent(uint32_t(page)) && drop.dropResult)
                *drop.dropResult = BK_DROP_ACCEPT;
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(FrameGetChild(m_frameId, CHILD_BACKGROUND), {0, 0}, {layout.clientWidth, layout.clientHeight});
            const uint32_t grid = FrameGetChild(m_frameId, CHILD_GRID);
            Vec2 size = {0, 0};
            FrameMeasure(&size, grid, {layout.clientWidth, layout.clientHeight});
            // Centres the grid at its measured size. Seven pages measure 192 by 192, so in a
            // client area of 256 by 256 the grid starts at 32, 32.
            FrameSetRect(grid, {(layout.clientWidth - size.x) / 2, (layout.clientHeight - size.y) / 2}, size);
            break;
        }
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = ALBUM_SIZE; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    // The grid has no separate message for a change, so it is sent BK_MSG_OPEN and rebuilds all
    // its slots, even if a single page changed. The album's own layout is invalidated as well,
    // because the grid's measured size, and with it the centring, depends on the page count.
    void Refresh() {
        const uint32_t grid = FrameGetChild(m_frameId, CHILD_GRID);
        FrameEnable(grid, true);
        FrameSendMessage(grid, BK_MSG_OPEN, nullptr, nullptr);
        FrameInvalidateLayout(m_frameId);
    }
};

}  // namespace

uint32_t BkAlbumProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Album>(hdr, data, result);
}
