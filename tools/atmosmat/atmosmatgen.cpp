// Writes the water's and the sky's programs and compiled materials as C++ source into the file
// OUTPUT, from the shader text in the folder SHADER-FOLDER (see atmosmatpack.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "atmosmat/atmosmatpack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: kv_atmosmatgen SHADER-FOLDER OUTPUT\n");
        return 2;
    }
    std::string folder = argv[1];
    auto readText = [&folder](const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    std::vector<AtmosMatBlob> blobs;
    std::string error;
    if (!AtmosMatPack(readText, &blobs, &error)) {
        fprintf(stderr, "atmosmatgen: %s\n", error.c_str());
        return 1;
    }
    std::string source = AtmosMatSource(blobs);
    std::ofstream output(argv[2], std::ios::binary);
    output << source;
    return output.good() ? 0 : 1;
}
