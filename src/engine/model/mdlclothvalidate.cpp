// Implements mdlclothvalidate.h: an edge table with a chain per vertex, walked from the locked
// vertices.
#include "engine/model/mdlclothvalidate.h"

#include <unordered_map>
#include <vector>

#include "base/rtl/log.h"

namespace {

struct MdlClothEdge {
    uint16_t v0, v1;  // v0 < v1
    bool visited;
    int32_t nextAtV0;
    int32_t nextAtV1;
};

}  // namespace

bool MdlClothValidate(uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices, uint32_t lockCount) {
    // The counts come from downloaded records: a mesh the check cannot judge fails it.
    if (!indexCount || !indices || indexCount % 3 || !lockCount || lockCount > vertexCount)
        return false;
    std::vector<bool> used(vertexCount);
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount)
            return false;
        used[indices[i]] = true;
    }
    for (uint32_t v = 0; v < lockCount; ++v)
        if (!used[v])
            return false;

    std::vector<MdlClothEdge> edges;
    edges.reserve(indexCount);
    std::vector<int32_t> chain(vertexCount, -1);
    std::unordered_map<uint32_t, uint32_t> table;
    table.reserve(indexCount);
    for (uint32_t t = 0; t + 2 < indexCount; t += 3) {
        for (uint32_t k = 0; k < 3; ++k) {
            uint16_t a = indices[t + k], b = indices[t + (k + 1) % 3];
            uint16_t v0 = a < b ? a : b, v1 = a < b ? b : a;
            if (!table.emplace(uint32_t(v0) | uint32_t(v1) << 16, uint32_t(edges.size())).second)
                continue;
            // A new edge goes to the head of both its ends' chains.
            edges.push_back({v0, v1, false, chain[v0], chain[v1]});
            chain[v0] = chain[v1] = int32_t(edges.size() - 1);
        }
    }

    // Visited from each locked vertex; an explicit stack, since a cloth can be a long chain.
    std::vector<bool> visited(vertexCount);
    std::vector<uint16_t> stack;
    for (uint32_t lock = 0; lock < lockCount; ++lock) {
        if (visited[lock])
            continue;
        visited[lock] = true;
        stack.push_back(uint16_t(lock));
        while (!stack.empty()) {
            uint16_t v = stack.back();
            stack.pop_back();
            for (int32_t e = chain[v]; e >= 0;) {
                MdlClothEdge& edge = edges[size_t(e)];
                int32_t next = edge.v0 == v ? edge.nextAtV0 : edge.nextAtV1;
                if (!edge.visited) {
                    edge.visited = true;
                    uint16_t other = edge.v0 == v ? edge.v1 : edge.v0;
                    if (!visited[other]) {
                        visited[other] = true;
                        stack.push_back(other);
                    }
                }
                e = next;
            }
        }
    }
    for (const MdlClothEdge& edge : edges) {
        if (!edge.visited) {
            LogMsg(2, "Cloth edge (%u, %u) is not connected to a locked vertex.", unsigned(edge.v0),
                   unsigned(edge.v1));
            return false;
        }
    }
    return true;
}
