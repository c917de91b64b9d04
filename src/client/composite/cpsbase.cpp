// The composite base (cpsint.h): equipment slots, costume overrides and linked item models.
#include "client/composite/cpsint.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/priqueue.h"
#include "client/composite/cpscache.h"
#include "engine/const/constmisc.h"

namespace {

// Skeleton action points of links 0..3.
const uint32_t s_actionPoint[COMPOSITE_LINKS] = {0x0932B878, 0x5F19EA9B, 0x00009A20, 0x002AE38F};

// Body part of the armour slots a body costume overrides (slot 2 → part 3, 3 → 1, 5 → 0, 6 → 2).
const uint32_t COSTUME_PART_NONE = 0xFFFFFFFFu;
// Indexed by equipment slot. COSTUME_PART_NONE means the body costume supplies no piece for that
// slot; headgear gets its override from the headgear costume in FindCostumeOverride.
const uint32_t s_costumePart[ITEM_EQUIP_SLOTS] = {
    COSTUME_PART_NONE, COSTUME_PART_NONE, 3, 1, COSTUME_PART_NONE, 0, 2, COSTUME_PART_NONE, COSTUME_PART_NONE};
// The armour slots a body costume re-sets, in this order.
const uint32_t s_bodyCostumeSlots[] = {5, 3, 6, 2};

// The game server's setting that has a body costume re-set the slot-4 piece too; on unless the
// server turns it off.
const char COSTUME_REFRESH_FIX[] = "CostumeRefreshFix";

const uint32_t LINK_MODEL_FLAGS = 2;

// The link of an item type; any type not listed is never linked.
uint32_t LinkOfItemType(uint32_t type) {
    // Item type 5 goes to link 0 and type 16 to link 2. Type 32 gives COMPOSITE_LINK_BOTH, which
    // is no index into the link arrays: SetLink splits it into links 0 and 1, and readers take
    // link 0 for it.
    switch (type) {
    case 5: case 12: case 15: case 35: return 0;
    case 1: case 2: case 6: case 22: case 26: case 27: case 28: case 36: case 42: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return COMPOSITE_LINK_BOTH;
    default: return COMPOSITE_LINK_NONE;
    }
}

}  // namespace

// Formats the name into the object itself, so a temporary can be passed straight to a call, as
// RebuildLink does; the text is gone once that statement ends.
ICompositeFileName::ICompositeFileName(uint32_t fileId) {
    FileMakeIdName(fileId, text);
}

// Built on first use, so it doesn't depend on the order in which static objects are initialised.
// The list is threaded through m_allLink, apart from m_updateLink, so a composite can be in both
// lists at once.
TList<CIComposite>& ICompositeAll() {
    static TList<CIComposite> s_all(PriqLinkOffset(&CIComposite::m_allLink));
    return s_all;
}

TList<CIComposite>& ICompositeUpdates() {
    static TList<CIComposite> s_updates(PriqLinkOffset(&CIComposite::m_updateLink));
    return s_updates;
}

CIComposite::CIComposite() {
    // Slot 0 is a real equipment slot, so an unused link needs this separate marker.
    for (uint8_t& slot : m_linkSlot)
        slot = COMPOSITE_LINK_NONE;
    ICompositeAll().Link(this);
}

CIComposite::~CIComposite() {
    HandleCloseSafe(m_model);
    for (HModel model : m_linkModels)
        HandleCloseSafe(model);
    // Must come before the emptiness test, which would otherwise still find this composite and
    // never flush the cache.
    ICompositeAll().Unlink(this);
    // Cached textures live as long as some composite does.
    if (ICompositeAll().IsEmpty())
        CompositeCacheFlush();
    // A composite may die while queued; leaving it linked would hand CompositeUpdate a dead
    // pointer.
    m_updateLink.Unlink();
}

void CIComposite::Enqueue() {
    ICompositeUpdates().Link(this);
}

// Works from the stored item data, so the answer changes as soon as that data is overwritten.
// SetItem therefore calls RemoveItem before it stores new data and AddItem after.
uint32_t CIComposite::GetSlotLink(uint32_t slot) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < arrsize(m_slotItemData)");
    const ItemCliData& data = m_slotItemData[slot];
    if (!data.fileId)
        return COMPOSITE_LINK_NONE;
    return LinkOfItemType(data.type);
}

