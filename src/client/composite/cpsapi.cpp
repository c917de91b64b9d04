// The composite module's public face (composite.h): handles, the controlled player, the frame's
// update and the queries of the composite data.
#include "client/composite/composite.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/composite/cpscache.h"
#include "client/composite/cpsint.h"
#include "client/composite/cpsplayer.h"
#include "client/composite/data/cpsdata.h"

namespace {

// The kind CompositeGetKind reports for an id that has no record.
const uint32_t KIND_NONE = 20;

// Holds a reference of its own: CompositeSetControlledPlayer adds one when it stores a player and
// releases it when that player is replaced or cleared.
CICompositePlayer* s_controlledPlayer = nullptr;
// While this is null, ICompositeGetItemData asks the item client.
CompositeItemDataProc s_itemDataProc = nullptr;
CompositeConfigProc s_configProc = nullptr;

// The item client links below the composites and asks them through this sink.
const ItemCliCompositeSink s_itemSink = {CompositeRefreshItem, CompositeEnumManifestFiles};

// Resolves a handle made by CreateHandle; both sides must use COMPOSITE_KEY. Callers here don't
// release the pointer, and one that keeps it past the call takes its own reference, as
// CompositeSetControlledPlayer does.
CIComposite* CompositeOf(HComposite comp) {
    ASSERT_MSG(comp, "composite");
    CIComposite* composite = static_cast<CIComposite*>(HandleGet(comp, COMPOSITE_KEY));
    ASSERT_MSG(composite, "ptr");
    return composite;
}

// The player composite of `comp`, or the controlled player for null (which may be null too).
CICompositePlayer* PlayerOf(HCompositePlayer comp) {
    // The cast is not checked at run time. Monster handles carry the same key and would resolve
    // too, so the caller must pass a player's handle.
    return comp ? static_cast<CICompositePlayer*>(CompositeOf(comp)) : s_controlledPlayer;
}

// Monsters and players share this one handle type and key, so the handle itself doesn't tell which
// class is behind it.
HComposite CreateHandle(CIComposite* composite) {
    return HandleCreate(composite, "HComposite", COMPOSITE_KEY, nullptr, nullptr);
}

// The record of a composite id, or null for id 0 and ids past the records (without the data
// module's log line: these queries answer such ids by value).
const CompositeDataItem* FindRecord(uint32_t id) {
    uint32_t count = 0;
    const CompositeDataItem* items = CompositeDataGetItems(&count);
    // Ids index the records directly and record 0 is never handed out: with a count of 5, ids 1 to
    // 4 find a record while 0 and 5 give null.
    return id && id < count ? &items[id] : nullptr;
}

// Adds the record's files that are set and not local. Duplicates are not filtered, so a file named
// by two slots or two records is added twice.
void AppendFiles(const CompositeDataItem& record, bool halfTextures, TArray<uint32_t>* files) {
    for (uint32_t slot = 0; slot < COMPOSITE_DATA_FILE_SLOTS; ++slot) {
        uint32_t fileId = record.file[slot];
        if (!fileId || CompositeDataIsFileLocal(fileId))
            continue;
        // The half-size texture is taken to be the next file id: with halfTextures, id 100 in a
        // texture slot is added as 101, and in any other slot as 100. The local test above looks
        // at the unshifted id.
        files->Add(halfTextures && CompositeDataIsTextureFile(slot) ? fileId + 1 : fileId);
    }
}

}  // namespace

void ICompositeGetItemData(uint32_t itemId, ItemCliData* data) {
    if (s_itemDataProc)
        s_itemDataProc(itemId, data);
    else
        ItemCliGetData(itemId, data);
}

void CompositeSetConfigSource(CompositeConfigProc proc) {
    s_configProc = proc;
}

uint32_t ICompositeConfigGet(const char* name, uint32_t defaultValue) {
    return s_configProc ? s_configProc(name, defaultValue) : defaultValue;
}

void CompositeTestSetItemData(CompositeItemDataProc proc) {
    s_itemDataProc = proc;
}

// The data is loaded before the sink is handed to the item client, since the sink's manifest query
// reads the records.
void CompositeStartup() {
    CompositeDataLoad(COMPOSITE_DATA_FILE_ID);
    ItemCliSetCompositeSink(&s_itemSink);
}

