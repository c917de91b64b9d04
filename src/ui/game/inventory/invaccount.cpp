// The storage window of invaccount.h: its pages, the gold buttons and the layout.
#include "ui/game/inventory/invaccount.h"

#include <algorithm>

#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmgoldlimits.h"
#include "ui/game/gmgoldsplit.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invelementbag.h"
#include "ui/game/inventory/invitem.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"

namespace {

// The pages, the gold line and the two buttons are direct children of the window with a fixed
// style each; the pages alone take the page control's page height flag.
const uint32_t ACCOUNT_PAGES_STYLE = 0x22300 | CTL_PAGE_STYLE_PAGE_HEIGHT;
const uint32_t ACCOUNT_GOLD_STYLE = 0x300 | GM_GOLD_STYLE_STORED;
const uint32_t ACCOUNT_BUTTON_STYLE = 0x20300;
const uint32_t ACCOUNT_TEXT_DEPOSIT = 796;
const uint32_t ACCOUNT_TEXT_DEPOSIT_OK = 797;
const uint32_t ACCOUNT_TEXT_DEPOSIT_PROMPT = 798;
const uint32_t ACCOUNT_TEXT_WITHDRAW = 799;
const uint32_t ACCOUNT_TEXT_WITHDRAW_OK = 800;
const uint32_t ACCOUNT_TEXT_WITHDRAW_PROMPT = 801;
const uint32_t ACCOUNT_TEXT_SINGLE_PAGE_TITLE = 18434;
// The split dialog's style tells it which limit its amount keeps to.
const uint32_t ACCOUNT_DIALOG_STYLE_DEPOSIT = 0x1000;
const uint32_t ACCOUNT_DIALOG_STYLE_WITHDRAW = 0x2000;

// Children stack downwards: each takes its height off the top edge of the space left, so the order
// in which AccountArrange handles them is their order on screen.
const uint32_t ACCOUNT_PLACE_TOP_CENTER = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_CENTER;
const float ACCOUNT_GOLD_HEIGHT = 24;
const float ACCOUNT_BUTTON_WIDTH = 120;

// The window's record keeps nothing but its frame. Children are looked up by code when needed, so
// no child id can go stale when a dialog is closed, and the gold amounts are read afresh from the
// item client.
struct Account {
    uint32_t frameId;
};

// The result is 0 when no child has that code; AccountAskAmount relies on this to tell whether a
// dialog is still open.
uint32_t AccountChild(const Account* account, uint32_t code) {
    return FrameGetChild(account->frameId, code);
}

// The player inventory may be gone (the server took it away): then no gold moves.
uint32_t AccountMaxDeposit() {
    return ItemCliHasPlayerInventory() ? GmGoldGetMaxDeposit() : 0;
}

uint32_t AccountMaxWithdraw() {
    return ItemCliHasPlayerInventory() ? GmGoldGetMaxWithdraw() : 0;
}

// Needs both buttons to exist, so creation calls it last. Later calls come from the two gold
// messages, because a change on either side can move both limits.
void AccountEvaluateButtons(const Account* account) {
    FrameEnable(AccountChild(account, INV_ACCOUNT_CHILD_DEPOSIT), AccountMaxDeposit() != 0);
    FrameEnable(AccountChild(account, INV_ACCOUNT_CHILD_WITHDRAW), AccountMaxWithdraw() != 0);
}

// Moves `amount` gold into the storage (`deposit`) or out of it; the amount a dialog chose is cut
// to what the caps allow now, since the gold may have changed while the player chose.
void AccountMoveGold(bool deposit, uint32_t amount) {
    // The limit is asked again here, not taken from the click. If the player chose 500 but only
    // 300 can be deposited by now, 300 moves; a limit of 0 ends in the log line below.
    amount = std::min(amount, deposit ? AccountMaxDeposit() : AccountMaxWithdraw());
    if (!amount) {
        LogMsg(1, "InvAccountProc: no gold can move %s the storage now", deposit ? "into" : "out of");
        return;
    }
    // The request carries both new totals, not the difference. With 1000 carried and 200 stored,
    // depositing 300 asks for 700 and 500, so the sum stays 1200. The cut above must come first,
    // or the unsigned subtraction could wrap.
    uint32_t carried = uint32_t(ItemCliGetGold()), stored = uint32_t(ItemCliGetStorageGold());
    if (deposit)
        ItemCliStorageGoldRequest(carried - amount, stored + amount);
    else
        ItemCliStorageGoldRequest(carried + amount, stored - amount);
}

// Each direction has a dialog code of its own, so a repeated click replaces the dialog of that
// direction and leaves the other one alone. The chosen amount comes back later as a notification
// of that child.
void AccountAskAmount(const Account* account, bool deposit) {
    uint32_t code = deposit ? INV_ACCOUNT_CHILD_DEPOSIT_DIALOG : INV_ACCOUNT_CHILD_WITHDRAW_DIALOG;
    if (uint32_t open = AccountChild(account, code))
        FrameDestroy(open);
    // This record lives on the stack and is gone when the function returns, so the dialog must
    // take what it needs from it during FrameCreate.
    const GmGoldSplitCreate create = {TextEncode(deposit ? ACCOUNT_TEXT_DEPOSIT_PROMPT : ACCOUNT_TEXT_WITHDRAW_PROMPT),
                                      TextEncode(deposit ? ACCOUNT_TEXT_DEPOSIT_OK : ACCOUNT_TEXT_WITHDRAW_OK)};
    uint32_t dialog = FrameCreate(account->frameId, deposit ? ACCOUNT_DIALOG_STYLE_DEPOSIT : ACCOUNT_DIALOG_STYLE_WITHDRAW, code,
                                  GmGoldSplitProc, const_cast<GmGoldSplitCreate*>(&create), nullptr);
    FramePushClass(dialog, UiCtlDlgProc, 0);
}

void AccountOnGoldButton(const Account* account, bool deposit) {
    uint32_t maximum = deposit ? AccountMaxDeposit() : AccountMaxWithdraw();
    // The button is disabled at 0; a click that still arrives finds nothing to move.
    if (!maximum)
        return;
    // With a single coin there is no amount to choose, so it moves without a dialog.
    if (maximum == 1)
        AccountMoveGold(deposit, 1);
    else
        AccountAskAmount(account, deposit);
}

// The meaning of the value depends on the child: a page code from the pages, a pointer to a drag
// record from the gold, an amount from the dialogs.
void AccountOnChildNotify(const Account* account, const FrameNotifyRecord& note) {
    if (note.notifyId != 6)
        return;
    switch (note.childCode) {
    // The page code is stored as it comes; AccountBuildPages reads it back the next time the
    // window is created.
    case INV_ACCOUNT_CHILD_PAGES: PrefSetValue(INV_ACCOUNT_PREF_PAGE, uint32_t(note.value)); break;
    // Pressing the button instead of moving gold here keeps one path: the limit check and the
    // amount dialog apply to a drag as they do to a click.
    case INV_ACCOUNT_CHILD_GOLD:
        // The stored gold was dragged and dropped where it is taken: take it out.
        if (note.value && reinterpret_cast<const FrameMsgDragSource*>(note.value)->dropResult)
            CtlBtnPress(AccountChild(account, INV_ACCOUNT_CHILD_WITHDRAW));
        break;
    case INV_ACCOUNT_CHILD_DEPOSIT: AccountOnGoldButton(account, true); break;
    case INV_ACCOUNT_CHILD_WITHDRAW: AccountOnGoldButton(account, false); break;
    // The dialog may have stood open while the gold changed, so its amount is only a wish that
    // AccountMoveGold cuts down.
    case INV_ACCOUNT_CHILD_DEPOSIT_DIALOG: AccountMoveGold(true, uint32_t(note.value)); break;
    case INV_ACCOUNT_CHILD_WITHDRAW_DIALOG: AccountMoveGold(false, uint32_t(note.value)); break;
    default: break;
    }
}

// The storage bags the server names, at most one page each.
uint32_t AccountStorageBagCount() {
    // A missing inventory counts as 0 bags. That is logged but not fatal: the window still opens,
    // with its storage pages disabled.
    uint32_t count = ItemCliHasPlayerInventory() ? ItemCliGetStorageBagCount() : 0;
    if (!count || count > INV_ACCOUNT_STORAGE_PAGES)
        LogMsg(2, "InvAccountProc: the storage has %u bags, not 1 to %u", count, INV_ACCOUNT_STORAGE_PAGES);
    return std::min(count, INV_ACCOUNT_STORAGE_PAGES);
}

// The parameter is a bag slot number carried in the pointer's value, not an address, so nothing
// has to outlive the call.
void AccountAddPage(uint32_t pages, uint32_t style, uint32_t code, FrameProc proc, uint32_t param, bool enabled) {
    const CtlPageAdd add = {nullptr, style, code, proc, reinterpret_cast<void*>(uintptr_t(param))};
    uint32_t page = CtlPageAddPage(pages, add);
    // A page is added first and disabled afterwards, since the page control knows it by its code
    // only once it exists.
    if (!enabled)
        CtlPageEnablePage(pages, code, false);
    // The page control keeps a page's tab as a child under the complement of the page code: page 0
    // has its tab at 0xFFFFFFFF, page 1 at 0xFFFFFFFE.
    if (uint32_t tab = FrameGetChild(pages, ~code))
        InvAccountTabSetTooltip(tab, code);
    // A page with a border gets the title; AccountBuildPages leaves the border on only for a
    // storage of at most one bag without materials.
    if (!(style & INV_BAG_NO_BORDER) && page)
        FrameSetTitle(page, TextEncode(ACCOUNT_TEXT_SINGLE_PAGE_TITLE));
}

// Storage bags without slots and the bags the account has not bought yet keep their place among
// the pages, disabled and empty: each page shows its own bag slot, never another bag.
void AccountBuildPages(uint32_t pages, bool materials) {
    uint32_t bagCount = AccountStorageBagCount();
    // One bag and no materials gives style 0, a bordered and titled page. Two bags, or one bag
    // with materials, give borderless pages.
    uint32_t style = materials || bagCount > 1 ? INV_BAG_NO_BORDER : 0;
    for (uint32_t page = 0; page < INV_ACCOUNT_STORAGE_PAGES; ++page) {
        uint32_t bagSlot = INV_BAG_SLOT_STORAGE_FIRST + page;
        // With 2 bags, pages 0 and 1 are in use if their bags have slots, and page 2 fails the
        // first test, so the size of a bag beyond the count is not asked for.
        bool inUse = page < bagCount && InvBagSizeOf(bagSlot);
        AccountAddPage(pages, style, page, InvBagProc, bagSlot, inUse);
    }
    if (materials)
        AccountAddPage(pages, style, INV_ACCOUNT_PAGE_MATERIALS, InvElementBagProc, INV_BAG_SLOT_MATERIALS, true);
    // Must follow the adding of all pages. The remembered page may be missing, such as the
    // materials page in a window opened without it, or disabled now; then the page control's own
    // choice stands.
    uint32_t remembered = PrefGetValue(INV_ACCOUNT_PREF_PAGE);
    if (CtlPageGetPageFrame(pages, remembered) && CtlPageIsPageEnabled(pages, remembered))
        CtlPageShowPage(pages, remembered);
}

// The tab icons are acquired before any tab is made and released when the window is destroyed; the
// two calls must stay paired.
void AccountOnCreate(Account* account, const void* param) {
    uint32_t frameId = account->frameId;
    const auto* create = static_cast<const InvAccountCreate*>(param);
    InvAccountTabIconsAcquire();
    uint32_t pages = FrameCreate(frameId, ACCOUNT_PAGES_STYLE, INV_ACCOUNT_CHILD_PAGES, InvAccountPagesProc, nullptr, nullptr);
    // Creation data may be null, which means a window without the materials page.
    AccountBuildPages(pages, create && create->materials);
    uint32_t gold = FrameCreate(frameId, ACCOUNT_GOLD_STYLE, INV_ACCOUNT_CHILD_GOLD, GmGoldProc, nullptr, nullptr);
    FramePushClass(gold, UiCtlBorderProc, 0);
    FrameCreate(frameId, ACCOUNT_BUTTON_STYLE, INV_ACCOUNT_CHILD_DEPOSIT, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(ACCOUNT_TEXT_DEPOSIT)), nullptr);
    FrameCreate(frameId, ACCOUNT_BUTTON_STYLE, INV_ACCOUNT_CHILD_WITHDRAW, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(ACCOUNT_TEXT_WITHDRAW)), nullptr);
    // Carried gold is dropped on the window; it keeps the button and hover flags all the same, since
    // its close button and caption are parts of this frame, which a click reaches only through them.
    FrameSetMouseFlags(frameId, FRAME_MOUSE_DROP, 0);
    FrameSubscribe(frameId, UI_MSG_ITEM_GOLD_CHANGED);
    FrameSubscribe(frameId, UI_MSG_ITEM_STORAGE_GOLD_CHANGED);
    // The subscriptions report later changes only, so the buttons' first state is set here.
    AccountEvaluateButtons(account);
}

