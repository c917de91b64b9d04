// Generated C++ source of byte blobs: the built-in material data our tools assemble is committed as
// arrays the program is built with.
#pragma once

#include <string>

// The definition "const uint8_t NAME[] = {...};" of `bytes`, twenty numbers a line.
std::string Dx9sByteArraySource(const std::string& name, const std::string& bytes);
