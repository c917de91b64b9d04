// The composite classes and the module's two lists, shared by the files of the composite module.
// CIComposite keeps the model, the nine equipment slots with their item data and costume
// overrides, and the item models linked to skeleton points; the kinds derive from it.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/list.h"
#include "client/composite/composite.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "engine/model/model.h"

const uint32_t COMPOSITE_KEY = HandleKey("comp");
const uint32_t COMPOSITE_LINKS = 4;
const uint32_t COMPOSITE_LINK_NONE = ITEM_EQUIP_SLOTS;  // no slot is linked
const uint32_t COMPOSITE_LINK_BOTH = 0xFFFFFFFFu;       // links 0 and 1 at once
// Flags of slot data that a costume override rewrote: composite item, dyed colour.
const uint32_t COMPOSITE_COSTUME_FLAGS = 0x20000006;
// The profession of a composite that costumes never apply to.
const uint32_t COMPOSITE_NO_PROFESSION = 11;

// Equipment slots with a role of their own.
const uint32_t COMPOSITE_SLOT_HEADGEAR = 4;
const uint32_t COMPOSITE_SLOT_BODY_COSTUME = 7;
const uint32_t COMPOSITE_SLOT_HEADGEAR_COSTUME = 8;

class CIComposite : public CHandleObject {
public:
    CIComposite();
    ~CIComposite() override;

    // The geometry flags of the model linked for `slot`'s item; 0 when none.
    virtual uint32_t GetItemClassFlags(uint32_t slot);
    virtual void AddItem(uint32_t slot);
    virtual void RefreshItem(uint32_t slot);
    virtual void RemoveItem(uint32_t slot);
    // Does the pending work; true when nothing is left for the next frame.
    virtual bool Update();
    virtual bool AcceptLinkedModel(HModel model);
    virtual uint32_t GetProfession();

    // Puts item `itemId` (0 empties the slot) into `slot` with `color` (0 keeps the item's own),
    // applying the costume overrides of slots 7 and 8.
    void SetItem(uint32_t slot, uint32_t itemId, uint32_t color);
    // Takes the item client's new data for `slot`'s item, with its costume override and the
    // colours that costumes hand to the slots they cover, and refreshes what shows it.
    void RefreshSlot(uint32_t slot);
    // Marks `link` (COMPOSITE_LINK_BOTH for links 0 and 1) as showing `slot`'s item.
    void SetLink(uint32_t link, uint32_t slot);
    // A new handle to the model linked for `slot`'s item, or null.
    HModel GetLinkModel(uint32_t slot);
    uint32_t GetSlotItemId(uint32_t slot);
    ItemCliData* GetSlotItemData(uint32_t slot);
    uint32_t GetSlotCostume(uint32_t slot);
    // Puts the composite at the tail of the update list.
    void Enqueue();

    HModel m_model = nullptr;
    uint32_t m_linkInvalid = 0;
    HModel m_linkModels[COMPOSITE_LINKS] = {};
    uint8_t m_linkSlot[COMPOSITE_LINKS];
    ItemCliData m_slotItemData[ITEM_EQUIP_SLOTS] = {};
    uint32_t m_slotItemId[ITEM_EQUIP_SLOTS] = {};
    uint32_t m_slotCostume[ITEM_EQUIP_SLOTS] = {};
    TLink<CIComposite> m_allLink;
    TLink<CIComposite> m_updateLink;

protected:
    // The link of `slot`'s item: 0..3, COMPOSITE_LINK_BOTH, or COMPOSITE_LINK_NONE for items that
    // are not linked and for slots without a file id.
    uint32_t GetSlotLink(uint32_t slot);

private:
    uint32_t FindCostumeOverride(uint32_t slot, uint32_t itemId, uint32_t profession);
    void PropagateCostume(uint32_t slot);
    void TakeCostumeColor(uint32_t slot, const ItemCliData& source);
    void RebuildLink(uint32_t link);
};

// A composite of a monster class or of a model file: the base with nothing added.
class CICompositeMonster : public CIComposite {
public:
    // From model file `modelFileId` and, when non-zero, one geometry file on its skeleton.
    CICompositeMonster(uint32_t modelFileId, uint32_t geometryFileId, const float position[3]);
    // Monster class word `monsterClass` as agent `agent` shows it, scaled by the agent's size.
    CICompositeMonster(uint32_t agent, uint32_t monsterClass, const float position[3], float* scale);
};

// Every composite, and those with pending work in the order they asked for it.
TList<CIComposite>& ICompositeAll();
TList<CIComposite>& ICompositeUpdates();

// The item data lookup (ItemCliGetData unless a test replaced it).
void ICompositeGetItemData(uint32_t itemId, ItemCliData* data);

// The game server's configuration value `name`, `defaultValue` without a source.
uint32_t ICompositeConfigGet(const char* name, uint32_t defaultValue);

// The character client's answers (CompositeSetCharSource); without a source, none.
bool ICompositeGetMonsterClass(uint32_t classWord, CompositeMonsterClass* out);
uint32_t ICompositeGetAgentClassFlags(uint32_t agent);
uint32_t ICompositeGetModelParams(uint32_t agent);
// Whether the current map is an outpost (CompositeSetOutpostSource); no without a source.
bool ICompositeIsOutpost();

// The class flag of characters built of parts (their composite ids) on the class model's skeleton.
const uint32_t COMPOSITE_CLASS_FLAG_PARTS = 0x4;
// The most parts a character's model takes.
const uint32_t COMPOSITE_AGENT_PARTS = 8;
// The composite ids of agent `agent`'s parts into `ids`, at most COMPOSITE_AGENT_PARTS; their
// count. Ids that name no file and those past the most are logged and left out.
uint32_t ICompositeCollectAgentParts(uint32_t agent, uint32_t ids[COMPOSITE_AGENT_PARTS]);

// Whether a file id from outside names an archive file.
inline bool ICompositeIsFileId(uint32_t id) {
    return id && id <= FILE_ID_NAME_LAST;
}

// The file-id name of an archive file.
struct ICompositeFileName {
    explicit ICompositeFileName(uint32_t fileId);
    wchar_t text[FILE_ID_NAME_CHARS];
};