uint32_t CIComposite::GetItemClassFlags(uint32_t slot) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < arrsize(m_slotItemId)");
    if (!m_slotItemId[slot])
        return 0;
    uint32_t link = GetSlotLink(slot);
    if (link == COMPOSITE_LINK_NONE)
        return 0;
    // An item on both links is judged by its link 0 model.
    if (link == COMPOSITE_LINK_BOTH)
        link = 0;
    ASSERT_MSG(link < COMPOSITE_LINKS, "link < arrsize(m_linkModels)");
    // Until the next Update this can still be the model of the previous item, since changes to a
    // link are only recorded when they are made.
    return m_linkModels[link] ? ModelGetGeometryFlags(m_linkModels[link]) : 0;
}

void CIComposite::AddItem(uint32_t slot) {
    uint32_t link = GetSlotLink(slot);
    if (link != COMPOSITE_LINK_NONE)
        SetLink(link, slot);
}

// Marks each link that shows the slot: if links 0 and 1 both show it, bits 0 and 1 are set. The
// composite is queued even when no link matches.
void CIComposite::RefreshItem(uint32_t slot) {
    for (uint32_t link = 0; link < COMPOSITE_LINKS; ++link) {
        if (m_linkSlot[link] == slot)
            m_linkInvalid |= 1u << link;
    }
    Enqueue();
}

void CIComposite::RemoveItem(uint32_t slot) {
    uint32_t link = GetSlotLink(slot);
    if (link != COMPOSITE_LINK_NONE)
        SetLink(link, COMPOSITE_LINK_NONE);
}

// Rebuilds the flagged links only: a mask of 5 rebuilds links 0 and 2. Returning true lets
// CompositeUpdate take the composite off the queue.
bool CIComposite::Update() {
    for (uint32_t link = 0; link < COMPOSITE_LINKS; ++link) {
        if (m_linkInvalid & (1u << link))
            RebuildLink(link);
    }
    m_linkInvalid = 0;
    return true;
}

// A hook for derived classes: on false, RebuildLink closes the freshly loaded model and leaves the
// link empty.
bool CIComposite::AcceptLinkedModel(HModel) {
    return true;
}

uint32_t CIComposite::GetProfession() {
    return COMPOSITE_NO_PROFESSION;
}

// Records which slot a link shows, with COMPOSITE_LINK_NONE to clear it, and leaves the model work
// to Update. Several changes in one frame thus cost one rebuild per link.
void CIComposite::SetLink(uint32_t link, uint32_t slot) {
    if (link == COMPOSITE_LINK_BOTH) {
        SetLink(0, slot);
        SetLink(1, slot);
        return;
    }
    ASSERT_MSG(link < COMPOSITE_LINKS, "link < (sizeof(s_actionPoint) / sizeof((s_actionPoint)[0]))");
    m_linkSlot[link] = uint8_t(slot);
    m_linkInvalid |= 1u << link;
    Enqueue();
}

// Gives null when the item has no link or its model is not loaded yet; otherwise a duplicate
// handle that the caller closes.
HModel CIComposite::GetLinkModel(uint32_t slot) {
    uint32_t link = GetSlotLink(slot);
    if (link == COMPOSITE_LINK_BOTH)
        link = 0;
    if (link == COMPOSITE_LINK_NONE || !m_linkModels[link])
        return nullptr;
    return HandleDuplicate(m_linkModels[link]);
}

uint32_t CIComposite::GetSlotItemId(uint32_t slot) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < arrsize(m_slotItemId)");
    return m_slotItemId[slot];
}

ItemCliData* CIComposite::GetSlotItemData(uint32_t slot) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < arrsize(m_slotItemData)");
    return &m_slotItemData[slot];
}

uint32_t CIComposite::GetSlotCostume(uint32_t slot) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < arrsize(m_slotCostume)");
    return m_slotCostume[slot];
}

// The composite id a costume imposes on `slot` for `profession` (1..10); 0 when none.
uint32_t CIComposite::FindCostumeOverride(uint32_t slot, uint32_t itemId, uint32_t profession) {
    // A costume slot overrides itself with its own item's file. That non-zero override makes
    // SetItem treat the change as forced and pass it on to the armour.
    if (slot == COMPOSITE_SLOT_BODY_COSTUME || slot == COMPOSITE_SLOT_HEADGEAR_COSTUME) {
        if (!itemId)
            return 0;
        ItemCliData costume;
        // The item is looked up afresh because the slot's stored data still belongs to the
        // previous costume at this point.
        ICompositeGetItemData(itemId, &costume);
        return costume.fileId;
    }
    if (s_costumePart[slot] != COSTUME_PART_NONE) {
        if (!m_slotItemId[COMPOSITE_SLOT_BODY_COSTUME])
            return 0;
        // The worn costume's file id leads to its set, and part and profession pick the piece:
        // slot 3 asks for part 1. This reads the costume slot's stored data, so that slot must be
        // filled before the armour is re-set.
        uint32_t set = ConstCostumeFindBodySet(m_slotItemData[COMPOSITE_SLOT_BODY_COSTUME].fileId, 0);
        return set ? ConstCostumeGetBodyItem(set, s_costumePart[slot], profession) : 0;
    }
    if (slot == COMPOSITE_SLOT_HEADGEAR) {
        if (!m_slotItemId[COMPOSITE_SLOT_HEADGEAR_COSTUME])
            return 0;
        uint32_t set = ConstCostumeFindHatSet(m_slotItemData[COMPOSITE_SLOT_HEADGEAR_COSTUME].fileId, 0);
        return set ? ConstCostumeGetHatItem(set, profession) : 0;
    }
    return 0;
}

