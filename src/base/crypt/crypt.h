// Digests and the stream cipher behind one algorithm number: SHA-1 and SHA-256 over lists of
// buffers, the folding of an RC4 key of any length into 20 bytes, and the cipher itself behind
// reference-counted key handles. The text module decrypts its encrypted strings with folded keys;
// the network layer hashes account names and passwords.
//
// Digest byte order: a SHA-256 digest is the standard byte string. A SHA-1 digest is the five
// state words h0 to h4 stored little-endian, so each group of four bytes is reversed against the
// standard byte string; everything that stores or sends a SHA-1 digest of this program uses it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"

enum CryptAlgorithm : uint32_t {
    CRYPT_ALGORITHM_SHA1 = 0,    // digest of CRYPT_SHA1_DIGEST_BYTES
    CRYPT_ALGORITHM_SHA256 = 1,  // digest of CRYPT_SHA256_DIGEST_BYTES
    CRYPT_ALGORITHM_RC4 = 2,     // the one cipher, and the only algorithm the key operations take
    CRYPT_ALGORITHMS
};

const uint32_t CRYPT_SHA1_DIGEST_BYTES = 20;
const uint32_t CRYPT_SHA256_DIGEST_BYTES = 32;
const uint32_t CRYPT_FOLDED_KEY_BYTES = 20;

// Writes to `digest` the digest of the concatenation of `count` buffers (`sizes[i]` bytes at
// `buffers[i]`) under `algorithm`, SHA-1 or SHA-256. Any other algorithm is a fatal assertion.
void CryptHashBuffers(CryptAlgorithm algorithm, uint8_t* digest, uint32_t count, const uint32_t* sizes,
                      const void* const* buffers);

// CryptHashBuffers over the one buffer of `bytes` bytes at `data`.
void CryptHashData(CryptAlgorithm algorithm, uint8_t* digest, uint32_t bytes, const void* data);

// Sets `out` to exactly CRYPT_FOLDED_KEY_BYTES bytes holding the key of `bytes` (at least 1) bytes
// at `data` folded for `algorithm`, which must be RC4: the key repeated or XORed down to 20 bytes,
// then mixed by the first five rounds of the SHA-1 compression.
void CryptFoldKey(CryptAlgorithm algorithm, uint32_t bytes, const void* data, TArray<uint8_t>* out);

// A cipher key: a handle of type "HCryptKey" whose object holds the cipher's running state. Every
// use checks the access key CRYPT_KEY_ACCESS; a handle of another kind is a fatal assertion. The
// key is released with HandleClose. A key has no lock: one thread at a time may apply it.
typedef HHandle HCryptKey;
const uint32_t CRYPT_KEY_ACCESS = HandleKey("cryp");

// A new key for `algorithm`, which must be RC4, keyed with the `bytes` (at least 1) bytes at `data`.
HCryptKey CryptKeyCreate(CryptAlgorithm algorithm, uint32_t bytes, const void* data);

// Sets `out` to `bytes` bytes holding the bytes at `data` XORed with the next bytes of the key's
// stream, advancing it: the same call encrypts and decrypts.
void CryptKeyApply(HCryptKey key, TArray<uint8_t>* out, uint32_t bytes, const void* data);
