// The book window's requests as the loopback game server reads them: a page put in from the
// contents' status button, a page taken out and the book's command, each through the window.
#include <gtest/gtest.h>

#include "client/item/itemmsg.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/book/bk_test.h"
#include "ui/game/book/bkint.h"

namespace {

const uint32_t PEER_BOOK = 0;
const uint32_t PEER_BOOK_ITEM = 500;
const uint32_t PEER_PAGE_ITEM = 603;

void BookPeerRun() {
    DlgRunOnOwnRoot(L"bookwire.dat", [] {
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, BK_TEST_BAG_ID, BK_TEST_BAG_SLOTS, 0);
        BkTestAddItem(PEER_BOOK_ITEM, BK_TEST_PLAIN_KIND, {BkTestBookWord(PEER_BOOK), BkTestMaskWord(0x1)});
        InvTestPlace(PEER_BOOK_ITEM, BK_TEST_BAG_ID, 0);
        // The item of the book's third page.
        BkTestAddItem(PEER_PAGE_ITEM, ConstItemGetBook(PEER_BOOK)->pageStart[2].itemKind, {});
        InvTestPlace(PEER_PAGE_ITEM, BK_TEST_BAG_ID, 3);
        const uint32_t window = FrameCreate(0, BK_MAIN_STYLE, BK_MAIN_CHILD_CODE, BkMainProc, nullptr, BK_MAIN_NAME);
        uint32_t open[] = {PEER_BOOK_ITEM, 0};
        FrameSendMessage(window, BK_MAIN_MSG_OPEN, open, nullptr);
        IFrameLayoutPass();
        const uint32_t book = FrameGetChild(window, 0);
        // Page 3's status button in the contents' left half, on whichever sheet lies open.
        uint32_t status = 0;
        for (uint32_t sheet : {0u, 1u}) {
            const uint32_t toc = FrameGetChild(FrameGetChild(FrameGetChild(book, sheet), 4), 0);
            if (toc)
                status = FrameGetChild(CtlFrameListGetItemFrameId(CtlViewGetPageFrame(FrameGetChild(toc, 2)), 3), 0);
        }
        CtlBtnPress(status);
        // Page 2 has no item in the bags: nothing goes out.
        FrameNotify(book, BK_NOTIFY_INSERT_PAGE, 2, nullptr);
        FrameNotify(book, BK_NOTIFY_REMOVE_PAGE, 1, nullptr);
        FrameNotify(book, BK_NOTIFY_COMMAND, 0, nullptr);
        FrameDestroy(window);
        ItemCliReset();
    });
}

}  // namespace

TEST(BkPeerTest, PageActionsReachTheServerAsItemRequests) {
    EXPECT_EXIT(TestGameRequestsRun({ItemMsgRegister, BookPeerRun, 99, 101}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 100 [500, 603, 2]|101 [500, 0, 0, 255]|99 [500]|\n"));
}
