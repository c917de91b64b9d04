// Implements mapparams.h.
#include "engine/map/mapparams.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/map/mapread.h"
#include "engine/model/model.h"

namespace {

const uint32_t PARAMS_SIGNATURE = 0x5943EEEF;
const uint8_t PARAMS_VERSION = 2;
const uint32_t PARAMS_HEADER_BYTES = 5;
const uint32_t BODY_BYTES = 36;
const uint32_t DEFAULT_LEVEL = 3;

// The partitions over the map (the environment's the finest, 1536-unit cells) keep their cell
// coordinates in bytes, so a side may span at most 127 chunks.
const float MAX_CHUNKS_PER_SIDE = 127.0f;

// Whether [lo, hi] is a positive whole number of chunks that the partitions can cover.
bool IsChunkSpan(float lo, float hi) {
    float chunksLo = lo / MAP_CHUNK_SIZE;
    float chunksHi = hi / MAP_CHUNK_SIZE;
    if (!std::isfinite(chunksLo) || !std::isfinite(chunksHi))
        return false;
    if (chunksLo != std::floor(chunksLo) || chunksHi != std::floor(chunksHi))
        return false;
    return chunksHi > chunksLo && chunksHi - chunksLo <= MAX_CHUNKS_PER_SIDE;
}

}  // namespace

void MapParamsInit(MapParams* params, const MapWorldSize& size) {
    int32_t chunksX = int32_t(std::lround(size.width / MAP_CHUNK_SIZE));
    int32_t chunksY = int32_t(std::lround(size.height / MAP_CHUNK_SIZE));
    ASSERT_MSG(float(chunksX) * MAP_CHUNK_SIZE == size.width, "chunkDims.x * CHUNK_DIMS == dims.x");
    ASSERT_MSG(float(chunksY) * MAP_CHUNK_SIZE == size.height, "chunkDims.y * CHUNK_DIMS == dims.y");
    params->rect.x0 = -float(chunksX / 2) * MAP_CHUNK_SIZE;
    params->rect.y0 = -float(chunksY / 2) * MAP_CHUNK_SIZE;
    params->rect.x1 = float(chunksX - chunksX / 2) * MAP_CHUNK_SIZE;
    params->rect.y1 = float(chunksY - chunksY / 2) * MAP_CHUNK_SIZE;
    params->flags = DEFAULT_LEVEL << MAP_FLAGS_LEVEL_SHIFT;
    ModelSetMaterialMode(1);
    params->flags |= MAP_FLAG_MATERIAL_VARIANT;
    std::memset(params->dataKeys, 0, sizeof(params->dataKeys));
}

bool MapParamsLoad(MapParams* params, const wchar_t* fileName, uint32_t bytes, const void* data) {
    // A 16-byte payload is an older layout that this system does not read.
    if (bytes == 16)
        return false;
    const uint8_t* at = static_cast<const uint8_t*>(data);
    if (bytes < PARAMS_HEADER_BYTES || MapRead<uint32_t>(at) != PARAMS_SIGNATURE || at[4] != PARAMS_VERSION)
        return false;
    if (bytes - PARAMS_HEADER_BYTES < BODY_BYTES)
        return false;
    at += PARAMS_HEADER_BYTES;
    MapRect rect;
    std::memcpy(&rect, at, sizeof(rect));
    if (!IsChunkSpan(rect.x0, rect.x1) || !IsChunkSpan(rect.y0, rect.y1))
        return false;
    params->rect = rect;
    params->flags = MapRead<uint32_t>(at + 16);
    for (uint32_t i = 0; i < 4; ++i)
        params->dataKeys[i] = MapRead<uint32_t>(at + 20 + 4 * i);

    uint32_t level = MapParamsGetLevel(*params);
    if (level == 0) {
        params->flags |= 1u << MAP_FLAGS_LEVEL_SHIFT;
        ModelSetMaterialMode(0);
    }
    if (level >= DEFAULT_LEVEL)
        params->flags |= MAP_FLAG_MATERIAL_VARIANT;

    // The keys are stored masked with the name of the file that holds them.
    ASSERT_MSG(fileName[0], "filename[0]");
    uint32_t mask = (StrHashI(fileName + 1) * 2) ^ StrHashI(fileName);
    for (uint32_t& key : params->dataKeys)
        key ^= mask;
    return true;
}

void MapParamsApplyMaterialMode(const MapParams& params) {
    ModelSetMaterialMode(MapParamsGetLevel(params) >= DEFAULT_LEVEL ? 1 : 0);
}

void MapResetMaterialMode() {
    ModelSetMaterialMode(0);
}

bool MapCopyChunk(uint32_t bytes, const void* data, TArray<uint8_t>* buffer) {
    buffer->AddRange(static_cast<const uint8_t*>(data), bytes);
    return true;
}
