// What the pre-game scene's files share.
#pragma once

#include "ui/uipregamescene.h"

const float PREGAME_SCENE_FAR_PLANE = 48000;

// The slot whose character is shown: the selection, else the creation character (-1: none).
int32_t IPregameSceneShownSlot(const CPregameScene* scene);
// The model of `slot`, null for none or an empty slot.
UiCharModel* IPregameSceneSlotModel(const CPregameScene* scene, int32_t slot);
// Puts the marker at the character's marker point.
void IPregameScenePlaceMarker(CPregameScene* scene, UiCharModel* model);
// Stands `model` at the spot with the idle sequence, started at a random point.
void IPregameSceneStandModel(CPregameScene* scene, UiCharModel* model);
