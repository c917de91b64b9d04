/*
 * Reads and replaces the precision-control bits of the x87 control word, leaving its other bits as
 * they were.
 */
#include "base/os/win32/osfpu.h"

namespace {

uint16_t ReadControlWord() {
    uint16_t word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

}  // namespace

uint16_t OsGetFpuPrecision() {
    return ReadControlWord() & OS_FPU_PRECISION_MASK;
}

uint16_t OsSetFpuPrecision(uint16_t bits) {
    uint16_t word = ReadControlWord();
    uint16_t previous = word & OS_FPU_PRECISION_MASK;
    bits &= OS_FPU_PRECISION_MASK;
    if (bits != previous) {
        // With 0x27F in the word and `bits` 0, 0x07F is loaded and 0x200 answered.
        word = uint16_t((word & ~OS_FPU_PRECISION_MASK) | bits);
        __asm__ __volatile__("fldcw %0" : : "m"(word));
    }
    return previous;
}
