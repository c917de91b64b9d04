// Packs the built-in shader materials of models and their glow program from the shader text of
// tools/modelshader. Each material becomes material data ("AMAT" with a "GRMT" header and a "DX9S"
// chunk of one technique of one pass: our pixel shader over the layers, a generated vertex shader
// lighting the vertices); the glow program is the pixel shader's tokens alone. The generator writes
// the result as the C++ source the program is built with; tests pack again and compare with what
// was committed.
#pragma once

#include <string>
#include <vector>

#include "dx9s/dx9sgen.h"

// The materials in the order of EMdlShaderMaterial (engine/model/mdlshader.h), then the glow
// program; `readText` gives the text of a shader file of tools/modelshader by name. False with a
// message when a shader does not assemble.
bool ModelShaderPack(const Dx9sReadText& readText, std::vector<CppByteArray>* blobs, std::string* error);

// The C++ source of engine/model/mdlshaderdata.cpp holding `blobs`.
std::string ModelShaderSource(const std::vector<CppByteArray>& blobs);
