// The trade window of gmtrade.h.
#include "ui/game/dialog/gmtrade.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/item/itemcli.h"
#include "client/trade/tradecli.h"
#include "client/trade/tradecliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmgoldedit.h"
#include "ui/game/gmtradecart.h"
#include "ui/uiapi.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlshy.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

// Its own namespace: the dialogs build as one unit, where the common names of texts would meet.
namespace gmtrade {

// Runs one trade with another player, from the prompt or the first offer to its completion or
// cancellation. What the player does becomes a request to the trade client; Begin notes the one
// transaction awaited and locks the controls, and the client's answer reaches End, which moves the
// state, works on the queue of withdrawals and unlocks what the new state allows. The client's
// other messages report on the partner, the execution and the end of the trade. The partner flags
// are kept even at the prompt and are read when the trade view is built. Completion and
// cancellation destroy the frame and the object with it, so callers must return at once
// afterwards.
const int TRADE_WARNING = 2;

// What the trade client publishes.
const uint32_t TRADE_UI_MESSAGES[] = {
    UI_MSG_TRADE_CANCELLED,
    UI_MSG_TRADE_FLAGS_SET,
    UI_MSG_TRADE_COMPLETED,
    UI_MSG_TRADE_PARTNER_NOTICE,
    UI_MSG_TRADE_PARTNER_OFFER_CLEARED,
    UI_MSG_TRADE_WAITING,
    UI_MSG_TRADE_OFFER_COUNT,
    UI_MSG_TRADE_REQUEST_REFUSED,
    UI_MSG_TRADE_REQUEST_DONE,
};

// How far the player's own side has come. NONE means the prompt is still up. Successful answers
// lead from COMPOSING to OFFERED to ACCEPTED, and a withdrawal leads back to COMPOSING. EXECUTING
// is set by the client's waiting message. CANCELLED exists only inside End, which puts the former
// state back before it closes the window.
enum TradeState : uint32_t {
    TRADE_STATE_NONE = 0,
    TRADE_STATE_COMPOSING,
    TRADE_STATE_OFFERED,
    TRADE_STATE_ACCEPTED,
    TRADE_STATE_EXECUTING,
    TRADE_STATE_CANCELLED,
};

// The request whose answer is awaited. The client's done and refused messages are not matched to a
// request by their data, so End goes by this value alone; that is why there can be only one at a
// time.
enum TradeTransaction : uint32_t {
    TRADE_TRANSACT_NONE = 0,
    TRADE_TRANSACT_CANCEL,
    TRADE_TRANSACT_ACCEPT,
    TRADE_TRANSACT_UNACCEPT,
    TRADE_TRANSACT_ADD_ITEM,
    TRADE_TRANSACT_REMOVE_ITEM,
    TRADE_TRANSACT_OFFER,
    TRADE_TRANSACT_UNOFFER,
};

// Partner flags.
const uint32_t PARTNER_CHANGED_OFFER = 0x1;
// Set when the partner's offer arrives and cleared when it is withdrawn. The changed flag is set
// at the first withdrawal and stays set, so a later offer has both flags, 0x3, and shows the
// warning.
const uint32_t PARTNER_OFFER_SHOWN = 0x2;

// A revoke entry that names no item: it only takes the offer back to composing.
const uint32_t REVOKE_OFFER_ONLY = 0;
const uint32_t REVOKE_QUEUE_GROWTH = 64;

// Item-data flags.
const uint32_t ITEM_DATA_STACKABLE = 0x80000;
const uint32_t ITEM_DATA_CONFIRM_TRADE = 0x40000000;
// Name display flags: coloured with the quantity, respectively coloured.
const uint32_t NAME_WITH_QUANTITY = 1027;
const uint32_t NAME_COLORED = 1;

const uint32_t CHAT_CHANNEL_TRADE = 10;
const uint32_t SOUND_CANCELLED = 134907;
const uint32_t SOUND_COMPLETED = 134909;

const uint32_t TEXT_SEPARATOR = 9;
const uint32_t TEXT_BREAK = 2;
const uint32_t TEXT_DECLINE = 19;
const uint32_t TEXT_CANCEL = 24;
const uint32_t TEXT_YES = 25;
const uint32_t TEXT_NO = 26;
const uint32_t TEXT_ACCEPT = 528;
const uint32_t TEXT_TITLE = 1099;
const uint32_t TEXT_RECEIVED = 1100;
const uint32_t TEXT_GIVEN = 1101;
const uint32_t TEXT_MODIFY = 1102;
const uint32_t TEXT_NOTICE = 1103;
const uint32_t TEXT_PARTNER_HEADING = 1104;
const uint32_t TEXT_PARTNER_CHANGING = 1105;
const uint32_t TEXT_PLAYER_HEADING = 1106;
const uint32_t TEXT_SUBMIT = 1107;
const uint32_t TEXT_PROMPT = 1108;
const uint32_t TEXT_VIEW = 1109;
const uint32_t TEXT_CONFIRM_FLAGGED = 1110;
const uint32_t TEXT_CANCELLED = 1113;
const uint32_t TEXT_WARN_MODIFIED = 40466;
const uint32_t TEXT_PARTNER_COMPOSING = 73528;
const uint32_t TEXT_CONFIRM_CUSTOMISED = 77619;
const uint32_t TEXT_CONFIRM_QUESTION = 77620;
const uint32_t TEXT_EXECUTING = 100298;

// Child styles: every child lays the window out again when its size changes.
const uint32_t SIZED_CHILD = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | SIZED_CHILD;
const uint32_t TEXT_STYLE = CTLTEXT_STYLE_VCENTER | SIZED_CHILD;
const uint32_t TIP_TEXT_STYLE = CTLTEXT_STYLE_VCENTER | CTLTEXT_STYLE_CENTER | SIZED_CHILD;
// The partner's cart is disabled by its style from the start, while the player's cart is locked
// and unlocked by message as the transactions come and go.
const uint32_t PARTNER_CART_STYLE = GM_TRADE_CART_STYLE_DISABLED | SIZED_CHILD;
const uint32_t PLAYER_CART_STYLE = SIZED_CHILD;
const uint32_t PARTNER_GOLD_STYLE = GM_GOLD_STYLE_SINGLE | SIZED_CHILD;
const uint32_t PLAYER_GOLD_STYLE = GM_GOLD_EDIT_STYLE_CARRIED | SIZED_CHILD;
// The accept confirmation: a modal yes-no question with the warning icon.
const uint32_t CONFIRM_STYLE =
    DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_ICON_3 | FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
const uint32_t WARN_COLOR = 0xFFFC423B;
const uint32_t WARN_TEXT_FORMAT = 8;
const float BUTTON_MIN_WIDTH = 100;
const float HEADING_ROW_MIN_HEIGHT = 14;

// Children of the trade view, which go when the window closes; the prompt's go when it is left.
const uint32_t PROMPT_CHILDREN[] = {GM_TRADE_CHILD_PROMPT, GM_TRADE_CHILD_VIEW, GM_TRADE_CHILD_DECLINE};

// Appends `coded` to the coded string in `text`, after the separator text when it holds one.
void AppendJoined(TArray<wchar_t>* text, const wchar_t* coded, uint32_t separator) {
    if (text->Count())
        TextAppendTo(text, separator);
    TextAppendCodedTo(text, coded);
}

// Appends, when `names` holds any, the confirmation's text `textId` naming them and two breaks.
void AppendConfirmList(TArray<wchar_t>* message, uint32_t textId, const TArray<wchar_t>& names) {
    if (!names.Count())
        return;
    TextAppendArgsTo(message, textId, TEXT_PARAM_SEG1, names.Ptr(), TEXT_PARAM_END);
    TextAppendTo(message, TEXT_BREAK);
    TextAppendTo(message, TEXT_BREAK);
}

// The name of an offered item; null, logged, for one the item client holds no details of: the
// partner's offer names items as the server sent them.
const wchar_t* OfferedItemName(const TradeItem& item, uint32_t displayFlags, uint32_t quantity) {
    if (ItemCliHasDetails(item.itemId))
        return ItemCliGetName(item.itemId, displayFlags, quantity);
    LogMsg(TRADE_WARNING, "GmTrade: offered item %u is unknown and left unnamed", item.itemId);
    return nullptr;
}

// The items and gold of an offer as one line of names, the gold last; empty when nothing in it
// can be named.
void BuildOfferText(uint32_t gold, uint32_t count, const TradeItem* items, TArray<wchar_t>* text) {
    // Emptied first, as the names are appended and an array used before would keep its old text.
    text->SetCount(0);
    for (uint32_t i = 0; i < count; ++i) {
        ItemCliData data;
        ItemCliGetData(items[i].itemId, &data);
        // A stackable item is named with its quantity, so a stack of 25 passes 25; for others the
        // quantity is passed as 0.
        const bool stackable = data.flags & ITEM_DATA_STACKABLE;
        if (const wchar_t* name =
                OfferedItemName(items[i], stackable ? NAME_WITH_QUANTITY : NAME_COLORED, stackable ? items[i].quantity : 0))
            AppendJoined(text, name, TEXT_SEPARATOR);
    }
    // Gold of 0 adds nothing, so an offer without gold or nameable items leaves the text empty,
    // which PrintOffer takes as nothing to print.
    if (gold)
        AppendJoined(text, ItemCliFormatGold(gold, 0), TEXT_SEPARATOR);
}

// The object behind the window. m_tradeState says which children exist and which actions make
// sense, and m_tradeTransaction says whether an answer is awaited. A method that sends a request
// calls Begin only once the client has taken it.
class GmTrade : public UiCtlBase {
public:
    GmTrade() { m_revokeQueue.SetChunk(REVOKE_QUEUE_GROWTH); }

