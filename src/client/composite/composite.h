// Composite models: characters put together at run time from the parts the composite data file
// lists, with the items they wear linked to their skeletons. The character view, the item and
// gadget views, the mannequins and the character screens call it on the main thread; the client's
// start-up reads the data file, and every frame CompositeUpdate does the work composites collected.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "client/item/itemcli.h"
#include "engine/model/model.h"

typedef HHandle HComposite;
typedef HHandle HCompositePlayer;

const uint32_t COMPOSITE_SUMMARY_ENTRIES = 5;

// What a player composite shows: its appearance word and the composite ids, colours and
// materials of its armour slots 4, 2, 6, 3, 5 that hold composite items (`count` of them).
struct CompositeSummary {
    uint32_t appearance;
    uint32_t count;
    uint32_t ids[COMPOSITE_SUMMARY_ENTRIES];
    uint32_t colors[COMPOSITE_SUMMARY_ENTRIES];
    uint32_t materials[COMPOSITE_SUMMARY_ENTRIES];
};

// A guild's emblem record as the tabard shows it: colours are packed guild colours (a byte).
struct CompositeTabard {
    uint32_t backgroundColor;
    uint32_t patternColor;
    uint32_t emblemColor;
    uint32_t shape;    // below 9
    uint32_t pattern;  // below 32
    uint32_t emblem;   // below 174
    uint32_t trim;     // 0 none, 1..13
};

// --- Module ---

// Reads the composite data file (archive file 13290). Runs once, before any composite exists.
void CompositeStartup();

// Empties the composite caches and drops the controlled player; composites that callers hold
// stay valid.
void CompositeShutdown();

// Does the pending work of every composite that asked for it; once per frame.
void CompositeUpdate();

// Where composites read the game server's configuration values (the mission client's, which
// links above them); until it is set, every value is its default.
typedef uint32_t (*CompositeConfigProc)(const char* name, uint32_t defaultValue);
void CompositeSetConfigSource(CompositeConfigProc proc);

// --- What composites ask of the game clients ---

// The character client links above the composites, so monster composites ask it through this
// source, which it hands over as it starts. Until then monsters have no class, parts or model
// parameters.
struct CompositeMonsterClass {
    uint32_t modelFileId;  // 0: none
    uint32_t skinFileId;   // the skin texture (blit 0), 0 for none
    uint32_t flags;        // the class flags
};
struct CompositeCharSource {
    // The files and flags of monster class word `classWord`; false, zeroed, for an unknown class.
    bool (*getClass)(uint32_t classWord, CompositeMonsterClass* out);
    // The class flags of the character of agent `agent`; 0 for no character.
    uint32_t (*getAgentClassFlags)(uint32_t agent);
    // The model parameters of a character: byte 3 the size in percent, bytes 0..2 the signed hue,
    // saturation and value shifts of its skin.
    uint32_t (*getModelParams)(uint32_t agent);
    // From `*iterator` on, the next composite id of the character's parts: 1 with `*id` and the
    // iterator past it, 0 at the end.
    uint32_t (*enumCompositeData)(uint32_t agent, uint32_t* iterator, uint32_t* id);
};
void CompositeSetCharSource(const CompositeCharSource* source);

// Whether the current map is an outpost (the mission client's answer; no until it is set).
typedef bool (*CompositeOutpostProc)();
void CompositeSetOutpostSource(CompositeOutpostProc proc);

// --- Composites ---

// A composite of model file `modelFileId` and, when non-zero, geometry file `geometryFileId` on
// its skeleton, at `position`. `*model` (non-null) receives a new handle to its model; `*scale`
// (may be null) receives 1.0.
HComposite CompositeCreate(uint32_t modelFileId, uint32_t geometryFileId, const float position[3], HModel* model,
                           float* scale);

// A composite of monster class word `monsterClass` as agent `agent` shows it: the class's model,
// the agent's parts on its skeleton when the class is built of parts, its skin shifted by the
// agent's model parameters and its size. `*model` (non-null) receives a new handle to its model,
// `*scale` (may be null) the size. A class without a model file gives an empty model.
HComposite CompositeCreateMonster(uint32_t agent, uint32_t monsterClass, const float position[3], HModel* model,
                                  float* scale);

