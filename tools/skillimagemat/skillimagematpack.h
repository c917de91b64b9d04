// Packs the skill image's two icon materials from their shader text: material data ("AMAT" with a
// "GRMT" header, "GRSN" layers for devices without shaders and a "DX9S" chunk of one technique of
// one pass), the plain one drawing the border cell over the icon, the grey one the same over the
// icon's luminance dimmed by a fallback grey. The generator writes them as the C++ source the
// program is built with; tests pack again and compare with what was committed.
#pragma once

#include <string>
#include <vector>

#include "dx9s/dx9sgen.h"

// The blobs PLAIN and GREY; `readText` gives the text of a shader file of tools/skillimagemat by name.
// False with a message when a shader does not assemble.
bool SkImageMatPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error);

// The C++ source of ui/game/controls/gmctlskimagematdata.cpp holding `blobs`.
std::string SkImageMatSource(const std::vector<CppByteArray>& blobs);