    void OnCreate(void* data) override;
    void OnCloseQuery(void* result) override;
    void OnChildNotify(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

    // Messages 70 to 72; whether it was one.
    bool OnMessage(uint32_t msgId, void* result);
    // The trade client's messages. The window may be gone afterwards.
    void OnTradeMessage(uint32_t msgId, const void* data);

private:
    // Returns 0 when there is no such child; OnMessage and BuildLayout rely on that to tell the
    // prompt from the trade view.
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t RequireChild(uint32_t code, const char* name) const;
    const wchar_t* PartnerName() const;
    // The trade view's children exist only past the prompt, so code that touches them checks this
    // first. CANCELLED would count as past it too, which is why End restores the former state
    // before closing.
    bool PastPrompt() const { return m_tradeState != TRADE_STATE_NONE; }
    // The client's request or the window's own transaction is outstanding.
    bool Busy() const { return m_tradeTransaction != TRADE_TRANSACT_NONE || TradeCliIsRequestPending(); }

    void CreateButton(uint32_t code, const wchar_t* name, uint32_t caption);
    void CreateText(uint32_t code, const wchar_t* name, uint32_t style, const wchar_t* coded);
    void CreateTipText(uint32_t code, const wchar_t* name, FrameProc proc, const wchar_t* coded);
    uint32_t PlayerGoldStyle() const;
    void BuildTradeView();
    void View();
    void RefreshPartnerSide();
    void RefreshStatusText();
    void Enable(uint32_t code, bool enable) const;
    void SetPlayerCartLocked(bool locked) const;

    bool Sent(uint32_t answer, const char* request) const;
    void Begin(uint32_t transaction);
    void End(bool success);
    void UnlockControls();
    void ProcessRevokeQueue();
    void Cancel();
    void PressModify();
    void PressAccept();
    void Accept();
    void AddItem(const GmTradeCartStack& stack);
    void Revoke(uint32_t itemId);
    void OnGoldChanged(uint32_t gold);
    void Executing();

    void CloseCancelled();
    void Completed();
    void PrintOffer(uint32_t text, void (*getOffer)(uint32_t*, uint32_t*, const TradeItem**));
    void Finish(uint32_t sound);

    void BuildLayout();

    // Gathered from the client's messages even while the prompt is up, so that the trade view
    // starts with what the partner has already done.
    uint32_t m_partnerFlags = 0;
    // The count last reported by the client, shown in the status text while the partner's offer is
    // hidden.
    uint32_t m_partnerOfferCount = 0;
    uint32_t m_partnerPlayer = 0;
    // Ids of items to withdraw, oldest first. The front entry stays until its removal is answered,
    // and an entry of 0 asks only for the offer to be taken back.
    TArray<uint32_t> m_revokeQueue;
    uint32_t m_tradeState = TRADE_STATE_NONE;
    uint32_t m_tradeTransaction = TRADE_TRANSACT_NONE;
    Ui::CLayout m_layout;
};

// --- Creation ---

void GmTrade::OnCreate(void* data) {
    // The data points to the creation parameter, which is itself a pointer, hence the two steps.
    const GmTradeCreate* create = *static_cast<GmTradeCreate* const*>(data);
    ASSERT_MSG(create, "msg.createParam");
    m_partnerPlayer = create->partnerPlayer;
    m_layout.SetFrame(ThisFrame());
    for (uint32_t msgId : TRADE_UI_MESSAGES)
        FrameSubscribe(ThisFrame(), msgId);
    if (create->partnerRequested) {
        m_tradeState = TRADE_STATE_NONE;
        CreateText(GM_TRADE_CHILD_PROMPT, L"TxtPrompt", TEXT_STYLE,
                   TextEncodeArgs(TEXT_PROMPT, TEXT_PARAM_SEG1, PartnerName(), TEXT_PARAM_END));
        CreateButton(GM_TRADE_CHILD_VIEW, L"BtnView", TEXT_VIEW);
        CreateButton(GM_TRADE_CHILD_DECLINE, L"BtnDecline", TEXT_DECLINE);
    } else {
        // The state has to be set before the view is built, because RefreshPartnerSide asserts
        // that the prompt has been left.
        m_tradeState = TRADE_STATE_COMPOSING;
        // The partner is named to the client only when the trade itself is opened, here or in
        // View, and reset to null when that trade ends.
        TradeCliSetPartner(CharCliPlayerGetCharName(m_partnerPlayer));
        BuildTradeView();
    }
    FrameSetTitle(ThisFrame(), TextEncodeArgs(TEXT_TITLE, TEXT_PARAM_SEG1, PartnerName(), TEXT_PARAM_END));
}

// The view made the partner's id from an agent the server named: a player that has left the map
// since has no name, which the texts show as empty rather than stopping the program.
const wchar_t* GmTrade::PartnerName() const {
    if (const wchar_t* name = CharCliPlayerGetName(m_partnerPlayer))
        return name;
    LogMsg(TRADE_WARNING, "GmTrade: partner player %u has no name", m_partnerPlayer);
    // The fallback is coded text as well, since callers pass the result on as a segment of another
    // coded text.
    return TextEncodeArgs(1, TEXT_PARAM_STR1, L"", TEXT_PARAM_END);
}

// For children the caller cannot do without: it asserts, with the given name, that the child
// exists instead of returning 0.
uint32_t GmTrade::RequireChild(uint32_t code, const char* name) const {
    const uint32_t child = Child(code);
    ASSERT_MSG(child, name);
    return child;
}

void GmTrade::CreateButton(uint32_t code, const wchar_t* name, uint32_t caption) {
    const uint32_t button =
        FrameCreate(ThisFrame(), BUTTON_STYLE, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(caption)), name);
    FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
}

void GmTrade::CreateText(uint32_t code, const wchar_t* name, uint32_t style, const wchar_t* coded) {
    FrameCreate(ThisFrame(), style, code, CtlTextProc, const_cast<wchar_t*>(coded), name);
}

// A text on a tooltip's backing, above its neighbours.
void GmTrade::CreateTipText(uint32_t code, const wchar_t* name, FrameProc proc, const wchar_t* coded) {
    const uint32_t text = FrameCreate(ThisFrame(), TIP_TEXT_STYLE, code, proc, const_cast<wchar_t*>(coded), name);
    FramePushClass(text, UiCtlTipProc, 0);
    FrameSetDepth(text, 1);
}

// The gold edit follows the carried gold, which the player's inventory holds. A trade the server
// starts before that inventory arrived offers no gold rather than stopping the program.
uint32_t GmTrade::PlayerGoldStyle() const {
    if (ItemCliHasPlayerInventory())
        return PLAYER_GOLD_STYLE;
    LogMsg(TRADE_WARNING, "GmTrade: a trade before the player's inventory offers no gold");
    return SIZED_CHILD;
}

// Called once the state has left NONE, from OnCreate or View. The partner may already have offered
// while the prompt was up, so the new children are brought in line with the flags at the end.
void GmTrade::BuildTradeView() {
    CreateButton(GM_TRADE_CHILD_MODIFY, L"BtnModify", TEXT_SUBMIT);
    CreateButton(GM_TRADE_CHILD_CANCEL, L"BtnCancel", TEXT_CANCEL);
    CreateButton(GM_TRADE_CHILD_ACCEPT, L"BtnAccept", TEXT_ACCEPT);
    CreateText(GM_TRADE_CHILD_PARTNER_HEADING, L"TxtPartnerOffer", TEXT_STYLE,
               TextEncodeArgs(TEXT_PARTNER_HEADING, TEXT_PARAM_SEG1, PartnerName(), TEXT_PARAM_END));
    CreateTipText(GM_TRADE_CHILD_PARTNER_STATUS, L"TxtPartnerModifying", CtlTextProc, nullptr);
    CreateTipText(GM_TRADE_CHILD_WARN_MODIFIED, L"TxtWarnModified", UiCtlTextShyProc, TextEncode(TEXT_WARN_MODIFIED));
    const uint32_t warning = Child(GM_TRADE_CHILD_WARN_MODIFIED);
    CtlTextSetColor(warning, WARN_COLOR);
    CtlTextSetTextStyle(warning, WARN_TEXT_FORMAT);
    // The pointer argument carries the child code of the partner's cart itself, not an address.
    FrameSendMessage(warning, UI_CTL_TEXT_SHY_MSG_WATCH, reinterpret_cast<void*>(uintptr_t(GM_TRADE_CHILD_PARTNER_CART)),
                     nullptr);
    CreateText(GM_TRADE_CHILD_PLAYER_HEADING, L"TxtPlayerOffer", TEXT_STYLE, TextEncode(TEXT_PLAYER_HEADING));
    FrameCreate(ThisFrame(), PARTNER_CART_STYLE, GM_TRADE_CHILD_PARTNER_CART, GmTradeCartProc, nullptr, L"CartPartner");
    FrameCreate(ThisFrame(), PLAYER_CART_STYLE, GM_TRADE_CHILD_PLAYER_CART, GmTradeCartProc, nullptr, L"CartPlayer");
    FrameCreate(ThisFrame(), PARTNER_GOLD_STYLE, GM_TRADE_CHILD_PARTNER_GOLD, GmGoldProc, nullptr, L"GoldPartner");
    FrameCreate(ThisFrame(), PlayerGoldStyle(), GM_TRADE_CHILD_PLAYER_GOLD, GmGoldEditProc, nullptr, L"GoldEditPlayer");
    // Both callers have just set COMPOSING, so Accept starts disabled; it becomes usable once the
    // player's offer is submitted and the partner's is shown.
    Enable(GM_TRADE_CHILD_ACCEPT, m_tradeState == TRADE_STATE_OFFERED && (m_partnerFlags & PARTNER_OFFER_SHOWN));
    RefreshPartnerSide();
    // The status was created without text and is visible only while the partner's offer is not
    // shown, so it is filled just in that case.
    if (!(m_partnerFlags & PARTNER_OFFER_SHOWN))
        RefreshStatusText();
}

// The player leaves the prompt for the trade itself.
void GmTrade::View() {
    ASSERT_MSG(m_tradeState == TRADE_STATE_NONE, "m_tradeState == TRADE_STATE_NONE");
    m_tradeState = TRADE_STATE_COMPOSING;
    // The prompt's children must go, since BuildLayout chooses its arrangement by whether the
    // prompt child still exists.
    for (uint32_t code : PROMPT_CHILDREN)
        FrameDestroy(Child(code));
    BuildTradeView();
    TradeCliSetPartner(CharCliPlayerGetCharName(m_partnerPlayer));
    FrameNotify(ThisFrame(), GM_TRADE_NOTIFY_VIEWED, 0, nullptr);
}

// Brings the partner's half of the window in line with the flags and the client's copy of the
// offer. The cart is emptied and filled again rather than compared, so calling this twice gives
// the same result.
void GmTrade::RefreshPartnerSide() {
    ASSERT_MSG(m_tradeState != TRADE_STATE_NONE, "m_tradeState != TRADE_STATE_NONE");
    // With flags 0x1 only the status is visible; with 0x2 the heading, gold and cart take its
    // place; with 0x3 the warning joins them.
    const bool shown = m_partnerFlags & PARTNER_OFFER_SHOWN;
    FrameShow(Child(GM_TRADE_CHILD_PARTNER_STATUS), !shown);
    FrameShow(Child(GM_TRADE_CHILD_PARTNER_HEADING), shown);
    FrameShow(Child(GM_TRADE_CHILD_PARTNER_GOLD), shown);
    FrameShow(Child(GM_TRADE_CHILD_PARTNER_CART), shown);
    FrameShow(Child(GM_TRADE_CHILD_WARN_MODIFIED), shown && (m_partnerFlags & PARTNER_CHANGED_OFFER));
    uint32_t gold = 0, count = 0;
    const TradeItem* items = nullptr;
    // The list is read during this call only: this method neither owns it nor keeps the pointer.
    TradeCliGetPartnerOffer(&gold, &count, &items);
    FrameSendMessage(Child(GM_TRADE_CHILD_PARTNER_GOLD), GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void*>(uintptr_t(gold)),
                     nullptr);
    const uint32_t cart = Child(GM_TRADE_CHILD_PARTNER_CART);
    FrameSendMessage(cart, GM_TRADE_CART_MSG_EMPTY, nullptr, nullptr);
    // A null list is accepted only together with a count of 0.
    ASSERT_MSG(!count || items, "partnerItems");
    for (uint32_t i = 0; i < count; ++i) {
        GmTradeCartStack stack = {items[i].itemId, items[i].quantity};
        FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, &stack, nullptr);
    }
    // Showing and hiding children changes how much room they take, so the window has to be laid
    // out again.
    FrameInvalidateLayout(ThisFrame());
}

