// A stand-in of the outside path-finding library over a tiny mesh format of our own, for the
// adapter's tests. The mesh ("tok" data) is one convex polygon, counter-clockwise:
//   u32 vertex count (3..64), then x, y (i32) of each vertex, then the height plane
//   a, b, c (f32): height = a + b x + c y.
// Points inside or on the polygon are on the mesh (cell 0). A move is blocked by the first edge it
// leaves the polygon through, or by the edge whose line it runs along; a path runs straight from
// start to goal through their midpoint.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/map/pathengine/pathengineabi.h"

namespace {

struct Vertex {
    int64_t x;
    int64_t y;
};

class Shape final : public IPeShape {
public:
    void Destroy(uint32_t flags) override {
        if (flags & 1)
            delete this;
    }
};

class Obstruction final : public IPeObstruction {
public:
    explicit Obstruction(const int32_t edge[4]) { std::memcpy(m_edge, edge, sizeof(m_edge)); }
    void Destroy(uint32_t flags) override {
        if (flags & 1)
            delete this;
    }
    void GetEdge(int32_t edge[4]) override { std::memcpy(edge, m_edge, sizeof(m_edge)); }

private:
    int32_t m_edge[4];
};

class Path final : public IPePath {
public:
    explicit Path(std::vector<PePosition> positions) : m_positions(std::move(positions)) {}
    void Destroy(uint32_t flags) override {
        if (flags & 1)
            delete this;
    }
    uint32_t Size() override { return uint32_t(m_positions.size()); }
    const PePosition* Positions() override { return m_positions.data(); }

private:
    std::vector<PePosition> m_positions;
};

class Mesh final : public IPeMesh {
public:
    Mesh(std::vector<Vertex> polygon, const float plane[3]) : m_polygon(std::move(polygon)) {
        std::memcpy(m_plane, plane, sizeof(m_plane));
    }
    PePosition PositionFor(const int32_t point[3]) override {
        return {point[0], point[1], Inside(point[0], point[1]) ? 0 : -1};
    }
    float HeightAt(const PePosition& p) override { return m_plane[0] + m_plane[1] * float(p.x) + m_plane[2] * float(p.y); }
    void PrepareCollision(IPeShape*, const char* const*) override {}
    void PreparePaths(IPeShape*, const char* const*) override {}
    IPeObstruction* FirstCollision(IPeShape*, void*, const PePosition& start, int32_t x, int32_t y,
                                   int32_t* cell) override {
        if (Inside(x, y)) {
            *cell = 0;
            return nullptr;
        }
        // The edge whose line the segment crosses first on its way out; a move that runs along an
        // edge's line past its end is blocked by that edge.
        const size_t n = m_polygon.size();
        double best = 2.0;
        size_t hit = 0;
        for (size_t i = 0; i < n; ++i) {
            const Vertex& a = m_polygon[i];
            const Vertex& b = m_polygon[(i + 1) % n];
            const double before = Side(a, b, start.x, start.y), after = Side(a, b, x, y);
            if (before == 0 && after == 0) {
                best = 0;
                hit = i;
                break;
            }
            if (after >= 0 || before < 0)
                continue;
            const double t = before / (before - after);
            if (t < best) {
                best = t;
                hit = i;
            }
        }
        const Vertex& a = m_polygon[hit];
        const Vertex& b = m_polygon[(hit + 1) % n];
        const int32_t edge[4] = {int32_t(a.x), int32_t(a.y), int32_t(b.x), int32_t(b.y)};
        return new Obstruction(edge);
    }
    IPePath* FindShortestPath(IPeShape*, void*, const PePosition& start, const PePosition& goal) override {
        const PePosition middle = {int32_t((int64_t(start.x) + goal.x) / 2), int32_t((int64_t(start.y) + goal.y) / 2), 0};
        return new Path({start, middle, goal});
    }

private:
    // Twice the signed area of (a, b, p): positive on the inner side.
    static double Side(const Vertex& a, const Vertex& b, int64_t x, int64_t y) {
        return double((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x));
    }
    bool Inside(int64_t x, int64_t y) const {
        const size_t n = m_polygon.size();
        for (size_t i = 0; i < n; ++i) {
            if (Side(m_polygon[i], m_polygon[(i + 1) % n], x, y) < 0)
                return false;
        }
        return true;
    }

    std::vector<Vertex> m_polygon;
    float m_plane[3];
};

class Engine final : public IPeEngine {
public:
    explicit Engine(IPeErrorHandler* handler) : m_handler(handler) {}
    IPeShape* NewShape(int32_t count, const int32_t* coords) override {
        return count >= 3 && coords ? new Shape : nullptr;
    }
    IPeMesh* LoadMesh(const char* format, const void* data, uint32_t bytes, const char* const*) override {
        delete m_mesh;
        m_mesh = nullptr;
        const auto* at = static_cast<const uint8_t*>(data);
        uint32_t count = 0;
        if (std::strcmp(format, "tok") != 0 || bytes < 4) {
            m_handler->Handle("LoadMesh", "not a mesh", nullptr);
            return nullptr;
        }
        std::memcpy(&count, at, 4);
        if (count < 3 || count > 64 || bytes != 4 + 8 * count + 12) {
            m_handler->Handle("LoadMesh", "bad mesh data", nullptr);
            return nullptr;
        }
        std::vector<Vertex> polygon;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t xy[2];
            std::memcpy(xy, at + 4 + 8 * i, 8);
            polygon.push_back({xy[0], xy[1]});
        }
        float plane[3];
        std::memcpy(plane, at + 4 + 8 * count, 12);
        m_mesh = new Mesh(std::move(polygon), plane);
        return m_mesh;
    }
    void DiscardMesh() override {
        delete m_mesh;
        m_mesh = nullptr;
    }

private:
    IPeErrorHandler* m_handler;
    Mesh* m_mesh = nullptr;
};

}  // namespace

// Each caller gets an engine of its own, kept until the library goes.
extern "C" IPeEngine* __cdecl PathEngineStandInEntry(IPeErrorHandler* handler) {
    return new Engine(handler);
}
