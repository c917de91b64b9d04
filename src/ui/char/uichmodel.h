// The animated 3D model of one character outside the game world: on character select (one per
// listed character, shared by the pre-game scene and the card selector) and in character
// creation. It wraps a composite player built from the packed appearance and the equipment, plays
// random variants of idle-like sequences, fades in and out, and hands its render models of the
// last update to whoever draws it. Reference-counted: each holder takes a reference, and the last
// release destroys it. At most one character model is the active one: its composite is the
// controlled player.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "client/composite/composite.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"

const uint32_t UI_CHAR_MODEL_SEQUENCE_LISTS = 7;
const uint32_t UI_CHAR_MODEL_SLOTS = 10;

class UiCharModel : public CHandleObject {
public:
    ~UiCharModel() override;

    uint32_t m_appearance = 0;
    HCompositePlayer m_composite = nullptr;
    uint32_t m_flags = 0;
    GrVec3 m_direction = {0, 1, 0};
    TArray<HGrModel> m_models;  // handles of the last update, owned
    bool m_effect = false;
    uint32_t m_slots[UI_CHAR_MODEL_SLOTS] = {};
    HModel m_linked = nullptr;
    HModel m_model = nullptr;
    float m_targetOpacity = 1;
    float m_opacity = 1;
    GrVec3 m_position = {0, 0, 0};
    TArray<uint32_t> m_sequence[UI_CHAR_MODEL_SEQUENCE_LISTS];
    float m_time = 0;
    float m_duration = 0;
    uint32_t m_variant = 0;
};

// --- Life ---

// A new model without appearance (it draws nothing until one is set), no references held.
UiCharModel* UiCharModelCreate();
void UiCharModelAddRef(UiCharModel* model);
// Drops a reference; the last one destroys the model.
void UiCharModelRelease(UiCharModel* model);

// --- Looks ---

// Takes the packed appearance word: in place when the composite can, else with a new composite.
void UiCharModelSetAppearance(UiCharModel* model, uint32_t appearance);
// Passes an item to the composite, which must exist: `flags` non-zero makes it a dye.
void UiCharModelSetItem(UiCharModel* model, uint32_t compositeId, uint32_t color, uint32_t flags);
void UiCharModelClearItems(UiCharModel* model);
// Dresses the starter items of `chapter` for the primary profession in `dye`, or in a random
// creation dye when `dye` is not one of them.
void UiCharModelDressStarterItems(UiCharModel* model, uint32_t chapter, uint32_t dye);
// Sets equipment slot `index` to `value` and dresses that slot; composite and model must exist.
void UiCharModelSetSlot(UiCharModel* model, uint32_t value, uint32_t index);
// Loads archive model `fileId` and links it to the main model; links only once.
void UiCharModelLinkFileModel(UiCharModel* model, uint32_t fileId);
// Turns model effect 4 on or off.
void UiCharModelSetEffect(UiCharModel* model, bool on);
// Makes its composite the controlled player.
void UiCharModelMakeActive(UiCharModel* model);

// --- Placement and animation ---

void UiCharModelSetPosition(UiCharModel* model, const GrVec3& position, const GrVec3& direction);
// Replaces the animation keys of `list` (below UI_CHAR_MODEL_SEQUENCE_LISTS).
void UiCharModelSetSequenceKeys(UiCharModel* model, uint32_t list, uint32_t count, const uint32_t* keys);
// Starts a random variant of a random key of `list` (list 1's first key when it is empty).
void UiCharModelPlaySequence(UiCharModel* model, uint32_t list, uint32_t startFlags);
// Puts the animation at a random point of its first half at the next update.
void UiCharModelRestartAnimation(UiCharModel* model);
void UiCharModelSetTargetOpacity(UiCharModel* model, float opacity);
// Fades, animates and collects this frame's render models; appends them to `out` unless null.
void UiCharModelUpdate(UiCharModel* model, float seconds, TArray<HGrModel>* out);
// Appends the render models of the last update.
void UiCharModelAppendModels(const UiCharModel* model, TArray<HGrModel>* out);

// --- Queries ---

// The action points of `key` of the built main model; none otherwise.
void UiCharModelFindActionPoints(const UiCharModel* model, uint32_t key, TArray<GrVec3>* positions,
                                 TArray<GrVec3>* directions);
// The drawn height and the pair of heights the shortest and tallest body would have; all 0 until
// the model has drawn.
void UiCharModelGetHeights(UiCharModel* model, float pair[2], float* height);
// The main model's scale; 1 without one.
float UiCharModelGetScale(const UiCharModel* model);

// --- Steps, for the model and its tests ---

// The opacity one update of `seconds` reaches from `opacity` toward `target` (4 per second).
float UiCharModelStepOpacity(float opacity, float target, float seconds);
// The sequence time a restart jumps to for a random draw: the first half, in hundredths.
float UiCharModelRestartTime(uint32_t random, float duration);
// The key a play of `list` picks with the random draw.
uint32_t UiCharModelPickKey(const UiCharModel* model, uint32_t list, uint32_t random);
