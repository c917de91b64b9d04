#include "base/rtl/fifo.h"

namespace {

// Queues below this many elements double; from here on they grow by chunks of this size.
const uint32_t FIFO_DEFAULT_CHUNK = 64;

}  // namespace

uint32_t FifoCalcAlloc(uint32_t wanted, uint32_t alloc, uint32_t* chunk) {
    if (wanted <= alloc)
        return alloc;
    uint64_t doubled = uint64_t(alloc) * 2;
    if (alloc == 0 || (wanted >= *chunk && wanted >= doubled))
        return wanted;
    if (wanted < FIFO_DEFAULT_CHUNK && *chunk == 0)
        return uint32_t(doubled);
    if (*chunk == 0)
        *chunk = FIFO_DEFAULT_CHUNK;
    uint64_t grown = uint64_t(alloc) + *chunk;
    if (grown >= wanted)
        return grown <= UINT32_MAX ? uint32_t(grown) : wanted;
    uint64_t rounded = (uint64_t(wanted) + *chunk - 1) / *chunk * *chunk;
    return rounded <= UINT32_MAX ? uint32_t(rounded) : wanted;
}
