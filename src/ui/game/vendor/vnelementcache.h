// The crafting materials the player carries, by element: for each of the ITEM_ELEMENTS elements
// the total quantity carried and the items that hold it, fewest first. The crafting pages keep
// it while they are open and tell it of the player's item changes; UI thread only.
#pragma once

#include <cstdint>

// Builds the cache from the player's inventory for its first user; a further user shares it.
// Every create is matched by a destroy.
void VnElementCacheCreate();
// Ends one user's share; the last one frees the cache. Without a cache, a fatal assertion.
void VnElementCacheDestroy();

// The total quantity of element `element` (below ITEM_ELEMENTS, else a fatal assertion).
uint32_t VnElementCacheGetTotal(uint32_t element);

// The items of `element`, fewest first, equal quantities in the order they arrived: start with
// `*iterator` 0; each call answers the next item id and advances the iterator, and answers 0 at
// the end.
uint32_t VnElementCacheEnum(uint32_t element, int32_t* iterator);

// Takes in a material item (item type 11 with an element) and answers 1; any other item, or one
// the cache holds already, answers 0.
uint32_t VnElementCacheAddItem(uint32_t itemId);
// Follows a cached item's new quantity; answers 1 when the quantity changed.
uint32_t VnElementCacheUpdateItem(uint32_t itemId);
// Lets a cached item go, even one the item client has forgotten already; answers 1 when it was
// cached.
uint32_t VnElementCacheRemoveItem(uint32_t itemId);