// Places (`occupied` null) or measures the children from the top: gold, the buttons, the pages.
void AccountArrange(const Account* account, MathRect margins, Vec2* occupied) {
    auto put = [&](uint32_t code, FrameMarginsParams* params) {
        if (occupied)
            FrameMarginsAdd(AccountChild(account, code), ACCOUNT_PLACE_TOP_CENTER, &margins, occupied, params);
        else
            FrameMarginsPlace(AccountChild(account, code), ACCOUNT_PLACE_TOP_CENTER, &margins, params);
    };
    auto reserve = [&](float amount) {
        if (occupied)
            FrameMarginsReserve(amount, FRAME_EDGE_TOP, &margins, occupied);
        else
            FrameMarginsAdjust(amount, FRAME_EDGE_TOP, &margins);
    };
    float font = FrameGetFontHeight(account->frameId);
    FrameMarginsParams gold = {};
    gold.inputMask = FRAME_MARGINS_HEIGHT;
    gold.height = ACCOUNT_GOLD_HEIGHT;
    put(INV_ACCOUNT_CHILD_GOLD, &gold);
    // With a font height of 16 the gold's 24 is followed by a gap of 8, then the buttons one below
    // the other, a gap of 16 and the pages.
    reserve(font / 2);
    for (uint32_t code : {INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_WITHDRAW}) {
        FrameMarginsParams button = {};
        button.inputMask = FRAME_MARGINS_WIDTH;
        button.width = ACCOUNT_BUTTON_WIDTH;
        put(code, &button);
    }
    reserve(font);
    // No size is given for the pages, unlike the gold's height and the buttons' width.
    put(INV_ACCOUNT_CHILD_PAGES, nullptr);
}

}  // namespace

