// Implements the reverb environment blending and sound occlusion of sndenv.h.
#include "sound/sndenv.h"

#include <cmath>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/random.h"
#include "sound/snddecode.h"
#include "sound/sndint.h"
#include "sound/sndscript.h"
#include "sound/sndsound.h"

namespace {

const uint32_t WORDS = sizeof(SndEnvironment) / 4;
const uint32_t MAX_SOURCES = 4;
const uint32_t OCCLUSION_WORDS = 12;

// The integer words of an environment (millibels); the rest are floats.
bool IsIntWord(uint32_t word) {
    // The numbers are word offsets into SndEnvironment: room, roomHF, roomLF, reflections and
    // reverb. They must follow a change of the field order, or integers would be blended as
    // floats.
    return word == 0 || word == 1 || word == 2 || word == 7 || word == 16;
}

// Also the starting point of the blend: a source adds its weighted distance above these values.
const SndEnvironment LOWER = {-10000, -10000, -10000, 0.0f,   0.1f,   0.1f, 0.1f, -10000,
                              0.0f,   {-1.0f, -1.0f, -1.0f},  0.075f, 0.0f, 0.04f, 0.0f,
                              -10000, 0.0f,   {-1.0f, -1.0f, -1.0f},  0.0f, -100.0f};
// Applied after the sum, which can pass it: two full sources with room -1000 give -10000 + 9000 +
// 9000 = 8000, clamped to 0.
const SndEnvironment UPPER = {0,    0,    0,    10.0f, 20.1f, 2.0f, 2.0f, 1000, 0.3f, {1.0f, 1.0f, 1.0f},
                              0.25f, 1.0f, 4.0f, 1.0f,  2000,  1.0f, {1.0f, 1.0f, 1.0f}, 1.0f, 0.0f};
// The reverb profile's defaults (RoomEffect -1000, HF -100, LF 0 ...).
const SndEnvironment DEFAULT = {-1000,  -100,  0,    0.0f,  1.49f, 0.83f, 1.0f,  -2602, 0.007f, {0.0f, 0.0f, 0.0f},
                                0.25f,  0.0f,  0.25f, 0.0f, 200,   0.011f, {1.0f, 0.0f, 0.0f}, 0.0f, -5.0f};

// Occlusion values: integers or floats, with their start values and bounds.
struct OcclusionValue {
    bool isFloat;
    float start;
    float lower;
    float upper;
};
// Rows stand in the order of the record's words. Words 2 and 3 receive the same effects value but
// differ in their upper bound: 500 stays 500 in word 2 and becomes 0 in word 3.
const OcclusionValue OCCLUSION[OCCLUSION_WORDS] = {
    {false, 0, -10000, 1000}, {false, 0, -10000, 0}, {false, 0, -10000, 1000}, {false, 0, -10000, 0},
    {true, 0.0f, 0.0f, 10.0f}, {false, 0, -10000, 0}, {true, 1.5f, 0.0f, 10.0f}, {true, 0.25f, 0.0f, 1.0f},
    {false, 0, -10000, 0},     {true, 0.25f, 0.0f, 1.0f}, {false, 0, -10000, 0}, {true, 1.0f, 0.0f, 1.0f},
};

// Occlusion tests: an ear 120 units above the listener (up is -z); sounds nearer than 240 units
// are never occluded; the far target is reached at 5995 units.
const float EAR_HEIGHT = 120.0f;
const float NEAR_SQ = 57600.0f;
const float FAR_SQ = 35942400.0f;
const uint32_t SIGHT_FLAGS = 0x1C;
const float HIT_BEFORE = 0.75f;
const uint32_t TEST_PERIOD_MS = 1500;
const int32_t TEST_SPREAD_MS = 500;
// Compared with > before the count is raised, so retests pass at counts 0, 1 and 2.
const uint32_t TESTS_PER_FRAME = 2;
const float GLIDE_PER_SECOND = 0.5f;
const uint32_t BEST_QUALITY_WITHOUT_TESTS = 2;

TArray<SndEnvironment> s_environments;
SndEnvironment s_current = DEFAULT;
TList<CSoundImp> s_sources(PriqLinkOffset(&CSoundImp::m_envLink));
uint32_t s_testsThisFrame;
// Constant-initialised: the map registers during static initialisation.
SndMapIsCreatedFunc s_isCreated;
SndMapLineOfSightFunc s_lineOfSight;

uint32_t* Words(SndEnvironment* environment) {
    return reinterpret_cast<uint32_t*>(environment);
}
const uint32_t* Words(const SndEnvironment* environment) {
    return reinterpret_cast<const uint32_t*>(environment);
}
float AsFloat(uint32_t word) {
    float value;
    memcpy(&value, &word, 4);
    return value;
}
uint32_t FromFloat(float value) {
    uint32_t word;
    memcpy(&word, &value, 4);
    return word;
}

// Truncates toward zero: 0.5 gives -602. The cut at 0.01 keeps zero away from log10f and makes the
// result drop from -4000 straight to -10000.
int32_t ToDb(float factor) {
    return factor < 0.01f ? -10000 : int32_t(2000.0f * log10f(factor));
}

void Send() {
    SndDecodeDevice()->SetEnvironment(&s_current);
}

}  // namespace

