// Implements meshreduceadj.h: welding by a one-dimensional spatial hash and side lookups.
#include "engine/services/meshreduce/meshreduceadj.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "engine/services/meshreduce/meshreducemap.h"

namespace {

struct WeldedPosition {
    float x, y, z;
    int32_t key;
    int32_t firstUse;  // head of this position's vertex list in the use array, -1 when empty
    int32_t nextInCell; // next welded position filed under the same cell key, -1 at the end
    uint32_t count;
};

struct WeldUse {
    uint16_t vertex;
    int32_t next;
};

struct CellChain {
    int32_t head;
    int32_t tail;
};

// The low 32 bits of the truncated coordinate sum over the cell size. Sums too large for 64 bits
// saturate instead of converting out of range.
int32_t CellKey(float x, float y, float z, float cellSize) {
    float cell = ((y + x) + z) / cellSize;
    if (!(cell == cell))
        return 0;
    if (cell >= 9.2e18f)
        return int32_t(uint32_t(uint64_t(INT64_MAX)));
    if (cell <= -9.2e18f)
        return int32_t(uint32_t(uint64_t(INT64_MIN)));
    return int32_t(uint32_t(uint64_t(int64_t(cell))));
}

// The directed sides of a mesh filed by their start, each start's sides sorted by end and then by
// triangle: the first triangle to use a side is the first of its run. Ends and starts are the
// numbers `idOf` gives the vertex indices (vertex indices themselves, or welded positions).
class CSideTable {
public:
    template <class IdOf>
    CSideTable(uint32_t idCount, uint32_t indexCount, const uint16_t* indices, IdOf idOf)
        : m_first(size_t(idCount) + 1, 0), m_sides(indexCount) {
        for (uint32_t i = 0; i < indexCount; ++i)
            ++m_first[idOf(indices[i]) + 1];
        for (uint32_t id = 0; id < idCount; ++id)
            m_first[id + 1] += m_first[id];
        std::vector<uint32_t> fill(m_first.begin(), m_first.end() - 1);
        for (uint32_t t = 0; t < indexCount / 3; ++t) {
            for (uint32_t k = 0; k < 3; ++k) {
                uint32_t start = idOf(indices[3 * t + k]), end = idOf(indices[3 * t + (k + 1) % 3]);
                m_sides[fill[start]++] = uint64_t(end) << 32 | t;
            }
        }
        for (uint32_t id = 0; id < idCount; ++id)
            std::sort(m_sides.begin() + m_first[id], m_sides.begin() + m_first[id + 1]);
    }

    // The first triangle with the side from `start` to `end`, or -1.
    int32_t Owner(uint32_t start, uint32_t end) const {
        auto first = m_sides.begin() + m_first[start], last = m_sides.begin() + m_first[start + 1];
        auto at = std::lower_bound(first, last, uint64_t(end) << 32);
        if (at == last || uint32_t(*at >> 32) != end)
            return -1;
        return int32_t(uint32_t(*at));
    }

    // Whether two triangles, or one twice, use some side.
    bool HasRepeats() const {
        for (size_t id = 0; id + 1 < m_first.size(); ++id)
            for (uint32_t i = m_first[id] + 1; i < m_first[id + 1]; ++i)
                if (m_sides[i] >> 32 == m_sides[i - 1] >> 32)
                    return true;
        return false;
    }

private:
    std::vector<uint32_t> m_first;
    std::vector<uint64_t> m_sides;
};

const float* PositionOf(const void* vertices, uint32_t stride, uint32_t vertex) {
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(vertices) + size_t(stride) * vertex);
}

}  // namespace

