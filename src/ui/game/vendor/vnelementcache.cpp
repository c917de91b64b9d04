// The element cache of vnelementcache.h.
#include "ui/game/vendor/vnelementcache.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnpage.h"

namespace {

const uint8_t ITEM_TYPE_MATERIAL = 11;
// The player carries at most this many items in bags and equipment.
const uint32_t INVENTORY_ITEMS_MAX = 54;
const uint32_t NODE_CHUNK = 21;
const uint32_t FREE_CHUNK = 64;
const int32_t ITERATOR_END = -1;

struct ElementNode {
    uint32_t itemId;
    uint32_t quantity;
    uint32_t next;  // 0 ends the list
};

struct ElementSlot {
    uint32_t total;
    uint32_t first;  // 0: no items
};

struct ElementTable {
    ElementSlot m_elementCache[ITEM_ELEMENTS] = {};
    // Node 0 is the null node and is never handed out, so index 0 can end a list.
    TArray<ElementNode> m_nodes{NODE_CHUNK};
    TArray<uint32_t> m_free{FREE_CHUNK};
    uint32_t m_users = 0;
};

ElementTable* s_elementTable;

ElementTable& Table() {
    ASSERT_MSG(s_elementTable, "s_elementTable");
    return *s_elementTable;
}

// Keeps the list ascending by quantity; a node goes behind those of equal quantity.
void ElementLink(ElementTable& table, uint32_t element, uint32_t node, uint32_t quantity) {
    ElementSlot& slot = table.m_elementCache[element];
    table.m_nodes[node].quantity = quantity;
    uint32_t* link = &slot.first;
    while (*link && table.m_nodes[*link].quantity <= quantity)
        link = &table.m_nodes[*link].next;
    table.m_nodes[node].next = *link;
    *link = node;
    slot.total += quantity;
}

void ElementUnlink(ElementTable& table, uint32_t element, uint32_t node) {
    ElementSlot& slot = table.m_elementCache[element];
    uint32_t* link = &slot.first;
    while (*link != node)
        link = &table.m_nodes[*link].next;
    *link = table.m_nodes[node].next;
    table.m_nodes[node].next = 0;
    slot.total -= table.m_nodes[node].quantity;
}

// The node holding `itemId` and its element; false when the item is not cached.
bool ElementFind(const ElementTable& table, uint32_t itemId, uint32_t* element, uint32_t* node) {
    for (uint32_t e = 0; e < ITEM_ELEMENTS; ++e) {
        for (uint32_t n = table.m_elementCache[e].first; n; n = table.m_nodes[n].next) {
            if (table.m_nodes[n].itemId == itemId) {
                *element = e;
                *node = n;
                return true;
            }
        }
    }
    return false;
}

// The element of a material item; false for other items and for materials without an element,
// which the server should never send.
bool ElementOfMaterial(uint32_t itemId, uint32_t* element) {
    ItemCliData data;
    if (!VnItemData(itemId, &data) || data.type != ITEM_TYPE_MATERIAL)
        return false;
    *element = VnItemElement(itemId);
    if (*element < ITEM_ELEMENTS)
        return true;
    LogMsg(VN_LOG_WARNING, "VnElementCache: material item %u has no element", itemId);
    return false;
}

uint32_t ElementNewNode(ElementTable& table) {
    if (table.m_free.Count())
        return table.m_free.Pop();
    return table.m_nodes.Add(ElementNode{0, 0, 0});
}

void ElementCollectInventory() {
    if (!ItemCliHasPlayerInventory())
        return;
    uint32_t ids[INVENTORY_ITEMS_MAX];
    uint32_t count = 0;
    ItemCliInventoryEnumItems(ItemCliGetPlayerInventory(), INVENTORY_ITEMS_MAX, ids, &count);
    for (uint32_t i = 0; i < count && i < INVENTORY_ITEMS_MAX; ++i)
        VnElementCacheAddItem(ids[i]);
}

}  // namespace

void VnElementCacheCreate() {
    // Every crafting offer opens a page of its own, and each page holds the cache while open.
    if (s_elementTable) {
        ++s_elementTable->m_users;
        return;
    }
    s_elementTable = MemNewObject<ElementTable>(__FILE__, __LINE__);
    s_elementTable->m_users = 1;
    s_elementTable->m_nodes.Add(ElementNode{0, 0, 0});
    ElementCollectInventory();
}

void VnElementCacheDestroy() {
    if (--Table().m_users)
        return;
    MemDeleteObject(s_elementTable);
    s_elementTable = nullptr;
}

uint32_t VnElementCacheGetTotal(uint32_t element) {
    ASSERT_MSG(element < ITEM_ELEMENTS, "element < arrsize(m_elementCache)");
    return Table().m_elementCache[element].total;
}

uint32_t VnElementCacheEnum(uint32_t element, int32_t* iterator) {
    ASSERT_MSG(element < ITEM_ELEMENTS, "element < arrsize(m_elementCache)");
    const ElementTable& table = Table();
    if (*iterator == ITERATOR_END)
        return 0;
    const uint32_t node = *iterator ? uint32_t(*iterator) : table.m_elementCache[element].first;
    if (!node) {
        *iterator = ITERATOR_END;
        return 0;
    }
    const ElementNode& at = table.m_nodes[node];
    *iterator = at.next ? int32_t(at.next) : ITERATOR_END;
    return at.itemId;
}

uint32_t VnElementCacheAddItem(uint32_t itemId) {
    ElementTable& table = Table();
    uint32_t element = 0, node = 0;
    if (!ElementOfMaterial(itemId, &element))
        return 0;
    // Two crafting pages share the cache and both pass on every new item.
    if (ElementFind(table, itemId, &element, &node))
        return 0;
    node = ElementNewNode(table);
    table.m_nodes[node].itemId = itemId;
    ElementLink(table, element, node, ItemCliGetQuantity(itemId));
    return 1;
}

uint32_t VnElementCacheUpdateItem(uint32_t itemId) {
    ElementTable& table = Table();
    uint32_t element = 0, node = 0;
    if (!ItemCliValidate(itemId) || !ItemCliIsInInventory(itemId) || !ElementFind(table, itemId, &element, &node))
        return 0;
    const uint32_t quantity = ItemCliGetQuantity(itemId);
    if (quantity == table.m_nodes[node].quantity)
        return 0;
    ElementUnlink(table, element, node);
    ElementLink(table, element, node, quantity);
    return 1;
}

uint32_t VnElementCacheRemoveItem(uint32_t itemId) {
    ElementTable& table = Table();
    uint32_t element = 0, node = 0;
    if (!itemId || !ElementFind(table, itemId, &element, &node))
        return 0;
    ElementUnlink(table, element, node);
    table.m_nodes[node] = ElementNode{0, 0, 0};
    table.m_free.Add(node);
    return 1;
}
