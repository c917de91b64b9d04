// Packs the footprints' bumped material from its shader text: material data ("AMAT" with a "GRMT"
// header and a "DX9S" chunk of one technique of one pass) drawing the print texture as a dent lit
// in the frame each vertex carries (ground normal, side and back vectors), assembled by our own
// assembler. The generator writes it as the C++ source the program is built with; tests pack again
// and compare with what was committed.
#pragma once

#include <string>
#include <vector>

#include "dx9s/dx9sgen.h"

// The one blob, the bumped material; `readText` gives the text of a shader file of tools/footmat by
// name. False with a message when the shader does not assemble.
bool FootMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error);

// The C++ source of client/agentview/avfootmatdata.cpp holding `blobs`.
std::string FootMatSource(const std::vector<CppByteArray>& blobs);