// The controlled player is the reference this module keeps by itself, so it has to be dropped
// here. If that destroys the last composite, ~CIComposite flushes the cache once more.
void CompositeShutdown() {
    CompositeCacheFlush();
    CompositeSetControlledPlayer(nullptr);
}

void CompositeUpdate() {
    TList<CIComposite>& updates = ICompositeUpdates();
    for (CIComposite* composite = updates.Head(); composite;) {
        // The successor is fetched first because a composite that reports itself done is unlinked
        // below, which would lose the way to the rest of the list.
        CIComposite* next = updates.Next(composite);
        // True means the composite has no work left; one that returns false stays queued and is
        // updated again next frame.
        if (composite->Update())
            updates.Unlink(composite);
        composite = next;
    }
}

// Builds a composite from plain file ids, with no agent involved, and so reports a scale of 1. The
// model handed out is a duplicate handle: the caller closes it, while the composite closes its own
// in its destructor.
HComposite CompositeCreate(uint32_t modelFileId, uint32_t geometryFileId, const float position[3], HModel* model,
                           float* scale) {
    ASSERT(model);
    CIComposite* composite = MemNewObject<CICompositeMonster>(__FILE__, __LINE__, modelFileId, geometryFileId,
                                                             position);
    *model = HandleDuplicate(composite->m_model);
    if (scale)
        *scale = 1.0f;
    return CreateHandle(composite);
}

HComposite CompositeCreateMonster(uint32_t agent, uint32_t monsterClass, const float position[3], HModel* model,
                                  float* scale) {
    ASSERT(model);
    // Stays 1 unless the constructor writes another size through the pointer.
    float size = 1.0f;
    CIComposite* composite =
        MemNewObject<CICompositeMonster>(__FILE__, __LINE__, agent, monsterClass, position, &size);
    *model = HandleDuplicate(composite->m_model);
    if (scale)
        *scale = size;
    return CreateHandle(composite);
}

void CompositeAddAgentGeometry(HComposite comp, uint32_t agent) {
    ASSERT_MSG(agent, "agentId");
    CIComposite* composite = CompositeOf(comp);
    // Agents whose class lacks the parts flag keep the model as it is.
    if (!(ICompositeGetAgentClassFlags(agent) & COMPOSITE_CLASS_FLAG_PARTS))
        return;
    uint32_t ids[COMPOSITE_AGENT_PARTS];
    // A count of zero leaves the model untouched. The ids buffer has room for
    // COMPOSITE_AGENT_PARTS entries, which is the limit the collecting function must keep to.
    if (uint32_t count = ICompositeCollectAgentParts(agent, ids))
        ModelAddGeometryIds(composite->m_model, count, ids, nullptr);
}

// Both outputs are optional here, whereas the monster creators insist on a model pointer. The
// scale is read back from the finished model.
HCompositePlayer CompositeCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance,
                                      const float position[3], HModel* model, float* scale) {
    CICompositePlayer* player =
        MemNewObject<CICompositePlayer>(__FILE__, __LINE__, flags, resolution, appearance, position);
    if (model)
        *model = HandleDuplicate(player->m_model);
    if (scale)
        *scale = ModelGetScale(player->m_model);
    return CreateHandle(player);
}

HCompositePlayer CompositeCreateFromTemplate(uint32_t look1, uint32_t look2, HModel* model, float* scale) {
    // The second look wins when it is set: looks 7 and 0 give 7, looks 7 and 9 give 9. With both
    // zero nothing is created and the outputs are left unwritten.
    const uint32_t appearance = look2 ? look2 : look1;
    if (!appearance)
        return nullptr;
    const float origin[3] = {0, 0, 0};
    return CompositeCreatePlayer(0, 0, appearance, origin, model, scale);
}

void CompositeSetControlledPlayer(HCompositePlayer comp) {
    // Null has to be tested here, because PlayerOf would turn it into the current player and the
    // controlled player could then never be cleared.
    CICompositePlayer* player = comp ? PlayerOf(comp) : nullptr;
    // The new player is referenced before the old one is released, so setting the same player
    // again can't drop its last reference in between.
    if (player)
        player->AddRef();
    CICompositePlayer* previous = s_controlledPlayer;
    s_controlledPlayer = player;
    if (previous)
        previous->Release();
}

