// The collector page of vncollect.h.
#include "ui/game/vendor/vncollect.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chclimsg.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uierror.h"
#include "ui/uiicon.h"

namespace vncollect {

// Runs a collector's offer from the server's message to the exchange request. Creation reads what
// is asked, builds the child frames and gathers the matching stacks; from then on inventory
// messages edit that sorted list. Refresh turns the list into one flag, whether enough is held,
// and the exchange button needs both that flag and a reward held by the detail frame. Pressing it
// picks stacks and quantities, sends one request and blocks further clicks until the page is no
// longer waiting.
const uint32_t SOUND_COLLECTED = 144760;
const TextId TEXT_NUMBER = 4, TEXT_STILL_NEEDED = 969, TEXT_EXCHANGE = 970, TEXT_TAKE = 971, TEXT_EXIT = 967;
const TextId TEXT_TOO_MANY_STACKS = 976, TEXT_NO_NAME = 3;
const uint32_t ASKED_TEXT_STYLE = 9, STILL_NEEDED_TEXT_STYLE = 2;
const uint32_t REWARD_STYLE = 8192;
// Tells whether an item is compared by its loot definition or by its item definition.
const uint32_t ITEM_DATA_LOOT = 0x40;
// The player carries at most this many items in bags and equipment.
const uint32_t INVENTORY_ITEMS_MAX = 54;
const uint32_t STACKS_CHUNK = 64;
const float LINE = 24, BUTTON_WIDTH = 110, DETAIL_HEIGHT = 120, LIST_MIN = 90, TEXT_HEIGHT = 72;
const float WIDTH = 400, HEIGHT = 480;

// An inventory message's payload: {owner, item, bag slot, slot}.
struct CollectSlotChange {
    // The message data is cast straight to this struct, so the order and width of the four fields
    // must match what the sender lays out.
    uint32_t owner;
    uint32_t item;
    uint32_t bagSlot;
    uint32_t slot;
};

// With m_trophy at 0 the stack list stays empty, the three trophy frames don't exist and m_enough
// is true, so only the choice of a reward holds the exchange back.
class VnCollect : public VnPage {
public:
    VnCollect()
        : VnPage(CHAR_TRANSACTION_COLLECT, VN_COLLECT_CHILD_ERROR, VN_COLLECT_CHILD_EXCHANGE, SOUND_COLLECTED) {
        m_stacks.SetChunk(STACKS_CHUNK);
    }

    // The order matters: the asked count must be read before CreateChildren prints it, and the
    // children must exist before GatherStacks, whose Refresh writes the still-needed line and asks
    // the detail frame for its item.
    void OnCreate(void* data) override {
        // BeginPage hands back the message's head; the cast goes from there to the whole message
        // to reach the offer behind it.
        const auto& offer = reinterpret_cast<const CharCliDialogMessage<CharCliDialogItemText>*>(BeginPage(data))->tail;
        m_trophy = offer.first;
        if (m_trophy)
            ReadTrophy();
        CreateChildren(offer);
        GatherStacks();
        if (m_trophy)
            for (uint32_t msgId : {UI_MSG_ITEM_SLOT_ADDED, UI_MSG_ITEM_SLOT_REMOVED, UI_MSG_ITEM_CHANGED,
                                   UI_MSG_ITEM_ICON_REFRESHED})
                FrameSubscribe(ThisFrame(), msgId);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void*) override {
        switch (hdr->msgId) {
        case UI_MSG_ITEM_SLOT_ADDED: OnAdded(*static_cast<const CollectSlotChange*>(data)); return true;
        case UI_MSG_ITEM_SLOT_REMOVED: OnRemoved(*static_cast<const CollectSlotChange*>(data)); return true;
        case UI_MSG_ITEM_CHANGED: {
            const uint32_t item = *static_cast<const uint32_t*>(data);
            uint32_t index = 0;
            // Only a stack already in the list matters here. The list holds ids and no quantities,
            // so a changed stack needs no edit, just a new count.
            if (Matches(item) && ArraySortedFind4(m_stacks, item, &index))
                Refresh();
            return true;
        }
        case UI_MSG_ITEM_ICON_REFRESHED:
            if (*static_cast<const uint32_t*>(data) == m_trophy)
                FrameInvalidate(Child(VN_COLLECT_CHILD_TROPHY));
            return true;
        default: return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_COLLECT_CHILD_REWARDS: OnRewardsNotify(note); break;
        case VN_COLLECT_CHILD_EXCHANGE:
            // While a request is waiting for its answer a click is dropped, so the same stacks
            // can't be offered twice.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK && !IsRequestPending())
                Exchange();
            break;
        case VN_COLLECT_CHILD_EXIT:
            // The window closes with this page.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        default: break;
        }
    }

