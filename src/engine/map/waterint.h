// The water's record and the steps its update is made of, shared by the water's source files and
// its tests.
#pragma once

#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/map/water.h"

enum WaterTechnique : int32_t {
    WATER_TECHNIQUE_PATTERN,
    WATER_TECHNIQUE_NOISE,
    WATER_TECHNIQUE_PERTURBED,
    WATER_TECHNIQUE_FRESNEL,
    WATER_TECHNIQUE_SPECULAR,
    WATER_TECHNIQUE_NONE,
    WATER_TECHNIQUES = WATER_TECHNIQUE_NONE
};

enum WaterProgram : uint32_t {
    WATER_PROGRAM_VERTEX0,
    WATER_PROGRAM_VERTEX1,
    WATER_PROGRAM_PIXEL0,
    WATER_PROGRAM_PIXEL1,
    WATER_PROGRAMS
};

enum WaterConstant : uint32_t {
    WATER_CONSTANT_ABSORPTION,
    WATER_CONSTANT_FRESNEL,
    WATER_CONSTANT_PATTERN,
    WATER_CONSTANT_SPECULAR_COLOR,
    WATER_CONSTANTS
};

struct MapWater {
    uint32_t constants[WATER_CONSTANTS];
    bool constantsFetched;
    uint32_t allowed[WATER_TECHNIQUES];
    uint8_t color[4];  // of the colour texture: blue, green, red, alpha
    float radius;
    HGrMaterial material[WATER_NOISE_LAYERS];
    HGrModel model;
    TArray<wchar_t> noiseNames;  // 32 zero-terminated names one after another, or one empty name
    TArray<wchar_t> patternName;
    TArray<wchar_t> perturbationName;
    HGrMaterialProgram programs[WATER_PROGRAMS];
    int32_t reflectQuality;
    float level;
    int32_t technique;
    HGrTexture textureColor;
    HGrTexture textureFresnel;
    HGrTexture textureNoise[WATER_NOISE_LAYERS];
    HGrTexture texturePattern;
    HGrTexture texturePerturbation;
    HGrTexture textureReflection;
    Coord2u reflectionDims;
    HGrTexture textureSpecular;
    uint32_t visible;
};

// Device capability bits the choice of technique reads.
const uint32_t WATER_CAPS_PROGRAMS = 0x200;
const uint32_t WATER_CAPS_TEXTURE_STAGES = 0x8000;
const uint32_t WATER_CAPS_RENDER_TARGETS = 0x80000;
const uint32_t WATER_CAPS_DEPENDENT_READS = 0x800000;

// Which textures a technique reads.
bool WaterUsesReflection(int32_t technique);
bool WaterUsesColor(int32_t technique);
bool WaterUsesNoise(int32_t technique);
bool WaterUsesPerturbation(int32_t technique);
bool WaterUsesFresnel(int32_t technique);
bool WaterUsesSpecular(int32_t technique);

// Generated textures (watertex.cpp).
HGrTexture WaterCreateFresnelTexture();
HGrTexture WaterCreatePerturbationTexture();
HGrTexture WaterCreateSpecularTexture();
HGrTexture WaterCreateColorTexture(const uint8_t color[4]);
// The reflection texture's size for a screen of `screen` at `quality` (0 low, 1 high).
Coord2u WaterReflectionDims(const Coord2u& screen, int32_t quality);
// Recreates the reflection texture when the screen asks for another size; true when it did.
bool WaterRefreshReflection(MapWater* water);
// Releases every texture the technique does not read.
void WaterReleaseUnused(MapWater* water, int32_t technique);
void WaterReleaseTextures(MapWater* water);

// Materials and model (watermodel.cpp). The material of `technique` for noise layer `layer`
// (layer 0 for every technique but the noise one); null while a texture it reads is missing.
HGrMaterial WaterCreateMaterial(MapWater* water, int32_t technique, uint32_t layer);
void WaterReleaseMaterials(MapWater* water);
// Creates the programmable techniques' four programs that are missing.
void WaterCreatePrograms(MapWater* water);
void WaterBuildModel(MapWater* water);
void WaterReleaseModel(MapWater* water);

// The disc mesh's counts.
const uint32_t WATER_DISC_RINGS = 16;
const uint32_t WATER_DISC_RING_VERTICES = 24;
const uint32_t WATER_DISC_VERTICES = 1 + WATER_DISC_RINGS * WATER_DISC_RING_VERTICES;
const uint32_t WATER_DISC_INDICES = 2142;
struct WaterDiscVertex {
    float position[3];
    float normal[3];
};
void WaterBuildDisc(float radius, WaterDiscVertex* vertices, uint16_t* indices);

// The wave's module-wide clock, for tests.
void WaterTestResetClocks();
