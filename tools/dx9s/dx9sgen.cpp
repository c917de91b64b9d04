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

bool Dx9sAddProgram(const Dx9sReadText& readText, const std::string& name, const std::string& file,
                    std::vector<CppByteArray>* arrays, std::string* error) {
    std::vector<uint32_t> tokens;
    if (!Dx9sAssembleFile(readText, file, &tokens, error))
        return false;
    arrays->push_back({name, Dx9sTokenBytes(tokens)});
    return true;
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

std::string CppByteArraysSource(const std::vector<CppByteArray>& arrays) {
    std::string source;
    for (const CppByteArray& array : arrays)
        source += CppByteArraySource(array);
    return source;
}

std::string CppByteArrayTable(const std::string& type, const std::string& name,
                              const std::vector<CppByteArray>& arrays) {
    std::string source = "const " + type + " " + name + " = {\n";
    for (const CppByteArray& array : arrays)
        source += "    {" + array.name + ", sizeof(" + array.name + ")},\n";
    return source + "};\n";
}

std::string CppGeneratedSource(const std::string& about, const std::string& tool, const std::string& output,
                               const std::string& header, const std::string& definitions, const std::string& tables) {
    return about + "//   scripts/wine-exec build/x86_64 build/x86_64/tools/" + tool + "/kv_" + tool + "gen.exe\n" +
           "//     Z:<repo>/tools/" + tool + " Z:<repo>/" + output + "\n" +
           "// Do not edit; change the shader text and run the command again.\n" + "#include \"" + header +
           "\"\n\nnamespace {\n" + definitions + "\n}  // namespace\n\n" + tables;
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
