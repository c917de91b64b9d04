// Inside the model loader: what its geometry and skeleton readers share.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/rtl/mem.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlrecord.h"

// A copy of `bytes` bytes of a chunk (free it with MemFree); null for 0.
template <class T>
T* IMdlLoadCopy(const uint8_t* data, uint64_t bytes) {
    if (!bytes)
        return nullptr;
    void* block = MemAlloc(size_t(bytes), 0, __FILE__, __LINE__);
    std::memcpy(block, data, size_t(bytes));
    return static_cast<T*>(block);
}

// A pointer table of `count` records at the reader; null when one does not fit or is invalid.
uint8_t** IMdlLoadRecords(MdlReader* in, uint32_t count, uint32_t headerBytes, MdlRecordSizeProc size,
                          void* context);

// Reads the bloated geometry chunk (its version already checked) into `geom`; answers a read code.
uint32_t IMdlLoadGeometry(CMdlGeom* geom, const uint8_t* chunk, uint32_t bytes);
