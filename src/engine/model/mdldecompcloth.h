// Cloth decomposition: the expansion of downloaded cloth records into the bloated form that the
// simulation and combining read (constraint edges, a lighter level of detail and its transitions).
//
// Interim: cloth decomposition is not built yet; MdlDecompCloths refuses every cloth section, so a
// model with cloth expands without its geometry chunk (logged) until it is.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Appends one bloated record per cloth of the downloaded section {u32 byte size, u32 cloth count}
// at `header`, whose records start at `records`; false when the records cannot be expanded.
bool MdlDecompCloths(const uint32_t header[2], const uint8_t* records, TArray<uint8_t>* out);

// The byte size of the bloated cloth record at `record` from its 46-byte header, or 0 when the
// header's counts do not describe a record (the loader's size function).
uint64_t MdlClothRecordBytes(const uint8_t* record);
