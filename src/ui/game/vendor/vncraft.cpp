// The crafting page of vncraft.h.
#include "ui/game/vendor/vncraft.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "client/char/cli/chclimsg.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctlframelist.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnelementcache.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnlistpage.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"

namespace vncraft {

// Turns a crafter's offer into list rows and the chosen row into a craft request. OnCreate takes a
// hold on the shared element cache before it builds the rows, and OnDestroy gives that hold back.
// In between, an inventory message first updates the cache and then goes through ElementChanged to
// the detail row and the list rows, so they recount from fresh totals. OnAction draws on the same
// cache to choose the stacks it hands over.
const uint32_t SOUND_CRAFTED = 144760;
const uint32_t HELP_STYLE = 0x40000;
const VnListPageLook LOOK = {972, 975, HELP_STYLE, VnCraftItemProc, UI_FORM_VN_CRAFT};
const TextId TEXT_TOO_MANY_STACKS = 976;

// An inventory message's payload: {owner, item, bag slot, slot}.
struct SlotChange {
    uint32_t owner;
    uint32_t item;
    uint32_t bagSlot;
    uint32_t slot;
};

class VnCraft : public VnListPage {
public:
    VnCraft() : VnListPage(CHAR_TRANSACTION_CRAFT, SOUND_CRAFTED) {}

    void OnCreate(void* data) override {
        const auto* offer = reinterpret_cast<const CharCliDialogMessage<CharCliDialogPriceList>*>(BeginPage(data));
        for (uint32_t msgId : {UI_MSG_ITEM_SLOT_ADDED, UI_MSG_ITEM_SLOT_REMOVED, UI_MSG_ITEM_CHANGED})
            FrameSubscribe(ThisFrame(), msgId);
        // The rows count the materials as they are made.
        VnElementCacheCreate();
        m_holdsCache = true;
        BuildListPage(LOOK, offer->tail.count, offer->tail.items);
    }

    void OnDestroy() override {
        if (m_holdsCache)
            VnElementCacheDestroy();
    }