void GmTrade::RefreshStatusText() {
    const uint32_t status = RequireChild(GM_TRADE_CHILD_PARTNER_STATUS, "statusFrame");
    // Before the partner's first withdrawal the text says they are composing, afterwards that they
    // are changing the offer. Both texts are given the same arguments, the name and the count.
    const uint32_t text = (m_partnerFlags & PARTNER_CHANGED_OFFER) ? TEXT_PARTNER_CHANGING : TEXT_PARTNER_COMPOSING;
    CtlTextSetCodedText(status, TextEncodeArgs(text, TEXT_PARAM_SEG1, PartnerName(), TEXT_PARAM_NUM1,
                                               m_partnerOfferCount, TEXT_PARAM_END));
}

void GmTrade::Enable(uint32_t code, bool enable) const {
    FrameEnable(Child(code), enable);
}

// The flag travels in the pointer argument itself: 1 locks the cart, 0 opens it.
void GmTrade::SetPlayerCartLocked(bool locked) const {
    FrameSendMessage(Child(GM_TRADE_CHILD_PLAYER_CART), GM_TRADE_CART_MSG_SET_DISABLED,
                     reinterpret_cast<void*>(uintptr_t(locked)), nullptr);
}

// --- Transactions ---

// The trade client decides by flags that follow the server, so a request the window thought
// allowed may still go unsent: that is logged and no answer is awaited.
bool GmTrade::Sent(uint32_t answer, const char* request) const {
    if (answer)
        return true;
    LogMsg(TRADE_WARNING, "GmTrade: the trade client did not send the request to %s", request);
    return false;
}

