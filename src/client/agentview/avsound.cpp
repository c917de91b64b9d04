// Implements avsound.h.
#include "client/agentview/avsound.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/random.h"
#include "client/agentview/avsoundtable.h"
#include "client/agentview/avtrigger.h"

namespace {

// Chooses a sound file for an event in the world and plays it at a position. Names come from three
// sources: fixed file ids, sounds a model lists under a key, and an impact table that
// AvSoundStartup must build before impacts are looked up. All functions share one state, which
// holds that table, a name buffer, a scratch array and a sliding count of recent impacts. Impacts
// use all of it: they are counted, may add a crowd sound, and then search the sources in order
// until one gives a name.
const uint32_t SOUND_FLAGS_ONCE = 0x41;
// For sounds that receive script values after they start, which is why their handle is kept until
// those are set.
const uint32_t SOUND_FLAGS_SCRIPTED = 1;
const uint32_t SOUND_FLAG_LISTENER = 0x2000;

const uint32_t SOUND_CLASSES = 15;
const uint32_t SOUND_EFFECTS = 1;
const uint32_t EFFECT_FILES[SOUND_EFFECTS] = {230194};
// Indexed by sound class; 0 means the class has no crowd sound. Classes 2, 3, 4, 5 and 7 have one.
const uint32_t CROWD_FILES[SOUND_CLASSES] = {0, 0, 78952, 78953, 175227, 205545, 0, 35027, 0, 0, 0, 0, 0, 0, 0};
// Used when the impact table has no entry for the class. Only classes 8 to 14 have a fallback; the
// others stay silent.
const uint32_t DEFAULT_FILES[SOUND_CLASSES] = {0,      0,      0,      0,      0,      0,      0,     0,
                                               111858, 107746, 111859, 107738, 111861, 107742, 111860};
// Class 0: two model keys per target bit position, then the generic key.
const uint32_t CLASS0_KEYS[10][2] = {
    {0x301369CE, 0x314AC299}, {0x34BCBF43, 0x33D97C67}, {0x3002959E, 0x314AC299}, {0x32F8E42D, 0x4C0EC2AB},
    {0x3732DB6D, 0x32F8E42D}, {0x33D97C67, 0x34BCBF43}, {0x4C0EC2AB, 0x32F8E42D}, {0x314AC299, 0x301369CE},
    {0x300F55E9, 0x314AC299}, {0x4C0EC2AB, 0x32F8E42D},
};
const uint32_t CLASS0_GENERIC_KEY = 0x371374D6;
// The impact table group that class 0 falls back on when the model offers no sound.
const uint32_t CLASS0_TABLE_GROUP = 3;
const uint32_t MODEL_SOUND_KEYS[6] = {0x300F0AA8, 0xC0933155, 0x9D240AA8, 0x4FA575C2, 0x7F99CF5D, 0x3282286F};

// Footstep keys by 20 x (tile type - 1) + 2 x (step type - 1) + foot; tile type 12 is tile type 2.
const uint32_t FOOTSTEP_TILE_TYPES = 12;
const uint32_t FOOTSTEP_KEYS[11 * 20] = {
    // tile type 1
    0xD5197425, 0xD51974AF, 0xD5197636, 0xD51976C0, 0xD5197214,
    0xD519729E, 0xD519639D, 0xD5196427, 0xD519618C, 0xD5196216,
    0xD51965AE, 0xD5196638, 0xD5195D6A, 0xD5195DF4, 0xD519829C,
    0xD5198326, 0xD5197C69, 0xD5197CF3, 0xD519808B, 0xD5198115,
    // tile type 2
    0x3634EAA8, 0x3634EB32, 0x3634ECB9, 0x3634ED43, 0x3634E897,
    0x3634E921, 0x3634DA20, 0x3634DAAA, 0x3634D80F, 0x3634D899,
    0x3634DC31, 0x3634DCBB, 0x3634D3ED, 0x3634D477, 0x3634F91F,
    0x3634F9A9, 0x3634F2EC, 0x3634F376, 0x3634F70E, 0x3634F798,
    // tile type 3
    0x9F2F07C6, 0x9F2F0850, 0x9F2F09D7, 0x9F2F0A61, 0x9F2F05B5,
    0x9F2F063F, 0x9F2EF73E, 0x9F2EF7C8, 0x9F2EF52D, 0x9F2EF5B7,
    0x9F2EF94F, 0x9F2EF9D9, 0x9F2EF10B, 0x9F2EF195, 0x9F2F163D,
    0x9F2F16C7, 0x9F2F100A, 0x9F2F1094, 0x9F2F142C, 0x9F2F14B6,
    // tile type 4
    0xC645F321, 0xC645F3AB, 0xC645F532, 0xC645F5BC, 0xC645F110,
    0xC645F19A, 0xC645E299, 0xC645E323, 0xC645E088, 0xC645E112,
    0xC645E4AA, 0xC645E534, 0xC645DC66, 0xC645DCF0, 0xC6460198,
    0xC6460222, 0xC645FB65, 0xC645FBEF, 0xC645FF87, 0xC6460011,
    // tile type 5
    0x3179E5CB, 0x3179E655, 0x3179E7DC, 0x3179E866, 0x3179E3BA,
    0x3179E444, 0x3179D543, 0x3179D5CD, 0x3179D332, 0x3179D3BC,
    0x3179D754, 0x3179D7DE, 0x3179CF10, 0x3179CF9A, 0x3179F442,
    0x3179F4CC, 0x3179EE0F, 0x3179EE99, 0x3179F231, 0x3179F2BB,
    // tile type 6
    0x4F1652C4, 0x4F16534E, 0x4F1654D5, 0x4F16555F, 0x4F1650B3,
    0x4F16513D, 0x4F16423C, 0x4F1642C6, 0x4F16402B, 0x4F1640B5,
    0x4F16444D, 0x4F1644D7, 0x4F163C09, 0x4F163C93, 0x4F16613B,
    0x4F1661C5, 0x4F165B08, 0x4F165B92, 0x4F165F2A, 0x4F165FB4,
    // tile type 7
    0x4FB099FD, 0x4FB09A87, 0x4FB09C0E, 0x4FB09C98, 0x4FB097EC,
    0x4FB09876, 0x4FB08975, 0x4FB089FF, 0x4FB08764, 0x4FB087EE,
    0x4FB08B86, 0x4FB08C10, 0x4FB08342, 0x4FB083CC, 0x4FB0A874,
    0x4FB0A8FE, 0x4FB0A241, 0x4FB0A2CB, 0x4FB0A663, 0x4FB0A6ED,
    // tile type 8
    0x36EB9990, 0x36EB9A1A, 0x36EB9BA1, 0x36EB9C2B, 0x36EB977F,
    0x36EB9809, 0x36EB8908, 0x36EB8992, 0x36EB86F7, 0x36EB8781,
    0x36EB8B19, 0x36EB8BA3, 0x36EB82D5, 0x36EB835F, 0x36EBA807,
    0x36EBA891, 0x36EBA1D4, 0x36EBA25E, 0x36EBA5F6, 0x36EBA680,
    // tile type 9
    0x5475D4DB, 0x5475D565, 0x5475D6EC, 0x5475D776, 0x5475D2CA,
    0x5475D354, 0x5475C453, 0x5475C4DD, 0x5475C242, 0x5475C2CC,
    0x5475C664, 0x5475C6EE, 0x5475BE20, 0x5475BEAA, 0x5475E352,
    0x5475E3DC, 0x5475DD1F, 0x5475DDA9, 0x5475E141, 0x5475E1CB,
    // tile type 10
    0x36FB0255, 0x36FB02DF, 0x36FB0466, 0x36FB04F0, 0x36FB0044,
    0x36FB00CE, 0x36FAF1CD, 0x36FAF257, 0x36FAEFBC, 0x36FAF046,
    0x36FAF3DE, 0x36FAF468, 0x36FAEB9A, 0x36FAEC24, 0x36FB10CC,
    0x36FB1156, 0x36FB0A99, 0x36FB0B23, 0x36FB0EBB, 0x36FB0F45,
    // tile type 11
    0xE5AC3288, 0xE5AC3312, 0xE5AC3499, 0xE5AC3523, 0xE5AC3077,
    0xE5AC3101, 0xE5AC2200, 0xE5AC228A, 0xE5AC1FEF, 0xE5AC2079,
    0xE5AC2411, 0xE5AC249B, 0xE5AC1BCD, 0xE5AC1C57, 0xE5AC40FF,
    0xE5AC4189, 0xE5AC3ACC, 0xE5AC3B56, 0xE5AC3EEE, 0xE5AC3F78,
};

// Armour rustle: the first of these bits in the target bits chooses the file.
const uint32_t FOLEY_BITS[4] = {0x20, 0x2, 0x200, 0x40};
// The row is the armour set, and the columns follow the order of FOLEY_BITS.
const uint32_t FOLEY_FILES[2][4] = {{230139, 230040, 230106, 230073}, {230128, 230029, 230095, 230062}};

const uint32_t SCRIPTED_HIT_FILE = 276806;
const uint32_t PROJECTILE_FILE = 301114;
const uint32_t SCRIPT_IMPACT_FLAG1 = 0xD2064289;
const uint32_t SCRIPT_IMPACT_FLAG2 = 0xD204D98E;
const uint32_t SCRIPT_SOUND_CLASS = 0x590BA63D;
const uint32_t SCRIPT_HIT_VALUE = 0x590BC47E;
const uint32_t SCRIPT_TARGET_BIT = 0x590BC668;
const uint32_t SCRIPT_FLIGHT_MS = 0xF604410C;

// The hit-rate window: four buckets of 1.5 s.
const uint32_t WINDOW_BUCKETS = 4;
const double BUCKET_SECONDS = 1.5;
// After this many bucket lengths without an impact the window starts afresh.
const double WINDOW_RESET_BUCKETS = 8;
// From 16 impacts in the window on, each further impact has a one in six chance of a crowd sound.
const uint32_t CROWD_IMPACTS = 16;
const uint32_t CROWD_CHANCE = 6;

// `ring` is the index of the oldest bucket, which begins at time `start`, and `total` equals the
// sum of the buckets. `files` is empty between calls.
struct SoundState {
    AvSoundTable impactTable;
    TArray<const wchar_t*> files;
    uint32_t buckets[WINDOW_BUCKETS] = {};
    uint32_t ring = 0;
    uint32_t total = 0;
    double start = 0;
    wchar_t name[FILE_ID_NAME_CHARS] = {};
};

SoundState& Sounds() {
    static SoundState s_state;
    return s_state;
}

// The result points into the one shared buffer and the next call overwrites it, so use it before
// asking for another name.
const wchar_t* IdName(uint32_t fileId) {
    FileMakeIdName(fileId, Sounds().name);
    return Sounds().name;
}

uint32_t Flags(uint32_t base, bool listener) {
    return base | (listener ? SOUND_FLAG_LISTENER : 0);
}

SndVector At(const Vec3& position) {
    return {position.x, position.y, position.z};
}

// The handle is closed at once, as nothing is set on the sound afterwards.
void PlayOnce(const wchar_t* name, const Vec3& position, float distance, bool listener) {
    if (HSound sound = SndPlay3d(name, Flags(SOUND_FLAGS_ONCE, listener), At(position), distance))
        HandleClose(sound);
}

// Moves the window up to the present and counts one impact. With `start` 0 and the clock at 7
// seconds, n is 4: one turn of the loop drops the oldest bucket, `start` becomes 1.5, n becomes 3,
// and the impact lands in the bucket just emptied.
void CountImpact() {
    SoundState& state = Sounds();
    double now = TriggerGetClock();
    // After 12 quiet seconds nothing old can count. The early restart also keeps n at 7 or less,
    // so the loop below turns at most four times however long the pause was.
    if (now - state.start >= WINDOW_RESET_BUCKETS * BUCKET_SECONDS) {
        std::fill(state.buckets, state.buckets + WINDOW_BUCKETS, 0u);
        state.total = 0;
        state.start = now;
        state.buckets[state.ring] += 1;
        state.total += 1;
        return;
    }
    uint32_t n = uint32_t((now - state.start) / BUCKET_SECONDS);
    while (n >= WINDOW_BUCKETS) {
        state.start += BUCKET_SECONDS;
        // The total gives up the bucket's count before the bucket is cleared; the other way round
        // it would never fall.
        state.total -= state.buckets[state.ring];
        state.buckets[state.ring] = 0;
        state.ring = (state.ring + 1) % WINDOW_BUCKETS;
        --n;
    }
    state.buckets[(state.ring + n) % WINDOW_BUCKETS] += 1;
    state.total += 1;
}

// One of the set bits of `bits` (not 0), at random.
uint32_t RandomBit(uint32_t bits) {
    uint32_t count = 0;
    // Each turn clears the lowest set bit, so the number of turns is the number of bits.
    for (uint32_t rest = bits; rest; rest &= rest - 1)
        ++count;
    // A single bit needs no choice and uses up no random number.
    if (count > 1) {
        for (uint32_t skip = RandomGet() % count; skip; --skip)
            bits &= bits - 1;
    }
    // Keeps only the lowest set bit. From 0x2A with one bit skipped, 0x28 remains and the result
    // is 0x08.
    return bits & (~bits + 1);
}

}  // namespace

