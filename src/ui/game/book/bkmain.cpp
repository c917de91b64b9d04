// The book window of bkmain.h.
#include "ui/game/book/bkmain.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "client/agentview/avapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frinput.h"
#include "ui/game/book/bkart.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkint.h"
#include "ui/uictldlg.h"

namespace {

// Resolves an item to its book, writes the result to the shared context and has a child frame of
// the book's type show it. Open does this both for an open message and for a change of the shown
// item. Player actions go the other way: the child notifies, OnNotify turns that into an item
// request, and nothing in the context changes until the item client publishes the item's new
// state. The context must be filled before the child hears of it, because the messages to the
// child carry no data.
const int LOG_WARNING = 2;

// The book-type frame fills the window.
const uint32_t CHILD_BOOK_TYPE = 0;
const uint32_t BOOK_TYPE_STYLE = FRAME_STYLE_PARENT_UPDATE;

// Sounds of opening and closing are the controlled character's voice.
const uint32_t VOICE_FLAGS = 4;

// The take-out request names no bag and no value.
const int32_t REMOVE_BAG_SLOT = -1;
const uint32_t REMOVE_VALUE = 0xFFFFFFFF;

// Indexed by the row's type, so the entries must stand in the order of the book type values; the
// assertion below checks just their number.
const FrameProc s_bookProc[] = {BkBookProc, BkModelBookProc, BkAlbumProc, BkNoteProc};
static_assert(sizeof(s_bookProc) / sizeof(s_bookProc[0]) == BK_BOOK_TYPES, "one procedure per book type");

// A toggle closes the window when the item is already shown. A refresh updates in place, and turns
// into an opening when the item has become another book.
enum OpenMode { OPEN_TOGGLE, OPEN_REFRESH };

// Laid over the data of BK_MAIN_MSG_OPEN, so the order and width of the fields are the message's
// format.
struct OpenRecord {
    uint32_t itemId;
    uint32_t soundFileId;
};

// A sound file id of 0 means silence.
void PlayVoice(uint32_t soundFileId) {
    if (soundFileId)
        AvCharPlayVoice(AvGetControlledAgent(), soundFileId, VOICE_FLAGS);
}

// Owns the book context for the window's lifetime. The context is created before the
// subscriptions, since the handlers of the item messages read it.
class BkMain : public CtlInstance {
public:
    void OnCreate(void*) override {
        BkContextCreate();
        for (uint32_t msgId : {UI_MSG_ITEM_SLOT_ADDED, UI_MSG_ITEM_SLOT_REMOVED, UI_MSG_ITEM_BOOK_CLOSE,
                               UI_MSG_ITEM_CHANGED, PREF_MSG_FLAG_CHANGED})
            FrameSubscribe(m_frameId, msgId);
        UiCtlRegisterCloseKey(m_frameId);
        FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
    }
    // The model book loads art when it is created and does not release it, so the art is given
    // back here, with the window.
    ~BkMain() override {
        BkArtRelease();
        BkContextDestroy();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_KEY_DOWN:
            // Other keys are left unanswered.
            if (static_cast<const FrameMsgKey*>(data)->key != UI_CTL_CLOSE_KEY)
                return false;
            FrameClose(m_frameId);
            break;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // There is no child between the window's creation and its first successful Open, so
            // layout and measuring must cope without one.
            if (uint32_t child = FrameGetChild(m_frameId, CHILD_BOOK_TYPE))
                FrameSetRect(child, {0, 0}, {layout.clientWidth, layout.clientHeight});
            break;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            if (uint32_t child = FrameGetChild(m_frameId, CHILD_BOOK_TYPE))
                FrameMeasure(measure.result, child, {measure.availWidth, measure.availHeight});
            break;
        }
        case BK_MAIN_MSG_OPEN: {
            const auto& record = *static_cast<const OpenRecord*>(data);
            Open(record.itemId, OPEN_TOGGLE, record.soundFileId);
            break;
        }
        case UI_MSG_ITEM_SLOT_ADDED: SendToBook(BK_MSG_CHANGED); break;
        case UI_MSG_ITEM_SLOT_REMOVED:
            // The second word of the payload is the item id. Any other removal may still have been
            // a page item that the book lists, so the child is told.
            if (static_cast<const uint32_t*>(data)[1] == BkContextGet()->bookDef.itemId)
                FrameClose(m_frameId);
            else
                SendToBook(BK_MSG_CHANGED);
            break;
        case UI_MSG_ITEM_BOOK_CLOSE:
            PlayVoice(*static_cast<const uint32_t*>(data));
            FrameClose(m_frameId);
            break;
        case UI_MSG_ITEM_CHANGED:
            // Item changes are broadcast for other items too. For the shown one Open reads mask
            // and book index anew, silently, as the sound is 0.
            if (*static_cast<const uint32_t*>(data) == BkContextGet()->bookDef.itemId)
                Open(BkContextGet()->bookDef.itemId, OPEN_REFRESH, 0);
            break;
        case PREF_MSG_FLAG_CHANGED:
            // The key is registered again so that a change of the preference takes effect while
            // the window is open.
            if (static_cast<const PrefChange*>(data)->pref == UI_CTL_PREF_NO_CLOSE_KEY)
                UiCtlRegisterCloseKey(m_frameId);
            return false;
        default: return false;
        }
        (void)result;
        *answer = 0;
        return true;
    }