// Call this only after Sent has returned true. It locks the controls until the answer reaches End,
// so without a request on its way they would stay locked.
void GmTrade::Begin(uint32_t transaction) {
    ASSERT_MSG(m_tradeTransaction == TRADE_TRANSACT_NONE, "m_tradeTransaction == TRADE_TRANSACT_NONE");
    m_tradeTransaction = transaction;
    // At the prompt the trade view's children do not exist, so only the prompt's own two buttons
    // are disabled.
    if (m_tradeState == TRADE_STATE_NONE) {
        Enable(GM_TRADE_CHILD_VIEW, false);
        Enable(GM_TRADE_CHILD_DECLINE, false);
        return;
    }
    SetPlayerCartLocked(true);
    for (uint32_t code : {GM_TRADE_CHILD_PLAYER_GOLD, GM_TRADE_CHILD_ACCEPT, GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_MODIFY})
        Enable(code, false);
}

// Settles the outstanding transaction. The state or the cart is changed first, then the
// transaction is cleared, and only then may the queue start the next request. A successful
// cancellation destroys the object, so nothing may follow this call.
void GmTrade::End(bool success) {
    // An answer that comes while the window awaits none is ignored.
    if (m_tradeTransaction == TRADE_TRANSACT_NONE)
        return;
    const uint32_t stateBefore = m_tradeState;
    // Once the server executes the trade, only its cancellation moves the window on.
    const bool settled = m_tradeState == TRADE_STATE_EXECUTING;
    // A refused request leaves the state as it was: a refused offer stays in COMPOSING, and
    // UnlockControls opens the cart and gold again. In EXECUTING even a success does not move the
    // state.
    auto move = [&](uint32_t state) {
        if (success && !settled)
            m_tradeState = state;
    };
    const uint32_t cart = Child(GM_TRADE_CHILD_PLAYER_CART);
    switch (m_tradeTransaction) {
    case TRADE_TRANSACT_CANCEL:
        if (success)
            m_tradeState = TRADE_STATE_CANCELLED;
        break;
    case TRADE_TRANSACT_ACCEPT:
        move(TRADE_STATE_ACCEPTED);
        break;
    // Taking back an acceptance leads all the way to COMPOSING, not to OFFERED, just like taking
    // back the offer.
    case TRADE_TRANSACT_UNACCEPT:
    case TRADE_TRANSACT_UNOFFER:
        move(TRADE_STATE_COMPOSING);
        break;
    case TRADE_TRANSACT_ADD_ITEM:
        // The cart shows the item before the client is asked. Success therefore only clears its
        // mark as newly added, while a refusal takes it out again.
        FrameSendMessage(cart, success ? GM_TRADE_CART_MSG_CLEAR_ADDED : GM_TRADE_CART_MSG_TAKE_OUT_LAST, nullptr,
                         nullptr);
        break;
    // The front entry goes whether the removal was done or refused, so a refused one is not tried
    // again and does not hold up those behind it.
    case TRADE_TRANSACT_REMOVE_ITEM:
        // Executing empties the queue while the removal is out.
        if (m_revokeQueue.Count())
            m_revokeQueue.DeleteOrdered(0);
        else
            ASSERT_MSG(settled, "m_revokeQueue.Count()");
        break;
    case TRADE_TRANSACT_OFFER:
        move(TRADE_STATE_OFFERED);
        break;
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'm_tradeTransaction'");
    }
    // This has to be cleared before the queue is processed: Busy would otherwise stop the loop,
    // and Begin asserts that no transaction is outstanding.
    m_tradeTransaction = TRADE_TRANSACT_NONE;
    if (m_tradeState == TRADE_STATE_CANCELLED) {
        // CloseCancelled asks whether the prompt was left. A cancel at the prompt must find NONE
        // here, or it would reset a partner that was never set and announce the end of a trade
        // that was never viewed.
        m_tradeState = stateBefore;
        CloseCancelled();
        return;
    }
    if (m_tradeState == TRADE_STATE_NONE) {
        // A refused cancel at the prompt: the prompt's buttons are all there is.
        Enable(GM_TRADE_CHILD_VIEW, true);
        Enable(GM_TRADE_CHILD_DECLINE, true);
        return;
    }
    // Executing has locked all the controls for good, so neither the queue nor the unlocking below
    // may run.
    if (settled)
        return;
    // The queue may begin another request straight away. The controls then stay locked, and the
    // unlocking waits until an answer leaves no transaction behind.
    ProcessRevokeQueue();
    if (m_tradeTransaction == TRADE_TRANSACT_NONE)
        UnlockControls();
}

