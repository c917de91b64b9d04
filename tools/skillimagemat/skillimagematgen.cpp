// Writes the skill image's icon materials as C++ source into the file OUTPUT, from the shader text
// in the folder SHADER-FOLDER (see skillimagematpack.h).
#include "skillimagemat/skillimagematpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_skillimagematgen", SkImageMatPack, SkImageMatSource);
}
