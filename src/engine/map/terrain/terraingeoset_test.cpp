// The geoset queries against shapely: the triangles under random discs and quadrilaterals, from
// full-resolution tiles and from drawn meshes; the stamp that spares a rebuild.
#include "engine/map/terrain/terrainquery.h"

#include "engine/map/terrain/chunklod.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terrainupdate.h"
#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace {

typedef std::array<float, 6> FlatTriangle;   // x, y of three corners, sorted

FlatTriangle Flat(float ax, float ay, float bx, float by, float cx, float cy) {
    std::array<std::pair<float, float>, 3> p = {{{ax, ay}, {bx, by}, {cx, cy}}};
    std::sort(p.begin(), p.end());
    return {p[0].first, p[0].second, p[1].first, p[1].second, p[2].first, p[2].second};
}

// The triangles of a geoset, and whether all are wound alike.
std::vector<FlatTriangle> GeosetTriangles(HGrGeoset geoset, bool* oneWinding) {
    std::vector<FlatTriangle> out;
    *oneWinding = true;
    if (!geoset)
        return out;
    const CIGrGeosetData* data = IGrGeosetGet(geoset)->m_data;
    const float* v = reinterpret_cast<const float*>(data->m_vertices);
    for (uint32_t t = 0; t + 2 < data->m_vertexCount; t += 3) {
        const float* a = v + 3 * t;
        const float cross = (a[3] - a[0]) * (a[7] - a[1]) - (a[4] - a[1]) * (a[6] - a[0]);
        *oneWinding = *oneWinding && cross < 0;
        out.push_back(Flat(a[0], a[1], a[3], a[4], a[6], a[7]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

class TerrainGeosetTest : public ::testing::Test {
protected:
    void SetUp() override {
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 1);
        m_terrain = TerrainNew({0, -3072.0f * 3, 3072.0f * 3, 0}, 0);
        MapGrid* heights = &m_terrain->mapMgr.heights;
        for (uint32_t y = 0; y <= heights->dims[1]; ++y) {
            for (uint32_t x = 0; x <= heights->dims[0]; ++x) {
                const float h = -300.0f * std::sin(float(x) * 0.11f) * std::cos(float(y) * 0.07f);
                std::memcpy(MapGridElement(heights, x, y), &h, sizeof(h));
            }
        }
        HeightGridComputeAllBounds(&m_terrain->mapMgr);
    }
    void TearDown() override {
        HandleCloseSafe(m_geoset);
        TerrainDestroy(m_terrain);
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 2);
    }

    // Candidates of every chunk: the drawn mesh of built chunks, else both triangles of each tile.
    void AddCandidates(std::ostringstream* lines) {
        const MapRect& w = m_terrain->worldRect;
        for (uint32_t cy = 0; cy < 3; ++cy) {
            for (uint32_t cx = 0; cx < 3; ++cx) {
                const TerrainChunk* chunk = ChunkStoreGet(&m_terrain->chunkStore, cx, cy);
                if (chunk)
                    AddMesh(chunk, lines);
                else
                    AddTiles(cx, cy, lines);
            }
        }
        (void)w;
    }

    void AddTiles(uint32_t cx, uint32_t cy, std::ostringstream* lines) {
        for (uint32_t r = 32 * cy; r < 32 * cy + 32; ++r) {
            for (uint32_t c = 32 * cx; c < 32 * cx + 32; ++c) {
                const float x0 = 96.0f * float(c), x1 = x0 + 96.0f, y1 = -96.0f * float(r), y0 = y1 - 96.0f;
                for (const FlatTriangle& t : {Flat(x0, y1, x1, y1, x0, y0), Flat(x1, y1, x1, y0, x0, y0)}) {
                    *lines << "G " << x0 << " " << y0 << " " << x1 << " " << y1;
                    AddLine(t, lines);
                }
            }
        }
    }

    void AddMesh(const TerrainChunk* chunk, std::ostringstream* lines) {
        const ChunkTriTables& tri = ChunkTriTablesGet();
        static uint16_t indices[3 * 2048];
        const ChunkChain& chain = chunk->indexBox->chain;
        for (uint32_t i = 0; i < chain.count; ++i) {
            const uint32_t n = ChunkEmitBoxTriangles(chunk, ChainGet(&chain, i), indices);
            for (uint32_t k = 0; k < n; k += 3) {
                float p[6];
                for (uint32_t j = 0; j < 3; ++j) {
                    const uint8_t* v = tri.vertex[indices[k + j]];
                    p[2 * j] = chunk->origin[0] + 96.0f * v[0];
                    p[2 * j + 1] = chunk->origin[1] - 96.0f * v[1];
                }
                *lines << "M";
                AddLine(Flat(p[0], p[1], p[2], p[3], p[4], p[5]), lines);
            }
        }
    }

    void AddLine(const FlatTriangle& t, std::ostringstream* lines) {
        for (float f : t)
            *lines << " " << f;
        *lines << "\n";
        m_candidates.push_back(t);
    }

    // Runs random discs and quadrilaterals and compares each geoset with shapely's choice.
    void CompareWithShapely(uint32_t seed) {
        std::ostringstream lines;
        lines.precision(9);
        AddCandidates(&lines);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-500.0f, 9700.0f), size(5.0f, 700.0f), angle(0, 6.2831853f);
        std::vector<std::vector<FlatTriangle>> ours;
        for (int q = 0; q < 40; ++q) {
            const float x = across(random), y = -across(random);
            uint32_t stamp = 0, changed = 0;
            if (q % 2) {
                const float r = size(random);
                lines << "D " << x << " " << y << " " << r << "\n";
                TerrainQueryGeoset(m_terrain, {x, y, r}, &m_geoset, &stamp, &changed);
            } else {
                // A convex footprint: a rotated rectangle.
                const float a = angle(random), hw = size(random), hh = size(random);
                const float ux = std::cos(a), uy = std::sin(a);
                const Vec2 quad[4] = {{x - ux * hw + uy * hh, y - uy * hw - ux * hh},
                                      {x + ux * hw + uy * hh, y + uy * hw - ux * hh},
                                      {x + ux * hw - uy * hh, y + uy * hw + ux * hh},
                                      {x - ux * hw - uy * hh, y - uy * hw + ux * hh}};
                lines << "Q";
                for (const Vec2& p : quad)
                    lines << " " << p.x << " " << p.y;
                lines << "\n";
                TerrainQueryGeosetRect(m_terrain, quad, &m_geoset, &stamp, &changed);
            }
            EXPECT_EQ(1u, changed);
            bool oneWinding = false;
            ours.push_back(GeosetTriangles(m_geoset, &oneWinding));
            EXPECT_TRUE(oneWinding) << "query " << q;
        }
        const LinuxResult run =
            LinuxRun({"python3", "python3-shapely"},
                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/geosetref.py"), lines.str());
        ASSERT_EQ(0, run.exitCode) << run.err;
        std::istringstream answers(run.out);
        std::string line;
        uint32_t nonEmpty = 0;
        for (size_t q = 0; q < ours.size() && std::getline(answers, line); ++q) {
            std::istringstream ids(line);
            std::vector<FlatTriangle> expected;
            for (size_t i; ids >> i;)
                expected.push_back(m_candidates[i]);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected.size(), ours[q].size()) << "query " << q;
            EXPECT_TRUE(expected == ours[q]) << "query " << q;
            nonEmpty += !expected.empty();
        }
        EXPECT_GT(nonEmpty, 20u);
    }

    Terrain* m_terrain = nullptr;
    HGrGeoset m_geoset = nullptr;
    std::vector<FlatTriangle> m_candidates;
};

}  // namespace

