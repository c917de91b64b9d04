// What the archive writer stores and its crash test expects: the contents of each file in each
// round, made from the two numbers alone, with sizes from a few hundred bytes to about 60 KB and
// a mix of data that compresses and data that does not.
#pragma once

#include <cstdint>
#include <string>

const uint32_t ARCHWRITER_FILES = 8;            // file ids 1 to 8
const uint32_t ARCHWRITER_ROUND_FILE_ID = 1000;  // holds the round, 4 bytes little-endian

inline std::string ArchWriterContent(uint32_t fileId, uint32_t round) {
    uint32_t state = fileId * 2654435761u ^ round * 40503u ^ 0x9E3779B9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::string data(300 + next() % 60000, '\0');
    bool compressible = (fileId + round) % 2 == 0;
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(compressible ? "kestravel archive "[(i + round) % 18] ^ (i / 4096) : next());
    return data;
}