// Stores an item or empties the slot, working out first whether a costume replaces what is shown.
// m_slotItemId keeps the real item's id even then; only the file, flags and colours in the stored
// data come from the costume.
void CIComposite::SetItem(uint32_t slot, uint32_t itemId, uint32_t color) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < arrsize(m_slotItemId)");
    uint32_t profession = GetProfession();
    uint32_t override = 0;
    bool forced = false;
    // Composites without a profession in this range skip costumes, and their recorded overrides
    // stay as they are.
    if (profession >= 1 && profession <= CONST_COSTUME_PROFESSIONS) {
        override = FindCostumeOverride(slot, itemId, profession);
        bool changed = override != m_slotCostume[slot];
        m_slotCostume[slot] = override;
        // Taking a costume off counts as well: an override going from 900 to 0 is a change, so the
        // piece is rebuilt although its item id is the same.
        forced = override || changed;
    }

    ItemCliData& stored = m_slotItemData[slot];
    // An empty slot under a costume does not end here, because the override still gives it
    // something to show.
    if (!itemId && !override) {
        if (!m_slotItemId[slot] && !forced)
            return;
        // RemoveItem finds the link through the stored item type and file, so it has to run before
        // they are reset.
        RemoveItem(slot);
        stored = ItemCliData();
        m_slotItemId[slot] = 0;
        if (forced)
            PropagateCostume(slot);
        return;
    }

    ItemCliData data = ItemCliData();
    if (itemId)
        ICompositeGetItemData(itemId, &data);
    if (override) {
        data.fileId = override;
        data.flags |= COMPOSITE_COSTUME_FLAGS;
        const ItemCliData* source = nullptr;
        if (slot == COMPOSITE_SLOT_HEADGEAR)
            source = &m_slotItemData[COMPOSITE_SLOT_HEADGEAR_COSTUME];
        else if (slot != COMPOSITE_SLOT_BODY_COSTUME && slot != COMPOSITE_SLOT_HEADGEAR_COSTUME)
            source = &m_slotItemData[COMPOSITE_SLOT_BODY_COSTUME];
        // A covered piece takes the costume's colour and material, and the colour argument is
        // ignored for it.
        if (source) {
            data.color = source->color;
            data.material = source->material;
        } else if (color) {
            data.color = uint16_t(color);
        }
    } else if (color) {
        data.flags |= ITEM_FLAG_DYED;
        data.color = uint16_t(color);
    }

    bool colorChanged = ((data.flags ^ stored.flags) & ITEM_FLAG_DYED) || data.color != stored.color;
    // With the same item and no costume change, a new colour only needs the links refreshed, and
    // an unchanged one needs nothing.
    if (itemId == m_slotItemId[slot] && !forced) {
        if (colorChanged) {
            stored = data;
            RefreshItem(slot);
        }
        return;
    }
    if (m_slotItemId[slot])
        RemoveItem(slot);
    m_slotItemId[slot] = itemId;
    stored = data;
    AddItem(slot);
    // PropagateCostume calls SetItem again for the covered slots. The recursion stops there, since
    // it does nothing for slots that are not costume slots.
    if (forced)
        PropagateCostume(slot);
}