// Opens the controls the state allows. In COMPOSING the cart and gold can be edited and the button
// submits. In OFFERED and ACCEPTED they are locked and the button modifies, and Accept is open
// only in OFFERED while the partner's offer is shown.
void GmTrade::UnlockControls() {
    const bool composing = m_tradeState == TRADE_STATE_COMPOSING;
    const bool offered = m_tradeState == TRADE_STATE_OFFERED;
    SetPlayerCartLocked(!composing);
    Enable(GM_TRADE_CHILD_PLAYER_GOLD, composing);
    Enable(GM_TRADE_CHILD_CANCEL, true);
    const uint32_t modify = Child(GM_TRADE_CHILD_MODIFY);
    FrameEnable(modify, true);
    const uint32_t caption = composing ? TEXT_SUBMIT
                             : offered || m_tradeState == TRADE_STATE_ACCEPTED ? TEXT_MODIFY
                                                                                 : TEXT_EXECUTING;
    FrameSendMessage(modify, CTLBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(TextEncode(caption)), nullptr);
    Enable(GM_TRADE_CHILD_ACCEPT, offered && (m_partnerFlags & PARTNER_OFFER_SHOWN));
}

// Withdraws what the player took out of the offer, one request at a time: a submitted or accepted
// offer goes back to composing first.
void GmTrade::ProcessRevokeQueue() {
    // In ACCEPTED with one item queued, the first call takes the acceptance back. Its answer makes
    // the state COMPOSING and End calls again, which sends the item's removal. That answer drops
    // the entry, and the empty queue lets End unlock the controls.
    while (m_revokeQueue.Count() && !Busy()) {
        switch (m_tradeState) {
        case TRADE_STATE_OFFERED:
            // Items cannot be removed while the offer stands. If the request to take it back is
            // not sent, the entries are dropped instead of waiting for an answer that will not
            // come.
            if (Sent(TradeCliOfferModify(), "take the offer back"))
                Begin(TRADE_TRANSACT_UNOFFER);
            else
                m_revokeQueue.Clear();
            return;
        case TRADE_STATE_ACCEPTED:
            if (Sent(TradeCliAcceptCancel(), "take the acceptance back"))
                Begin(TRADE_TRANSACT_UNACCEPT);
            else
                m_revokeQueue.Clear();
            return;
        case TRADE_STATE_COMPOSING:
            // In COMPOSING an entry of 0 has got what it asked for, so it is dropped without a
            // request: a queue of 0 and 501 becomes 501 alone.
            while (m_revokeQueue.Count() && m_revokeQueue[0] == REVOKE_OFFER_ONLY)
                m_revokeQueue.DeleteOrdered(0);
            if (!m_revokeQueue.Count())
                return;
            if (Sent(TradeCliItemRemove(m_revokeQueue[0]), "remove an item")) {
                Begin(TRADE_TRANSACT_REMOVE_ITEM);
                return;
            }
            // An unsent removal is dropped and the loop goes on with the next entry. This is the
            // one path that goes round again.
            m_revokeQueue.DeleteOrdered(0);
            break;
        default:
            ASSERT_MSG(false, "No valid case for switch variable 'm_tradeState'");
        }
    }
}

// --- Player actions ---

void GmTrade::OnCloseQuery(void* result) {
    *static_cast<uint32_t*>(result) = 1;
    // With a request already out, closing does nothing further. Otherwise the window stays until
    // the cancellation is answered, or goes at once when the client has no open trade.
    if (Busy())
        return;
    Cancel();
}

