// The x87 precision-control bits, kept at single precision while the Direct3D device runs and
// restored around message dispatch so that window procedures see the precision they expect.
#pragma once

#include <cstdint>

// Mask of the precision-control bits in the x87 control word.
const uint16_t OS_FPU_PRECISION_MASK = 0x300;

// The precision-control bits of the x87 control word (within OS_FPU_PRECISION_MASK).
uint16_t OsGetFpuPrecision();

// Writes the precision-control bits `bits` (within OS_FPU_PRECISION_MASK) when they differ from
// the current ones; answers the previous bits.
uint16_t OsSetFpuPrecision(uint16_t bits);