// Builds the table and resets the hit window, so a second start carries no counts over from the
// first.
void AvSoundStartup() {
    SoundState& state = Sounds();
    SoundTableBuild(&state.impactTable, AV_IMPACT_SOUND_ROW_COUNT, AvImpactSoundRows());
    std::fill(state.buckets, state.buckets + WINDOW_BUCKETS, 0u);
    state.ring = 0;
    state.total = 0;
    state.start = 0;
}

void AvSoundShutdown() {
    SoundState& state = Sounds();
    SoundTableFree(&state.impactTable);
    state.files.Clear();
}

const wchar_t* AvSoundFindImpactFile(uint32_t group, uint32_t bit) {
    return SoundTableFind(Sounds().impactTable, group, bit);
}

// Picks one of the model's files for the key at random, or returns null if there are none. The
// shared array must be empty on entry and is emptied again before returning, which keeps the
// assertion true for the next call.
const wchar_t* AvSoundPickModelFile(HModel model, uint32_t key) {
    TArray<const wchar_t*>& files = Sounds().files;
    ASSERT_MSG(!files.Count(), "!s_reusableFileArray.Count()");
    ModelGetSoundFiles(model, key, &files);
    const wchar_t* chosen = nullptr;
    if (files.Count())
        chosen = files.Count() == 1 ? files[0] : files[RandomGet() % files.Count()];
    files.SetCount(0);
    return chosen;
}

