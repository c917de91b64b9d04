// The rows of the crafting page of vncraft.h: an item with what its formula costs for the chosen
// quantity, and whether the player holds enough to craft it.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constitem.h"
#include "engine/frame/frform.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vncraft.h"
#include "ui/game/vendor/vnelementcache.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vnquantity.h"

namespace vncraftitem {

// Works out what crafting an item costs and whether the player can craft it. Messages about the
// item, quantity, element stock, gold and skill points lead to CraftItem::Recompute, which reads
// the formula, finds the greatest craftable quantity, prices the chosen one through Show and tells
// the page when the answer changes. The row object hangs on the frame's parameter, from where
// VnCraftItemProc fetches it. Create must make the cost children before VnItemBuild, because
// setting the item already writes to them.
const uint32_t STAT_SKILL_POINTS = 13;
const uint32_t FORMULA_STYLE = 0x3300;
const uint32_t CELL_STYLE = 4096 | 8192;
const float ROW_HEIGHT = 40, DETAIL_HEIGHT = 155, LINE = 24, CELL_WIDTH = 48, GOLD_WIDTH = 110;

// What one unit of an item costs, from its formula; false for an item without one, or whose
// formula the server gave no multiplier.
struct Formula {
    const ConstItemFormula* record = nullptr;
    // Scales the material amounts only; gold and skill point costs are taken from the record as
    // they stand. With a multiplier of 5, an amount of 10 means 50 of that material for one unit.
    uint32_t multiplier = 0;
};

// Success means a formula index in range and a multiplier above 0, which the callers rely on. On
// failure the multiplier may already be written, so only the return value tells whether the
// formula counts.
bool ReadFormula(uint32_t itemId, Formula* formula) {
    if (!itemId || !ItemCliValidate(itemId))
        return false;
    const uint32_t index = ItemCliGetFormula(itemId);
    formula->multiplier = ItemCliGetFormulaQuantity(itemId);
    if (index >= ITEM_FORMULAS || !formula->multiplier)
        return false;
    formula->record = ConstItemGetFormula(index);
    return true;
}

// Costs are multiplied in 64 bits and cut here to the 32 bits shown: 50000 units at 100000 gold
// come to 5000000000 and appear as 4294967295, where a plain cast would wrap to 705032704.
uint32_t Saturated(uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

class CraftItem : public VnItem {
public:
    // The base row goes first, then the costs are counted. A newly set item resets the quantity to
    // 1, while other text updates keep the player's number.
    void UpdateText(bool itemWasSet) override {
        VnItem::UpdateText(itemWasSet);
        Recompute(itemWasSet);
    }

    bool IsDetail() const { return FrameTestStyles(m_frameId, VN_ITEM_STYLE_DETAIL) != 0; }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    bool UsesElement(uint32_t element) const {
        Formula formula;
        if (!ReadFormula(m_itemId, &formula))
            return false;
        for (uint32_t i = 0; i < formula.record->count; ++i)
            if (formula.record->ingredients[i].element == element)
                return true;
        return false;
    }

    // How many the player can craft at most, 0 when not one.
    uint32_t MaxQuantity(const Formula& formula) const {
        const ConstItemFormula& record = *formula.record;
        // Each cost can only lower this, so the scarcest one decides. With 1000 gold at 200, 3
        // skill points at 1, and 100 of a material at multiplier 5 times amount 10, the limits are
        // 5, 3 and 2, and the result is 2. A formula without costs keeps this start value until
        // Recompute caps it.
        uint64_t most = VN_QUANTITY_UNLIMITED;
        if (record.goldCost)
            most = VnCarriedGold() / record.goldCost;
        if (record.skillPointCost && CharCliGetStat(STAT_SKILL_POINTS) / record.skillPointCost < most)
            most = CharCliGetStat(STAT_SKILL_POINTS) / record.skillPointCost;
        for (uint32_t i = 0; i < record.count; ++i) {
            const ConstItemIngredient& material = record.ingredients[i];
            const uint64_t cost = uint64_t(formula.multiplier) * material.amount;
            // A zero cost would divide by zero below, and an element out of range would fail the
            // assertion in VnElementCacheGetTotal, so neither limits the quantity.
            if (material.element >= ITEM_ELEMENTS || !cost)
                continue;
            const uint64_t affordable = VnElementCacheGetTotal(material.element) / cost;
            if (affordable < most)
                most = affordable;
        }
        return uint32_t(most);
    }

    void Recompute(bool reset) {
        Formula formula;
        const bool known = ReadFormula(m_itemId, &formula);
        if (m_itemId && !known)
            LogMsg(VN_LOG_WARNING, "VnCraft: item %u has no formula to craft it by", m_itemId);
        uint32_t most = known ? MaxQuantity(formula) : 0;
        ItemCliData data;
        VnItemData(m_itemId, &data);
        if (known && data.flags & VN_ITEM_DATA_SINGLE_CRAFT)
            most = 1;
        else if (most > (data.flags & VN_ITEM_DATA_STACKABLE ? VN_QUANTITY_CAP_STACKABLE : VN_QUANTITY_CAP_SINGLE))
            most = data.flags & VN_ITEM_DATA_STACKABLE ? VN_QUANTITY_CAP_STACKABLE : VN_QUANTITY_CAP_SINGLE;
        uint32_t quantity = 1;
        if (IsDetail()) {
            const uint32_t field = Child(VN_CRAFT_ITEM_CHILD_QUANTITY);
            // The limit reaches the field before its value is set or read, so the quantity priced
            // below is taken under the current limit.
            FrameSendMessage(field, VN_QUANTITY_MSG_SET_MAXIMUM, reinterpret_cast<void*>(uintptr_t(most)), nullptr);
            FrameShow(field, most > 1);
            if (reset)
                FrameSendMessage(field, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
            else
                FrameSendMessage(field, VN_QUANTITY_MSG_GET_VALUE, nullptr, &quantity);
            if (!quantity)
                quantity = 1;
        }
        Show(known ? &formula : nullptr, quantity);
        const uint32_t craftable = most != 0;
        // A reset reports even an unchanged answer, because it now speaks for another item.
        // Otherwise the page hears only of changes, so a new quantity alone sends no notification.
        if (reset || craftable != m_craftable) {
            m_craftable = craftable;
            VnItemInvalidate(*this);
            if (IsDetail())
                FrameNotify(m_frameId, VN_ITEM_NOTIFY_ACTION_ALLOWED, craftable, nullptr);
        }
    }

    // The costs of `quantity` units; nothing for an item without formula.
    void Show(const Formula* formula, uint32_t quantity) const {
        // Without a formula the costs and the cell count are 0, so the cells are hidden and the
        // null pointer is never followed.
        const uint64_t gold = formula ? uint64_t(quantity) * formula->record->goldCost : 0;
        const uint64_t points = formula ? uint64_t(quantity) * formula->record->skillPointCost : 0;
        FrameSendMessage(Child(VN_CRAFT_ITEM_CHILD_GOLD), GM_GOLD_MSG_SET_AMOUNT,
                         reinterpret_cast<void*>(uintptr_t(Saturated(gold))), nullptr);
        const uint32_t skillPoints = Child(VN_CRAFT_ITEM_CHILD_SKILL_POINTS);
        FrameShow(skillPoints, points != 0);
        if (points)
            FrameSendMessage(skillPoints, VN_CRAFT_CELL_MSG_SHOW, reinterpret_cast<void*>(uintptr_t(Saturated(points))),
                             nullptr);
        const uint32_t materials = Child(VN_CRAFT_ITEM_CHILD_FORMULA);
        const uint32_t count = formula ? formula->record->count : 0;
        for (uint32_t cell = 0; cell < VN_CRAFT_FORMULA_CELLS; ++cell) {
            const uint32_t frame = FrameGetChild(materials, cell);
            FrameShow(frame, cell < count);
            if (cell >= count)
                continue;
            const ConstItemIngredient& material = formula->record->ingredients[cell];
            // The cell gets the element, the amount needed and the amount held: amount 10,
            // multiplier 5 and quantity 3 need 150. An element out of range counts as 0 held,
            // since VnElementCacheGetTotal asserts on it.
            VnCraftCellShow show = {material.element,
                                    Saturated(uint64_t(material.amount) * formula->multiplier * quantity),
                                    material.element < ITEM_ELEMENTS ? VnElementCacheGetTotal(material.element) : 0};
            FrameSendMessage(frame, VN_CRAFT_CELL_MSG_SHOW, &show, nullptr);
        }
    }

    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        const float top = height - LINE;
        FrameSetRect(Child(VN_ITEM_CHILD_IMAGE), Vec2{0, top - LINE / 2}, Vec2{LINE * 1.5f, LINE * 1.5f});
        FrameSetRect(Child(VN_ITEM_CHILD_NAME), Vec2{LINE * 1.75f, top}, Vec2{width - LINE * 1.75f - GOLD_WIDTH, LINE});
        FrameSetRect(Child(VN_CRAFT_ITEM_CHILD_GOLD), Vec2{width - GOLD_WIDTH, top}, Vec2{GOLD_WIDTH, LINE});
        FrameSetRect(Child(VN_ITEM_CHILD_SELECTION), Vec2{0, 0}, Vec2{width, height});
        const float materialsY = IsDetail() ? LINE : 0;
        const uint32_t materials = Child(VN_CRAFT_ITEM_CHILD_FORMULA);
        FrameSetRect(materials, Vec2{LINE * 1.75f, materialsY}, Vec2{CELL_WIDTH * VN_CRAFT_FORMULA_CELLS, LINE});
        for (uint32_t cell = 0; cell < VN_CRAFT_FORMULA_CELLS; ++cell)
            FrameSetRect(FrameGetChild(materials, cell), Vec2{CELL_WIDTH * cell, 0}, Vec2{CELL_WIDTH, LINE});
        FrameSetRect(Child(VN_CRAFT_ITEM_CHILD_SKILL_POINTS), Vec2{LINE * 1.75f + CELL_WIDTH * 4, materialsY},
                     Vec2{CELL_WIDTH, LINE});
        if (!IsDetail())
            return;
        FrameSetRect(Child(VN_CRAFT_ITEM_CHILD_QUANTITY), Vec2{width - GOLD_WIDTH, 0}, Vec2{GOLD_WIDTH, LINE});
        // The description starts at 48 and ends where the image begins: at height 155, top is 131,
        // this is 71 and the end is 119. A row too low for it gets 0, not a negative height.
        const float description = top - LINE * 2.5f;
        FrameSetRect(Child(VN_ITEM_CHILD_DESCRIPTION), Vec2{0, LINE * 2}, Vec2{width, description > 0 ? description : 0});
    }

    uint32_t m_craftable = 0;
};

CraftItem* Get(const FrameMsgHdr* hdr) {
    return static_cast<CraftItem*>(VnItemGet(hdr));
}

void Create(const FrameMsgHdr* hdr, void* data) {
    // The parameter must still be empty, or the row already stored there would be overwritten and
    // lost.
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    auto* row = MemNewObject<CraftItem>(__FILE__, __LINE__);
    *hdr->param = static_cast<VnItem*>(row);
    const uint32_t frame = hdr->frameId;
    FrameSubscribe(frame, UI_MSG_ITEM_GOLD_CHANGED);
    FrameSubscribe(frame, UI_MSG_CHAR_STAT_CHANGED);
    // The costs stand before the base row sets the item and counts them.
    FrameCreate(frame, 0, VN_CRAFT_ITEM_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
    const uint32_t materials = FrameCreate(frame, FORMULA_STYLE, VN_CRAFT_ITEM_CHILD_FORMULA, FrameDefProc, nullptr,
                                           L"Formula");
    for (uint32_t cell = 0; cell < VN_CRAFT_FORMULA_CELLS; ++cell)
        FrameCreate(materials, CELL_STYLE, cell, VnCraftCellProc, nullptr, nullptr);
    FrameCreate(frame, 0, VN_CRAFT_ITEM_CHILD_SKILL_POINTS, VnCraftSkillPointProc, nullptr, L"SkillPoint");
    // The style is tested on the frame and not through row->IsDetail(), because Create does not
    // set row->m_frameId itself and VnItemBuild runs only later.
    if (FrameTestStyles(frame, VN_ITEM_STYLE_DETAIL))
        FrameCreate(frame, 0, VN_CRAFT_ITEM_CHILD_QUANTITY, VnQuantityProc, nullptr, L"QuantityEdit");
    VnItemBuild(row, hdr, data);
}

}  // namespace vncraftitem

uint32_t VnCraftItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using vncraftitem::Get;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        vncraftitem::Create(hdr, data);
        // Creation ends in FrameDefProc and not in VnItemProc, as Create has already built the
        // base row through VnItemBuild.
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == VN_CRAFT_ITEM_CHILD_QUANTITY && note.notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
            Get(hdr)->Recompute(false);
            return 0;
        }
        break;
    }
    case FRAME_MSG_LAYOUT: Get(hdr)->Layout(*static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth,
                               Get(hdr)->IsDetail() ? vncraftitem::DETAIL_HEIGHT : vncraftitem::ROW_HEIGHT};
        return 0;
    }
    case VN_ITEM_MSG_GET_QUANTITY: {
        const vncraftitem::CraftItem& row = *Get(hdr);
        ASSERT_MSG(result, "quantity");
        ASSERT_MSG(row.m_itemId, "m_itemId");
        ASSERT_MSG(row.Child(VN_CRAFT_ITEM_CHILD_QUANTITY), "quantityFrame");
        FrameSendMessage(row.Child(VN_CRAFT_ITEM_CHILD_QUANTITY), VN_QUANTITY_MSG_GET_VALUE, nullptr, result);
        if (!*static_cast<uint32_t*>(result))
            *static_cast<uint32_t*>(result) = 1;
        return 0;
    }
    case VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED: {
        vncraftitem::CraftItem& row = *Get(hdr);
        const uint32_t element = uint32_t(reinterpret_cast<uintptr_t>(data));
        // The pointer itself carries the element number. ITEM_ELEMENTS, one past the last valid
        // number, stands for all elements and skips the test of the formula.
        if (row.m_itemId && (element == ITEM_ELEMENTS || row.UsesElement(element)))
            row.Recompute(false);
        return 0;
    }
    case UI_MSG_ITEM_GOLD_CHANGED: {
        vncraftitem::CraftItem& row = *Get(hdr);
        if (row.IsDetail() && row.m_itemId)
            row.Recompute(false);
        return 0;
    }
    case UI_MSG_CHAR_STAT_CHANGED: {
        vncraftitem::CraftItem& row = *Get(hdr);
        // Here data points to the stat number, unlike the element message above, which carries its
        // number directly.
        if (row.m_itemId && *static_cast<const uint32_t*>(data) == vncraftitem::STAT_SKILL_POINTS)
            row.Recompute(false);
        return 0;
    }
    default: break;
    }
    return VnItemProc(hdr, data, result);
}