// Adds to the model of `comp` (non-null) the parts of agent `agent` (non-zero) when its class is
// built of parts.
void CompositeAddAgentGeometry(HComposite comp, uint32_t agent);

// Player composite creation flags.
const uint32_t COMPOSITE_FLAG_ALT_SKELETON = 0x1;  // the alternate skeleton list
const uint32_t COMPOSITE_FLAG_MODEL_FLAG = 0x2;    // the skeleton model at full detail
const uint32_t COMPOSITE_FLAG_WAIT_LINKS = 0x4;    // linked item models are kept only once built

// A player composite of the packed `appearance` word at `resolution` (0 full, 1 half) with
// `flags` (COMPOSITE_FLAG_*); `*model` and `*scale` (each may be null) receive a new handle to its
// model and its height scale. Without parts for the appearance's race, sex and profession it takes
// the nearest that has them; without any, an empty model.
HCompositePlayer CompositeCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance,
                                      const float position[3], HModel* model, float* scale);

// The player composite of a hero's or pet's two look words, which the character client keeps as
// the server sent them: the second is the packed appearance a later look change replaces, the
// first the appearance it had before. Null when both are 0; `*model` and `*scale` as for
// CompositeCreatePlayer.
HCompositePlayer CompositeCreateFromTemplate(uint32_t look1, uint32_t look2, HModel* model, float* scale);

// Makes `comp` (null for none) the controlled player, taking a reference to it and dropping the
// one to the previous controlled player.
void CompositeSetControlledPlayer(HCompositePlayer comp);

// A new handle to the model of `comp` (non-null).
HModel CompositeGetModel(HComposite comp);

// A new handle to the model linked for the item of `equipSlot` (below ITEM_EQUIP_SLOTS), or null.
HModel CompositeGetLinkModel(HComposite comp, uint32_t equipSlot);

// The item id in `slot` (below ITEM_EQUIP_SLOTS).
uint32_t CompositeGetSlotItem(HComposite comp, uint32_t slot);

// The geometry flags of the model linked for `equipSlot`'s item; 0 when none.
uint32_t CompositeGetItemClassFlags(HComposite comp, uint32_t equipSlot);

// Puts item `itemId` into `slot` with `color` (0 keeps the item's colour); item 0 empties it.
// Body and headgear costumes (slots 7 and 8) override the armour they cover.
void CompositeSetSlotItem(HComposite comp, uint32_t slot, uint32_t itemId, uint32_t color);

// The item data of `itemId` changed: every slot that holds it takes the new data.
void CompositeRefreshItem(uint32_t itemId);

// Functions below that take a player accept null for the controlled player.

// Shows composite item `id` (non-zero) with `color`; a non-zero `material` makes it a dye. Nothing
// without a player.
void CompositeSetItem(HCompositePlayer comp, uint32_t id, uint32_t color, uint32_t material);

// Takes every composite item off; nothing without a player.
void CompositeClearItems(HCompositePlayer comp);

// Shows a new appearance word; false, unchanged, when its race, sex or profession differ (the
// caller then creates another composite). `*scale` (may be null) receives the height scale.
bool CompositeSetAppearance(HCompositePlayer comp, uint32_t appearance, float* scale);

// Sets and clears bits of the masks of components that may show, of the body and of the items.
void CompositeSetVisibility(HCompositePlayer comp, uint32_t setBase, uint32_t clearBase, uint32_t setItem,
                            uint32_t clearItem);

// Shows a tabard of guild `tabard` (may be null) and/or team colour `teamColorId` (0 for none;
// one of the two is required). Logged and skipped when the player's data or model has no tabard.
void CompositeSetTabard(HCompositePlayer comp, const CompositeTabard* tabard, uint32_t teamColorId);

// CompositeSetTabard with team colour `teamColorId` (non-zero) alone.
void CompositeSetTeamColor(HCompositePlayer comp, uint32_t teamColorId);

// Takes the tabard off.
void CompositeClearTabard(HCompositePlayer comp);

