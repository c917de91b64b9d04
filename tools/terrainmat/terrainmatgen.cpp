// Writes the terrain chunk materials as C++ source into the file OUTPUT, from the shader text in
// the folder SHADER-FOLDER (see terrainmatpack.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "terrainmat/terrainmatpack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: kv_terrainmatgen SHADER-FOLDER OUTPUT\n");
        return 2;
    }
    std::string folder = argv[1];
    auto readText = [&folder](const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    std::vector<CppByteArray> blobs;
    std::string error;
    if (!TerrainMatPack(readText, &blobs, &error)) {
        fprintf(stderr, "terrainmatgen: %s\n", error.c_str());
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary);
    output << TerrainMatSource(blobs);
    return output.good() ? 0 : 1;
}
