// The bloat of a map's Props chunk: the placements as downloaded become records with their axes,
// scales and absolute footprints, followed by the collision points, layer table and portal edges
// that the collision pass computes from the props' model files.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/map/services/msprogress.h"

const uint32_t PROPS_MAGIC = 0x39583392;
const uint8_t PROPS_VERSION = 17;
const uint8_t PROPS_VERSION_STRIPPED_NEWER = 18;

struct PropsBloatArgs {
    uint32_t bytes;
    const void* data;  // the downloaded payload
    const wchar_t* names;  // the chunk's packed dependency list
    MsProgress* progress;
    TArray<uint8_t>* buffer;  // the bloated payload is appended
};

// False, appending nothing, when the payload is empty or malformed or the collision pass fails.
bool PropsBloat(const PropsBloatArgs& args);
