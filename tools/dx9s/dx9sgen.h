// What the generators of built-in shading data share: reading and assembling their shader text,
// writing the result as C++ source of byte arrays the program is built with, and their main
// "TOOL SHADER-FOLDER OUTPUT".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Gives the text of a shader file by name.
using Dx9sReadText = std::function<std::string(const std::string&)>;

// The tokens of the shader file `file`; false with a message naming the file and line when it
// does not assemble.
bool Dx9sAssembleFile(const Dx9sReadText& readText, const std::string& file, std::vector<uint32_t>* tokens,
                      std::string* error);

// A named byte array for generated C++ source.
struct CppByteArray {
    std::string name;
    std::string bytes;
};

// Appends to `arrays` the material program `name`: the tokens of the shader file `file`. False with
// a message when it does not assemble.
bool Dx9sAddProgram(const Dx9sReadText& readText, const std::string& name, const std::string& file,
                    std::vector<CppByteArray>* arrays, std::string* error);

// A blank line, then `array` as the definition "const uint8_t NAME[] = {...};", twenty bytes a line.
std::string CppByteArraySource(const CppByteArray& array);

// The definitions of `arrays`, one after another.
std::string CppByteArraysSource(const std::vector<CppByteArray>& arrays);

// The table "const TYPE NAME = {...};" of one entry {array, sizeof(array)} per array of `arrays`.
std::string CppByteArrayTable(const std::string& type, const std::string& name,
                              const std::vector<CppByteArray>& arrays);

// A generated source file: `about` (comment lines on what it holds, ending "written by tools/TOOL
// from the shader text there:"), the command that writes it again with the generator of
// tools/TOOL into `output` (a path from the repository root), the include of `header`,
// `definitions` in an anonymous namespace, then `tables`.
std::string CppGeneratedSource(const std::string& about, const std::string& tool, const std::string& output,
                               const std::string& header, const std::string& definitions, const std::string& tables);

// Writes into OUTPUT the source `make` builds from the shader text in SHADER-FOLDER; `make` returns
// false with a message when it cannot.
int Dx9sGeneratorMain(int argc, char** argv, const char* tool,
                      const std::function<bool(const Dx9sReadText&, std::string* source, std::string* error)>& make);

// The same for a packer of blobs and the source writer of its blobs.
template <typename Blob>
int Dx9sGeneratorMain(int argc, char** argv, const char* tool,
                      bool (*pack)(const Dx9sReadText&, std::vector<Blob>*, std::string*),
                      std::string (*write)(const std::vector<Blob>&)) {
    return Dx9sGeneratorMain(argc, argv, tool,
                             [&](const Dx9sReadText& readText, std::string* source, std::string* error) {
                                 std::vector<Blob> blobs;
                                 if (!pack(readText, &blobs, error))
                                     return false;
                                 *source = write(blobs);
                                 return true;
                             });
}
