// Writes the water's and the sky's programs and compiled materials as C++ source into the file
// OUTPUT, from the shader text in the folder SHADER-FOLDER (see atmosmatpack.h).
#include "atmosmat/atmosmatpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_atmosmatgen", AtmosMatPack, AtmosMatSource);
}
