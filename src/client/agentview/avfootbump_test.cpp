// Bumped footprints: the committed material is the shader text of tools/footmat packed again; the
// device's capability word chooses the bumped texture, material and 56-byte vertices, whose frame
// (ground normal, side and back vectors) numpy finds to be the print's own, scaled by the surface.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "client/agentview/avfootmatdata.h"
#include "client/agentview/avfootprint.h"
#include "client/agentview/avview_test.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtexture.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terrainmap.h"
#include "footmat/footmatpack.h"
#include "testkit/linux.h"

namespace {

// Bits 0x8000 and 0x800000 together. The first test's table shows that bumped prints need both,
// that bit 0x200 turns them off again, and that other bits such as 0x80000000 or 0x7F make no
// difference.
const uint32_t BUMP_CAPS = 0x808000;

// Reads one shader source of tools/footmat by running cat on its quoted path. A failed read is
// reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the caller
// then goes on with whatever text came back.
std::string FootMatText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/footmat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

// Hands FootMatText to the packer as its file reader and expects a single blob. A change to the
// shader text without regenerating the committed data fails here.
TEST(FootMatData, CommittedDataIsTheShaderTextPackedAgain) {
    std::vector<CppByteArray> blobs;
    std::string error;
    ASSERT_TRUE(FootMatPack(FootMatText, &blobs, &error)) << error;
    ASSERT_EQ(1u, blobs.size());
    // Both sides are compared as strings with an explicit length, so zero bytes inside the packed
    // material do not cut the comparison short.
    EXPECT_EQ(blobs[0].bytes, std::string(reinterpret_cast<const char*>(FOOT_MAT_BUMP.data), FOOT_MAT_BUMP.bytes));
}

// A bumped vertex as the back end reads it.
struct FootBumpTestVertex {
    // Fourteen floats without padding make the 56 bytes of format 309. The tests cast raw vertex
    // bytes to this struct, so the order and sizes of its fields must follow that format exactly.
    float position[3];
    float normal[3];
    float side[3];
    float back[3];
    float uv[2];
};

// Runs the footprint module on a test device whose capability word each case can set, and reads
// the resulting vertices back in the form a back end would receive.
class FootBumpTest : public AvTest {
protected:
    void TearDown() override {
        // The footprints go first, while the device they were started on still exists; the base
        // fixture is torn down last.
        FootprintShutdown();
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        m_ddi.Take();
        AvTest::TearDown();
    }
    // The footprints start again on a device of capability word `caps`.
    void StartOn(uint32_t caps) {
        // The module is shut down and started again around the change, so a new word takes effect
        // and the prints of an earlier case are gone. The device itself is created once per test
        // and reused.
        FootprintShutdown();
        if (!m_device)
            m_device = m_ddi.CreateDevice();
        // The word is stored for mode 0 and that mode is then selected; both must happen before
        // FootprintStartup for the restarted module to meet the new value.
        GrDeviceSetModeMetric(m_device, 0, GR_METRIC_CAPS, caps);
        GrDeviceSetMode(m_device, 0);
        FootprintStartup();
    }
    // Adds a print at plane 0 with height 0 given.
    static void Print(float x, float y, const Vec2& facing, float size, uint32_t kind) {
        FootprintAdd({{x, y}, 0, 0}, {x, y, 0}, facing, size, kind);
    }
    // The vertices of chunk (0, 0) as the back end pulls them.
    static std::vector<uint8_t> ChunkVertices(uint32_t* format, uint32_t* count) {
        // Without a chunk handle the result is empty and the two outputs keep their old values,
        // which is why callers start them at 0.
        HGrDynaset vertices = FootprintTestChunkVertices(0, 0);
        EXPECT_TRUE(vertices);
        if (!vertices)
            return {};
        auto* dynamic = static_cast<CIGrDynamic*>(IGrIdFromHandle(vertices, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC));
        *format = dynamic->GetVertexFvf();
        *count = dynamic->GetVertexCount();
        // Sized from the format the geometry reports, so the same helper serves the 20-byte plain
        // and the 56-byte bumped vertices.
        std::vector<uint8_t> bytes(size_t(*count) * GrFvfGetVertexSize(*format));
        std::vector<uint16_t> indices(dynamic->GetIndexCount());
        uint32_t transformed = 0;
        // Fill writes vertices and indices in one call, so the index buffer has to be given its
        // full size too, although only the vertices are returned.
        dynamic->Fill(*count, bytes.data(), *format, uint32_t(indices.size()), indices.data(), nullptr, nullptr,
                      &transformed, 0);
        return bytes;
    }
    static HGrTexture Texture(uint32_t fileId) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(fileId, name);
        return GrTextureCreateFromFile(name, 16);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

TEST_F(FootBumpTest, TheCapabilityWordChoosesBumpedPrints) {
    const struct {
        uint32_t caps;
        bool bump;
    } cases[] = {
        {0, false},        {0x8000, false},    {0x800000, false},       {BUMP_CAPS, true},
        {0x808200, false}, {0x80808000, true}, {0x808000 | 0x7F, true}, {0x200, false},
    };
    for (const auto& c : cases) {
        StartOn(c.caps);
        Print(500, 420, {1, 0}, 1.0f, 0);
        uint32_t format = 0, count = 0;
        std::vector<uint8_t> bytes = ChunkVertices(&format, &count);
        EXPECT_EQ(c.bump ? 309u : 257u, format) << std::hex << c.caps;
        EXPECT_EQ(c.bump ? 56u : 20u, GrFvfGetVertexSize(format));
        // The print covers x 493 to 507 and y 416.5 to 423.5. That lies within one 96-unit tile,
        // 480 to 576 by 384 to 480, and clear of its diagonal, so no cut adds to the four corners.
        EXPECT_EQ(4u, count);
        // Bumped prints draw the bumped texture through the built-in material.
        HGrTexture texture = Texture(c.bump ? 191423 : 87548);
        HGrMaterial expected = nullptr;
        if (c.bump) {
            expected = GrMaterialCreateFromData(FOOT_MAT_BUMP.bytes, FOOT_MAT_BUMP.data, 1, &texture, 0, nullptr, 0);
        } else {
            const uint32_t op = 14, layer = 0x180;
            expected = GrMaterialCreate(1, &texture, &op, &layer, nullptr, nullptr, 0x40, 4);
        }
        ASSERT_TRUE(FootprintTestMaterial());
        // Compares the underlying objects, not the handles: creating a material from the same
        // inputs is expected to yield the very object the module uses, which proves texture, data
        // and settings in one check.
        EXPECT_EQ(IGrMaterialGet(expected), IGrMaterialGet(FootprintTestMaterial())) << std::hex << c.caps;
        HandleClose(expected);
        HandleClose(texture);
        m_ddi.Take();
    }
}

// For each print "P nx ny nz fx fy size kind", then one "V" line per vertex with its normal, side and
// back vectors. Prints one line per print: "ok" or what failed.
const char* FOOT_FRAME_CHECK = R"(
import sys
import numpy as np
def check(n, f, s, kind, vertices):
    g = np.cross(n, np.cross(f, n))
    g = g / np.linalg.norm(g)
    side = np.cross(n, g) * 3.5 * s * (-1.0 if kind % 2 else 1.0)
    back = -g * 7.0 * s
    for vn, vs, vb in vertices:
        if not np.allclose(vn, n, atol=1e-6):
            return "normal %s, expected %s" % (vn, n)
        if not np.allclose(vs, side, atol=1e-4):
            return "side %s, expected %s" % (vs, side)
        if not np.allclose(vb, back, atol=1e-4):
            return "back %s, expected %s" % (vb, back)
        if abs(np.dot(vs, vb)) > 1e-3 or abs(np.dot(vs, vn)) > 1e-4 or abs(np.dot(vb, vn)) > 1e-4:
            return "frame not orthogonal"
    return "ok"
prints = []
for line in sys.stdin.read().split("\n"):
    f = line.split()
    if not f:
        continue
    v = [float.fromhex(x) for x in f[1:]]
    if f[0] == "P":
        prints.append((np.array(v[0:3]), np.array([v[3], v[4], 0.0]), v[5], int(v[6]), []))
    else:
        prints[-1][4].append((np.array(v[0:3]), np.array(v[3:6]), np.array(v[6:9])))
for n, f, s, kind, vertices in prints:
    print(check(n, f, s, kind, vertices))
)";

std::string FootBumpHex(float value) {
    // The %a form writes the float exactly, and Python's float.fromhex reads it back without
    // rounding, so the tolerances in the script cover only the frame's own arithmetic. The leading
    // space separates the fields.
    char text[48];
    std::snprintf(text, sizeof(text), " %a", double(value));
    return text;
}

// Gathers the vertices of four prints, one per kind with differing facings and sizes, as text
// lines and lets the script recompute each frame independently of the C++ code.
TEST_F(FootBumpTest, BumpedVerticesCarryThePrintsFrame) {
    StartOn(BUMP_CAPS);
    const struct {
        float x, y;
        Vec2 facing;
        float size;
        uint32_t kind;
    } prints[] = {
        {500, 420, {0.6f, 0.8f}, 1.0f, 0},
        {540, 440, {-0.28f, 0.96f}, 1.5f, 1},
        {600, 460, {0, -1}, 0.7f, 2},
        {660, 480, {-0.8f, -0.6f}, 2.0f, 3},
    };
    std::ostringstream input;
    // The prints share one chunk and their vertices are appended, so those from `seen` up to the
    // new count belong to the print just added.
    uint32_t seen = 0;
    for (const auto& p : prints) {
        Print(p.x, p.y, p.facing, p.size, p.kind);
        uint32_t format = 0, count = 0;
        std::vector<uint8_t> bytes = ChunkVertices(&format, &count);
        ASSERT_EQ(309u, format);
        ASSERT_GT(count, seen);
        const auto* vertices = reinterpret_cast<const FootBumpTestVertex*>(bytes.data());
        // Starts as straight up, which is negative z here, and is then replaced by the map's
        // normal at the print's position, the one the script expects in each vertex.
        Vec3 n = {0, 0, -1};
        MapGetSurfaceNormal({p.x, p.y, 0, nullptr}, 0, &n);
        input << "P" << FootBumpHex(n.x) << FootBumpHex(n.y) << FootBumpHex(n.z) << FootBumpHex(p.facing.x)
              << FootBumpHex(p.facing.y) << FootBumpHex(p.size) << " " << p.kind << "\n";
        for (uint32_t i = seen; i < count; ++i) {
            const FootBumpTestVertex& v = vertices[i];
            input << "V";
            for (const float* vector : {v.normal, v.side, v.back}) {
                for (uint32_t k = 0; k < 3; ++k)
                    input << FootBumpHex(vector[k]);
            }
            input << "\n";
            // Row 0 of the texture on the map's ordinary ground, the image of the kind's half.
            EXPECT_LE(v.uv[1], 0.5f);
            // Kinds 0 and 1 take their image from the right half of the texture, kinds 2 and 3
            // from the left. The bounds include 0.5 because the halves meet there.
            EXPECT_TRUE(p.kind < 2 ? v.uv[0] >= 0.5f : v.uv[0] <= 0.5f) << p.kind;
        }
        seen = count;
    }
    LinuxResult result =
        LinuxRun({"python3", "python3-numpy"}, "python3 -c " + LinuxQuote(FOOT_FRAME_CHECK), input.str());
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    uint32_t checked = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ("ok", line) << "print " << checked;
        ++checked;
    }
    // The loop above passes on empty output, so the number of answers is checked as well.
    EXPECT_EQ(4u, checked);
}

