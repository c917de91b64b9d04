// What map code changes on the current map's props by their id (gadgets open and close, change
// colour, animate), and the props' debug switches. A prop id no prop carries changes nothing.
// Each requires a current map (callers check MapIsCreated).
#pragma once

#include <cstdint>

#include "engine/map/props/props.h"

// Lets agents walk on `layer` of the prop (`open`) or not; a layer without a path map changes nothing.
void MapSetPropBlocking(uint32_t propId, uint32_t layer, bool open);
// Restores the default texture of blit slot `slot` of the prop's model.
void MapSetPropTexture(uint32_t propId, uint32_t slot);
void MapStartPropAnimation(uint32_t propId, uint32_t key, uint32_t flags);
void MapSetPropColor(uint32_t propId, const float color[5]);
void MapSetPropTextureHandler(uint32_t propId, uint32_t key, PropTextureCallback callback);
// The model file name of the prop at `propIndex`, or null while it has no model.
const wchar_t* MapGetPropModelName(uint32_t propIndex);
void MapCyclePropVisMode();
// The sight state of the placement `id` (2 closed, 1 open).
void MapSetSightState(uint32_t id, uint32_t state);
