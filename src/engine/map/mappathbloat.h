// The Path chunk's bloat step: the map's terrain, collision outlines, props and ground cover
// gathered for the path build, which rebuilds every path map of the chunk.
#pragma once

#include "engine/map/mapfile.h"

// The bloat step of the Path kind (the signature of MapChunkBloatProc).
bool MapPathStepBloat(MapStage stage, MapType type, uint32_t bytes, const void* data, const wchar_t* deps,
                      MapBloatState* state, MsProgress* progress, TArray<uint8_t>* buffer);
