// Assembler of the Direct3D 9 shader text our built-in materials are written in: pixel shader 1.1
// and vertex shader 1.1, the instructions, declarations and modifiers those materials use. It
// turns the text into the shader tokens a DX9S chunk or a material program carries, so that the
// program itself never assembles anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tokens of `text`, version token first and end token last; false with a message naming the
// line when the text holds anything this assembler does not know.
bool Dx9sAssemble(const std::string& text, std::vector<uint32_t>* tokens, std::string* error);

// The tokens as little-endian bytes: a material program's data.
std::string Dx9sTokenBytes(const std::vector<uint32_t>& tokens);