// The object may be gone when this returns, so callers must not touch any member afterwards.
void GmTrade::Cancel() {
    // Without an open trade the client has nothing to send and nothing will answer.
    if (!(TradeCliGetFlags() & TRADE_FLAG_OPEN)) {
        CloseCancelled();
        return;
    }
    if (Sent(TradeCliClose(), "cancel the trade"))
        Begin(TRADE_TRANSACT_CANCEL);
}

// One button serves three purposes by state: it submits the offer, takes it back, or takes the
// acceptance back. The captions set in UnlockControls have to match these cases.
void GmTrade::PressModify() {
    switch (m_tradeState) {
    case TRADE_STATE_COMPOSING: {
        uint32_t gold = 0;
        // The gold is read from the edit at the moment of submitting; the window keeps no amount
        // of its own.
        FrameSendMessage(Child(GM_TRADE_CHILD_PLAYER_GOLD), GM_GOLD_EDIT_MSG_GET_VALUE, nullptr, &gold);
        if (Sent(TradeCliOfferSubmit(gold), "submit the offer"))
            Begin(TRADE_TRANSACT_OFFER);
        return;
    }
    case TRADE_STATE_OFFERED:
        if (Sent(TradeCliOfferModify(), "take the offer back"))
            Begin(TRADE_TRANSACT_UNOFFER);
        return;
    case TRADE_STATE_ACCEPTED:
        if (Sent(TradeCliAcceptCancel(), "take the acceptance back"))
            Begin(TRADE_TRANSACT_UNACCEPT);
        return;
    case TRADE_STATE_EXECUTING:
        // The button is off while the server executes; a press already on its way changes nothing.
        return;
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'm_tradeState'");
    }
}

// Items that change hands for good, or carry a text of their previous owner, are confirmed first.
void GmTrade::PressAccept() {
    uint32_t gold = 0, count = 0;
    const TradeItem* items = nullptr;
    TradeCliGetPartnerOffer(&gold, &count, &items);
    TArray<wchar_t> flagged, customised;
    for (uint32_t i = 0; i < count; ++i) {
        ItemCliData data;
        ItemCliGetData(items[i].itemId, &data);
        TArray<wchar_t>* list = nullptr;
        // The flag is tested first, so an item that is flagged and also carries custom text is
        // listed once, among the flagged.
        if (data.flags & ITEM_DATA_CONFIRM_TRADE)
            list = &flagged;
        else if (ItemCliHasCustomText(items[i].itemId))
            list = &customised;
        if (!list)
            continue;
        if (const wchar_t* name = OfferedItemName(items[i], NAME_COLORED, 0))
            AppendJoined(list, name, TEXT_BREAK);
    }
    if (!flagged.Count() && !customised.Count()) {
        Accept();
        return;
    }
    TArray<wchar_t> message;
    // With two flagged items and no customised ones, the message is the flagged text naming both,
    // two breaks, then the question. An empty list adds neither text nor breaks.
    AppendConfirmList(&message, TEXT_CONFIRM_FLAGGED, flagged);
    AppendConfirmList(&message, TEXT_CONFIRM_CUSTOMISED, customised);
    TextAppendTo(&message, TEXT_CONFIRM_QUESTION);
    DlgMsgCreate create = {message.Ptr()};
    const uint32_t box = FrameCreate(ThisFrame(), CONFIRM_STYLE, GM_TRADE_CHILD_CONFIRM, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    // Button 6 is the yes that OnChildNotify turns into Accept; button 4, the no, leads to no
    // request there.
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(TEXT_YES)), nullptr);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(TEXT_NO)), nullptr);
}

void GmTrade::Accept() {
    if (Sent(TradeCliAccept(), "accept the trade"))
        Begin(TRADE_TRANSACT_ACCEPT);
}

// The cart already holds the item when it reports it. If a request is out, or this one is not
// sent, the item is taken out again so that the cart does not show something that was never
// offered.
void GmTrade::AddItem(const GmTradeCartStack& stack) {
    if (Busy() || !Sent(TradeCliItemAdd(stack.itemId, stack.quantity), "add an item")) {
        FrameSendMessage(Child(GM_TRADE_CHILD_PLAYER_CART), GM_TRADE_CART_MSG_TAKE_OUT_LAST, nullptr, nullptr);
        return;
    }
    Begin(TRADE_TRANSACT_ADD_ITEM);
}

// The queue, not the client's idleness, orders the withdrawals.
void GmTrade::Revoke(uint32_t itemId) {
    if (m_tradeState == TRADE_STATE_EXECUTING)
        return;
    // The entry is added even while a request is out. ProcessRevokeQueue then sends nothing, and
    // End takes the entry up when the answer arrives.
    m_revokeQueue.Add(itemId);
    ProcessRevokeQueue();
}

// The gold edit follows the carried gold: spending gold elsewhere withdraws the offer.
void GmTrade::OnGoldChanged(uint32_t gold) {
    // In COMPOSING there is no submitted offer to withdraw, and entries already queued will take
    // the offer back anyway.
    if (m_tradeState == TRADE_STATE_EXECUTING || m_tradeState == TRADE_STATE_COMPOSING || m_revokeQueue.Count())
        return;
    uint32_t offered = 0, count = 0;
    const TradeItem* items = nullptr;
    TradeCliGetOwnOffer(&offered, &count, &items);
    // With 500 offered and the carried gold down to 300, an entry of 0 is queued and the offer
    // returns to COMPOSING. Carried gold equal to the offer leaves it standing.
    if (gold < offered)
        Revoke(REVOKE_OFFER_ONLY);
}