    // Answers true for the three messages subscribed in OnCreate, even when the change is ignored,
    // and false for anything else.
    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void*) override {
        switch (hdr->msgId) {
        case UI_MSG_ITEM_SLOT_ADDED:
        case UI_MSG_ITEM_SLOT_REMOVED: {
            const auto& change = *static_cast<const SlotChange*>(data);
            // Only what the player carries counts: the bags past the backpack's, and a hero's
            // inventory, hold nothing to craft with.
            if (!ItemCliHasPlayerInventory() || change.owner != ItemCliGetPlayerInventory() ||
                change.bagSlot > ITEM_BAG_SLOT_BASIC_LAST)
                return true;
            const uint32_t element = VnItemElement(change.item);
            const uint32_t changed = hdr->msgId == UI_MSG_ITEM_SLOT_ADDED ? VnElementCacheAddItem(change.item)
                                                                           : VnElementCacheRemoveItem(change.item);
            // Another crafting page sharing the cache may have taken the change in first: a material
            // counts again either way. An item the client forgot already leaves no element: every
            // row counts again.
            if (changed || element < ITEM_ELEMENTS)
                ElementChanged(element);
            return true;
        }
        case UI_MSG_ITEM_CHANGED: {
            const uint32_t item = *static_cast<const uint32_t*>(data);
            const uint32_t element = VnItemElement(item);
            // The payload is the item alone, so there is no owner or bag to test here. The cache
            // update must stay first in the condition: behind the element test it would be skipped
            // for known materials, and their totals would go stale.
            if (VnElementCacheUpdateItem(item) || element < ITEM_ELEMENTS)
                ElementChanged(element);
            return true;
        }
        default: return false;
        }
    }

private:
    // The element travels in the pointer value itself, so receivers must not dereference it.
    // Anything past the last element is folded into ITEM_ELEMENTS, which makes every row recount.
    void ElementChanged(uint32_t element) const {
        void* value = reinterpret_cast<void*>(uintptr_t(element < ITEM_ELEMENTS ? element : ITEM_ELEMENTS));
        FrameSendMessage(Child(VN_LIST_PAGE_CHILD_DETAIL), VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED, value, nullptr);
        uint32_t row = 0, code = 0;
        // The detail row is no part of the list, hence its own send above. The walk asks for the
        // row after `code`, so row and code must advance together; a zero row ends it.
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &row, &code);
        for (; row; CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_NEXT, code, &row, &code))
            FrameSendMessage(row, VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED, value, nullptr);
    }

    // The material stacks that pay `needed` units of `element`, fewest first, appended to `given`.
    static void TakeMaterials(uint32_t element, uint64_t needed, TArray<uint32_t>* given) {
        // Whole stacks are taken, so the sum may pass the need: with 20 needed, stacks of 5 and 50
        // are both given, while of 10, 10 and 50 the last stays. A zero item means the element has
        // no more stacks, which ends the loop early.
        uint64_t taken = 0;
        int32_t iterator = 0;
        while (taken < needed) {
            const uint32_t item = VnElementCacheEnum(element, &iterator);
            if (!item)
                break;
            given->Add(item);
            taken += ItemCliGetQuantity(item);
        }
    }

    void OnAction() override {
        const uint32_t itemId = DetailItem();
        const uint32_t quantity = DetailQuantity();
        const uint32_t formulaIndex = ItemCliGetFormula(itemId);
        const uint32_t multiplier = ItemCliGetFormulaQuantity(itemId);
        // formulaIndex must be checked before it is used to look up the formula below.
        if (formulaIndex >= ITEM_FORMULAS || !multiplier || quantity > VN_QUANTITY_CAP_STACKABLE) {
            LogMsg(VN_LOG_WARNING, "VnCraft: %u of item %u cannot be crafted; not asked for", quantity, itemId);
            return;
        }
        const ConstItemFormula& formula = *ConstItemGetFormula(formulaIndex);
        // Materials scale with the multiplier, gold does not: three crafts at multiplier 2 with 10
        // units of a material need 60 units but three times goldCost. Both products are widened to
        // 64 bits first, so the limit check below sees the real gold sum and not a wrapped one.
        const uint64_t units = uint64_t(multiplier) * quantity;
        const uint64_t gold = uint64_t(quantity) * formula.goldCost;
        TArray<uint32_t> given;
        for (uint32_t i = 0; i < formula.count; ++i) {
            const ConstItemIngredient& material = formula.ingredients[i];
            if (material.element < ITEM_ELEMENTS && units * material.amount != 0)
                TakeMaterials(material.element, units * material.amount, &given);
        }
        if (given.Count() > CHAR_MAX_TRANSACT_ITEM_COUNT || gold > UINT32_MAX) {
            // An earlier error dialog holds the same child id, so it goes before the new one is
            // made. Returning without RequestSent leaves the button usable.
            if (uint32_t shown = Child(VN_LIST_PAGE_CHILD_ERROR))
                FrameDestroy(shown);
            UiMsgDialogCreate(ThisFrame(), VN_LIST_PAGE_CHILD_ERROR, TextEncode(TEXT_TOO_MANY_STACKS), false, false);
            return;
        }
        // The count is sent as a single byte, so the quantity cap tested above has to stay within
        // 255.
        const uint8_t made = uint8_t(quantity);
        VnTransact({CHAR_TRANSACTION_CRAFT, uint32_t(gold), given.Count(), given.Ptr(), nullptr, 0, 1, &itemId, &made});
        // Keeps the button off until the server answers, so a second press sends nothing.
        RequestSent();
    }

    // Set once OnCreate has taken the cache, so a page destroyed before that does not release a
    // hold belonging to another page.
    bool m_holdsCache = false;
};

}  // namespace vncraft

uint32_t VnCraftProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vncraft::VnCraft>(hdr, data, result);
}
