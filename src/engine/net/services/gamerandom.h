// The network library's entropy pool and the two digests of the login. The message connections
// seed their key exchange from the pool, the server connections their address choice and the
// login requests their nonces; the login requests prove the password with the digests. The pool
// is mixed with the operating system's generator on every draw and may be stirred from any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

const uint32_t GAME_DIGEST_BYTES = 20;
const uint32_t GAME_PASSWORD_MAX_CHARS = 100;  // characters of a password that the digest takes
const uint32_t GAME_ACCOUNT_MAX_CHARS = 63;    // characters of an account name that it takes

// Stirs the `bytes` (at least 1) bytes of `buffer` into the pool and XORs fresh pool output over
// them, so that the buffer ends up random whatever it held before.
void GameRandomBytes(uint32_t bytes, void* buffer);

// GameRandomBytes over the four bytes of `*value`.
void GameRandomU32(uint32_t* value);

// Writes to `digest` the SHA-1 digest (this program's byte order) of the UTF-16LE characters of
// `password` (its first 100) followed by those of `account` (its first 63) lower-cased in A-Z,
// neither with its terminator.
void GamePasswordDigest(const wchar_t* account, const wchar_t* password, uint8_t digest[GAME_DIGEST_BYTES]);

// Writes to `digest` the SHA-1 digest of the 28 bytes {a, b, `passwordDigest`}, the two words
// little-endian: the proof that the client knows the password behind `passwordDigest`.
void GameProofDigest(uint32_t a, uint32_t b, const uint8_t passwordDigest[GAME_DIGEST_BYTES],
                     uint8_t digest[GAME_DIGEST_BYTES]);

