// The account operations of gcaccount.h.
#include "engine/net/gamelib/gcaccount.h"

#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcint.h"

uint32_t GcGetAccountType() {
    return 0;
}

uint32_t GcGetAccountValue(uint32_t key) {
    const GcLoginState* login = GcGetLoginState();
    // Each entry takes four bytes, and a shorter tail is left unread: of 10 bytes, the entries at
    // 0 and 4 are looked at.
    for (uint32_t at = 0; at + 4 <= login->accountValueBytes; at += 4) {
        const uint8_t* pair = login->accountValues + at;
        // Key and value are little-endian 16-bit numbers, so the bytes 1, 0, 5, 0 answer 5 for key
        // 1.
        if (uint32_t(pair[0] | pair[1] << 8) == key)
            return uint32_t(pair[2] | pair[3] << 8);
    }
    return 0;
}