void SndEnvAppend(const SndEnvironment& environment) {
    s_environments.Add(environment);
}

const SndEnvironment* SndEnvGetTable() {
    return s_environments.Ptr();
}

uint32_t SndEnvGetCount() {
    return s_environments.Count();
}

void SndEnvFreeTable() {
    s_environments.Clear();
}

void SndEnvListAdd(CSoundImp* sound) {
    // Linking at the end keeps the oldest selection at the head. A sound already linked moves to
    // the end and does not appear twice.
    s_sources.Link(sound, LIST_LINK_BEFORE);
}

void SndEnvUpdate() {
    // Without a table or a source the last environment stays in force; going on would make LOWER
    // current instead.
    if (!s_environments.Count() || s_sources.IsEmpty())
        return;
    SndEnvironment blend = LOWER;
    uint32_t* out = Words(&blend);
    const uint32_t* lower = Words(&LOWER);
    uint32_t taken = 0;
    // ++taken also runs on continue, so a sound without a valid index still uses one of the four
    // places.
    for (CSoundImp* sound = s_sources.Head(); sound && taken < MAX_SOURCES; sound = s_sources.Next(sound), ++taken) {
        HSndScriptContext context = sound->GetContext();
        int32_t index = context ? SndScriptContextGetEnvironment(context) : -1;
        // The index comes from a script file: one outside the table selects nothing.
        if (index < 0 || uint32_t(index) >= s_environments.Count())
            continue;
        float weight = powf(10.0f, float(sound->m_info.currentDb) / 2000.0f);
        const uint32_t* source = Words(&s_environments[uint32_t(index)]);
        for (uint32_t word = 0; word < WORDS; ++word) {
            if (IsIntWord(word)) {
                // Taken in 64 bits because subtracting -10000 from a very large profile value
                // would overflow an int32.
                int64_t delta = int64_t(int32_t(source[word])) - int32_t(lower[word]);
                out[word] = uint32_t(int32_t(int64_t(int32_t(out[word])) + int64_t(weight * float(delta))));
            } else {
                out[word] = FromFloat(AsFloat(out[word]) + weight * (AsFloat(source[word]) - AsFloat(lower[word])));
            }
        }
    }
    const uint32_t* upper = Words(&UPPER);
    for (uint32_t word = 0; word < WORDS; ++word) {
        if (IsIntWord(word)) {
            int32_t value = int32_t(out[word]);
            value = value < int32_t(lower[word]) ? int32_t(lower[word]) : value > int32_t(upper[word]) ? int32_t(upper[word]) : value;
            out[word] = uint32_t(value);
        } else {
            float value = AsFloat(out[word]);
            // NaN from a profile value clamps to the lower bound.
            value = !(value >= AsFloat(lower[word])) ? AsFloat(lower[word])
                    : value > AsFloat(upper[word])   ? AsFloat(upper[word])
                                                      : value;
            out[word] = FromFloat(value);
        }
    }
    if (!memcmp(&blend, &s_current, sizeof(blend)))
        return;
    // Stored before the reverb check, so SndEnvGetCurrent follows the blend while reverb is off.
    s_current = blend;
    if (SndGetReverbEnabled())
        Send();
}

// Unlike SndEnvUpdate, this sends without asking whether reverb is on. The next blend is then
// compared with this silent environment.
void SndEnvResetReverb() {
    s_current = DEFAULT;
    s_current.room = -10000;
    s_current.roomHF = 0;
    s_current.roomLF = 0;
    Send();
}

const SndEnvironment& SndEnvGetCurrent() {
    return s_current;
}

void SndEnvSetLevel(float level, uint32_t ms) {
    SndTypeScaleStart(SndGetTypeScale(SND_SCALE_REVERB), level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level, ms);
}

void SndEnvUpdateLevel() {
    SndTypeScale* scale = SndGetTypeScale(SND_SCALE_REVERB);
    if (scale->active)
        SndTypeScaleUpdate(scale);
    // Has to precede the frame's occlusion updates: a count left from the last frame would hold
    // back retests.
    s_testsThisFrame = 0;
}