// Creation makes the record that the other cases need; a message that finds no record, or has no
// frame, goes to the default handler. Cases that break also reach that handler, while
// notifications, drops and measuring are answered here in full.
uint32_t InvAccountProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        AccountOnCreate(GmPanelRecordCreate<Account>(hdr), *static_cast<void**>(data));
        return FrameDefProc(hdr, data, result);
    }
    Account* account = GmPanelRecordGet<Account>(hdr);
    if (!account)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is freed here, so nothing after this case may use the account; the default
        // handler gets only the message itself.
        GmPanelRecordDestroy<Account>(hdr);
        InvAccountTabIconsRelease();
        break;
    case FRAME_MSG_NOTIFY: AccountOnChildNotify(account, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    // Answers while the drag hovers: 5 accepts carried gold if some can be deposited, 0 refuses
    // everything else.
    case FRAME_MSG_DROP_QUERY: {
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        *drop.dropResult = drop.dataWord == GM_GOLD_DRAG_CARRIED && AccountMaxDeposit() ? 5 : 0;
        return 0;
    }
    // A drop goes through the deposit button, so it asks for the amount just as a click does.
    case FRAME_MSG_DROP:
        if (static_cast<const FrameMsgDropTarget*>(data)->dataWord == GM_GOLD_DRAG_CARRIED)
            CtlBtnPress(AccountChild(account, INV_ACCOUNT_CHILD_DEPOSIT));
        return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        AccountArrange(account, MathRect{0, 0, layout.clientWidth, layout.clientHeight}, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        AccountArrange(account, MathRect{0, 0, measure.availWidth, measure.availHeight}, measure.result);
        return 0;
    }
    case UI_MSG_ITEM_GOLD_CHANGED:
    case UI_MSG_ITEM_STORAGE_GOLD_CHANGED: AccountEvaluateButtons(account); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