    // Places the children from the full height downwards, while the buttons sit at 0. At 400 by
    // 480 with a trophy, top ends at 372; 372 - 30 - 120 leaves 222 for the rewards, so the detail
    // fits. With a trophy the detail needs a height of at least 348, without one 312.
    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth;
        float top = layout.clientHeight;
        if (m_trophy) {
            top -= LINE * 1.5f;
            FrameSetRect(Child(VN_COLLECT_CHILD_TROPHY), Vec2{0, top}, Vec2{LINE * 1.5f, LINE * 1.5f});
            FrameSetRect(Child(VN_COLLECT_CHILD_ASKED), Vec2{LINE * 1.75f, top + LINE / 2}, Vec2{LINE * 2, LINE});
            FrameSetRect(Child(VN_COLLECT_CHILD_STILL_NEEDED), Vec2{LINE * 4, top + LINE / 2},
                         Vec2{width - LINE * 4, LINE});
        }
        top -= TEXT_HEIGHT;
        FrameSetRect(Child(VN_COLLECT_CHILD_TEXT), Vec2{0, top}, Vec2{width, TEXT_HEIGHT});
        FrameSetRect(Child(VN_COLLECT_CHILD_EXIT), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
        FrameSetRect(Child(VN_COLLECT_CHILD_EXCHANGE), Vec2{width - BUTTON_WIDTH, 0}, Vec2{BUTTON_WIDTH, LINE});
        // The rewards need room to be chosen from: the detail gives way below 90 units.
        const bool detailFits = top - LINE * 1.25f - DETAIL_HEIGHT >= LIST_MIN;
        FrameShow(Child(VN_COLLECT_CHILD_DETAIL), detailFits && m_detailShown);
        // The detail's space is kept even while no reward is selected, so the list doesn't change
        // size with each selection.
        const float listBottom = LINE * 1.25f + (detailFits ? DETAIL_HEIGHT : 0);
        if (detailFits)
            FrameSetRect(Child(VN_COLLECT_CHILD_DETAIL), Vec2{0, LINE * 1.25f}, Vec2{width, DETAIL_HEIGHT});
        FrameSetRect(Child(VN_COLLECT_CHILD_REWARDS), Vec2{0, listBottom},
                     Vec2{width, top > listBottom ? top - listBottom : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    // The trophy's count and definition; a trophy the item client cannot describe matches nothing,
    // so the player can never hand it over.
    void ReadTrophy() {
        if (!ItemCliValidate(m_trophy) || !ItemCliHasDetails(m_trophy)) {
            LogMsg(VN_LOG_WARNING, "VnCollect: trophy item %u is unknown; nothing matches it", m_trophy);
            return;
        }
        // The trophy is itself an item, and its stack quantity is the number the collector asks
        // for.
        m_countNeeded = ItemCliGetQuantity(m_trophy);
        ItemCliData data;
        ItemCliGetData(m_trophy, &data);
        m_byLootDef = (data.flags & ITEM_DATA_LOOT) != 0;
        // The kind of definition is remembered along with its value, because Matches must ask each
        // stack for the same kind: an item definition of 777 and a loot definition of 777 are
        // different things.
        m_matchable = m_byLootDef ? ItemCliGetLootDef(m_trophy, &m_trophyDef) : ItemCliGetItemDef(m_trophy, &m_trophyDef);
        if (!m_matchable)
            LogMsg(VN_LOG_WARNING, "VnCollect: trophy item %u has no %s definition; nothing matches it", m_trophy,
                   m_byLootDef ? "loot" : "item");
        // Asking for none of a trophy would hand over nothing for the reward.
        if (m_matchable && !m_countNeeded) {
            LogMsg(VN_LOG_WARNING, "VnCollect: trophy item %u is asked for none; nothing matches it", m_trophy);
            m_matchable = false;
        }
    }

    bool Matches(uint32_t item) const {
        if (!m_matchable || !item || !ItemCliValidate(item))
            return false;
        uint32_t definition = 0;
        const uint32_t found = m_byLootDef ? ItemCliGetLootDef(item, &definition) : ItemCliGetItemDef(item, &definition);
        // The lookup's result is tested too, so that an item without such a definition isn't
        // compared by the 0 left in the variable.
        return found && definition == m_trophyDef;
    }

    uint32_t CreateText(uint32_t code, uint32_t textStyle) {
        const uint32_t frame = FrameCreate(ThisFrame(), 0, code, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(frame, textStyle);
        return frame;
    }

    void CreateChildren(const CharCliDialogItemText& offer) {
        const uint32_t frame = ThisFrame();
        if (m_trophy) {
            CtlTextSetCodedText(CreateText(VN_COLLECT_CHILD_ASKED, ASKED_TEXT_STYLE),
                                TextEncodeArgs(TEXT_NUMBER, TEXT_PARAM_NUM1, m_countNeeded, TEXT_PARAM_END));
            // Created without text; the first Refresh fills it in or hides it.
            CreateText(VN_COLLECT_CHILD_STILL_NEEDED, STILL_NEEDED_TEXT_STYLE);
            GmItemImageCreate image = {0, 0, 0, 0};
            const uint32_t trophy = FrameCreate(frame, 0, VN_COLLECT_CHILD_TROPHY, GmItemImageProc, &image, nullptr);
            GmItemImageItem shown = {0, m_trophy, GM_CTL_ITEM_TYPE_ITEM};
            FrameSendMessage(trophy, GM_ITEM_IMAGE_MSG_SET_ITEM, &shown, nullptr);
        }
        const uint32_t text = FrameCreate(frame, 0, VN_COLLECT_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
        if (offer.text && TextValidateCoded(offer.text))
            CtlTextMlSetCodedText(text, offer.text);
        else
            LogMsg(VN_LOG_WARNING, "VnCollect: the collector's text is no coded text; none shown");
        CtlViewChild page = {0, CtlFrameListSelectProc, nullptr};
        const uint32_t view = FrameCreate(frame, 0, VN_COLLECT_CHILD_REWARDS, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        // Rewards() finds the list through the view, so rows can be added only after the view has
        // been created.
        for (uint32_t i = 0; i < offer.count; ++i)
            AddReward(offer.items[i]);
        // The detail frame starts without an item, which is why ChosenReward answers 0 until a row
        // is selected.
        FrameCreate(frame, VN_ITEM_STYLE_DETAIL, VN_COLLECT_CHILD_DETAIL, VnItemProc, nullptr, nullptr);
        FrameShow(Child(VN_COLLECT_CHILD_DETAIL), false);
        FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_COLLECT_CHILD_EXCHANGE, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(m_trophy ? TEXT_EXCHANGE : TEXT_TAKE)), nullptr);
        FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_COLLECT_CHILD_EXIT, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_EXIT)), nullptr);
    }

    // The child frame is only the view around the list; the list that holds the rows is the view's
    // page.
    uint32_t Rewards() const { return CtlViewGetPageFrame(Child(VN_COLLECT_CHILD_REWARDS)); }

    // Rows are keyed by item id: the server's list may name an item twice, or none.
    void AddReward(uint32_t itemId) {
        // For rewards 90, 90 and 0 one row is added: a second row under the same key would make
        // lookups by item id ambiguous, and 0 stands for no reward in ChosenReward.
        if (!itemId || CtlFrameListGetItemFrameId(Rewards(), itemId)) {
            LogMsg(VN_LOG_WARNING, "VnCollect: reward %u offered twice or none; listed once", itemId);
            return;
        }
        CtlFrameListAddItem(Rewards(), REWARD_STYLE, itemId, VnItemProc, &itemId);
    }

    void GatherStacks() {
        m_stacks.SetCount(0);
        if (m_trophy && ItemCliHasPlayerInventory()) {
            uint32_t ids[INVENTORY_ITEMS_MAX];
            uint32_t count = 0;
            ItemCliInventoryEnumItems(ItemCliGetPlayerInventory(), INVENTORY_ITEMS_MAX, ids, &count);
            // The second bound keeps the loop inside the array even if the reported count is
            // larger than what was asked for.
            for (uint32_t i = 0; i < count && i < INVENTORY_ITEMS_MAX; ++i)
                if (Matches(ids[i]))
                    m_stacks.Add(ids[i]);
            // ArraySortedFind4 needs ascending ids, and the insert and remove handlers keep the
            // order set here.
            std::sort(m_stacks.Ptr(), m_stacks.Ptr() + m_stacks.Count());
        }
        // Runs without a trophy as well, since this is what sets m_enough for a collector who asks
        // for nothing.
        Refresh();
    }

    // Only what the player carries counts: the bags past the backpack's, and a hero's
    // inventory, hold no trophy to hand over.
    static bool IsCarried(const CollectSlotChange& change) {
        return ItemCliHasPlayerInventory() && change.owner == ItemCliGetPlayerInventory() &&
               change.bagSlot <= ITEM_BAG_SLOT_BASIC_LAST;
    }

    void OnAdded(const CollectSlotChange& change) {
        if (!IsCarried(change) || !Matches(change.item))
            return;
        uint32_t index = 0;
        // When the id isn't found, index is the place where it belongs in the order.
        if (ArraySortedFind4(m_stacks, change.item, &index)) {
            LogMsg(VN_LOG_WARNING, "VnCollect: trophy stack %u added twice; kept once", change.item);
            return;
        }
        // The array grows before its pointer is taken, as growing may move the storage. Adding 112
        // to {110, 113} gives index 1 and a count of 3, so 3 - 1 - 1 = 1 id moves up and the
        // result is {110, 112, 113}.
        m_stacks.Add(0);
        uint32_t* stacks = m_stacks.Ptr();
        std::memmove(stacks + index + 1, stacks + index, (m_stacks.Count() - 1 - index) * sizeof(uint32_t));
        stacks[index] = change.item;
        // One more stack can't undo having enough, so the count is repeated only while something
        // is missing.
        if (!m_enough)
            Refresh();
    }

    void OnRemoved(const CollectSlotChange& change) {
        uint32_t index = 0;
        // The item is looked up by id and not through Matches, so a stack leaves the list even if
        // the client no longer knows the item.
        if (!IsCarried(change) || !ArraySortedFind4(m_stacks, change.item, &index))
            return;
        uint32_t* stacks = m_stacks.Ptr();
        std::memmove(stacks + index, stacks + index + 1, (m_stacks.Count() - 1 - index) * sizeof(uint32_t));
        m_stacks.SetCount(m_stacks.Count() - 1);
        Refresh();
    }

    // Counts down from the number asked and is the one place that sets m_enough. Whatever changes
    // the stacks or their quantities must end here, or the line and the button go stale.
    void Refresh() {
        uint32_t remaining = m_countNeeded;
        for (uint32_t item : m_stacks) {
            if (!remaining)
                break;
            const uint32_t quantity = ItemCliValidate(item) ? ItemCliGetQuantity(item) : 0;
            // Taking the smaller value keeps the unsigned subtraction from wrapping: for 5 asked
            // and stacks of 3 and 4, 5 becomes 2 and then 0.
            remaining -= std::min(quantity, remaining);
        }
        // An unknown trophy leaves the count at 0, so remaining is 0 as well; m_matchable is what
        // keeps that from passing as enough.
        m_enough = m_trophy ? m_matchable && !remaining : true;
        if (const uint32_t line = Child(VN_COLLECT_CHILD_STILL_NEEDED)) {
            const bool show = !m_enough;
            if (show) {
                TArray<wchar_t> name;
                const wchar_t* trophyName = m_matchable ? ItemCliGetName(m_trophy, 0, 0) : TextEncode(TEXT_NO_NAME);
                // The added 1 copies the terminator too, because the name is passed on as a bare
                // pointer without a length.
                name.AddRange(trophyName, uint32_t(StrLen(trophyName) + 1));
                CtlTextSetCodedText(line, TextEncodeArgs(TEXT_STILL_NEEDED, TEXT_PARAM_NUM1, remaining,
                                                         TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_END));
            }
            // The text is rewritten on every pass while the line is due, but the page is laid out
            // again only when the line appears or disappears.
            if (show != FrameIsShown(line)) {
                FrameShow(line, show);
                FrameUpdateLayout(ThisFrame());
            }
        }
        UpdateExchange();
    }

    // The detail frame's item is the only record of the choice; the page keeps no copy that could
    // disagree with it.
    uint32_t ChosenReward() const {
        uint32_t reward = 0;
        FrameSendMessage(Child(VN_COLLECT_CHILD_DETAIL), VN_ITEM_MSG_GET_ITEM, nullptr, &reward);
        return reward;
    }

    // Must run after either half changes: Refresh calls it for the stacks, OnRewardsNotify for the
    // selection.
    void UpdateExchange() { AllowAction(ChosenReward() && m_enough); }

    void OnRewardsNotify(const FrameNotifyRecord& note) {
        const uint32_t detail = Child(VN_COLLECT_CHILD_DETAIL);
        switch (note.notifyId) {
        case CTL_FRAMELIST_NOTIFY_DESELECTED:
            // Forgetting the item, and not just hiding the frame, is what turns the exchange off.
            FrameSendMessage(detail, VN_ITEM_MSG_FORGET_ITEM, nullptr, nullptr);
            m_detailShown = false;
            FrameUpdateLayout(ThisFrame());
            break;
        case CTL_FRAMELIST_NOTIFY_SELECTED: {
            uint32_t reward = 0;
            // The notification carries the row's key. If no such row is found, reward stays 0 and
            // the exchange is left off.
            if (const uint32_t row = CtlFrameListGetItemFrameId(Rewards(), uint32_t(note.value)))
                FrameSendMessage(row, VN_ITEM_MSG_GET_ITEM_INFO, nullptr, &reward);
            FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &reward, nullptr);
            m_detailShown = true;
            FrameUpdateLayout(ThisFrame());
            break;
        }
        case CTL_FRAMELIST_NOTIFY_ITEM:
            // A double click acts as the button does, and not while it is off.
            if (reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICKED)
                FrameSendMessage(Child(VN_COLLECT_CHILD_EXCHANGE), CTLBTN_MSG_PRESS, nullptr, nullptr);
            // A row's own notification doesn't change the selection, so the button's state stands.
            return;
        default: return;
        }
        UpdateExchange();
    }

