// The page-turning book, BkBookProc of bkint.h: the two sheets and the buttons, driven by the
// turn of bkbookstate.h.
#include "base/rtl/file.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frinput.h"
#include "ui/game/book/bkart.h"
#include "ui/game/book/bkbookstate.h"
#include "ui/game/book/bkbutton.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkint.h"
#include "ui/game/book/bksheet.h"
#include "ui/uiapi.h"

namespace {

// Runs the page-turning book as a frame with two sheets, a close button and a contents button.
// Mouse messages and notifications change the turn state; each time message steps it in Update,
// which then hands one sheet the open page and the other the page being turned. The page code kept
// for each sheet lets the two swap roles without being sent a page they already show. Requests the
// book cannot settle itself, such as closing or moving pages in and out, are passed on as its own
// notifications. BK_MSG_OPEN puts the state at page 0 with the current book's page count.
const uint32_t CHILD_SHEET_FIRST = 0;
const uint32_t SHEETS = 2;
const uint32_t CHILD_CLOSE = 2;
const uint32_t CHILD_TOC = 3;
const uint32_t TOC_BUTTON_STYLE = 0x1000000;
const Vec2 CLOSE_POSITION = {506, 380};
const Vec2 TOC_POSITION = {-58, 380};
const int32_t BUTTON_DEPTH = 1;
// The turning sheet's depth lies between that of the buttons and that of the open sheet. Update
// assigns both sheet depths again whenever the roles change.
const int32_t DEPTH_TURNING = 0;
const int32_t DEPTH_OPEN = -1;
const FrameCursorHotspot CURSOR_HOTSPOT = {7, 14};

void PlayBookSound(uint32_t fileId) {
    UiPlaySound(fileId, false);
}

class Book : public CtlInstance {
public:
    void OnCreate(void*) override {
        // The turn code plays its sounds only through this pointer and stays silent while it is
        // null.
        m_state.playSound = PlayBookSound;
        for (uint32_t slot = 0; slot < SHEETS; ++slot) {
            const uint32_t sheet = FrameCreate(m_frameId, 0, CHILD_SHEET_FIRST + slot, BkSheetProc, nullptr, nullptr);
            FrameSetDepth(sheet, slot == 0 ? DEPTH_TURNING : DEPTH_OPEN);
            FrameSetRect(sheet, {0, 0}, {BK_BOOK_WIDTH, BK_BOOK_HEIGHT});
        }
        const uint32_t close =
            FrameCreate(m_frameId, BK_BUTTON_STYLE_CLOSE, CHILD_CLOSE, BkButtonProc, nullptr, nullptr);
        FrameSetDepth(close, BUTTON_DEPTH);
        FrameSetPosition(close, CLOSE_POSITION);
        const uint32_t toc = FrameCreate(m_frameId, TOC_BUTTON_STYLE, CHILD_TOC, BkButtonProc, nullptr, nullptr);
        FrameSetDepth(toc, BUTTON_DEPTH);
        FrameSetPosition(toc, TOC_POSITION);
        BkArtLoad(BK_BOOK_TYPE_BOOK);
        // The time messages are what move a turn along; without them a drag or a go-to would set
        // targets that are never reached.
        FrameSubscribe(m_frameId, FRAME_MSG_TIME);
        wchar_t cursor[FILE_ID_NAME_CHARS];
        FileMakeIdName(BK_ART_FILE_CURSOR, cursor);
        FrameSetCursorArt(m_frameId, cursor, CURSOR_HOTSPOT);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_MSG_OPEN: Reset(0); break;
        // Takes the new page count but keeps the open page and a turn in progress, unlike
        // BK_MSG_OPEN.
        case BK_MSG_REFRESH:
            m_state.m_pageCount = int32_t(BkContextGet()->bookDef.pageCount);
            SendCodes();
            break;
        case BK_MSG_CHANGED: SendCodes(); break;
        case FRAME_MSG_TIME: Update(static_cast<const FrameMsgTime*>(data)->smoothed); break;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            BkBookDragStart(&m_state, mouse.button, {mouse.x, mouse.y}, TimeGetMs());
            break;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            // The pointer counts only while bit 0 of the button state is set, and BkBookDragMove
            // ignores it unless a drag has begun.
            if (mouse.buttonState & 1)
                BkBookDragMove(&m_state, {mouse.x, mouse.y});
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            BkBookDragEnd(&m_state, mouse.button, {mouse.x, mouse.y}, TimeGetMs());
            break;
        }
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = {BK_BOOK_WIDTH, BK_BOOK_HEIGHT}; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Sheet(uint32_t slot) const { return FrameGetChild(m_frameId, CHILD_SHEET_FIRST + slot); }

    // Sends both codes even when they have not changed, so that the sheets hear of new contents
    // behind the same page number.
    void SendCodes() {
        for (uint32_t slot = 0; slot < SHEETS; ++slot)
            BkSendValue(Sheet(slot), BK_SHEET_MSG_SET_PAGE, uint32_t(m_pageCode[slot]));
    }

