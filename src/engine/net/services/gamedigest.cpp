// The login digests of gamerandom.h.
#include <algorithm>

#include "base/crypt/crypt.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/net/services/gamerandom.h"

void GamePasswordDigest(const wchar_t* account, const wchar_t* password, uint8_t digest[GAME_DIGEST_BYTES]) {
    ASSERT(account);
    ASSERT(password);
    ASSERT(digest);
    // The server folds the account name the same way: only A-Z, whatever the script.
    wchar_t lowered[GAME_ACCOUNT_MAX_CHARS + 1];
    StrCopyLower(lowered, account, GAME_ACCOUNT_MAX_CHARS + 1);
    uint32_t passwordChars = uint32_t(std::min<size_t>(StrLen(password), GAME_PASSWORD_MAX_CHARS));
    uint32_t sizes[2] = {passwordChars * 2, uint32_t(StrLen(lowered)) * 2};
    const void* buffers[2] = {password, lowered};
    CryptHashBuffers(CRYPT_ALGORITHM_SHA1, digest, 2, sizes, buffers);
}

void GameProofDigest(uint32_t a, uint32_t b, const uint8_t passwordDigest[GAME_DIGEST_BYTES],
                     uint8_t digest[GAME_DIGEST_BYTES]) {
    ASSERT(passwordDigest);
    ASSERT(digest);
    uint8_t data[8 + GAME_DIGEST_BYTES];
    for (uint32_t i = 0; i < 4; ++i) {
        data[i] = uint8_t(a >> (8 * i));
        data[4 + i] = uint8_t(b >> (8 * i));
    }
    std::copy(passwordDigest, passwordDigest + GAME_DIGEST_BYTES, data + 8);
    CryptHashData(CRYPT_ALGORITHM_SHA1, digest, sizeof(data), data);
    // The input holds the password digest, which replays any login: nothing of it stays on the stack.
    MemWipe(data, sizeof(data));
}
