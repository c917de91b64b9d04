// Writes the footprints' bumped material as C++ source into the file OUTPUT, from the shader text
// in the folder SHADER-FOLDER (see footmatpack.h).
#include "footmat/footmatpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_footmatgen", FootMatPack, FootMatSource);
}
