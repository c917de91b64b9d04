// Material constants: the per-draw parameters shaders name ("grHazeColor", "lightAmbient" ...),
// each turned into a small id that is the same for every material and device, so game code sets a
// value once per id and the back end binds it to whatever register a material gives that name.
// Ids count from 0 in the order names are first asked for and are never reused. Graphics thread only.
#pragma once

#include <cstdint>

// Callback slot 24: the id of constant `name` of `registers` four-float registers, made on first
// use. Asked again with another register count it warns and keeps the smaller count.
uint32_t IGrMaterialConstGet(const char* name, uint32_t registers);
// IGrMaterialConstGet with one register.
uint32_t GrMaterialConstGet(const char* name);
// Callback slot 25: the name of constant `id`, or "" when no constant has it.
const char* DdiMaterialConstName(uint32_t id);
