#include "engine/model/mdldecompcloth.h"

#include <cstring>

#include "base/rtl/log.h"

bool MdlDecompCloths(const uint32_t header[2], const uint8_t*, TArray<uint8_t>*) {
    LogMsg(2, "MdlDecompCloths (interim) %u cloths refused", header[1]);
    return false;
}

namespace {

template <class T>
T Read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

}  // namespace

uint64_t MdlClothRecordBytes(const uint8_t* record) {
    uint64_t groups = Read<uint32_t>(record + 0);
    uint64_t transforms = Read<uint32_t>(record + 4);
    uint8_t flags = record[12];
    uint64_t sets = record[19];
    uint64_t vertices = Read<uint16_t>(record + 20);
    uint64_t indices = Read<uint32_t>(record + 22);
    uint64_t locks = Read<uint32_t>(record + 26);
    uint64_t attached = Read<uint32_t>(record + 30);
    uint64_t softLocks = Read<uint16_t>(record + 34);
    uint64_t edges = Read<uint16_t>(record + 36);
    uint64_t reducedEdges = Read<uint16_t>(record + 38);
    uint64_t reducedVertices = Read<uint16_t>(record + 40);
    uint64_t reducedIndices = Read<uint32_t>(record + 42);
    if (locks > vertices || reducedVertices > vertices)
        return 0;
    uint64_t transitions = (flags & 0x02) ? 0 : vertices - reducedVertices;
    uint64_t perVertexGroups = (flags & 0x40) ? vertices : locks;
    return 46 + 4 * groups + 4 * transforms + 4 * perVertexGroups + vertices * (12 + 8 * sets) + 2 * indices +
           36 * attached + 4 * softLocks + 8 * edges + 8 * reducedEdges + 2 * reducedIndices + 18 * transitions;
}
