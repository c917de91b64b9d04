// The byte-array source writer of dx9ssource.h.
#include "dx9s/dx9ssource.h"

#include <cstdint>
#include <cstdio>

std::string Dx9sByteArraySource(const std::string& name, const std::string& bytes) {
    std::string source = "const uint8_t " + name + "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char number[8];
        // The cast through uint8_t keeps bytes from 0x80 up positive where char is signed: 0xFF
        // prints as "255,", which with its terminator fits the buffer.
        snprintf(number, sizeof(number), "%u,", unsigned(uint8_t(bytes[i])));
        source += (i % 20 ? " " : "\n    ") + std::string(number);
    }
    return source + "\n};\n";
}