// Unlike PlayOnce, this hands the sound to the caller, who closes the handle.
HSound AvSoundPlay(const wchar_t* name, const Vec3& position, bool listener) {
    return SndPlay3d(name, Flags(SOUND_FLAGS_ONCE, listener), At(position), 0);
}

// `size` selects one of six keys. A null model, a size of 6 or more, or a model without files for
// the key all give null.
HSound AvSoundPlayModelSound(HModel model, uint32_t size, const Vec3& position, bool listener) {
    if (!model || size >= sizeof(MODEL_SOUND_KEYS) / sizeof(MODEL_SOUND_KEYS[0]))
        return nullptr;
    const wchar_t* name = AvSoundPickModelFile(model, MODEL_SOUND_KEYS[size]);
    return name ? AvSoundPlay(name, position, listener) : nullptr;
}

void AvSoundPlayEffect(uint32_t effect, const Vec3& position, bool listener) {
    ASSERT_MSG(effect < SOUND_EFFECTS, "effect < SOUND_EFFECTS");
    PlayOnce(IdName(EFFECT_FILES[effect]), position, 0, listener);
}

// Tile and step types count from 1, and step 0 is taken as step 2. Tile 12, step 0, foot 1 becomes
// tile 2, step 2 and index 20 + 2 + 1 = 23, which is 0x3634ED43. Returns 0 when the index lies
// past the table.
uint32_t AvSoundFootstepKey(uint32_t foot, uint32_t step, uint32_t tile) {
    ASSERT_MSG(tile, "tileType");
    if (!step)
        step = 2;
    if (tile == FOOTSTEP_TILE_TYPES)
        tile = 2;
    // The 64-bit sum keeps huge tile or step values from wrapping round to a valid index.
    uint64_t index = 20ull * (tile - 1) + 2ull * (step - 1) + foot;
    return index < sizeof(FOOTSTEP_KEYS) / sizeof(FOOTSTEP_KEYS[0]) ? FOOTSTEP_KEYS[index] : 0;
}

