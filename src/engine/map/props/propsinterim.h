// Interim: the prop set's operations that the map API forwards to, until the props module lands.
// No map loads its props yet, so no prop has an id: none is ever found, and the changes below
// are never reached.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grtexture.h"
#include "engine/model/model.h"

struct Props;

// Called with a prop's texture that colour adjustments work on, the handler's key and a flag.
typedef void (*PropsTextureCallback)(HGrTexture texture, uint32_t key, uint32_t flag);

// Interim: no props; 0.
uint32_t PropsGetCount(const Props* props);
// Interim: -1, no prop has an id.
int32_t PropsFindById(const Props* props, uint32_t id);
// Interim: no prop exists to change.
void PropsBlitTexture(Props* props, uint32_t index, uint32_t slot);
void PropsStartAnimation(Props* props, uint32_t index, uint32_t key, uint32_t flags);
void PropsSetColor(Props* props, uint32_t index, const float color[5]);
void PropsSetTextureHandler(Props* props, uint32_t index, uint32_t key, PropsTextureCallback callback);
// Interim: null, no prop has a model.
const char* PropsGetModelName(const Props* props, uint32_t index);
// Interim: no prop has a model to show in another mode.
void PropsCycleVisMode(Props* props);

// Interim: no prop has a model to stand on, be hit or be picked: false (altitude 0), null, no hit.
bool PropsQueryAltitude(const Props* props, uint32_t index, uint32_t layer, const Vec3& point, float value,
                        float* altitude);
HModel PropsGetModel(const Props* props, uint32_t index);
bool PropsIntersectLine(Props* props, const Vec3& start, const Vec3& direction, float* distance, uint32_t* propIndex,
                        uint32_t* propLayer);
bool PropsTestCylinder(const Props* props, uint32_t index, const Vec3& start, const Vec3& direction, float distance);
bool PropsPickModels(Props* props, uint32_t index, const Vec3& start, const Vec3& direction, float* distance);
