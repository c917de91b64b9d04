// Implements meshreduceadj.h: welding through a grid of nearby positions and side lookups in
// sorted runs.
#include "engine/services/meshreduce/meshreduceadj.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "engine/services/meshreduce/meshreducegrid.h"
#include "engine/services/meshreduce/meshreducework.h"

namespace {

const uint32_t NO_POSITION = UINT32_MAX;

// The low 32 bits of the truncated coordinate sum over the cell size. Sums too large for 64 bits
// saturate instead of converting out of range.
int32_t CellKey(const float p[3], float cellSize) {
    float cell = ((p[1] + p[0]) + p[2]) / cellSize;
    if (!(cell == cell))
        return 0;
    if (cell >= 9.2e18f)
        return int32_t(uint32_t(uint64_t(INT64_MAX)));
    if (cell <= -9.2e18f)
        return int32_t(uint32_t(uint64_t(INT64_MIN)));
    return int32_t(uint32_t(uint64_t(int64_t(cell))));
}

// The corner where side `side` (3t+k, from corner 3t+k) ends.
uint32_t NextCorner(uint32_t side) {
    return side % 3 == 2 ? side - 2 : side + 1;
}

const float* PositionOf(const void* vertices, uint32_t stride, uint32_t vertex) {
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(vertices) + size_t(stride) * vertex);
}

// The welder's arrays, kept from one build for the next.
struct MeshWeldWork {
    std::vector<uint32_t> firstVertex;  // per welded position, the vertex that made it
    std::vector<int32_t> keys;          // per welded position, its cell key
    CMeshWeldGrid grid;
};

// Welds each vertex, in input order, to the first welded position within the weld distance among
// those filed under its cell key minus one, the key and the key plus one, in this order and each
// key's positions in the order they were made; a vertex that finds none makes a new position.
// The grid only narrows the search: among the positions it finds, the one the key walk would reach
// first is taken.
uint32_t Weld(uint32_t stride, uint32_t vertexCount, const void* vertices, float weldDistance, MeshWeldWork* work,
              std::vector<uint32_t>* welded) {
    float weldSq = weldDistance * weldDistance;
    float cellSize = 10 * weldDistance;
    std::vector<uint32_t>& firstVertex = work->firstVertex;
    std::vector<int32_t>& keys = work->keys;
    CMeshWeldGrid& grid = work->grid;
    firstVertex.clear();
    keys.clear();
    firstVertex.reserve(vertexCount);
    keys.reserve(vertexCount);
    grid.Reset(vertexCount, weldDistance);
    welded->resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, PositionOf(vertices, stride, v), sizeof(p));
        int32_t key = CellKey(p, cellSize);
        uint32_t found = NO_POSITION, foundProbe = 3;
        grid.Near(p, [&](uint32_t at) {
            // Which of the three keys, wrapped as the 32-bit keys wrap, files this position.
            uint32_t probe = uint32_t(keys[at]) - uint32_t(key) + 1;
            if (probe > foundProbe || (probe == foundProbe && at > found))
                return;
            const float* q = PositionOf(vertices, stride, firstVertex[at]);
            float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
            if (dx * dx + dy * dy + dz * dz <= weldSq) {
                found = at;
                foundProbe = probe;
            }
        });
        if (found == NO_POSITION) {
            found = uint32_t(firstVertex.size());
            firstVertex.push_back(v);
            keys.push_back(key);
            grid.File(p);
        }
        (*welded)[v] = found;
    }
    return uint32_t(firstVertex.size());
}

// The sides of a mesh filed by their welded start, each start's sides ordered by their welded
// end and then by side number: the first side of a run with a given end belongs to the first
// triangle with that welded side, and so does the first of them that also has the given vertex
// indices. A side is its number 3t+k: it runs from index 3t+k to the next corner of triangle t.
class CSideRuns {
public:
    // Files the sides of the mesh whose vertices are welded to the `idCount` positions of `welded`.
    void Build(uint32_t idCount, uint32_t indexCount, const uint16_t* indices, const std::vector<uint32_t>* welded) {
        m_indices = indices;
        m_welded = welded;
        m_ends.resize(indexCount);
        for (uint32_t side = 0; side < indexCount; ++side)
            m_ends[side] = (*welded)[indices[NextCorner(side)]];
        // Two stable counting sorts, by end and then by start, leave each start's run ordered by
        // end and, among equal ends, by side number.
        m_byEnd.resize(indexCount);
        m_sides.resize(indexCount);
        CountingSort(idCount, indexCount, nullptr, m_byEnd.data(), [&](uint32_t side) { return m_ends[side]; });
        CountingSort(idCount, indexCount, m_byEnd.data(), m_sides.data(), [&](uint32_t side) { return Start(side); });
    }

    // The welded position where a side starts and where it ends.
    uint32_t Start(uint32_t side) const { return (*m_welded)[m_indices[side]]; }
    uint32_t End(uint32_t side) const { return m_ends[side]; }

    // The first triangle with a side from vertex `a` to vertex `b` (-1 when none), and the first
    // with a side between their welded positions in that direction (-1 when none).
    void Owners(uint32_t a, uint32_t b, int32_t* indexOwner, int32_t* weldedOwner) const {
        uint32_t start = (*m_welded)[a], end = (*m_welded)[b];
        const uint32_t* last = RunEnd(start);
        const uint32_t* at = FirstWithEnd(start, end);
        *indexOwner = *weldedOwner = -1;
        if (at == last || End(*at) != end)
            return;
        *weldedOwner = int32_t(*at / 3);
        for (; at != last && End(*at) == end; ++at) {
            if (m_indices[*at] == a && m_indices[NextCorner(*at)] == b) {
                *indexOwner = int32_t(*at / 3);
                return;
            }
        }
    }

