/*
 * Feeds buffers to the SHA-1 and SHA-256 steps, folds RC4 keys and runs RC4 behind handles.
 * Hashing and folding keep their working state on the stack and wipe it before returning. A cipher
 * key is an object owned through its handle: CryptKeyCreate builds it, each CryptKeyApply moves
 * its stream on, and its destructor wipes the state.
 */
#include "base/crypt/crypt.h"

#include "base/crypt/rc4.h"
#include "base/crypt/sha.h"
#include "base/crypt/sha256.h"
#include "base/rtl/mem.h"

namespace {

// The object behind an HCryptKey: whatever the cipher, it is applied through the one operation.
class CCryptKey : public CHandleObject {
public:
    // Writes `bytes` bytes to `out`, which the caller has already sized.
    virtual void Apply(uint8_t* out, const void* in, uint32_t bytes) = 0;
};

class CCryptKeyRc4 : public CCryptKey {
public:
    CCryptKeyRc4(uint32_t bytes, const void* data) { ICryptRc4Init(&m_rc4, bytes, data); }
    // The running state gives the rest of the key stream away: it leaves nothing in freed memory.
    ~CCryptKeyRc4() override { MemWipe(&m_rc4, sizeof(m_rc4)); }
    void Apply(uint8_t* out, const void* in, uint32_t bytes) override { ICryptRc4Apply(&m_rc4, out, in, bytes); }

private:
    ICryptRc4 m_rc4;
};

// Written byte by byte, so the result does not depend on the processor's byte order or on the
// alignment of `p`.
void StoreLittle(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

uint32_t LoadLittle(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void CryptHashBuffers(CryptAlgorithm algorithm, uint8_t* digest, uint32_t count, const uint32_t* sizes,
                      const void* const* buffers) {
    ASSERT(digest);
    switch (algorithm) {
        case CRYPT_ALGORITHM_SHA1: {
            // SHA-1 keeps its five state words apart from the context, so both are passed to each
            // step and both are wiped.
            ShsInfo info;
            uint32_t state[5];
            ShaInit(&info, state);
            for (uint32_t n = 0; n < count; ++n)
                ShaUpdate(&info, state, buffers[n], sizes[n]);
            ShaFinal(&info, state);
            // For the message "abc" the first word is a9993e36 and is stored as 36 3e 99 a9.
            for (uint32_t n = 0; n < 5; ++n)
                StoreLittle(digest + 4 * n, state[n]);
            // The context's block holds the tail of the input, a password digest as often as not.
            MemWipe(&info, sizeof(info));
            MemWipe(state, sizeof(state));
            break;
        }
        case CRYPT_ALGORITHM_SHA256: {
            ISha256Context context;
            ISha256Init(&context);
            for (uint32_t n = 0; n < count; ++n)
                ISha256Update(&context, buffers[n], sizes[n]);
            ISha256Final(&context, digest);
            MemWipe(&context, sizeof(context));
            break;
        }
        default:
            ASSERT_NO_SWITCH_CASE(algorithm);
    }
}

void CryptHashData(CryptAlgorithm algorithm, uint8_t* digest, uint32_t bytes, const void* data) {
    // The addresses of the two parameters serve as lists of one element.
    CryptHashBuffers(algorithm, digest, 1, &bytes, &data);
}

void CryptFoldKey(CryptAlgorithm algorithm, uint32_t bytes, const void* data, TArray<uint8_t>* out) {
    if (algorithm != CRYPT_ALGORITHM_RC4)
        ASSERT_NO_SWITCH_CASE(algorithm);
    ASSERT(bytes);
    ASSERT(data);
    const uint8_t* key = static_cast<const uint8_t*>(data);

    // A short key repeats to fill the 20 bytes; a long one folds back over them.
    uint8_t folded[CRYPT_FOLDED_KEY_BYTES];
    // With 8 key bytes, byte 8 takes key[0] again and byte 19 takes key[3].
    for (uint32_t n = 0; n < CRYPT_FOLDED_KEY_BYTES; ++n)
        folded[n] = key[n % bytes];
    // With 23 key bytes, bytes 20 to 22 are XORed onto bytes 0 to 2. A key of 20 bytes or fewer
    // skips this loop.
    for (uint32_t n = CRYPT_FOLDED_KEY_BYTES; n < bytes; ++n)
        folded[n % CRYPT_FOLDED_KEY_BYTES] ^= key[n];

    uint32_t words[5];
    for (uint32_t n = 0; n < 5; ++n)
        words[n] = LoadLittle(folded + 4 * n);
    IShaMixFiveRounds(words);

    // The array must have its 20 bytes before Ptr is taken and written through.
    out->SetCount(CRYPT_FOLDED_KEY_BYTES);
    for (uint32_t n = 0; n < 5; ++n)
        StoreLittle(out->Ptr() + 4 * n, words[n]);
    // Only the caller's copy of the folded key stays.
    MemWipe(folded, sizeof(folded));
    MemWipe(words, sizeof(words));
}

HCryptKey CryptKeyCreate(CryptAlgorithm algorithm, uint32_t bytes, const void* data) {
    if (algorithm != CRYPT_ALGORITHM_RC4)
        ASSERT_NO_SWITCH_CASE(algorithm);
    ASSERT(bytes);
    ASSERT(data);
    // The key bytes are used up by the constructor; the object keeps the cipher state made from
    // them.
    CCryptKeyRc4* key = MemNewObject<CCryptKeyRc4>("p:\\code\\base\\crypt\\cptapi.cpp", 139, bytes, data);
    return HandleCreate(key, "HCryptKey", CRYPT_KEY_ACCESS, nullptr, nullptr);
}

void CryptKeyApply(HCryptKey key, TArray<uint8_t>* out, uint32_t bytes, const void* data) {
    ASSERT(key);
    ASSERT(out);
    // HandleGet compares the access key first, which is what makes the cast to CCryptKey valid.
    CCryptKey* object = static_cast<CCryptKey*>(HandleGet(key, CRYPT_KEY_ACCESS));
    out->SetCount(bytes);
    object->Apply(out->Ptr(), data, bytes);
}
