// Writes the water's and the sky's programs and compiled materials as C++ source into the file
// OUTPUT, from the shader text in the folder SHADER-FOLDER (see atmosmatpack.h).
#include "atmosmat/atmosmatpack.h"
#include "dx9s/dx9samat.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_atmosmatgen",
                             [](const Dx9sReadText& readText, std::string* source, std::string* error) {
                                 std::vector<AtmosMatBlob> blobs;
                                 if (!AtmosMatPack(readText, &blobs, error))
                                     return false;
                                 *source = AtmosMatSource(blobs);
                                 return true;
                             });
}