void GmTrade::OnChildNotify(void* data) {
    const FrameNotifyRecord& note = *static_cast<const FrameNotifyRecord*>(data);
    switch (note.childCode) {
    case GM_TRADE_CHILD_PLAYER_CART: {
        // For the cart's notices the value is the address of a stack, read only for the two
        // notices below.
        const GmTradeCartStack& stack = *reinterpret_cast<const GmTradeCartStack*>(note.value);
        if (note.notifyId == GM_TRADE_CART_NOTIFY_ADDED)
            AddItem(stack);
        else if (note.notifyId == GM_TRADE_CART_NOTIFY_TAKEN_OUT)
            Revoke(stack.itemId);
        return;
    }
    case GM_TRADE_CHILD_PLAYER_GOLD:
        if (note.notifyId == GM_GOLD_EDIT_NOTIFY_VALUE)
            OnGoldChanged(uint32_t(note.value));
        return;
    default:
        break;
    }
    // Cart and gold notices are handled before this check because they must not be lost: a refused
    // addition has to leave the cart, and a withdrawal has to be queued. A click may simply be
    // dropped while a request is out.
    if (Busy())
        return;
    if (note.childCode == GM_TRADE_CHILD_CONFIRM && note.notifyId == DLGMSG_NOTIFY_BUTTON_6) {
        Accept();
        return;
    }
    if (note.notifyId != CTLBTN_NOTIFY_CLICK)
        return;
    switch (note.childCode) {
    case GM_TRADE_CHILD_MODIFY:
        PressModify();
        break;
    case GM_TRADE_CHILD_CANCEL:
    case GM_TRADE_CHILD_DECLINE:
        // Both buttons close the frame instead of calling Cancel, so they take the same path
        // through OnCloseQuery as any other way of closing the window.
        FrameClose(ThisFrame());
        break;
    case GM_TRADE_CHILD_ACCEPT:
        PressAccept();
        break;
    case GM_TRADE_CHILD_VIEW:
        View();
        break;
    default:
        break;
    }
}

// --- The trade client's messages ---

// The server executes the trade: nothing the player does can change it any more.
void GmTrade::Executing() {
    // An outstanding transaction is left alone here. Its answer still reaches End, which treats
    // this state as settled, clears the transaction and keeps the controls locked.
    m_tradeState = TRADE_STATE_EXECUTING;
    m_revokeQueue.Clear();
    FrameSendMessage(Child(GM_TRADE_CHILD_PLAYER_CART), GM_TRADE_CART_MSG_SET_LOCKED, reinterpret_cast<void*>(1),
                     nullptr);
    FrameSendMessage(Child(GM_TRADE_CHILD_PLAYER_GOLD), GM_GOLD_EDIT_MSG_SUBSCRIBE, nullptr, nullptr);
    SetPlayerCartLocked(true);
    for (uint32_t code : {GM_TRADE_CHILD_PLAYER_GOLD, GM_TRADE_CHILD_ACCEPT, GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_MODIFY})
        Enable(code, false);
}

void GmTrade::CloseCancelled() {
    // At the prompt the partner has not been named to the client, so there is nothing to reset and
    // no trade to report as ended.
    if (PastPrompt()) {
        TradeCliSetPartner(nullptr);
        FrameNotify(ThisFrame(), GM_TRADE_NOTIFY_ENDED, 0, nullptr);
    }
    CommCliPrint(CHAT_CHANNEL_TRADE, TextEncode(TEXT_CANCELLED));
    Finish(SOUND_CANCELLED);
}

// The getter is a parameter so that the partner's offer and the player's own share this code. It
// prints one chat line, or none when the offer gives no text.
void GmTrade::PrintOffer(uint32_t text, void (*getOffer)(uint32_t*, uint32_t*, const TradeItem**)) {
    uint32_t gold = 0, count = 0;
    const TradeItem* items = nullptr;
    getOffer(&gold, &count, &items);
    TArray<wchar_t> list;
    BuildOfferText(gold, count, items, &list);
    if (!list.Count())
        return;
    CommCliPrint(CHAT_CHANNEL_TRADE,
                 TextEncodeArgs(text, TEXT_PARAM_SEG1, PartnerName(), TEXT_PARAM_SEG2, list.Ptr(), TEXT_PARAM_END));
}

void GmTrade::Completed() {
    // Both offers are printed before the partner is reset and the frame destroyed, as PrintOffer
    // still needs the object for the partner's name.
    PrintOffer(TEXT_RECEIVED, TradeCliGetPartnerOffer);
    PrintOffer(TEXT_GIVEN, TradeCliGetOwnOffer);
    TradeCliSetPartner(nullptr);
    FrameNotify(ThisFrame(), GM_TRADE_NOTIFY_ENDED, 0, nullptr);
    Finish(SOUND_COMPLETED);
}

// The object goes with the frame: nothing of it may be touched after this.
void GmTrade::Finish(uint32_t sound) {
    FrameDestroy(ThisFrame());
    // Only the parameter is used here, because the members went with the frame on the line before.
    UiPlaySound(sound, false);
}

void GmTrade::OnTradeMessage(uint32_t msgId, const void* data) {
    switch (msgId) {
    case UI_MSG_TRADE_CANCELLED:
        CloseCancelled();
        return;
    case UI_MSG_TRADE_FLAGS_SET:
        // Recorded even at the prompt, where no trade view exists to refresh; BuildTradeView reads
        // the flag later.
        m_partnerFlags |= PARTNER_OFFER_SHOWN;
        if (!PastPrompt())
            return;
        // While a request is out Accept stays off, and UnlockControls opens it once the answer has
        // come and the state allows it.
        Enable(GM_TRADE_CHILD_ACCEPT, m_tradeState == TRADE_STATE_OFFERED && !Busy());
        RefreshPartnerSide();
        return;
    case UI_MSG_TRADE_COMPLETED:
        Completed();
        return;
    case UI_MSG_TRADE_PARTNER_NOTICE:
        CommCliPrint(CHAT_CHANNEL_TRADE, TextEncodeArgs(TEXT_NOTICE, TEXT_PARAM_SEG1, PartnerName(), TEXT_PARAM_END));
        return;
    case UI_MSG_TRADE_PARTNER_OFFER_CLEARED:
        // Flags of 0x2 become 0x1: the offer is hidden, and the next one shown will carry the
        // warning.
        m_partnerFlags = (m_partnerFlags & ~PARTNER_OFFER_SHOWN) | PARTNER_CHANGED_OFFER;
        if (!PastPrompt())
            return;
        // The acceptance was for the offer that is now gone, so it lapses, while the player's own
        // submitted offer stands.
        if (m_tradeState == TRADE_STATE_ACCEPTED)
            m_tradeState = TRADE_STATE_OFFERED;
        RefreshPartnerSide();
        Enable(GM_TRADE_CHILD_ACCEPT, false);
        return;
    case UI_MSG_TRADE_WAITING:
        // At the prompt the player offered nothing the server could execute, and the trade view
        // the answer locks does not exist yet.
        if (!PastPrompt()) {
            LogMsg(TRADE_WARNING, "GmTrade: the server executes a trade still at its prompt; ignored");
            return;
        }
        Executing();
        return;
    case UI_MSG_TRADE_OFFER_COUNT:
        // The count is stored in any case and put on screen only while the status text is the
        // visible part.
        m_partnerOfferCount = *static_cast<const uint32_t*>(data);
        if (PastPrompt() && !(m_partnerFlags & PARTNER_OFFER_SHOWN))
            RefreshStatusText();
        return;
    case UI_MSG_TRADE_REQUEST_REFUSED:
    case UI_MSG_TRADE_REQUEST_DONE:
        End(msgId == UI_MSG_TRADE_REQUEST_DONE);
        return;
    default:
        return;
    }
}