private:
    void SendToBook(uint32_t msgId) {
        if (uint32_t child = FrameGetChild(m_frameId, CHILD_BOOK_TYPE))
            FrameSendMessage(child, msgId, nullptr, nullptr);
    }

    // The book's page from a notification of the book-type frame: 1 up to the page count - 1.
    static bool CheckPage(uintptr_t page) {
        ASSERT_MSG(page != PAGE_INDEX_TOC, "pageIndex != PAGE_INDEX_TOC");
        ASSERT_MSG(page < BkContextGet()->bookDef.pageCount, "pageIndex < context->bookDef.pageCount");
        // Whatever a failed assertion does, the caller still gets false and sends no request for a
        // bad page.
        return page != PAGE_INDEX_TOC && page < BkContextGet()->bookDef.pageCount;
    }

    void OnNotify(const FrameNotifyRecord& notify) {
        const uint32_t book = BkContextGet()->bookDef.itemId;
        switch (notify.notifyId) {
        case BK_NOTIFY_CLOSE: FrameClose(m_frameId); break;
        case BK_NOTIFY_COMMAND: ItemCliBookRequest(book); break;
        case BK_NOTIFY_REMOVE_PAGE:
            // Page 0 is the contents, while the request counts the real pages from 0: page 3 is
            // sent as 2.
            if (CheckPage(notify.value))
                ItemCliBookPageRequest(book, uint32_t(notify.value - 1), REMOVE_BAG_SLOT, REMOVE_VALUE);
            break;
        case BK_NOTIFY_INSERT_PAGE:
            if (!CheckPage(notify.value))
                break;
            // Without an item for that page there is nothing to put in, and no request goes out.
            if (uint32_t pageItem = BkUtilFindPageItem(uint32_t(notify.value)))
                ItemCliBookItemRequest(book, pageItem, uint32_t(notify.value - 1));
            break;
        default: break;
        }
    }

    void Open(uint32_t itemId, OpenMode mode, uint32_t soundFileId) {
        BkBookDef& def = BkContextGet()->bookDef;
        // The server names the item: an item unknown or without its details, one that is no book,
        // or a book row left empty opens nothing; a window that shows no book yet goes again.
        const uint32_t bookIndex = ItemCliHasDetails(itemId) ? ItemCliGetBook(itemId) : ITEM_BOOKS;
        const ConstItemBook* row = bookIndex < ITEM_BOOKS ? ConstItemGetBook(bookIndex) : nullptr;
        if (!row || row->type >= BK_BOOK_TYPES) {
            LogMsg(LOG_WARNING, "Book: item %u is no book (book %u); not opened", itemId, bookIndex);
            if (def.bookIndex == ITEM_BOOKS)
                FrameDestroy(m_frameId);
            return;
        }
        // Compared before def is overwritten below; afterwards the ids would be equal for every
        // item.
        if (mode == OPEN_TOGGLE && itemId == def.itemId) {
            FrameClose(m_frameId);
            return;
        }
        // Placed after the toggle check, so that closing by opening again does not play the
        // opening sound.
        PlayVoice(soundFileId);
        // An update that makes the item another book opens that book at its start: the pages
        // shown belong to the old one.
        const bool reopen = mode == OPEN_TOGGLE || bookIndex != def.bookIndex;
        // The added one is the contents page. A count of 5 means pages 0 to 4 and four mask bits,
        // 0xF, so a mask of 0x30 becomes 0.
        const uint32_t pageCount = uint32_t(row->pageEnd - row->pageStart) + 1;
        // Bits past the book's pages are the server's: cut, so that every set bit names a page.
        const uint32_t mask = ItemCliGetBookPageMask(itemId) & ((1u << (pageCount - 1)) - 1);
        def = {itemId, bookIndex, row->flags, row->artFileId, row->titleText, row->type, pageCount, mask};
        ASSERT_MSG(MathBitCount(def.pageMask) <= def.pageCount,
                   "MathBitCount(context->bookDef.pageMask) <= context->bookDef.pageCount");
        const FrameProc proc = s_bookProc[def.bookType];
        uint32_t child = FrameGetChild(m_frameId, CHILD_BOOK_TYPE);
        // Another book of the same type keeps the frame and just gets a new message; a different
        // procedure needs a new frame, and the child code must be free for it.
        if (child && !FrameHasClass(child, proc)) {
            FrameDestroy(child);
            child = 0;
        }
        if (!child)
            child = FrameCreate(m_frameId, BOOK_TYPE_STYLE, CHILD_BOOK_TYPE, proc, nullptr, nullptr);
        FrameSendMessage(child, reopen ? BK_MSG_OPEN : BK_MSG_REFRESH, nullptr, nullptr);
    }
};

}  // namespace

uint32_t BkMainProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<BkMain>(hdr, data, result);
}
