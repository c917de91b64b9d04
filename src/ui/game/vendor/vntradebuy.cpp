// The trader's buy page of vntradebuy.h.
#include "ui/game/vendor/vntradebuy.h"

#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnprofbutton.h"
#include "ui/game/vendor/vntradeitem.h"
#include "ui/game/vendor/vntradepage.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace vntradebuy {

// Runs the trader's buy page on top of VnTradePage, which holds the trade state, the quoted item
// and its price. OnCreate builds the controls and OnPrices fills the list with a row for each
// distinct item. From there control follows the clicks through OnChildNotify: a selected row
// enables the request, the request asks for a quote, and with a quote in hand Buy accepts it at
// the quoted price. CanRequest, CanAccept, ItemRow and OnItemGone supply the base with what
// depends on this page's list and the carried gold.
const uint32_t SOUND_BOUGHT = 144759;
const TextId TEXT_BUY = 964, TEXT_EXIT = 967, TEXT_REQUEST = 1050, TEXT_GOLD = 1043, TEXT_HELP = 1051,
             TEXT_HELP_OTHER = 99907, TEXT_HELP_QUOTE = 1052;
const uint32_t VARIANT_OTHER_HELP = 14;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART;
const uint32_t LIST_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const uint32_t GOLD_STYLE = GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_NO_DRAG;
const uint32_t LIST_PAGE_STYLE = CTL_FRAMELIST_STYLE_KEEP_SELECTION | CTL_FRAMELIST_STYLE_SELECT_FIRST;
const uint32_t GOLD_LABEL_STYLE = CTLTEXT_STYLE_RIGHT | CTLTEXT_STYLE_VCENTER;
const uint32_t BACKGROUND_FLAGS = 2;
const int32_t BACKGROUND_DEPTH = -1;
const float PROFESSION_SIDE = 32;
const float LINE = 24, BUTTON_WIDTH = 110, DETAIL_HEIGHT = 150, WIDTH = 400, HEIGHT = 520;
// Filled by position, so the order must match VnTradeChildren. The error child is named here but
// not created in OnCreate; it appears once a request is refused.
const VnTradeChildren CHILDREN = {VN_TRADE_BUY_CHILD_EXIT,   VN_TRADE_BUY_CHILD_BUY,
                                  VN_TRADE_BUY_CHILD_REQUEST, VN_TRADE_BUY_CHILD_DETAIL,
                                  VN_TRADE_BUY_CHILD_HELP_QUOTE, VN_TRADE_BUY_CHILD_ERROR};

uint32_t CreateText(uint32_t parent, uint32_t style, uint32_t code, const wchar_t* name, TextId text) {
    const uint32_t frame = FrameCreate(parent, style, code, CtlTextProc, nullptr, name);
    CtlTextSetCodedText(frame, TextEncode(text));
    return frame;
}

void CreateButton(uint32_t parent, uint32_t code, const wchar_t* name, TextId text) {
    FrameCreate(parent, BUTTON_STYLE, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(text)), name);
}

class VnTradeBuy : public VnTradePage {
public:
    // The transaction kind tells this page's prices and answers from the sell page's; those of the
    // other kind leave it unchanged.
    VnTradeBuy() : VnTradePage(CHAR_TRANSACTION_TRADE_BUY, CHILDREN, SOUND_BOUGHT) {}

