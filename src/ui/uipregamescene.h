// The 3D scene behind the pre-game pages: a landscape of nine models under three directional
// lights and haze, with the account's characters standing one at a time at a spot of the
// landscape, the camera that orbits it, the character slots character select reports, the
// character that creation edits, and the characters whose equipment is still downloading. One
// scene lives with the pre-game frame, which drives it from its messages.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"
#include "engine/net/gamelib/gc.h"
#include "ui/char/uichmodel.h"
#include "ui/char/uichsummary.h"
#include "ui/uipregamecamera.h"

const uint32_t UI_PREGAME_NAME_CHARS = GC_CHARACTER_NAME_CHARS;
// The frame timer that retries deferred equipment.
const uint32_t UI_PREGAME_TIMER_EQUIPMENT = 1;

struct PregameSlot {
    UiCharModel* model;  // a reference; null for an empty slot
    wchar_t name[UI_PREGAME_NAME_CHARS];
};

struct PregameDeferred {
    uint32_t slot;
    UiCharSummary summary;
};

enum PregameSceneModel {
    PREGAME_MODEL_LANDSCAPE,
    PREGAME_MODEL_MARKER,
    PREGAME_MODEL_GROUND_PLAIN,
    PREGAME_MODEL_GROUND_RICH,
    PREGAME_MODEL_EFFECT,
    PREGAME_MODEL_PLATFORM,
    PREGAME_MODEL_BACKDROP,
    PREGAME_MODEL_SCENERY_1,
    PREGAME_MODEL_SCENERY_2,
    PREGAME_MODELS
};

struct CPregameScene {
    uint32_t frame = 0;
    HGrLight sun = nullptr;
    HGrTexture renderTarget = nullptr;
    HModel models[PREGAME_MODELS] = {};
    UiPregameCamera camera;
    Vec3 eye = {0, 0, 0};
    Vec3 focus = {0, 0, 0};
    float swayTime = 0;
    int32_t m_charCreation = -1;
    Vec3 spot = {0, 0, 0};
    Vec3 spotFacing = {0, 0, 0};
    int32_t m_selectedSlot = -1;
    int32_t m_savedSelection = -1;
    TArray<PregameSlot> m_charSlots;
    int32_t m_createSlot = -1;
    TArray<PregameDeferred*> m_listDeferred;  // in the order they were deferred, owned
    HGrLightZone lightZone = nullptr;
    HGrLight keyLight = nullptr;
    HGrLight fillLight = nullptr;
    TArray<HGrModel> drawList;
    TArray<HGrModel> effectList;
};

// --- Life ---

// The scene of pre-game frame `frame`, its camera framed on the landscape.
CPregameScene* PregameSceneCreate(uint32_t frame);
// Models, lights, post-processing and the spot where the characters stand.
void PregameSceneBuild(CPregameScene* scene);
// The distance haze, once the pages exist.
void PregameSceneSetHaze();
void PregameSceneDestroy(CPregameScene* scene);

// --- Camera ---

void PregameSceneSetPreset(CPregameScene* scene, uint32_t mode);
// Computes the focus targets; `poll` first finishes pending composite builds.
void PregameSceneFrame(CPregameScene* scene, bool poll);
void PregameSceneDrag(CPregameScene* scene, float dx, float dy, uint32_t held);
void PregameSceneWheel(CPregameScene* scene, int32_t delta);

// --- Each frame ---

void PregameSceneUpdate(CPregameScene* scene, float seconds);
void PregameSceneDraw(CPregameScene* scene, float seconds);

// --- Slots ---

// Appends the character of `record` shown by `model` (a reference is taken); either null appends
// an empty slot.
void PregameSceneAddSlot(CPregameScene* scene, const GcCharacterEntry* record, UiCharModel* model);
void PregameSceneDropSlots(CPregameScene* scene);
// Releases every slot's model and forgets the slots, keeping the array's memory.
void PregameSceneEmptySlots(CPregameScene* scene);
void PregameSceneRemoveSlot(CPregameScene* scene, const wchar_t* name);
void PregameSceneRenameSlot(CPregameScene* scene, const wchar_t* oldName, const wchar_t* newName);
// Shows the slot named `name` (null or no such slot: none); false when the selection stayed.
bool PregameSceneSelectSlot(CPregameScene* scene, const wchar_t* name);
// The shown slot's model, or null.
UiCharModel* PregameSceneShownModel(const CPregameScene* scene);
// Timer 1: dresses the characters whose files arrived.
void PregameSceneRetryEquipment(CPregameScene* scene);
void PregameSceneRemoveDeferred(CPregameScene* scene, uint32_t slot);

// --- The creation character ---

void PregameScenePrepareCreation(CPregameScene* scene);
float PregameSceneCreationHeight(const CPregameScene* scene);
void PregameSceneCreationExtent(CPregameScene* scene, float extent[2]);
void PregameSceneCreationSetAppearance(CPregameScene* scene, uint32_t appearance);
void PregameSceneCreationSetEquipment(CPregameScene* scene, uint32_t item, uint32_t slot);
// Drops the creation character and empties its slot.
void PregameSceneCreationClose(CPregameScene* scene);