    // Whether two triangles, or one twice, use some welded side.
    bool HasRepeats() const {
        for (size_t id = 0; id + 1 < m_first.size(); ++id)
            for (uint32_t i = m_first[id] + 1; i < m_first[id + 1]; ++i)
                if (End(m_sides[i]) == End(m_sides[i - 1]))
                    return true;
        return false;
    }

private:
    // Writes the sides of `from` (all sides in order when null) to `to`, ordered by `key`, a
    // position below `idCount`, and stable; m_first is left at the start of each key's run.
    template <class Key>
    void CountingSort(uint32_t idCount, uint32_t indexCount, const uint32_t* from, uint32_t* to, Key key) {
        m_first.assign(size_t(idCount) + 1, 0);
        for (uint32_t side = 0; side < indexCount; ++side)
            ++m_first[key(side) + 1];
        for (uint32_t id = 0; id < idCount; ++id)
            m_first[id + 1] += m_first[id];
        m_next.assign(m_first.begin(), m_first.end() - 1);
        for (uint32_t i = 0; i < indexCount; ++i) {
            uint32_t side = from ? from[i] : i;
            to[m_next[key(side)]++] = side;
        }
    }

    const uint32_t* RunEnd(uint32_t start) const { return m_sides.data() + m_first[start + 1]; }

    const uint32_t* FirstWithEnd(uint32_t start, uint32_t end) const {
        const uint32_t* first = m_sides.data() + m_first[start];
        const uint32_t* last = RunEnd(start);
        // Most runs hold the few sides of one vertex: counting the smaller ends there takes no
        // branch that a binary search would mispredict at nearly every step.
        const ptrdiff_t SHORT_RUN = 16;
        if (last - first <= SHORT_RUN) {
            ptrdiff_t below = 0;
            for (const uint32_t* at = first; at != last; ++at)
                below += End(*at) < end;
            return first + below;
        }
        return std::lower_bound(first, last, end, [&](uint32_t side, uint32_t value) { return End(side) < value; });
    }

    const uint16_t* m_indices = nullptr;
    const std::vector<uint32_t>* m_welded = nullptr;
    std::vector<uint32_t> m_first;
    std::vector<uint32_t> m_next;
    std::vector<uint32_t> m_ends;  // per side, its welded end
    std::vector<uint32_t> m_byEnd;
    std::vector<uint32_t> m_sides;
};

// One run {n, the n vertices in decreasing order} per welded position that n >= 2 vertices
// share, in the order the positions were made.
void ListGroups(uint32_t positionCount, const std::vector<uint32_t>& welded, std::vector<uint32_t>* runEnds,
                TArray<uint16_t>* groups) {
    std::vector<uint32_t>& runEnd = *runEnds;
    runEnd.assign(positionCount, 0);
    for (uint32_t position : welded)
        ++runEnd[position];
    uint32_t total = 0;
    for (uint32_t count : runEnd)
        total += count < 2 ? 0 : 1 + count;
    groups->SetCount(total);
    uint32_t at = 0;
    for (uint32_t& end : runEnd) {
        if (end < 2) {
            end = 0;
            continue;
        }
        (*groups)[at] = uint16_t(end);
        at += 1 + end;
        end = at;
    }
    // Filled from the back, a run lists its vertices in decreasing order.
    for (uint32_t v = 0; v < welded.size(); ++v) {
        uint32_t& end = runEnd[welded[v]];
        if (end)
            (*groups)[--end] = uint16_t(v);
    }
}

// The builder's arrays, kept from one build for the next.
struct MeshAdjacencyWork {
    std::vector<uint32_t> welded;  // per vertex, its welded position
    MeshWeldWork weld;
    CSideRuns sides;
    std::vector<uint32_t> runEnds;
};

}  // namespace

bool MeshReduceBuildAdjacency(uint32_t stride, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                              const uint16_t* indices, float weldDistance, MeshReduceAdjacency* result) {
    ASSERT_MSG(stride >= 3 * sizeof(float), "vertexSize >= sizeof(Coord3f)");
    ASSERT_MSG(indexCount % 3 == 0, "indexCount % 3 == 0");
    ASSERT_MSG(vertexCount && vertices, "vertexCount && vertex");
    ASSERT_MSG(indexCount && indices, "indexCount && index");
    ASSERT_MSG(result, "result");
    ASSERT_MSG(vertexCount <= 0xFFFF, "vertexCount <= 0xFFFF");
    for (uint32_t i = 0; i < indexCount; ++i)
        ASSERT_MSG(indices[i] < vertexCount, "index < vertexCount");

    // Owned for the call, never shared: expansion also runs on the download's background pass.
    TMeshWork<MeshAdjacencyWork> work;
    std::vector<uint32_t>& welded = work->welded;
    uint32_t positionCount = Weld(stride, vertexCount, vertices, weldDistance, &work->weld, &welded);

    // The first triangle to use a directed side owns it.
    CSideRuns& sides = work->sides;
    sides.Build(positionCount, indexCount, indices, &welded);
    result->m_indexAdj.SetCount(indexCount);
    result->m_sharedAdj.SetCount(indexCount);
    for (uint32_t side = 0; side < indexCount; ++side) {
        sides.Owners(indices[NextCorner(side)], indices[side], &result->m_indexAdj[side], &result->m_sharedAdj[side]);
    }

    ListGroups(positionCount, welded, &work->runEnds, &result->m_sharedGroups);
    return sides.HasRepeats();
}