    void OnCreate(void* data) override {
        const VnTradeOffer offer = BeginTrade(data);
        m_professionFilter = offer.variant == VN_TRADE_BUY_VARIANT_PROFESSIONS;
        const uint32_t frame = ThisFrame();
        const uint32_t background = FrameCreate(frame, 0, VN_TRADE_BUY_CHILD_BACKGROUND, UiCtlBorderProc, nullptr,
                                                L"QuoteBackground");
        FrameSetClassFlags(background, UiCtlBorderProc, BACKGROUND_FLAGS, 0);
        FrameSetDepth(background, BACKGROUND_DEPTH);
        CreateButton(frame, VN_TRADE_BUY_CHILD_BUY, L"BtnBuy", TEXT_BUY);
        CreateButton(frame, VN_TRADE_BUY_CHILD_EXIT, L"BtnExit", TEXT_EXIT);
        CreateButton(frame, VN_TRADE_BUY_CHILD_REQUEST, L"BtnRequestQuote", TEXT_REQUEST);
        FrameCreate(frame, GOLD_STYLE, VN_TRADE_BUY_CHILD_GOLD, GmGoldProc, nullptr, L"GoldInv");
        FrameCreate(frame, VN_ITEM_STYLE_DETAIL, VN_TRADE_BUY_CHILD_DETAIL, VnTradeBuyItemProc, nullptr,
                    L"ItemDetail");
        // The rows belong to the frame list made as the view's page, not to the view itself, so
        // list calls go through List().
        CtlViewChild page = {LIST_PAGE_STYLE, CtlFrameListSelectProc, nullptr};
        const uint32_t view = FrameCreate(frame, LIST_STYLE, VN_TRADE_BUY_CHILD_LIST, UiCtlViewProc, &page,
                                          L"ListItems");
        FramePushClass(view, UiCtlBorderProc, 0);
        CtlTextSetColor(CreateText(frame, GOLD_LABEL_STYLE, VN_TRADE_BUY_CHILD_GOLD_LABEL, L"TxtGoldLabel", TEXT_GOLD),
                        GM_GOLD_COLOR);
        CreateText(frame, 0, VN_TRADE_BUY_CHILD_HELP, L"TxtHelp",
                   offer.variant == VARIANT_OTHER_HELP ? TEXT_HELP_OTHER : TEXT_HELP);
        CreateText(frame, 0, VN_TRADE_BUY_CHILD_HELP_QUOTE, L"TxtHelpQuote", TEXT_HELP_QUOTE);
        if (m_professionFilter)
            VnFilterButtonsCreate(frame, VnProfessionButtonProc, VN_PROFESSION_BUTTON_ROW_STYLE,
                                  VN_TRADE_BUY_CHILD_PROFESSION_FIRST, VN_TRADE_BUY_PROFESSIONS,
                                  VN_TRADE_BUY_PROFESSION_COUNT, L"profBtn");
        FrameLoadForm(frame, UI_FORM_VN_TRADE_BUY);
        // Comes after the children exist, because it puts them in their idle state: the request
        // and its help shown, the detail row hidden, Buy off.
        Reset();
        FrameSubscribe(frame, UI_MSG_ITEM_GOLD_CHANGED);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void* result) override {
        if (hdr->msgId != UI_MSG_ITEM_GOLD_CHANGED)
            return VnTradePage::OnPageMessage(hdr, data, result);
        // Only Buy is judged anew; the quote stays. With a quote of 150, Buy is off at 100 gold,
        // on at 150 and off again at 149.
        UpdateAccept();
        return true;
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_TRADE_BUY_CHILD_BUY:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK && State() == VN_TRADE_STATE_HAVE_QUOTE && CanAccept()) {
                // Buys the quoted item, not the list's selection. The request points at this
                // local, so it must be used before the block ends. A quote of 350 for item 61 goes
                // out with gold 350 and that one item.
                const uint32_t itemId = QuoteItem();
                Accept({CHAR_TRANSACTION_TRADE_BUY, Price(), 0, nullptr, nullptr, 0, 1, &itemId, nullptr});
            }
            break;
        case VN_TRADE_BUY_CHILD_REQUEST:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK && State() == VN_TRADE_STATE_IDLE && CanRequest()) {
                const uint32_t itemId = CtlFrameListGetSelection(List()).code;
                AskQuote(itemId, {CHAR_TRANSACTION_TRADE_BUY, 0, 0, nullptr, nullptr, 0, 1, &itemId, nullptr});
            }
            break;
        case VN_TRADE_BUY_CHILD_LIST:
            // Losing the selection, also by choosing another row, resets the page and so withdraws
            // a quote asked or held. A purchase already sent is left alone, since its answer is
            // still to come.
            if (note.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED && State() != VN_TRADE_STATE_TRANSACTING)
                Reset();
            else if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
                FrameEnable(Child(VN_TRADE_BUY_CHILD_REQUEST), CanRequest());
            break;
        default:
            // The buttons occupy a range of child codes, so they are recognised here and not by a
            // case. Only a button that becomes checked filters; other notifications from them are
            // ignored.
            if (IsProfessionButton(note.childCode)) {
                if (note.notifyId == CTLBTN_NOTIFY_CHECKED)
                    FilterByProfession(VnFilterButtonGet(note.childId));
                break;
            }
            OnTradeChild(note);
            break;
        }
    }

    // At the measured 400 by 520, the quote's place spans y 60 to 210 and the list starts at 222.
    // Profession buttons take 222 to 254 and push the list to 260, leaving it 236 high instead of
    // 274.
    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, height = layout.clientHeight;
        const Vec2 button = {BUTTON_WIDTH, LINE};
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_EXIT), Vec2{0, 0}, button);
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_BUY), Vec2{width - BUTTON_WIDTH, 0}, button);
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_GOLD_LABEL), Vec2{0, LINE * 1.25f}, Vec2{width / 2, LINE});
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_GOLD), Vec2{width / 2, LINE * 1.25f}, Vec2{width / 2, LINE});
        // The quote's place: the detail row once the price is known, the request before.
        const float quoteTop = LINE * 2.5f;
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_BACKGROUND), Vec2{0, quoteTop}, Vec2{width, DETAIL_HEIGHT});
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_DETAIL), Vec2{0, quoteTop}, Vec2{width, DETAIL_HEIGHT});
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_HELP_QUOTE), Vec2{0, quoteTop + LINE}, Vec2{width, LINE * 2});
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_REQUEST), Vec2{(width - BUTTON_WIDTH) / 2, quoteTop + LINE * 3.5f},
                     button);
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_HELP), Vec2{0, height - LINE}, Vec2{width, LINE});
        float listTop = quoteTop + DETAIL_HEIGHT + LINE / 2;
        if (m_professionFilter) {
            for (uint32_t i = 0; i < VN_TRADE_BUY_PROFESSION_COUNT; ++i)
                FrameSetRect(Child(VN_TRADE_BUY_CHILD_PROFESSION_FIRST + i), Vec2{PROFESSION_SIDE * float(i), listTop},
                             Vec2{PROFESSION_SIDE, PROFESSION_SIDE});
            listTop += PROFESSION_SIDE + LINE / 4;
        }
        const float listHeight = height - LINE - listTop;
        FrameSetRect(Child(VN_TRADE_BUY_CHILD_LIST), Vec2{0, listTop}, Vec2{width, listHeight > 0 ? listHeight : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    uint32_t List() const { return CtlViewGetPageFrame(Child(VN_TRADE_BUY_CHILD_LIST)); }

    // False while a quote is asked, held or being bought, and on an empty list, which has no
    // selection.
    bool CanRequest() const override {
        return State() == VN_TRADE_STATE_IDLE && CtlFrameListGetSelection(List()).hasSelection;
    }
    // Equal gold is enough: 1000 covers 1000 but not 1001. This does not tell whether a quote is
    // held, so the Buy click also tests State().
    bool CanAccept() const override { return VnCarriedGold() >= Price(); }
    uint32_t ItemRow(uint32_t itemId) const override {
        return itemId ? CtlFrameListGetItemFrameId(List(), itemId) : 0;
    }
    // Serves a quote request refused because the trader has the item no more; a purchase refused
    // with the same result keeps the row.
    void OnItemGone(uint32_t itemId) override { CtlFrameListRemoveItem(List(), itemId); }

    void OnPrices(const VnTradePrices& prices) override {
        // Done before the rows go, so a quote from the old stock is withdrawn while its list still
        // stands.
        Reset();
        const uint32_t list = List();
        CtlFrameListClear(list);
        // Items 60, 0, 61, 60, 62 with prices 0, 1, 20, 3, 4000000000 give the rows 60, 61 and 62.
        // The second 60 is skipped, so its row keeps the first price, 0, which it shows as
        // unknown.
        for (uint32_t i = 0; i < prices.count; ++i) {
            uint32_t itemId = prices.items[i];
            // Rows are keyed by item id: the server's list may name an item twice, or none.
            if (!itemId || CtlFrameListGetItemFrameId(list, itemId)) {
                LogMsg(VN_LOG_WARNING, "VnTradeBuy: item %u offered twice or none; listed once", itemId);
                continue;
            }
            const uint32_t row = CtlFrameListAddItem(list, 0, itemId, VnTradeBuyItemProc, &itemId);
            FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, reinterpret_cast<void*>(uintptr_t(Unit())), nullptr);
            FrameSendMessage(row, VN_TRADE_ITEM_MSG_SET_PRICE, reinterpret_cast<void*>(uintptr_t(prices.prices[i])),
                             nullptr);
        }
        if (!m_professionFilter)
            return;
        const uint32_t profession = CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled());
        if (const uint32_t button = VnFilterButtonFind(ThisFrame(), VN_TRADE_BUY_CHILD_PROFESSION_FIRST,
                                                       VN_TRADE_BUY_PROFESSION_COUNT, profession))
            CtlBtnSetChecked(button, true);
        // Called directly, so the new rows are filtered even when no button matches the profession
        // or the right one was already checked for an earlier list. With primary profession 3,
        // item 60 of profession 4 is hidden and the selection passes to item 61 of profession 3.
        FilterByProfession(profession);
    }

    // With the filter on, accepts codes 3 to 13; 14 is already the request button.
    bool IsProfessionButton(uint32_t code) const {
        return m_professionFilter && code >= VN_TRADE_BUY_CHILD_PROFESSION_FIRST &&
               code < VN_TRADE_BUY_CHILD_PROFESSION_FIRST + VN_TRADE_BUY_PROFESSION_COUNT;
    }

    // Shows the rows of `profession`'s items, in list order; the list moves a hidden selection.
    void FilterByProfession(uint32_t profession) const {
        const uint32_t list = List();
        uint32_t row = 0, code = 0;
        // Steps on from the last row's item code until no row comes back. Rows are hidden, not
        // removed, so that code stays a usable anchor and a later filter can show them again.
        for (CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &row, &code); row;
             CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &row, &code)) {
            // An item the server never described has no profession to show it by.
            const uint32_t itemProfession =
                ItemCliValidate(code) && ItemCliHasDetails(code) ? ItemCliGetProfession(code) : CHAR_PROFESSIONS;
            CtlFrameListShowItem(list, code, VnTradeBuyShowsProfession(profession, itemProfession));
        }
    }

    bool m_professionFilter = false;
};

}  // namespace vntradebuy

// FilterByProfession passes 11 for an item without details, so such an item shows only under the
// filter for no profession. Filter 3 shows 3 but neither 0 nor 11.
bool VnTradeBuyShowsProfession(uint32_t profession, uint32_t itemProfession) {
    if (profession != CHAR_PROFESSION_NONE)
        return itemProfession == profession;
    return itemProfession == CHAR_PROFESSION_NONE || itemProfession == CHAR_PROFESSIONS;
}

uint32_t VnTradeBuyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vntradebuy::VnTradeBuy>(hdr, data, result);
}