void AvSoundPlayFootstep(HModel model, uint32_t foot, uint32_t step, uint32_t tile, const Vec3& position,
                         bool listener) {
    uint32_t key = AvSoundFootstepKey(foot, step, tile);
    const wchar_t* name = key && model ? AvSoundPickModelFile(model, key) : nullptr;
    if (name)
        PlayOnce(name, position, 0, listener);
}

// The order of FOLEY_BITS decides, not the size of the bit: set 0 with bits 0x42 matches 0x2
// before 0x40 and gives 230040. Returns 0 for an unknown set or when no bit matches.
uint32_t AvSoundArmorFoleyFile(uint32_t set, uint32_t targetBits) {
    if (set > 1)
        return 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (targetBits & FOLEY_BITS[i])
            return FOLEY_FILES[set][i];
    }
    return 0;
}

void AvSoundPlayArmorFoley(uint32_t set, uint32_t targetBits, const Vec3& position, bool listener) {
    int32_t quality = SndGetQuality();
    // Below quality 1 nobody's armour is heard, at 1 only the listener's own, and from 2 on
    // everyone's.
    if (quality < 1 || (!listener && quality < 2))
        return;
    if (uint32_t file = AvSoundArmorFoleyFile(set, targetBits))
        PlayOnce(IdName(file), position, 0, listener);
}

