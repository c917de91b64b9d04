// Implements the profile readers of sndconfig.h.
#include "sound/sndconfig.h"

#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/profile.h"
#include "base/rtl/str.h"
#include "sound/sndenv.h"
#include "sound/sndint.h"
#include "sound/sndsound.h"
#include "sound/sound.h"

namespace {

const uint32_t SOUND_TYPES = 5;
const uint32_t MODES_3D = 3;

// An id of 0 means the path is an ordinary one, which is logged as text; a path that names an
// archive file is logged by its number.
void LogLoadFailure(const char* what, const wchar_t* path) {
    uint32_t id = ExtractArchiveFileId(path, nullptr);
    if (id)
        LogMsg(2, "Sound: Failed to load %s init file %#08x", what, id);
    else
        LogMsg(2, "Sound: Failed to load %s init file %S", what, path);
}

// Returns a loaded profile whose handle the caller must close, or null. A null or empty path gives
// null without a log line; a file that does not load is logged and the empty profile is closed
// here.
HProfile OpenProfile(const char* what, const wchar_t* path) {
    if (!path || !path[0])
        return nullptr;
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        LogLoadFailure(what, path);
        HandleClose(profile);
        return nullptr;
    }
    return profile;
}

// Kinds of the reverb words, in record order.
enum WordKind { WORD_INT, WORD_FLOAT };
// One profile key and its defaults. Integer defaults are stored as floats too and cast back when
// read, which loses nothing: whole numbers of this size, such as -2602, are exact in a float.
struct EnvironmentKey {
    const wchar_t* key;
    WordKind kind;
    uint32_t values;  // a pan key holds three values
    float defaults[3];
};
// Row order is the layout of SndEnvironmentConfig: 17 keys of one word and two pan keys of three
// give 23 words, so RoomEffect is word 0, ReflectionsPan words 9 to 11 and ReverbPan words 18 to
// 20. A row moved or added in the middle shifts the words after it.
const EnvironmentKey ENVIRONMENT_KEYS[] = {
    {L"RoomEffect", WORD_INT, 1, {-1000}},
    {L"RoomEffectHF", WORD_INT, 1, {-100}},
    {L"RoomEffectLF", WORD_INT, 1, {0}},
    {L"RoomRolloffFactor", WORD_FLOAT, 1, {0.0f}},
    {L"DecayTime", WORD_FLOAT, 1, {1.49f}},
    {L"DecayHFRatio", WORD_FLOAT, 1, {0.83f}},
    {L"DecayLFRatio", WORD_FLOAT, 1, {1.0f}},
    {L"Reflections", WORD_INT, 1, {-2602}},
    {L"ReflectionsDelay", WORD_FLOAT, 1, {0.007f}},
    {L"ReflectionsPan", WORD_FLOAT, 3, {0.0f, 0.0f, 0.0f}},
    {L"EchoTime", WORD_FLOAT, 1, {0.25f}},
    {L"EchoDepth", WORD_FLOAT, 1, {0.0f}},
    {L"ModulationTime", WORD_FLOAT, 1, {0.25f}},
    {L"ModulationDepth", WORD_FLOAT, 1, {0.0f}},
    {L"Reverb", WORD_INT, 1, {200}},
    {L"ReverbDelay", WORD_FLOAT, 1, {0.011f}},
    {L"ReverbPan", WORD_FLOAT, 3, {1.0f, 0.0f, 0.0f}},
    {L"EnvironmentDiffusion", WORD_FLOAT, 1, {0.0f}},
    {L"AirAbsorptionHF", WORD_FLOAT, 1, {-5.0f}},
};

// Copies the bits instead of converting the value: 1.0f becomes 0x3F800000, where a cast would
// give 1.
uint32_t FloatWord(float value) {
    uint32_t word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

// With a null profile the section is not looked at and the record is filled from the defaults
// alone. `word` runs on across the keys, while `index` starts again at 0 for each key and picks
// one of its values.
void ReadEnvironment(HProfile profile, const wchar_t* section, SndEnvironmentConfig* environment) {
    uint32_t word = 0;
    for (const EnvironmentKey& key : ENVIRONMENT_KEYS) {
        for (uint32_t index = 0; index < key.values; ++index, ++word) {
            if (key.kind == WORD_INT) {
                int32_t value = profile ? ProfileGetInt(profile, section, key.key, int32_t(key.defaults[index]), index)
                                        : int32_t(key.defaults[index]);
                environment->words[word] = uint32_t(value);
            } else {
                float value = profile ? ProfileGetFloat(profile, section, key.key, key.defaults[index], index)
                                      : key.defaults[index];
                environment->words[word] = FloatWord(value);
            }
        }
    }
}

}  // namespace