// Returns a duplicate handle, which the caller closes.
HModel CompositeGetModel(HComposite comp) {
    return HandleDuplicate(CompositeOf(comp)->m_model);
}

HModel CompositeGetLinkModel(HComposite comp, uint32_t equipSlot) {
    ASSERT_MSG(equipSlot < ITEM_EQUIP_SLOTS, "equipSlot < ITEM_EQUIP_SLOTS");
    return CompositeOf(comp)->GetLinkModel(equipSlot);
}

uint32_t CompositeGetSlotItem(HComposite comp, uint32_t slot) {
    return CompositeOf(comp)->GetSlotItemId(slot);
}

uint32_t CompositeGetItemClassFlags(HComposite comp, uint32_t equipSlot) {
    ASSERT_MSG(equipSlot < ITEM_EQUIP_SLOTS, "equipSlot < ITEM_EQUIP_SLOTS");
    return CompositeOf(comp)->GetItemClassFlags(equipSlot);
}

void CompositeSetSlotItem(HComposite comp, uint32_t slot, uint32_t itemId, uint32_t color) {
    CompositeOf(comp)->SetItem(slot, itemId, color);
}

// Rereads the item's data on each composite that wears it, once per matching slot. The base class
// only marks links as stale here; their models are rebuilt in the next CompositeUpdate.
void CompositeRefreshItem(uint32_t itemId) {
    // Empty slots store id 0, so a zero here would match every empty slot of every composite.
    ASSERT_MSG(itemId, "itemId");
    TList<CIComposite>& all = ICompositeAll();
    for (CIComposite* composite = all.Head(); composite; composite = all.Next(composite)) {
        for (uint32_t slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot) {
            if (composite->m_slotItemId[slot] == itemId)
                composite->RefreshSlot(slot);
        }
    }
}

void CompositeSetItem(HCompositePlayer comp, uint32_t id, uint32_t color, uint32_t material) {
    ASSERT_MSG(id, "id");
    CICompositePlayer* player = PlayerOf(comp);
    // The dyed flag follows the material, not the colour: with material 0 the flags passed are 0
    // even if a colour is given.
    if (player)
        player->SetItem(id, color, material ? ITEM_FLAG_DYED : 0, material);
}

void CompositeClearItems(HCompositePlayer comp) {
    CICompositePlayer* player = PlayerOf(comp);
    if (player)
        player->ClearItems();
}

bool CompositeSetAppearance(HCompositePlayer comp, uint32_t appearance, float* scale) {
    CICompositePlayer* player = PlayerOf(comp);
    // Unlike the item setters, which do nothing without a player, this one has a result to return
    // and so requires one.
    ASSERT_MSG(player, "composite || s_controlledPlayer");
    return player->SetAppearance(appearance, scale);
}

// Takes an explicit player; null does not fall back to the controlled player here, nor in the
// tabard functions below.
void CompositeSetVisibility(HCompositePlayer comp, uint32_t setBase, uint32_t clearBase, uint32_t setItem,
                            uint32_t clearItem) {
    static_cast<CICompositePlayer*>(CompositeOf(comp))->SetVisibility(setBase, clearBase, setItem, clearItem);
}

void CompositeSetTabard(HCompositePlayer comp, const CompositeTabard* tabard, uint32_t teamColorId) {
    // At least one of the two must be given; removing a tabard goes through CompositeClearTabard.
    ASSERT_MSG(teamColorId || tabard, "teamColorId || tabard");
    static_cast<CICompositePlayer*>(CompositeOf(comp))->SetTabard(teamColorId, tabard);
}

void CompositeSetTeamColor(HCompositePlayer comp, uint32_t teamColorId) {
    ASSERT_MSG(teamColorId, "teamColorId");
    CompositeSetTabard(comp, nullptr, teamColorId);
}

void CompositeClearTabard(HCompositePlayer comp) {
    static_cast<CICompositePlayer*>(CompositeOf(comp))->ClearTabard();
}