// Every result is a valid index into the class tables. Types 7 and 13 share class 10, and types
// not listed become class 3, which has no default file and so depends on the impact table.
uint32_t AvSoundGetSoundClass(uint32_t damageType) {
    switch (damageType) {
    case 3: return 9;
    case 4: return 12;
    case 5: return 13;
    case 6: return 8;
    case 7: return 10;
    case 8: return 14;
    case 11: return 11;
    case 13: return 10;
    default: return 3;
    }
}

// `soundClass` must be below SOUND_CLASSES, because it indexes DEFAULT_FILES unchecked;
// AvSoundPlayImpact sees to that. The result may lie in IdName's buffer, so it must be used before
// the next IdName call.
const wchar_t* AvSoundImpactFile(HModel model, uint32_t soundClass, uint32_t bit) {
    if (soundClass) {
        if (const wchar_t* name = AvSoundFindImpactFile(soundClass, bit))
            return name;
        return DEFAULT_FILES[soundClass] ? IdName(DEFAULT_FILES[soundClass]) : nullptr;
    }
    uint32_t position = MathHighBitPos(bit);
    if (model && position < 10) {
        // The two keys for the body part come before the generic one, and the first key with any
        // file wins.
        for (uint32_t key : {CLASS0_KEYS[position][0], CLASS0_KEYS[position][1], CLASS0_GENERIC_KEY}) {
            if (const wchar_t* name = AvSoundPickModelFile(model, key))
                return name;
        }
    }
    if (const wchar_t* name = AvSoundFindImpactFile(CLASS0_TABLE_GROUP, bit))
        return name;
    return nullptr;
}

