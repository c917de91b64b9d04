/*
 * Produces repeatable pseudo-random numbers in two ways. The shared path looks up the current
 * property context's generator on each call, steps its two words in Next and shapes the result
 * into a raw value, a range or a float, so all calls under one context draw on one sequence. The
 * stand-alone path keeps its state in an object the caller passes in and needs no context, but
 * that object must be seeded before its first draw.
 */
#include "base/rtl/random.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

namespace {

const uint32_t RANDOM_MINSTD_DEFAULT_SEED = 123459876;

// The default property context's generator, never freed.
RandomContext s_defaultGenerator = {RANDOM_DEFAULT_W, RANDOM_DEFAULT_Z, RANDOM_DEFAULT_W, RANDOM_DEFAULT_Z};

void* CreateGenerator() {
    return MemNewObject<RandomContext>(
        "p:\\code\\base\\rtl\\random.cpp", 48,
        RandomContext{RANDOM_DEFAULT_W, RANDOM_DEFAULT_Z, RANDOM_DEFAULT_W, RANDOM_DEFAULT_Z});
}

void DestroyGenerator(void* generator) {
    if (generator != &s_defaultGenerator)
        MemDeleteObject(static_cast<RandomContext*>(generator));
}

struct RandomRegistration {
    RandomRegistration() {
        PropRegisterCreate(PROP_SLOT_RANDOM, CreateGenerator);
        PropRegisterDestroy(PROP_SLOT_RANDOM, DestroyGenerator);
        PropSet(PROP_SLOT_RANDOM, &s_defaultGenerator);  // no thread has a context yet: the default one
    }
} s_randomRegistration;

// The current context's generator; no fallback to the default context.
RandomContext* Generator() {
    PropContext* properties = PropContextGet();
    RandomContext* context = properties ? static_cast<RandomContext*>(properties->m_slots[PROP_SLOT_RANDOM]) : nullptr;
    ASSERT(context);
    return context;
}

uint32_t Next(RandomContext* generator) {
    // Each word multiplies its low 16 bits and adds its high 16 as the carry; 36970 x 65535 stays
    // below 2^32, so no bits are lost. A zero word would step to zero for ever, hence the reset.
    generator->z = 36969 * (generator->z & 0xFFFF) + (generator->z >> 16);
    if (!generator->z)
        generator->z = RANDOM_DEFAULT_Z;
    generator->w = 18000 * (generator->w & 0xFFFF) + (generator->w >> 16);
    if (!generator->w)
        generator->w = RANDOM_DEFAULT_W;
    return ((generator->z & 0xFFFF) << 16) + generator->w;
}

// (2^24 - 1) x 2^-56: maps the largest 32-bit value, rounded to a float, just below 1.
const double RANDOM_FLOAT_SCALE = 16777215.0 / 72057594037927936.0;

}  // namespace

void RandomSeed(uint32_t w, uint32_t z) {
    RandomContext* generator = Generator();
    generator->seedW = w ? w : RANDOM_DEFAULT_W;
    generator->seedZ = z ? z : RANDOM_DEFAULT_Z;
    generator->w = generator->seedW;
    generator->z = generator->seedZ;
}

uint32_t RandomGet() {
    return Next(Generator());
}

int32_t RandomRange(int32_t a, int32_t b) {
    ASSERT(b > a);
    // Unsigned subtraction holds spans too wide for int32_t. From -3 to 4 the span is 7, and a
    // remainder of 6 lands on 3.
    uint32_t span = uint32_t(b) - uint32_t(a);
    return int32_t(uint32_t(a) + Next(Generator()) % span);
}

float RandomFloat() {
    float value = float(Next(Generator()));
    return float(double(value) * RANDOM_FLOAT_SCALE);
}

float RandomFloatRange(float min, float max) {
    return min + RandomFloat() * (max - min);
}

void RandomMinStdSeed(RandomMinStd* object, uint32_t seed) {
    object->seed = seed ? seed : RANDOM_MINSTD_DEFAULT_SEED;
    object->state = object->seed;
}

uint32_t RandomMinStdNext(RandomMinStd* object) {
    uint32_t s = object->state;
    // Taking off 2^31 - 1 once per 44488 in s keeps the true difference between -2^31 and 2^31, so
    // the wrapped product does no harm: 7 gives 337897, then 1278240558. A negative difference
    // shows as a value above 0x7FFFFFFF, and the addition clears its top bit.
    s = s * 48271 - (s / 44488) * 0x7FFFFFFF;
    if (s > 0x7FFFFFFF)
        s += 0x80000000;
    if (!s)
        s = RANDOM_MINSTD_DEFAULT_SEED;
    object->state = s;
    return s;
}

int32_t RandomMinStdRange(RandomMinStd* object, int32_t a, int32_t b) {
    ASSERT(b >= a);
    uint32_t span = uint32_t(b) - uint32_t(a) + 1;
    uint32_t value = RandomMinStdNext(object);
    // A span of 2^32 (the whole range) takes the value as it is.
    return int32_t(uint32_t(a) + (span ? value % span : value));
}

float RandomMinStdFloat(RandomMinStd* object) {
    return float(RandomMinStdNext(object)) * (1.0f / 2147483648.0f);
}
