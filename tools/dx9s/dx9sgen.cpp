// The generator support of dx9sgen.h.
#include "dx9s/dx9sgen.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "dx9s/dx9sasm.h"

bool Dx9sAssembleFile(const Dx9sReadText& readText, const std::string& file, std::vector<uint32_t>* tokens,
                      std::string* error) {
    std::string message;
    if (Dx9sAssemble(readText(file), tokens, &message))
        return true;
    *error = file + ": " + message;
    return false;
}

std::string CppByteArraySource(const CppByteArray& array) {
    std::string source = "\nconst uint8_t " + array.name + "[] = {";
    for (size_t i = 0; i < array.bytes.size(); ++i) {
        char number[8];
        snprintf(number, sizeof(number), "%u,", unsigned(uint8_t(array.bytes[i])));
        source += (i % 20 ? " " : "\n    ") + std::string(number);
    }
    return source + "\n};\n";
}

int Dx9sGeneratorMain(int argc, char** argv, const char* tool,
                      const std::function<bool(const Dx9sReadText&, std::string* source, std::string* error)>& make) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s SHADER-FOLDER OUTPUT\n", tool);
        return 2;
    }
    const std::string folder = argv[1];
    auto readText = [&folder](const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    std::string source, error;
    if (!make(readText, &source, &error)) {
        fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary);
    output << source;
    return output.good() ? 0 : 1;
}
