// Interim: the prop set's operations that the map API forwards to, until the props module lands.
// No map loads its props yet, so no prop has an id: none is ever found, and the changes below
// are never reached.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

struct Props;

// Called with a prop's texture that colour adjustments work on, the handler's key and a flag.
typedef void (*PropsTextureCallback)(HGrTexture texture, uint32_t key, uint32_t flag);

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
