// Packs the post-processing pass materials from their shader text: each pass becomes material
// data ("AMAT" with a "GRMT" header and a "DX9S" chunk of one technique "high" with one pass),
// its shaders assembled by our own assembler. The generator writes the result as the C++ source
// the program is built with; tests pack again and compare with what was committed.
#pragma once

#include <string>
#include <vector>

#include "dx9s/dx9sgen.h"

// The materials in the order of EPostProcMaterial (engine/services/postproc/postprocmat.h);
// `readText` gives the text of a shader file of tools/postprocmat by name. False with a message
// when a shader does not assemble.
bool PostProcMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error);

// The C++ source of engine/services/postproc/postprocmatdata.cpp holding `blobs`.
std::string PostProcMatSource(const std::vector<CppByteArray>& blobs);