bool SndConfigReadCategories(const wchar_t* path, SndCategoryConfigProc proc, void* param) {
    HProfile profile = OpenProfile("category", path);
    if (!profile)
        return false;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const wchar_t* section = ProfileSectionEnumNext(sections)) {
        size_t length = StrLen(section);
        if (length > SND_CATEGORY_NAME_CHARS) {
            LogMsg(2, "Sound: Category name '%S' is longer than seven characters", section);
            continue;
        }
        // Zeroing the record both ends the name and pads it, since the loop below writes at most
        // seven of the eight bytes.
        SndCategoryConfig category = {};
        // Keys count only lower-case letters and digits; anything else becomes a byte they skip.
        for (size_t i = 0; i < length; ++i)
            category.name[i] = section[i] < 0x80 ? char(section[i]) : '?';
        category.volumeDb = ProfileGetInt(profile, section, L"Volume", 0, 0);
        category.effectsDb = ProfileGetInt(profile, section, L"Effects", -10000, 0);
        category.minSounds = ProfileGetInt(profile, section, L"MinSounds", 4, 0);
        category.maxSounds = ProfileGetInt(profile, section, L"MaxSounds", 8, 0);
        // A negative number in these two unsigned fields counts as a huge one, so the single upper
        // check below catches it as well; the cast in the log line shows it with its sign again.
        category.soundType = ProfileGetUnsigned(profile, section, L"SoundType", 0, 0);
        category.mode3d = ProfileGetUnsigned(profile, section, L"3DMode", 0, 0);
        category.solo = ProfileGetInt(profile, section, L"Solo", 0, 0);
        category.mute = ProfileGetInt(profile, section, L"Mute", 0, 0);
        // The type indexes the five type volumes and the mode a table of three: out of range, 0.
        if (category.soundType >= SOUND_TYPES) {
            LogMsg(2, "Sound: Category '%S' has sound type %d, not 0..4; using 0", section, int32_t(category.soundType));
            category.soundType = 0;
        }
        if (category.mode3d >= MODES_3D) {
            LogMsg(2, "Sound: Category '%S' has 3D mode %d, not 0..2; using 0", section, int32_t(category.mode3d));
            category.mode3d = 0;
        }
        // The record is a local of this pass, so `proc` must copy whatever it wants to keep.
        proc(category, param);
    }
    HandleClose(sections);
    HandleClose(profile);
    return true;
}

bool SndConfigReadEnvironments(const wchar_t* path, SndEnvironmentConfigProc proc, void* param) {
    HProfile profile = OpenProfile("eax", path);
    if (!profile)
        return false;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const wchar_t* section = ProfileSectionEnumNext(sections)) {
        SndEnvironmentConfig environment;
        ReadEnvironment(profile, section, &environment);
        proc(environment, param);
    }
    HandleClose(sections);
    HandleClose(profile);
    return true;
}

void SndConfigDefaultEnvironment(SndEnvironmentConfig* environment) {
    ReadEnvironment(nullptr, nullptr, environment);
}

// --- The sound API's loaders (sound.h) ---

namespace {

bool s_soloSeen = false;

// Sections whose names give the same key share one category, and the later one overwrites every
// value, defaults included: after [amb1] with MaxSounds=3 and [amb2] with MaxSounds=5 the category
// holds 5 and the name amb2.
void ApplyCategory(const SndCategoryConfig& config, void*) {
    SndCategory* category = SndCategoryGet(SndNameKey(config.name));
    category->m_volume = config.volumeDb;
    category->m_effects = config.effectsDb;
    category->m_minSounds = config.minSounds;
    category->m_maxSounds = config.maxSounds;
    category->m_limit = config.maxSounds;
    category->m_soundType = int32_t(config.soundType);
    category->m_3dMode = int32_t(config.mode3d);
    category->m_solo = config.solo;
    category->m_mute = config.mute;
    memcpy(category->m_name, config.name, sizeof(category->m_name));
    s_soloSeen |= config.solo != 0;
    category->UpdateLimit(s_soloSeen);
}

// The words are copied bit for bit, so the fields of SndEnvironment must follow the order of
// ENVIRONMENT_KEYS; the assertion can only check the size.
void AppendEnvironment(const SndEnvironmentConfig& config, void*) {
    static_assert(sizeof(SndEnvironment) == sizeof(config.words), "an environment is its 23 words");
    SndEnvironment environment;
    memcpy(&environment, config.words, sizeof(environment));
    SndEnvAppend(environment);
}

}  // namespace

void SndLoadConfig(const wchar_t* name) {
    // Without a profile, categories made on demand get the limits 4..12 of no-profile mode.
    SndCategorySetProfileLoaded(true);
    // The flag is raised before the read because ApplyCategory already asks for categories while
    // it runs, and is lowered again when the file did not load.
    if (!SndConfigReadCategories(name, ApplyCategory, nullptr))
        SndCategorySetProfileLoaded(false);
}

// Loads append, so the result 1 means that the table holds environments after a successful read,
// earlier ones included. A null name or a failed read gives 0 whatever the table holds.
uint32_t SndLoadReverbConfig(const wchar_t* name) {
    SndTypeScaleStart(SndGetTypeScale(SND_SCALE_REVERB), 1.0f, 0);
    if (!name || !SndConfigReadEnvironments(name, AppendEnvironment, nullptr))
        return 0;
    return SndEnvGetCount() ? 1 : 0;
}
