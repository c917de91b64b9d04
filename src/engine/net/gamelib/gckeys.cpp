// The key-exchange parameters of the game-server client (gcint.h): the deployment's block from the
// client's settings, and the loopback servers' group for a login server on this machine only.
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/profile.h"
#include "engine/net/filecli/fc.h"
#include "engine/net/gamelib/gcint.h"

namespace {

const wchar_t* const SETTINGS_SECTION = L"Login";
const wchar_t* const SETTINGS_KEY_EXCHANGE = L"KeyExchange";
const uint32_t DH_VERSION = 1;
const uint32_t DH_PRIME_OFFSET = 8;
const uint32_t DH_VALUE_BYTES = 64;

// The group of the loopback servers of the test tools (generator 2, a 512-bit prime and the
// server's public value). Its server exponent is no secret, so only a login server on a loopback
// address, which nobody else can be, is ever met with it.
const uint8_t LOOPBACK_DH_PARAMS[MSG_DH_PARAMS_BYTES] = {
    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x4F, 0x6D, 0x00, 0xED, 0x8A, 0xD5, 0xFC, 0xF4,
    0x72, 0x4B, 0xF9, 0xB5, 0xDF, 0x6A, 0xC3, 0xCD, 0xFB, 0x87, 0xDD, 0x0A, 0x03, 0x21, 0x92, 0x93,
    0x8F, 0xFB, 0x8B, 0x0A, 0x3F, 0xE1, 0xF5, 0xC1, 0xF3, 0x55, 0xB3, 0x0D, 0x44, 0x29, 0xF2, 0x5C,
    0x44, 0xEE, 0x7A, 0x33, 0xD0, 0x05, 0x7F, 0xF9, 0xAB, 0xF0, 0x56, 0x20, 0xFB, 0x08, 0xCB, 0x12,
    0xF8, 0x96, 0xB2, 0x22, 0xE9, 0x93, 0x50, 0xB1, 0x57, 0x1E, 0x71, 0xC3, 0x3A, 0x14, 0x04, 0x41,
    0x34, 0x47, 0xAB, 0x41, 0x94, 0xDB, 0x3D, 0x67, 0x17, 0xE6, 0x7A, 0xE8, 0xA0, 0x22, 0x78, 0xEF,
    0xF6, 0x3C, 0x9A, 0xBF, 0xD4, 0xB7, 0x21, 0x2F, 0xDB, 0xD0, 0x6F, 0x9E, 0x76, 0xC2, 0x94, 0x6B,
    0x89, 0xB7, 0xBD, 0xF7, 0x58, 0x47, 0x97, 0x56, 0x62, 0xC0, 0x01, 0x9E, 0xE9, 0xDC, 0xE3, 0x2F,
    0xCF, 0x6E, 0x16, 0x49, 0x57, 0x2E, 0xC2, 0x71,
};

int HexValue(wchar_t digit) {
    if (digit >= L'0' && digit <= L'9')
        return digit - L'0';
    if (digit >= L'a' && digit <= L'f')
        return digit - L'a' + 10;
    if (digit >= L'A' && digit <= L'F')
        return digit - L'A' + 10;
    return -1;
}

bool IsZero(const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i])
            return false;
    }
    return true;
}

uint32_t ReadLe(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Decodes `text` into `block`: exactly 272 hexadecimal digits of a version-1 block with a
// generator of at least 2, a prime and a server value.
bool ParseBlock(const wchar_t* text, uint8_t block[MSG_DH_PARAMS_BYTES]) {
    for (uint32_t i = 0; i < MSG_DH_PARAMS_BYTES; ++i) {
        int high = HexValue(text[2 * i]);
        int low = high < 0 ? -1 : HexValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        block[i] = uint8_t(high << 4 | low);
    }
    return !text[2 * MSG_DH_PARAMS_BYTES] && ReadLe(block) == DH_VERSION && ReadLe(block + 4) >= 2 &&
           !IsZero(block + DH_PRIME_OFFSET, DH_VALUE_BYTES) &&
           !IsZero(block + DH_PRIME_OFFSET + DH_VALUE_BYTES, DH_VALUE_BYTES);
}

}  // namespace

void GcKeysReadSettings() {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    HProfile profile = ProfileCreate();
    const wchar_t* text = nullptr;
    if (ProfileAddFile(profile, name))
        text = ProfileGetString(profile, SETTINGS_SECTION, SETTINGS_KEY_EXCHANGE, nullptr, 0);
    uint8_t block[MSG_DH_PARAMS_BYTES];
    if (text && ParseBlock(text, block))
        MsgSetDhParams(block);
    else if (text)
        LogMsg(2, "Settings: %S/%S is not a key-exchange parameter block of %u hexadecimal digits; ignored",
               SETTINGS_SECTION, SETTINGS_KEY_EXCHANGE, unsigned(2 * MSG_DH_PARAMS_BYTES));
    HandleClose(profile);
}

const uint8_t* GcKeysGetParams(bool loginIsLoopback, uint32_t* bytes) {
    const uint8_t* params = MsgGetDhParams(bytes);
    if (params || !loginIsLoopback)
        return params;
    *bytes = MSG_DH_PARAMS_BYTES;
    return LOOPBACK_DH_PARAMS;
}