bool CompositeGetSummary(HCompositePlayer comp, CompositeSummary* summary) {
    ASSERT_MSG(summary, "summary");
    CICompositePlayer* player = PlayerOf(comp);
    // Without a player the summary is reset to its defaults, so the caller never reads stale
    // values even if it ignores the result.
    if (!player) {
        *summary = CompositeSummary();
        return false;
    }
    player->GetSummary(summary);
    return true;
}

HModel CompositeCreateItemModel(uint32_t itemId, const float position[3]) {
    return CICompositePlayer::CreateItemModel(s_controlledPlayer, itemId, position);
}

uint32_t CompositeGetGeometry(uint32_t id) {
    return CICompositePlayer::GetCompositeGeometry(id, s_controlledPlayer);
}

uint32_t CompositeGetKind(uint32_t id) {
    const CompositeDataItem* record = FindRecord(id);
    return record ? CompositeItemKind(record->word) : KIND_NONE;
}

bool CompositeIsItem(uint32_t id) {
    const CompositeDataItem* record = FindRecord(id);
    // Relies on the kinds being ordered, with those from COMPOSITE_KIND_FIRST_ITEM upwards being
    // items.
    return record && CompositeItemKind(record->word) >= COMPOSITE_KIND_FIRST_ITEM;
}

bool CompositeMatches(uint32_t id, uint32_t profession, uint32_t kind) {
    const CompositeDataItem* record = FindRecord(id);
    return record && CompositeItemKind(record->word) == kind && CompositeItemProfession(record->word) == profession;
}

const uint16_t* CompositeGetTypeList(uint32_t type, uint32_t race, uint32_t profession, uint32_t* count) {
    return CompositeDataGetList(type, race, profession, count);
}

// Reached from the item client through s_itemSink as well as by direct calls. Results are
// appended, and files already in the array are kept.
void CompositeEnumManifestFiles(uint32_t idCount, const uint32_t* ids, TArray<uint32_t>* files) {
    ASSERT_MSG(!idCount || ids, "!idCount || ids");
    ASSERT_MSG(files, "files");
    for (uint32_t i = 0; i < idCount; ++i) {
        const CompositeDataItem* record = FindRecord(ids[i]);
        if (!record) {
            LogMsg(1, "Manifest composite %u is not in the composite data", ids[i]);
            continue;
        }
        // This only logs: the files of a non-item composite are still added, unless it is a
        // development record.
        if (CompositeItemKind(record->word) < COMPOSITE_KIND_FIRST_ITEM)
            LogMsg(1, "Non-item composite %u requested for manifest", ids[i]);
        if (record->word & COMPOSITE_ITEM_DEVELOPMENT)
            continue;
        // Manifests list the file ids as recorded, without the shift to half-size textures.
        AppendFiles(*record, false, files);
    }
}

void CompositeEnumDefaultFiles(TArray<uint32_t>* files) {
    ASSERT_MSG(files, "files");
    uint32_t count = 0;
    const CompositeDataItem* items = CompositeDataGetItems(&count);
    for (uint32_t id = 1; id < count; ++id) {
        if (items[id].word & COMPOSITE_ITEM_DEVELOPMENT)
            continue;
        for (uint32_t slot = 0; slot < COMPOSITE_DATA_FILE_SLOTS; ++slot) {
            uint32_t fileId = items[id].file[slot];
            // Adds only files that neither the local check nor FileExistsId can find.
            if (fileId && !CompositeDataIsFileLocal(fileId) && !FileExistsId(nullptr, fileId, 0))
                files->Add(fileId);
        }
    }
}

// Walks the same records as CompositeEnumDefaultFiles but skips the FileExistsId test, and takes
// the half-size id for texture slots.
void CompositeEnumAllFiles(TArray<uint32_t>* files) {
    ASSERT_MSG(files, "files");
    uint32_t count = 0;
    const CompositeDataItem* items = CompositeDataGetItems(&count);
    for (uint32_t id = 1; id < count; ++id) {
        if (!(items[id].word & COMPOSITE_ITEM_DEVELOPMENT))
            AppendFiles(items[id], true, files);
    }
}
