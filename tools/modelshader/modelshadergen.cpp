// Writes the built-in shader materials of models and their glow program as C++ source into the
// file OUTPUT, from the shader text in the folder SHADER-FOLDER (see modelshaderpack.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "modelshader/modelshaderpack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: kv_modelshadergen SHADER-FOLDER OUTPUT\n");
        return 2;
    }
    std::string folder = argv[1];
    auto readText = [&folder](const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    std::vector<ModelShaderBlob> blobs;
    std::string error;
    if (!ModelShaderPack(readText, &blobs, &error)) {
        fprintf(stderr, "modelshadergen: %s\n", error.c_str());
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary);
    output << ModelShaderSource(blobs);
    return output.good() ? 0 : 1;
}