bool GmTrade::OnMessage(uint32_t msgId, void* result) {
    switch (msgId) {
    case GM_TRADE_MSG_PRESS_VIEW:
        // The button is gone once the prompt has been left. The press then does nothing, but the
        // message still counts as handled.
        if (uint32_t view = Child(GM_TRADE_CHILD_VIEW))
            CtlBtnPress(view);
        return true;
    case GM_TRADE_MSG_IS_PAST_PROMPT:
        *static_cast<uint32_t*>(result) = PastPrompt() ? 1 : 0;
        return true;
    case GM_TRADE_MSG_GET_PARTNER:
        *static_cast<uint32_t*>(result) = m_partnerPlayer;
        return true;
    default:
        return false;
    }
}

// --- Layout ---

void GmTrade::OnLayout(void* data) {
    const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
    // Layout and measuring build the same arrangement from the children's present state, so the
    // size asked for matches what is then placed.
    BuildLayout();
    m_layout.Place({0, 0, layout.clientWidth, layout.clientHeight});
}

void GmTrade::OnMeasure(void* data) {
    const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
    BuildLayout();
    *measure.result = m_layout.Measure({measure.availWidth, measure.availHeight});
}

// Rebuilt for each pass: the gaps follow the font, and hidden children take no space.
void GmTrade::BuildLayout() {
    // Half the font height is the gap used throughout: a height of 16 gives gaps of 8.
    const float half = FrameGetFontHeight(ThisFrame()) / 2;
    // Gaps go between buttons and not at the ends, so three buttons have two gaps. Each button is
    // at least 100 wide.
    auto buttonRow = [&](std::initializer_list<uint32_t> codes) {
        m_layout.BeginRow(2, 0, true);
        bool first = true;
        for (uint32_t code : codes) {
            if (!first)
                m_layout.AddMargin(half, 0, 0);
            first = false;
            m_layout.AddFrame(code, 0, 0, true)->SetMaxDims({BUTTON_MIN_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        }
        m_layout.EndGroup();
    };
    // Heading and gold share a row with a minimum height of 14, and the gap comes after the row
    // rather than inside it.
    auto headingRow = [&](uint32_t heading, uint32_t gold) {
        m_layout.BeginRow(3, 0, true)->SetMaxDims({0, HEADING_ROW_MIN_HEIGHT}, Ui::CLayout::DIMS_MIN);
        m_layout.AddFrame(heading, 3, 0, true);
        m_layout.AddFrame(gold, 2, 0, true);
        m_layout.EndGroup();
        m_layout.AddMargin(half, 0, 0);
    };
    // The same layout object serves every pass, so the groups of the previous one have to go
    // first.
    m_layout.Clear();
    m_layout.BeginColumn(3, 0, true);
    // The prompt child's existence decides here, not the trade state, which is why View destroys
    // the prompt before it builds the trade view.
    if (Child(GM_TRADE_CHILD_PROMPT)) {
        ASSERT_MSG(Child(GM_TRADE_CHILD_DECLINE) && Child(GM_TRADE_CHILD_VIEW), "declineBtn && viewBtn");
        m_layout.AddFrame(GM_TRADE_CHILD_PROMPT, 3, 0, true);
        m_layout.AddMargin(half, 0, 0);
        buttonRow({GM_TRADE_CHILD_DECLINE, GM_TRADE_CHILD_VIEW});
    } else {
        headingRow(GM_TRADE_CHILD_PARTNER_HEADING, GM_TRADE_CHILD_PARTNER_GOLD);
        // RefreshPartnerSide shows either the status or the cart, and the hidden one takes no
        // room, so the two share one place in the window.
        m_layout.AddFrame(GM_TRADE_CHILD_PARTNER_STATUS, 3, 0, true);
        m_layout.AddFrame(GM_TRADE_CHILD_PARTNER_CART, 3, 0, true);
        // The warning lies over what follows the partner's cart and takes no room of its own: the
        // player's side keeps its place when the partner changes the offer.
        m_layout.AddFrame(GM_TRADE_CHILD_WARN_MODIFIED, 3, 0, false);
        m_layout.AddMargin(half, 0, 0);
        headingRow(GM_TRADE_CHILD_PLAYER_HEADING, GM_TRADE_CHILD_PLAYER_GOLD);
        m_layout.AddFrame(GM_TRADE_CHILD_PLAYER_CART, 3, 0, true);
        m_layout.AddMargin(half, 0, 0);
        buttonRow({GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_MODIFY, GM_TRADE_CHILD_ACCEPT});
    }
    m_layout.EndGroup();
}

// Looks in the same table that OnCreate subscribes from, so a message added there is both received
// and routed. It still needs a case in OnTradeMessage, whose default ignores it.
bool IsTradeMessage(uint32_t msgId) {
    return std::find(std::begin(TRADE_UI_MESSAGES), std::end(TRADE_UI_MESSAGES), msgId) != std::end(TRADE_UI_MESSAGES);
}

}  // namespace gmtrade

uint32_t GmTradeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using gmtrade::GmTrade;
    // The window is a dialog: the toolkit's dialog procedure stands under it.
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefDlgProc;
        return 0;
    }
    // Messages can arrive when the frame has no object yet, so both the parameter and what it
    // points to are checked; without an object they go on to UiCtlInstance.
    GmTrade* trade = hdr->param && *hdr->param ? UiCtlInstanceFromParam<GmTrade>(hdr) : nullptr;
    // The trade messages are finished here because handling one may destroy the object: after the
    // call, neither this pointer nor the frame's parameter is touched.
    if (trade && gmtrade::IsTradeMessage(hdr->msgId)) {
        trade->OnTradeMessage(hdr->msgId, data);
        return 0;
    }
    if (trade && trade->OnMessage(hdr->msgId, result))
        return 0;
    // What remains, creation, layout, measuring and child notices among it, goes to the common
    // control code that calls the class's overrides.
    return UiCtlInstance<GmTrade>(hdr, data, result);
}