TEST_F(TerrainGeosetTest, FullResolutionTilesMatchShapely) {
    // A live range without chunk records: every chunk answers from its tiles.
    const uint32_t all[4] = {0, 0, 3, 3};
    std::memcpy(m_terrain->update.range, all, sizeof(all));
    CompareWithShapely(3);
}

TEST_F(TerrainGeosetTest, DrawnMeshesMatchShapely) {
    TerrainUpdate(m_terrain, {500.0f, -500.0f, -2000.0f}, {0, 0, 0}, false);
    // Chunks finish on demand; build them all first so that the candidates are the final meshes.
    for (int guard = 0; m_terrain->tasks.total && guard < 100000; ++guard)
        TerrainRunTasks(&m_terrain->update, m_terrain, 5000);
    CompareWithShapely(4);
}

TEST_F(TerrainGeosetTest, TheStampSparesARebuildAndNothingLeavesNoGeoset) {
    const uint32_t all[4] = {0, 0, 3, 3};
    std::memcpy(m_terrain->update.range, all, sizeof(all));
    uint32_t stamp = 0, changed = 0;
    TerrainQueryGeoset(m_terrain, {1008.0f, -1008.0f, 10.0f}, &m_geoset, &stamp, &changed);
    EXPECT_EQ(1u, changed);
    ASSERT_NE(nullptr, m_geoset);
    EXPECT_EQ(6u, IGrGeosetGet(m_geoset)->m_data->m_vertexCount);
    const HGrGeoset first = m_geoset;
    TerrainQueryGeoset(m_terrain, {1008.0f, -1008.0f, 10.0f}, &m_geoset, &stamp, &changed);
    EXPECT_EQ(0u, changed);
    EXPECT_EQ(first, m_geoset);
    TerrainQueryGeoset(m_terrain, {-5000.0f, 5000.0f, 10.0f}, &m_geoset, &stamp, &changed);
    EXPECT_EQ(1u, changed);
    EXPECT_EQ(nullptr, m_geoset);
    EXPECT_EQ(0u, stamp);
}

TEST_F(TerrainGeosetTest, AHugeFootprintKeepsWhatSixteenBitIndicesReach) {
    const uint32_t all[4] = {0, 0, 3, 3};
    std::memcpy(m_terrain->update.range, all, sizeof(all));
    uint32_t stamp = 0, changed = 0;
    TerrainQueryGeoset(m_terrain, {4608.0f, -4608.0f, 3000.0f}, &m_geoset, &stamp, &changed);
    ASSERT_NE(nullptr, m_geoset);
    EXPECT_EQ(16383u, IGrGeosetGet(m_geoset)->m_data->m_vertexCount);
}
