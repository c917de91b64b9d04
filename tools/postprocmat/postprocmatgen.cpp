// Writes the post-processing pass materials as C++ source into the file OUTPUT, from the shader
// text in the folder SHADER-FOLDER (see postprocmatpack.h).
#include "postprocmat/postprocmatpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_postprocmatgen", PostProcMatPack, PostProcMatSource);
}
