// What the files of the cut-scene script share (cinescript.h).
#pragma once

#include <cstdint>

#include "client/cinematic/cinescript.h"

// Parses `bytes` bytes at `data` into `script`'s records, scenes, position tokens and pool.
void ICineScriptParse(CineScript* script, uint32_t bytes, const uint8_t* data);

// The float in the bits of an argument, and the bits of a float.
float ICineFloat(uint32_t bits);
uint32_t ICineBits(float value);

// The camera's half of a skip: the start camera back, the tracks emptied.
void ICineCameraReset(CineScript* script);