    // The stacks that pay the trophies, fewest first, each giving what is still owed.
    bool PickStacks(TArray<uint32_t>* given, TArray<uint8_t>* quantities) const {
        // Sorts a copy, because m_stacks has to stay in id order for its lookups.
        TArray<uint32_t> byQuantity(m_stacks);
        // The sort is stable, so stacks of equal quantity keep their id order and the same
        // inventory gives the same request.
        std::stable_sort(byQuantity.Ptr(), byQuantity.Ptr() + byQuantity.Count(), [](uint32_t a, uint32_t b) {
            return ItemCliGetQuantity(a) < ItemCliGetQuantity(b);
        });
        // For 5 asked and stacks of 3, 1 and 4, the picks are 1, 3 and then 1 of the 4.
        uint32_t left = m_countNeeded;
        for (uint32_t item : byQuantity) {
            if (!left)
                break;
            // The limit applies to what a single stack gives: 300 owed goes as 250 and 50 from two
            // stacks of 250, but one stack of 300 makes the pick fail.
            const uint32_t quantity = std::min(ItemCliGetQuantity(item), left);
            // A request carries a byte per quantity.
            if (quantity > UINT8_MAX)
                return false;
            given->Add(item);
            quantities->Add(uint8_t(quantity));
            left -= quantity;
        }
        // Fails if the stacks run out before the debt is paid, or if they are more than one
        // request can carry. Both output arrays may be partly filled then, and the caller must not
        // send them.
        return !left && given->Count() <= CHAR_MAX_TRANSACT_ITEM_COUNT;
    }

