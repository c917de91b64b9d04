// A cursor over a Props payload for its bloat and its import: every read fails rather than pass
// the payload's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/map/services/mschunk.h"

const uint32_t PROPS_TAG_PROPS = 0;
const uint32_t PROPS_TAG_COLLISION_POINTS = 1;
const uint32_t PROPS_TAG_LAYER_PROPS = 2;
const uint32_t PROPS_TAG_PORTAL_POINTS = 3;
const uint32_t PROPS_TAG_IDS = 4;
const uint32_t PROPS_TAG_TEXTURE_NAMES = 6;

const uint32_t PROPS_BLOATED_RECORD_BYTES = 48;
const uint32_t PROPS_ID_PAIR_BYTES = 4;
const uint32_t PROPS_TEXTURE_PAIR_BYTES = 4;

struct PropsCursor {
    MapStage stage;
    const uint8_t* at;
    const uint8_t* end;

    bool Take(void* out, size_t bytes) {
        if (size_t(end - at) < bytes)
            return false;
        std::memcpy(out, at, bytes);
        at += bytes;
        return true;
    }
    bool Span(size_t bytes, const uint8_t** span) {
        if (size_t(end - at) < bytes)
            return false;
        *span = at;
        at += bytes;
        return true;
    }
    bool Tag(uint32_t tag) { return MsChunkReadTag(stage, &at, end, tag, nullptr); }
};