void SndOcclusionInit(SndOcclusion* occlusion) {
    for (uint32_t i = 0; i < OCCLUSION_WORDS; ++i)
        occlusion->words[i] = OCCLUSION[i].isFloat ? FromFloat(OCCLUSION[i].start) : uint32_t(int32_t(OCCLUSION[i].start));
}

void SndOcclusionUpdate(const SndVector& position, int32_t effects, SndOcclusion* occlusion, float* factor,
                        uint32_t* nextTest) {
    bool reverb = SndGetReverbEnabled();
    occlusion->words[SND_OCCLUSION_EFFECTS] = occlusion->words[SND_OCCLUSION_EFFECTS + 1] =
        uint32_t(reverb ? effects : -10000);
    // The level word is the glide's memory, so it is read before it is overwritten below. It holds
    // the capped level, so once the reverb level rises the climb starts from the old cap.
    float current = powf(10.0f, float(int32_t(occlusion->words[SND_OCCLUSION_LEVEL])) / 2000.0f);
    bool first = *nextTest == 0;
    uint32_t now = SndGetTime();

    // The signed difference keeps the comparison right when the millisecond clock wraps around.
    if (first || int32_t(now - *nextTest) > 0) {
        SndVector listener, facing;
        SndGetListener(&listener, &facing);
        const float ear[3] = {listener.x, listener.y, listener.z - EAR_HEIGHT};
        const float to[3] = {position.x, position.y, position.z};
        float dx = to[0] - ear[0], dy = to[1] - ear[1], dz = to[2] - ear[2];
        float distanceSq = dx * dx + dy * dy + dz * dz;
        float target = 1.0f;
        // This branch leaves *nextTest alone, so the conditions are checked again on the next
        // call, and a sound never tested stays first until they allow a test.
        if (!s_isCreated || !s_lineOfSight || !s_isCreated() || !reverb || !(distanceSq > NEAR_SQ) ||
            SndGetQuality() <= int32_t(BEST_QUALITY_WITHOUT_TESTS)) {
            target = 1.0f;
        } else if (s_testsThisFrame > TESTS_PER_FRAME && !first) {
            // Over the frame's limit: the due time stays in the past, so the sound tries again on
            // the next call.
            target = 1.0f;
        } else {
            float fraction = 1.0f;
            bool occluded = s_lineOfSight(ear, to, SIGHT_FLAGS, &fraction, 0.0f) && fraction < HIT_BEFORE;
            *nextTest = now + TEST_PERIOD_MS + uint32_t(RandomRange(0, TEST_SPREAD_MS));
            // 0 is reserved for a sound never tested, so a time that wraps to exactly 0 becomes 1.
            if (!*nextTest)
                *nextTest = 1;
            ++s_testsThisFrame;
            // A ratio of squares: at 241 units 58081 / 35942400 is 0.0016 and the occluded target
            // 0.3997; from about 5995 units on it is 0.2.
            float far = distanceSq / FAR_SQ;
            far = far < 0.0f ? 0.0f : far > 1.0f ? 1.0f : far;
            target = occluded ? 0.4f - 0.2f * far : 1.0f;
        }
        *factor = target;
    }

    float next = *factor;
    // A first test jumps to its target, so a sound that starts behind an obstacle is not heard
    // clear at first. Later the linear factor moves by at most `step`, 0.05 in a 100 ms frame.
    if (!first) {
        float step = GLIDE_PER_SECOND * SndGetFrameSeconds();
        next = current < *factor ? (current + step > *factor ? *factor : current + step)
                                 : (current - step < *factor ? *factor : current - step);
    }
    int32_t level = ToDb(next);
    // The reverb level is an upper bound: at one half the cap is -602, which holds even for an
    // unobstructed sound.
    int32_t cap = SndGetTypeScale(SND_SCALE_REVERB)->scaleDb;
    occlusion->words[SND_OCCLUSION_LEVEL] = uint32_t(level < cap ? level : cap);

    for (uint32_t i = 0; i < OCCLUSION_WORDS; ++i) {
        const OcclusionValue& value = OCCLUSION[i];
        if (value.isFloat) {
            float f = AsFloat(occlusion->words[i]);
            f = !(f >= value.lower) ? value.lower : f > value.upper ? value.upper : f;
            occlusion->words[i] = FromFloat(f);
        } else {
            int32_t n = int32_t(occlusion->words[i]);
            n = n < int32_t(value.lower) ? int32_t(value.lower) : n > int32_t(value.upper) ? int32_t(value.upper) : n;
            occlusion->words[i] = uint32_t(n);
        }
    }
}

// Passing null for either function turns the line-of-sight tests off.
void SndSetMapSight(SndMapIsCreatedFunc isCreated, SndMapLineOfSightFunc lineOfSight) {
    s_isCreated = isCreated;
    s_lineOfSight = lineOfSight;
}