    void Reset(int32_t page) {
        const int32_t count = int32_t(BkContextGet()->bookDef.pageCount);
        // Page -1 keeps the open page and only takes the new count.
        if (page != -1) {
            BkBookStateReset(&m_state, count, page);
            // A step of no time moves nothing but gives the sheets their roles. SendCodes is still
            // needed after it: a second book opened at page 0 may leave the codes as they were,
            // and SetSlot would then send nothing.
            Update(0);
        } else {
            m_state.m_pageCount = count;
        }
        SendCodes();
    }

    // Gives the sheets their roles: the turning sheet keeps its page when it shows it already.
    void Update(float dt) {
        // While the context's index is ITEM_BOOKS, neither the turn nor the sheets are touched.
        if (BkContextGet()->bookDef.bookIndex == ITEM_BOOKS)
            return;
        BkBookSpringStep(&m_state, dt);
        const int32_t front = m_state.m_pageFront;
        const int32_t turning = m_state.turningPage;
        // Prefers the sheet that shows the turning page, then the one that does not show the front
        // page. With codes 2 and -1, front 2 and turning 3, slot 1 takes page 3. Once the turn
        // ends, front is 3 and turning -1, so slot 1 becomes the open sheet with its page in place
        // and slot 0 goes blank.
        const uint32_t turningSlot = m_pageCode[0] == turning   ? 0
                                     : m_pageCode[1] == turning ? 1
                                     : m_pageCode[0] == front   ? 1
                                                                : 0;
        uint32_t openSlot = m_pageCode[0] == front ? 0 : m_pageCode[1] == front ? 1 : 1 - turningSlot;
        ASSERT_MSG(openSlot != turningSlot, "sheetCodeFront != sheetCodeBack");
        // The slots can clash only when the front and turning pages are equal; the open page then
        // takes the other sheet.
        if (openSlot == turningSlot)
            openSlot = 1 - turningSlot;
        SetSlot(turningSlot, turning, 0);
        SetSlot(openSlot, front, 1);
        for (uint32_t slot = 0; slot < SHEETS; ++slot) {
            const uint32_t sheet = Sheet(slot);
            FrameSetDepth(sheet, slot == turningSlot ? DEPTH_TURNING : DEPTH_OPEN);
            // Both sheets get the same position and direction; the middle value tells the open
            // sheet, 1, from the turning one, 0.
            BkSheetPlace place = {m_state.position, m_under[slot], m_state.direction};
            FrameSendMessage(sheet, BK_SHEET_MSG_PLACE, &place, nullptr);
        }
    }

    void SetSlot(uint32_t slot, int32_t code, uint32_t under) {
        // The role is stored before the early return because it can change while the page stays
        // the same.
        m_under[slot] = under;
        if (m_pageCode[slot] == code)
            return;
        m_pageCode[slot] = code;
        BkSendValue(Sheet(slot), BK_SHEET_MSG_SET_PAGE, uint32_t(code));
    }

    void GoTo(uintptr_t page) {
        ASSERT_MSG(page < uintptr_t(m_state.m_pageCount), "page < m_pageCount");
        // An out-of-range page is dropped as well as asserted on, so it never reaches the turn
        // state.
        if (page < uintptr_t(m_state.m_pageCount))
            BkBookGoTo(&m_state, int32_t(page));
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == CHILD_CLOSE) {
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, BK_NOTIFY_CLOSE, 0, nullptr);
            return;
        }
        if (note.childCode == CHILD_TOC) {
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                GoTo(PAGE_INDEX_TOC);
            return;
        }
        // Only the sheets' codes, 0 and 1, may pass, since the code indexes m_pageCode below.
        if (note.childCode >= CHILD_SHEET_FIRST + SHEETS)
            return;
        switch (note.notifyId) {
        case BK_SHEET_NOTIFY_COMMAND: FrameNotify(m_frameId, BK_NOTIFY_COMMAND, 0, nullptr); break;
        case BK_SHEET_NOTIFY_INSERT:
        case BK_SHEET_NOTIFY_TOC_INSERT: FrameNotify(m_frameId, BK_NOTIFY_INSERT_PAGE, note.value, nullptr); break;
        case BK_SHEET_NOTIFY_REMOVE:
            // The page to remove is the one the notifying sheet shows, not a value from the note.
            FrameNotify(m_frameId, BK_NOTIFY_REMOVE_PAGE, uint32_t(m_pageCode[note.childCode - CHILD_SHEET_FIRST]),
                        nullptr);
            break;
        case BK_SHEET_NOTIFY_GO_TO: GoTo(note.value); break;
        default: break;
        }
    }

    BkBookState m_state;
    // Per sheet: whether it lies open, and the page it shows (-1 blank).
    uint32_t m_under[SHEETS] = {1, 0};
    // The last code sent to each sheet. The state's turning page is also -1 at rest, so the spare
    // sheet is then told to go blank.
    int32_t m_pageCode[SHEETS] = {-1, -1};
};

}  // namespace

uint32_t BkBookProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Book>(hdr, data, result);
}
