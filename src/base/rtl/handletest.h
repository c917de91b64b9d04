// For tests of the handle registry only: the number of record chunks it holds.
#pragma once

#include <cstdint>

uint32_t HandleTestChunkCount();
