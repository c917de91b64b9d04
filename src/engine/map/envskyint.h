// The sky's inner steps shared by its source files: the materials of both domes and the shader
// programs and constants they read.
#pragma once

#include "engine/map/envsky.h"

// Device capability bits the sky reads: all of the first make shader materials usable; the second
// prefers material programs over compiled material data.
const uint32_t ENV_SKY_CAPS_SHADERS = 0x808000;
const uint32_t ENV_SKY_CAPS_PROGRAMS = 0x200;

// Creates the six programs and fetches the constants' ids.
void EnvSkyCreatePrograms(EnvSky* sky);
// Gives both domes the materials of the shown settings (sorted and cut).
void EnvSkyBuildMaterials(EnvSky* sky, const EnvWeightList& weights);
// The cached texture of `name`, or null.
HGrTexture EnvSkyFindCached(const EnvSky* sky, const wchar_t* name);