// Sets the tile type's flags before each print and compares the first new vertex with the
// level-ground frame times the factor. For flags 48 the factor 4 gives a side of -14 and a back of
// -28, with v starting at 0.5.
TEST_F(FootBumpTest, TheSurfaceScalesThePrintsFrameAndPicksItsRow) {
    StartOn(BUMP_CAPS);
    // Every tile of the test map is of the one tile type: its flags give the surface kind.
    TerrainMapMgr* tiles = &MapGetCurrent()->terrain->mapMgr;
    const struct {
        uint32_t surface;
        float factor;  // -1: no print
        float vTop;
    } cases[] = {
        {4, 1, 0},  {8, -1, 0}, {12, -1, 0}, {16, 4, 0},     {20, 1, 0},    {24, 0.1f, 0}, {28, -1, 0},
        {32, 1, 0}, {36, 1, 0}, {40, -1, 0}, {44, 0.15f, 0}, {48, 4, 0.5f}, {52, 1, 0},    {60, 1, 0},
    };
    float x = 500;
    for (const auto& c : cases) {
        TerrainMapMgrSetTileFlags(tiles, 1, &c.surface);
        TArray<uint32_t> prints;
        uint32_t before = 0, count = 0;
        // The count before the print serves twice: it must stay unchanged where the surface takes
        // no print, and otherwise it is the index of the print's first vertex.
        FootprintTestChunk(0, 0, &prints, &before);
        // Moves on even when no print follows, so each case has a spot of its own 20 units further
        // along x.
        x += 20;
        // Facing +x on level ground: the side vector is (0, -3.5), the back vector (-7, 0).
        Print(x, 420, {1, 0}, 1.0f, 0);
        uint32_t format = 0;
        if (c.factor < 0) {
            FootprintTestChunk(0, 0, &prints, &count);
            EXPECT_EQ(before, count) << c.surface;
            continue;
        }
        std::vector<uint8_t> bytes = ChunkVertices(&format, &count);
        // Must be an ASSERT: the next line reads the vertex at index `before`, which exists only
        // if the count grew.
        ASSERT_GT(count, before) << c.surface;
        const auto& v = reinterpret_cast<const FootBumpTestVertex*>(bytes.data())[before];
        EXPECT_FLOAT_EQ(-3.5f * c.factor, v.side[1]) << c.surface;
        EXPECT_FLOAT_EQ(-7.0f * c.factor, v.back[0]) << c.surface;
        EXPECT_FLOAT_EQ(c.vTop, v.uv[1]) << c.surface;
    }
    const uint32_t none = 0;
    // Clears the flags, so that the last case's surface kind does not stay on the map's tile type.
    TerrainMapMgrSetTileFlags(tiles, 1, &none);
}

}  // namespace
