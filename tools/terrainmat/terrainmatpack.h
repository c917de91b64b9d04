// Packs the terrain chunk materials from their shader text: the library materials (material data
// "AMAT" with a "GRMT" header, "GRSN" layers for devices without shaders and a "DX9S" chunk of one
// technique) and the tokens of the programs that program materials are made of, all assembled by
// our own assembler. The generator writes them as the C++ source the program is built with;
// tests pack again and compare with what was committed.
#pragma once

#include <string>
#include <vector>

#include "dx9s/dx9sgen.h"

// The blobs in the order of ETerrainMatBlob (engine/map/terrain/terrainmatdata.h); `readText`
// gives the text of a shader file of tools/terrainmat by name. False with a message when a shader
// does not assemble.
bool TerrainMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error);

// The C++ source of engine/map/terrain/terrainmatdata.cpp holding `blobs`.
std::string TerrainMatSource(const std::vector<CppByteArray>& blobs);