    void Exchange() {
        uint32_t reward = ChosenReward();
        // Checked again here, so the request doesn't rest on the button's state alone.
        if (!reward || !m_enough)
            return;
        TArray<uint32_t> given;
        TArray<uint8_t> quantities;
        if (m_trophy && !PickStacks(&given, &quantities)) {
            LogMsg(VN_LOG_WARNING, "VnCollect: the trophies held cannot go in one request; not asked for");
            // An earlier dialog is removed first, because the new one takes the same child code.
            if (uint32_t shown = Child(VN_COLLECT_CHILD_ERROR))
                FrameDestroy(shown);
            UiMsgDialogCreate(ThisFrame(), VN_COLLECT_CHILD_ERROR, TextEncode(TEXT_TOO_MANY_STACKS), false, false);
            return;
        }
        // Without a trophy the given count is 0 and the quantities are null. The reward side is
        // always one item, passed by the address of the local variable.
        VnTransact({CHAR_TRANSACTION_COLLECT, 0, given.Count(), given.Ptr(), m_trophy ? quantities.Ptr() : nullptr, 0, 1,
                    &reward, nullptr});
        // Marks the request as pending, which is what OnChildNotify tests before it allows another
        // exchange.
        RequestSent();
    }

    uint32_t m_trophy = 0;
    uint32_t m_countNeeded = 0;
    // Has a meaning only while m_matchable is true; m_byLootDef tells which kind of definition it
    // is.
    uint32_t m_trophyDef = 0;
    bool m_byLootDef = false;
    // False until ReadTrophy has found both a definition and a count above 0; while false, no
    // stack is ever added to m_stacks.
    bool m_matchable = false;
    bool m_enough = false;
    bool m_detailShown = false;
    // Ids of the carried stacks that match the trophy, ascending and without duplicates.
    // Quantities are read from the item client when needed.
    TArray<uint32_t> m_stacks;
};

}  // namespace vncollect

uint32_t VnCollectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vncollect::VnCollect>(hdr, data, result);
}
