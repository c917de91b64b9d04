// The map's environment cube maps: cube textures captured at points of the map, of which models
// that reflect their surroundings take the one nearest to them. Read from the map's CubeMap chunk
// or empty; main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grtexcube.h"

// The sample player character models reflect.
const uint32_t CUBEMAP_FLAG_PLAYER = 0x1;
const uint32_t CUBEMAP_ID_PLAYER = 1;

struct CubeMapSample {
    Vec3 position;
    HGrTextureCube texture;
    uint32_t flags;
};

struct CubeMapSet {
    TArray<CubeMapSample> samples{12};
    HGrTextureCube fallback;  // made on the first question to a set without samples
};

CubeMapSet* CubeMapCreate();
// The set of a CubeMap chunk payload; null when the payload is cut short or not a cube-map list.
// A sample whose image does not decode keeps its place with a white cube, logged.
CubeMapSet* CubeMapImport(uint32_t bytes, const void* payload);
// Accepts null.
void CubeMapDestroy(CubeMapSet* set);

// The texture of the sample nearest to `point` (the earlier of equally near ones), or a grey cube
// without samples. The set keeps the handle.
HGrTextureCube CubeMapGetNearest(CubeMapSet* set, const Vec3& point);
// A new handle of the first sample's texture for the player id when that sample is flagged for it;
// null otherwise. The caller closes it.
HGrTextureCube CubeMapGetById(const CubeMapSet* set, uint32_t id);
