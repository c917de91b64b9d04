// Writes the built-in shader materials of models and their glow program as C++ source into the
// file OUTPUT, from the shader text in the folder SHADER-FOLDER (see modelshaderpack.h).
#include "modelshader/modelshaderpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_modelshadergen", ModelShaderPack, ModelShaderSource);
}
