// Secret random bytes: the operating system's cryptographic generator, for the key exchange and
// login nonces that the network layer draws from its entropy pool.
#pragma once

#include <cstddef>

// Fills `buffer` with `bytes` bytes of the system's cryptographic generator and answers true;
// answers false, with the buffer zeroed, when the generator is missing or fails.
bool OsRandomBytes(void* buffer, size_t bytes);
