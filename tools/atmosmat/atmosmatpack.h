// Packs the water's and the sky's built-in shading data from their shader text: the material
// programs (a shader's tokens, with one constant name per register from c0 up) and the compiled
// materials (material data with a "DX9S" chunk of one technique "high" with one pass), every
// shader assembled by our own assembler. The generator writes the result as the C++ source the
// program is built with; tests pack again and compare with what was committed.
#pragma once

#include <string>
#include <vector>

#include "dx9s/dx9sgen.h"

struct AtmosMatBlob {
    std::string name;  // as the source names its array
    std::string bytes;
    std::vector<std::string> constants;  // a program's constant names, register by register
};

// The blobs in the order of EAtmosMaterial (engine/map/atmosmat.h); `readText` gives the text of a
// shader file of tools/atmosmat by name. False with a message when a shader does not assemble or
// a program's constants leave a register unnamed.
bool AtmosMatPack(const Dx9sReadText& readText, std::vector<AtmosMatBlob>* blobs, std::string* error);

// The C++ source of engine/map/atmosmatdata.cpp holding `blobs`.
std::string AtmosMatSource(const std::vector<AtmosMatBlob>& blobs);
