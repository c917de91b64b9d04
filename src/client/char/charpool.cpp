// The value pools (charpool.h).
#include "client/char/charpool.h"

#include "base/rtl/assertion.h"

namespace {

const float MS_TO_SECONDS = 0.001f;

// A draining pool stops at 0, but never lifts a value that a shrinking maximum left below it.
float Floor(float from) {
    return from > 0.0f ? 0.0f : from;
}

}  // namespace

void CharPoolInit(CharPool* pool) {
    ASSERT(pool);
    *pool = {1.0f, 1.0f, 0.0f, 0};
}

float CharPoolGetValue(const CharPool* pool, uint32_t now) {
    ASSERT(pool);
    // The unsigned subtraction stays right when the clock wraps: from 0xFFFFF830 to 0 it gives
    // 2000 ms.
    float elapsed = float(now - pool->time);
    float seconds = elapsed * MS_TO_SECONDS;
    float change = pool->rate * seconds;
    float value = pool->value + change;
    if (value > pool->max)
        return pool->max;
    // The floor comes from the stored value, not the computed one: 10 draining to -2 gives 0,
    // while a stored -3 stays at -3.
    float floor = Floor(pool->value);
    return value < floor ? floor : value;
}

float CharPoolUpdate(CharPool* pool, uint32_t now) {
    pool->value = CharPoolGetValue(pool, now);
    pool->time = now;
    return pool->value;
}

float CharPoolAdd(CharPool* pool, uint32_t now, float base, float delta, bool clamp) {
    ASSERT(pool);
    // The pool is not advanced here: the old value is ignored, and only `base` can carry the
    // change since the last update.
    pool->time = now;
    float value = base + delta;
    if (value > pool->max)
        value = pool->max;
    else if (clamp && value < Floor(base))
        value = Floor(base);
    pool->value = value;
    return value;
}

void CharPoolSetFraction(CharPool* pool, uint32_t now, float fraction) {
    ASSERT(pool);
    ASSERT(fraction <= 1.0f);
    pool->time = now;
    pool->value = fraction * pool->max;
}

void CharPoolSetValue(CharPool* pool, uint32_t now, float x) {
    ASSERT(pool);
    pool->value = x > pool->max ? pool->max : x;
    pool->time = now;
}

bool CharPoolSetMax(CharPool* pool, uint32_t now, uint32_t range, bool adjust) {
    ASSERT(pool);
    ASSERT(range > 0);
    float newMax = float(range);
    if (pool->max == newMax)
        return false;
    // The elapsed time has to be settled under the old maximum before that is replaced.
    CharPoolUpdate(pool, now);
    float diff = newMax - pool->max;
    pool->max = newMax;
    if (adjust) {
        float value = pool->value + diff;
        // Only a rise needs the cap, since the update left the value within the old maximum. A
        // fall may go below 0: 30 of 100 becomes -10 of 60.
        pool->value = (diff > 0.0f && value > newMax) ? newMax : value;
    }
    return true;
}

bool CharPoolSetRate(CharPool* pool, uint32_t now, float rate) {
    ASSERT(pool);
    if (pool->rate == rate)
        return false;
    // Without this the new rate would also apply to the time already passed.
    CharPoolUpdate(pool, now);
    pool->rate = rate;
    return true;
}