// Costume colours: the costume slots hand theirs on; headgear takes the headgear costume's, the
// other armour the body costume's.
void CIComposite::RefreshSlot(uint32_t slot) {
    ItemCliData& data = m_slotItemData[slot];
    // This overwrites the stored data with the plain item's, which is why the costume's file and
    // flags are put back below.
    ICompositeGetItemData(m_slotItemId[slot], &data);
    if (m_slotCostume[slot]) {
        data.fileId = m_slotCostume[slot];
        data.flags |= COMPOSITE_COSTUME_FLAGS;
        if (slot == COMPOSITE_SLOT_HEADGEAR_COSTUME) {
            TakeCostumeColor(COMPOSITE_SLOT_HEADGEAR, data);
            // The headgear shows the costume's colours, so its links must be rebuilt as well as
            // those of the costume slot.
            RefreshItem(COMPOSITE_SLOT_HEADGEAR);
        } else if (slot == COMPOSITE_SLOT_BODY_COSTUME) {
            for (uint32_t armour : s_bodyCostumeSlots) {
                TakeCostumeColor(armour, data);
                RefreshItem(armour);
            }
        } else {
            uint32_t costume = slot == COMPOSITE_SLOT_HEADGEAR ? COMPOSITE_SLOT_HEADGEAR_COSTUME
                                                               : COMPOSITE_SLOT_BODY_COSTUME;
            TakeCostumeColor(slot, m_slotItemData[costume]);
        }
    }
    RefreshItem(slot);
}

// Copies colour and material only; the target keeps its own file, type and flags.
void CIComposite::TakeCostumeColor(uint32_t slot, const ItemCliData& source) {
    m_slotItemData[slot].color = source.color;
    m_slotItemData[slot].material = source.material;
}

void CIComposite::PropagateCostume(uint32_t slot) {
    if (slot == COMPOSITE_SLOT_BODY_COSTUME) {
        // Setting each piece to the item it already has makes SetItem look up the override again.
        // The costume slot must already hold its new state, as it does when SetItem calls this
        // last. Colour 0 leaves the colour to the costume or, without one, to the item's own data.
        for (uint32_t armour : s_bodyCostumeSlots)
            SetItem(armour, m_slotItemId[armour], 0);
        // The default of 1 keeps this on when no config source is set.
        if (ICompositeConfigGet(COSTUME_REFRESH_FIX, 1))
            SetItem(COMPOSITE_SLOT_HEADGEAR, m_slotItemId[COMPOSITE_SLOT_HEADGEAR], 0);
    } else if (slot == COMPOSITE_SLOT_HEADGEAR_COSTUME) {
        SetItem(COMPOSITE_SLOT_HEADGEAR, m_slotItemId[COMPOSITE_SLOT_HEADGEAR], 0);
    }
}

// Brings one link in line with m_linkSlot. The old model goes first, so each early return below
// leaves the link empty rather than showing the previous item.
void CIComposite::RebuildLink(uint32_t link) {
    if (m_linkModels[link]) {
        // The model is detached from the skeleton while its handle is still open, and the entry is
        // cleared so that the destructor doesn't close it again.
        ModelUnlink(m_model, s_actionPoint[link], m_linkModels[link]);
        HandleClose(m_linkModels[link]);
        m_linkModels[link] = nullptr;
    }
    uint32_t slot = m_linkSlot[link];
    if (slot == COMPOSITE_LINK_NONE)
        return;
    const ItemCliData& data = m_slotItemData[slot];
    // Not yet downloaded: shown once the slot is refreshed after the file arrives.
    if (!data.fileId || !CompositeFileIsLocal(data.fileId))
        return;
    const float origin[3] = {0, 0, 0};
    HModel model = ModelCreate(ICompositeFileName(data.fileId).text, origin, LINK_MODEL_FLAGS, nullptr);
    if (!model) {
        LogMsg(2, "Composite: linked item model %#x failed to load", data.fileId);
        return;
    }
    if (!AcceptLinkedModel(model)) {
        // A refused model was never stored in m_linkModels, so it has to be closed here.
        HandleClose(model);
        return;
    }
    // The skeleton's own link scale; the height-derived scale needs the skeleton's point table,
    // which the model system does not offer yet.
    ModelSetScale(model, ModelGetSkeletonScale(m_model));
    ModelLink(m_model, s_actionPoint[link], model, 0);
    // Stored before the colour step, so a model that can't be dyed still stays linked, in its own
    // colours.
    m_linkModels[link] = model;

    if (ConstItemColorIsIdentity(data.color, data.flags))
        return;
    HGrTexture texture = nullptr;
    // The texture handle belongs to this function and is closed once the colour shift is applied.
    ModelGetTexture(model, 1, &texture, nullptr);
    if (!texture) {
        LogMsg(2, "Linked item specifies a custom color but uses a model file %xthat does not define an armor texture.",
               data.fileId);
        return;
    }
    ConstColorInfo shift;
    ConstItemColorGetShift(data.color, data.flags, data.material, &shift);
    GrTextureAdjustColor(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
    HandleClose(texture);
}
