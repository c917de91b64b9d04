// Writes the post-processing pass materials as C++ source into the file OUTPUT, from the shader
// text in the folder SHADER-FOLDER (see postprocmatpack.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "postprocmat/postprocmatpack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: kv_postprocmatgen SHADER-FOLDER OUTPUT\n");
        return 2;
    }
    std::string folder = argv[1];
    auto readText = [&folder](const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    std::vector<PostProcMatBlob> blobs;
    std::string error;
    if (!PostProcMatPack(readText, &blobs, &error)) {
        fprintf(stderr, "postprocmatgen: %s\n", error.c_str());
        return 1;
    }
    std::string source = PostProcMatSource(blobs);
    std::ofstream output(argv[2], std::ios::binary);
    output << source;
    return output.good() ? 0 : 1;
}
