// Radix ordering of float keys for the depth sorts of the graphics code (particle clouds,
// triangles): the order of a key array in a few passes over it, so that a sort costs the same per
// key whatever the count. Keys spread over a range are placed into buckets by value; crowded or
// infinite keys are sorted as packed words, by a radix pass per byte past a few thousand.
#pragma once

#include <cstdint>

// Puts into `order` the index of each of the `count` keys in its place, largest key first; equal
// keys (-0 and +0 among them) keep their order. `work` holds 2 * `count` words. Answers false,
// writing nothing, when a key is NaN, which has no place in that order.
bool RadixOrderDescending(const float* keys, uint32_t count, uint32_t* order, uint64_t* work);
