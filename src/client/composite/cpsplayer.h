// The player composite: a skeleton chosen by race, sex and profession, eight body components
// picked from the packed appearance word, eight item components from the armour worn, visibility
// masks that let headgear and costumes hide body parts, and the assembly of all of it into the
// model's geometry list and blit textures, done by the frame's update.
#pragma once

#include <cstdint>

#include "client/composite/composite.h"
#include "client/composite/cpsappearance.h"
#include "client/composite/cpscomponent.h"
#include "client/composite/cpsint.h"

const uint32_t COMPOSITE_GEOMETRIES = 16;
const uint8_t COMPOSITE_CLASS_INDEX_NONE = 255;

class CICompositePlayer : public CIComposite {
public:
    CICompositePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance, const float position[3]);
    ~CICompositePlayer() override;

    uint32_t GetItemClassFlags(uint32_t slot) override;
    void AddItem(uint32_t slot) override;
    void RefreshItem(uint32_t slot) override;
    void RemoveItem(uint32_t slot) override;
    bool Update() override;
    bool AcceptLinkedModel(HModel model) override;
    uint32_t GetProfession() override;

    using CIComposite::SetItem;
    // Shows composite item `id` in its component with a colour (material non-zero: a dye).
    void SetItem(uint32_t id, uint32_t color, uint32_t flags, uint32_t material);
    // Shows a new appearance; false, unchanged, when race, sex or profession would change.
    bool SetAppearance(uint32_t appearance, float* scale);
    void SetVisibility(uint32_t setBase, uint32_t clearBase, uint32_t setItem, uint32_t clearItem);
    void ClearItems();
    void SetTabard(uint32_t teamColorId, const CompositeTabard* tabard);
    void ClearTabard();
    void GetSummary(CompositeSummary* summary);

    // Whether the composite data and colour tables hold a complete set for the choice; `report`
    // logs the first part that is missing.
    static bool HasAssets(uint32_t flags, uint32_t race, uint32_t sex, uint32_t profession, bool report);
    static float HeightScale(uint32_t appearance, uint32_t sex, uint32_t profession);
    // The composite id of an item's geometry for `player`'s sex (sex 0 without a player); 0, logged,
    // for ids that are not items or lack geometry.
    static uint32_t GetCompositeGeometry(uint32_t id, CICompositePlayer* player);
    // A model of composite item `itemId` (non-zero, a composite item) for `player`'s sex (sex 0
    // without a player); an empty model, logged, when the item has nothing to show.
    static HModel CreateItemModel(CICompositePlayer* player, uint32_t itemId, const float position[3]);

    uint32_t m_appearance = 0;
    CompositeComponent m_componentBase[COMPOSITE_COMPONENTS] = {};
    uint32_t m_geometryClassFlags[COMPOSITE_GEOMETRIES] = {};
    uint8_t m_componentClassIndex[COMPOSITE_COMPONENTS] = {};
    CompositeComponent m_componentItem[COMPOSITE_COMPONENTS] = {};
    uint16_t m_geometryDirty = 0xFFFF;
    uint16_t m_reblitDirty = 0xFFFF;
    uint32_t m_pending = 0;
    uint16_t m_baseMask = 0xFFFF;
    uint16_t m_itemMask = 0xFFFF;
    uint32_t m_flags = 0;
    uint32_t m_profession = 0;
    uint32_t m_resolution = 0;
    uint32_t m_race = 0;
    uint32_t m_sex = 0;
    bool m_assets = false;  // false: no complete set, the model stays empty

private:
    bool FindAssets(uint32_t race, uint32_t sex, uint32_t profession);
    void BuildBase();
    void ClearItemComponent(uint32_t component);
    void SetMasks(uint16_t baseMask, uint16_t itemMask);
    uint32_t ItemComponentOfSlot(uint32_t slot, const char* caller);
    const ConstColorEntry* HairColor(uint32_t appearance);
    const ConstColorEntry* SkinColor(uint32_t appearance);
    const ConstColorEntry* ColorOf(int32_t field, ConstAppearance (*split)(uint32_t, uint32_t),
                                   const ConstColorEntry* (*colorsOf)(uint32_t, uint32_t, uint32_t, uint32_t*));
    uint32_t Face(uint32_t appearance);
    uint32_t Hair(uint32_t appearance);
};

// Creates the model of a player composite on skeleton file `skeletonFileId` with its empty blit
// textures; model flag bit 0 leaves out blit textures 0 and 2.
HModel ICompositeCreateModel(uint32_t skeletonFileId, uint32_t resolution, const float position[3],
                             uint32_t modelFlags);
