// Interim: the cube-map samples of a map (reflections of props and character models), until the
// cube-map module lands. No map loads its samples yet: there is no sample to answer with.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grtexcube.h"

struct CubeMap;

// Interim: null, no sample near any point and no fallback texture yet.
HGrTextureCube CubeMapGetNearest(CubeMap* cubeMap, const Vec3& point);
// Interim: null, no sample of any id.
HGrTextureCube CubeMapGetById(const CubeMap* cubeMap, uint32_t id);