void AvSoundPlayImpact(HModel model, uint32_t soundClass, uint32_t targetBits, const Vec3& position, float distance,
                       bool flag1, bool flag2, bool listener) {
    // Classes past the table come from data: they sound as class 0 does.
    if (soundClass >= SOUND_CLASSES)
        soundClass = 0;
    // Counted before the test below, so the sixteenth impact can already set off the crowd. Silent
    // impacts count too.
    CountImpact();
    // The crowd sound is started before the impact's own name is looked up, since both may use the
    // same name buffer. The random draw comes last and is made only when the class has a crowd
    // file.
    if (Sounds().total >= CROWD_IMPACTS && CROWD_FILES[soundClass] && RandomGet() % CROWD_CHANCE == 0)
        PlayOnce(IdName(CROWD_FILES[soundClass]), position, distance, false);
    ASSERT_MSG(targetBits, "targets");
    const wchar_t* name = AvSoundImpactFile(model, soundClass, RandomBit(targetBits));
    if (!name)
        return;
    HSound sound = SndPlay3d(name, Flags(SOUND_FLAGS_SCRIPTED, listener), At(position), distance);
    if (!sound)
        return;
    // Script values need the handle, so they are set before the sound is detached and the handle
    // closed.
    if (flag1)
        SndSetScriptValue(sound, SCRIPT_IMPACT_FLAG1, 1);
    if (flag2)
        SndSetScriptValue(sound, SCRIPT_IMPACT_FLAG2, 1);
    SndDetach(sound);
    HandleClose(sound);
}

void AvSoundPlayScriptedHit(uint32_t soundClass, uint32_t targetBits, int32_t value, const Vec3& position,
                            bool listener) {
    HSound sound = SndPlay3d(IdName(SCRIPTED_HIT_FILE), Flags(SOUND_FLAGS_SCRIPTED, listener), At(position), 0);
    if (!sound)
        return;
    SndSetScriptValue(sound, SCRIPT_SOUND_CLASS, int32_t(soundClass));
    SndSetScriptValue(sound, SCRIPT_HIT_VALUE, value);
    // Sends the position of the highest target bit, where AvSoundPlayImpact picks one of the bits
    // at random.
    SndSetScriptValue(sound, SCRIPT_TARGET_BIT, int32_t(MathHighBitPos(targetBits)));
    SndDetach(sound);
    HandleClose(sound);
}

void AvSoundPlayProjectile(float flightSeconds, const Vec3& from, const Vec3& to, bool listener) {
    // Nine tenths of the way to the target: a flight from x 0 to x 100 sounds at x 90.
    Vec3 at = {from.x + 0.9f * (to.x - from.x), from.y + 0.9f * (to.y - from.y), from.z + 0.9f * (to.z - from.z)};
    HSound sound = SndPlay3d(IdName(PROJECTILE_FILE), Flags(SOUND_FLAGS_SCRIPTED, listener), At(at), 0);
    if (!sound)
        return;
    float ms = std::trunc((flightSeconds - 0.22f) * 1000.0f);
    // Keeps the time between 100 ms and a value that fits an int32_t, since converting a larger
    // float is undefined. A flight of 0.3 seconds leaves about 80 ms and is raised to 100. With
    // the arguments in this order, not-a-number also ends as 100.
    SndSetScriptValue(sound, SCRIPT_FLIGHT_MS, int32_t(std::max(100.0f, std::min(ms, 2.0e9f))));
    SndDetach(sound);
    HandleClose(sound);
}

// Gives the total as of the last impact. Old buckets are dropped only in CountImpact, so the
// number does not fall merely because time passes.
uint32_t AvSoundTestImpactCount() {
    return Sounds().total;
}
