// Packs the materials of the zones' cluster models from their shader text: the compiled materials
// (material data with a "DX9S" chunk of one technique "high" with one pass over the light map and
// the atlas) and the tokens of the two material programs, all assembled by our own assembler. The
// generator writes them as the C++ source the program is built with; tests pack again and compare
// with what was committed.
#pragma once

#include <string>
#include <vector>

#include "dx9s/dx9sgen.h"

// The blobs in the order of EZoneMatBlob (engine/map/zones/zonematdata.h); `readText` gives the
// text of a shader file of tools/zonemat by name. False with a message when a shader does not
// assemble.
bool ZoneMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error);

// The C++ source of engine/map/zones/zonematdata.cpp holding `blobs`.
std::string ZoneMatSource(const std::vector<CppByteArray>& blobs);