// Fills `*summary` (non-null) from `comp`, or the controlled player when `comp` is null; false,
// with the summary zeroed, when there is neither.
bool CompositeGetSummary(HCompositePlayer comp, CompositeSummary* summary);

// A model of composite item `itemId` (non-zero, a composite item) on its own, for the controlled
// player's sex: its stand-alone model, else its geometry on its profession's skeleton with its
// textures and colour. An item without either gives an empty model.
HModel CompositeCreateItemModel(uint32_t itemId, const float position[3]);

// --- Icons (UI textures) ---

// The icon of model file `fileId`, or with ITEM_FLAG_COMPOSITE in `itemFlags` of composite item
// `fileId` (its geometry for the controlled player's sex), tinted by `color` and `material` where
// the icon's mask lets the tint show. A new texture: white without a model file, the default icon
// when the model has none.
HGrTexture LoadUiTexture(uint32_t fileId, uint32_t itemFlags, uint32_t color, uint32_t material);
// LoadUiTexture of model file `fileId` (non-zero), untinted.
HGrTexture CompositeLoadUiTexture(uint32_t fileId);
// LoadUiTexture of `fileId` (non-zero with ITEM_FLAG_COMPOSITE) and `itemFlags`, untinted.
HGrTexture CompositeLoadUiTextureFlags(uint32_t fileId, uint32_t itemFlags);
// LoadUiTexture of `fileId` (non-zero with ITEM_FLAG_COMPOSITE) tinted by `color` and `material`.
HGrTexture CompositeLoadUiTextureColored(uint32_t fileId, uint32_t itemFlags, uint32_t color, uint32_t material);
// The icon of item `itemId` (non-zero) as the item client describes it.
HGrTexture CompositeLoadItemUiTexture(uint32_t itemId);

// --- Tabard textures ---

// An empty tabard texture at `resolution`, for a preview.
HGrTexture CompositeCreateTabardTexture(uint32_t resolution);

// Paints into `texture` the tabard of `tabard` (may be null) in team colour `teamColorId` (0 for
// none; one of the two is required): shape, colour, pattern, trim and emblem. Values past their
// tables are logged and left out.
void CompositeBuildTabard(HGrTexture texture, uint32_t resolution, const CompositeTabard* tabard,
                          uint32_t teamColorId);
// The same of an emblem record as the seven words the server sends.
void CompositeBuildTabardWords(HGrTexture texture, uint32_t resolution, const uint32_t* words, uint32_t teamColorId);

// --- The composite data ---

// The geometry file of composite item `id` for the controlled player's sex (sex 0 without one):
// its stand-alone model when it has one; 0, logged, when `id` is no item or has no geometry.
uint32_t CompositeGetGeometry(uint32_t id);

// The kind of composite `id`; 20 for id 0 and ids past the records.
uint32_t CompositeGetKind(uint32_t id);

// Whether `id` is a composite item (kind 14 or above).
bool CompositeIsItem(uint32_t id);

// Whether `id` is of `kind` and for `profession`.
bool CompositeMatches(uint32_t id, uint32_t profession, uint32_t kind);

// The composite ids of `type` for `race` and `profession`: `*count` of them, or null.
const uint16_t* CompositeGetTypeList(uint32_t type, uint32_t race, uint32_t profession, uint32_t* count);

// Appends the file ids of the `idCount` composite items `ids` to `files` (non-null); items
// marked for development are left out, duplicates are kept.
void CompositeEnumManifestFiles(uint32_t idCount, const uint32_t* ids, TArray<uint32_t>* files);

// Appends the file ids of every composite record but the development ones that the default
// archive does not hold yet to `files` (non-null), duplicates kept.
void CompositeEnumDefaultFiles(TArray<uint32_t>* files);

// Appends the file ids of every composite record but the development ones to `files` (non-null),
// textures by their half-resolution file.
void CompositeEnumAllFiles(TArray<uint32_t>* files);

// --- For tests only ---

typedef void (*CompositeItemDataProc)(uint32_t itemId, ItemCliData* data);

// Replaces the item client's item data lookup (null restores it).
void CompositeTestSetItemData(CompositeItemDataProc proc);
