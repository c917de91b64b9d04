// Random numbers: one combined multiply-with-carry generator per property context (slot 0), the
// one game code draws from, and a small stand-alone minimal-standard generator for code that
// needs a sequence of its own. Neither is fit for secrets.
#pragma once

#include <cstdint>

// The generator of a property context (slot 0).
struct RandomContext {
    uint32_t seedW;
    uint32_t seedZ;
    uint32_t w;
    uint32_t z;
};

// The default seeds: a fresh generator and a zero seed word use them.
const uint32_t RANDOM_DEFAULT_W = 0x1F123BB5;
const uint32_t RANDOM_DEFAULT_Z = 0x159A55E5;

// The functions below use the calling thread's current property context, which must exist and
// hold a generator.

// Seeds with `w` and `z` (0 takes that word's default); the state starts at the seeds.
void RandomSeed(uint32_t w, uint32_t z);

// The next 32-bit value.
uint32_t RandomGet();

// A value from a (included) to b (excluded); b must be above a.
int32_t RandomRange(int32_t a, int32_t b);

// A value in [0, 1): the largest is 0.99999994, never 1.
float RandomFloat();

// min + RandomFloat() x (max - min).
float RandomFloatRange(float min, float max);

// The stand-alone generator: seed and state.
struct RandomMinStd {
    uint32_t seed;
    uint32_t state;
};

// Seeds `object`; seed 0 stands for 123459876.
void RandomMinStdSeed(RandomMinStd* object, uint32_t seed);

// The next value, below 2^31 and never 0.
uint32_t RandomMinStdNext(RandomMinStd* object);

// A value from a to b, both included; b must not be below a.
int32_t RandomMinStdRange(RandomMinStd* object, int32_t a, int32_t b);

// The next value times 2^-31, as a float (values near 2^31 give 1.0).
float RandomMinStdFloat(RandomMinStd* object);