bool MeshReduceBuildAdjacency(uint32_t stride, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                              const uint16_t* indices, float weldDistance, MeshReduceAdjacency* result) {
    ASSERT_MSG(stride >= 3 * sizeof(float), "vertexSize >= sizeof(Coord3f)");
    ASSERT_MSG(indexCount % 3 == 0, "indexCount % 3 == 0");
    ASSERT_MSG(vertexCount && vertices, "vertexCount && vertex");
    ASSERT_MSG(indexCount && indices, "indexCount && index");
    ASSERT_MSG(result, "result");
    ASSERT_MSG(vertexCount <= 0xFFFF, "vertexCount <= 0xFFFF");

    // Per call, never process-wide: expansion also runs on the download's background pass.
    float weldSq = weldDistance * weldDistance;
    float cellSize = 10 * weldDistance;

    std::vector<WeldedPosition> positions;
    positions.reserve(vertexCount);
    std::vector<WeldUse> uses(vertexCount);
    std::vector<int32_t> indexMap(vertexCount);
    CMeshKeyMap cells(vertexCount);
    std::vector<CellChain> chains;
    chains.reserve(vertexCount);

    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, PositionOf(vertices, stride, v), sizeof(p));
        int32_t key = CellKey(p[0], p[1], p[2], cellSize);
        int32_t found = -1;
        for (int64_t probe = int64_t(key) - 1; probe <= int64_t(key) + 1 && found < 0; ++probe) {
            int32_t chain = cells.Find(uint64_t(uint32_t(int32_t(probe))), -1);
            if (chain < 0)
                continue;
            for (int32_t w = chains[size_t(chain)].head; w >= 0; w = positions[size_t(w)].nextInCell) {
                const WeldedPosition& at = positions[size_t(w)];
                float dx = p[0] - at.x, dy = p[1] - at.y, dz = p[2] - at.z;
                if (dx * dx + dy * dy + dz * dz <= weldSq) {
                    found = w;
                    break;
                }
            }
        }
        if (found < 0) {
            found = int32_t(positions.size());
            positions.push_back({p[0], p[1], p[2], key, -1, -1, 0});
            int32_t chain = cells.Find(uint64_t(uint32_t(key)), -1);
            if (chain < 0) {
                chain = int32_t(chains.size());
                chains.push_back({found, found});
                cells.Add(uint64_t(uint32_t(key)), chain);
            } else {
                positions[size_t(chains[size_t(chain)].tail)].nextInCell = found;
                chains[size_t(chain)].tail = found;
            }
        }
        // A newly welded vertex goes in front, so a run lists its vertices in decreasing order.
        WeldedPosition& at = positions[size_t(found)];
        uses[v] = {uint16_t(v), at.firstUse};
        at.firstUse = int32_t(v);
        ++at.count;
        indexMap[v] = found;
    }
    ASSERT_MSG(indexMap.size() == vertexCount, "indexMap->Count() == vertexCount");
    ASSERT_MSG(uses.size() == vertexCount, "useArray->Count() == vertexCount");

    // The first triangle to use a directed side owns it.
    for (uint32_t i = 0; i < indexCount; ++i)
        ASSERT_MSG(indices[i] < vertexCount, "index < vertexCount");
    CSideTable weldedSides(uint32_t(positions.size()), indexCount, indices,
                           [&](uint16_t v) { return uint32_t(indexMap[v]); });
    CSideTable indexSides(vertexCount, indexCount, indices, [](uint16_t v) { return uint32_t(v); });

    result->m_indexAdj.SetCount(indexCount);
    result->m_sharedAdj.SetCount(indexCount);
    for (uint32_t t = 0; t < indexCount / 3; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t a = indices[3 * t + k], b = indices[3 * t + (k + 1) % 3];
            result->m_sharedAdj[3 * t + k] = weldedSides.Owner(uint32_t(indexMap[b]), uint32_t(indexMap[a]));
            result->m_indexAdj[3 * t + k] = indexSides.Owner(b, a);
        }
    }

    result->m_sharedGroups.SetCount(0);
    for (const WeldedPosition& at : positions) {
        if (at.count < 2)
            continue;
        result->m_sharedGroups.Add(uint16_t(at.count));
        for (int32_t u = at.firstUse; u >= 0; u = uses[size_t(u)].next)
            result->m_sharedGroups.Add(uses[size_t(u)].vertex);
    }
    return weldedSides.HasRepeats();
}
