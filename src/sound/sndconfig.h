// The sound system's two profile files, read before it starts: the category profile (one section
// per category: its volume, occlusion level, voice limits, default type and 3D mode) and the
// reverb profile (one section per reverb environment, numbered in file order). Both are profile
// files; a missing file or key only logs, and values a category cannot use are logged and
// replaced. Game thread only.
#pragma once

#include <cstdint>

// Characters of a category name, terminator excluded.
const uint32_t SND_CATEGORY_NAME_CHARS = 7;

// One section of the category profile.
struct SndCategoryConfig {
    char name[SND_CATEGORY_NAME_CHARS + 1];  // 8-bit, padded with zero bytes
    int32_t volumeDb;
    int32_t effectsDb;
    int32_t minSounds;
    int32_t maxSounds;
    uint32_t soundType;  // 0..4
    uint32_t mode3d;     // 0 plain, 1 positional, 2 positional and movable
    int32_t solo;
    int32_t mute;
};

// One reverb environment: 23 words, integers and floats in the order of the profile's keys.
const uint32_t SND_ENVIRONMENT_WORDS = 23;
struct SndEnvironmentConfig {
    uint32_t words[SND_ENVIRONMENT_WORDS];
};

typedef void (*SndCategoryConfigProc)(const SndCategoryConfig& category, void* param);
typedef void (*SndEnvironmentConfigProc)(const SndEnvironmentConfig& environment, void* param);

// Reads the category profile `path` (a disk path or an archive file-id name) and calls `proc` for
// each usable section in file order; a name of eight or more characters is skipped with a log line.
// False, logged, when the file cannot be loaded.
bool SndConfigReadCategories(const wchar_t* path, SndCategoryConfigProc proc, void* param);

// Reads the reverb profile `path` and calls `proc` for each section in file order, keys missing
// from a section taking their defaults. False, logged, when the file cannot be loaded.
bool SndConfigReadEnvironments(const wchar_t* path, SndEnvironmentConfigProc proc, void* param);

// The environment of a section that sets no key.
void SndConfigDefaultEnvironment(SndEnvironmentConfig* environment);
