// Vertex formats and their conversion, and the registries made at start-up: vertex-format fast
// paths, cloth vertex writers and font converters.
#include "engine/gr/grfvf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grcloth.h"
#include "engine/gr/grfontconv.h"
#include "testkit/death.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The 44 registered triples (destination, source, transform).
const uint32_t s_fastPaths[44][3] = {
    {0x0001, 0x0005, 0}, {0x0005, 0x0001, 0}, {0x0005, 0x0007, 1}, {0x0101, 0x0105, 0}, {0x0105, 0x0101, 0},
    {0x0105, 0x0105, 1}, {0x0101, 0x0103, 1}, {0x0105, 0x0107, 1}, {0x0301, 0x0305, 0}, {0x0305, 0x0301, 0},
    {0x0305, 0x0305, 1}, {0x0305, 0x0307, 1}, {0x0701, 0x0705, 0}, {0x0705, 0x0701, 0}, {0x0705, 0x0705, 1},
    {0x0705, 0x0707, 1}, {0x0F01, 0x0F05, 0}, {0x0F05, 0x0F01, 0}, {0x0F05, 0x0F05, 1}, {0x0F05, 0x0F07, 1},
    {0x0005, 0x0105, 0}, {0x0005, 0x0305, 0}, {0x0005, 0x0705, 0}, {0x0005, 0x0F05, 0}, {0x0005, 0x0107, 1},
    {0x0005, 0x0307, 1}, {0x0005, 0x0707, 1}, {0x0005, 0x0F07, 1}, {0x0705, 0x0105, 0}, {0x0705, 0x0305, 0},
    {0x0105, 0x0305, 0}, {0x0705, 0x0105, 1}, {0x0705, 0x0305, 1}, {0x0105, 0x0305, 1}, {0x0141, 0x0135, 0},
    {0x0341, 0x0335, 0}, {0x0341, 0x0337, 1}, {0x0343, 0x0337, 0}, {0x0741, 0x0735, 0}, {0x0741, 0x0737, 1},
    {0x0743, 0x0737, 0}, {0x0F41, 0x0F37, 1}, {0x0F43, 0x0F37, 0}, {0x0F41, 0x0F35, 0},
};

const uint32_t GROUPS = 6;

// Random vertices of `format`: floats in -1..1, group indices below GROUPS with stray high bits.
std::vector<uint8_t> RandomVertices(uint32_t format, uint32_t count, std::mt19937* random) {
    uint32_t size = GrFvfGetVertexSize(format);
    std::vector<uint8_t> bytes(size_t(size) * count);
    std::uniform_real_distribution<float> value(-1, 1);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* vertex = bytes.data() + size_t(i) * size;
        for (uint32_t at = 0; at < size; at += 4) {
            float f = value(*random);
            std::memcpy(vertex + at, &f, 4);
        }
        if (format & GR_FVF_GROUP) {
            uint32_t group = ((*random)() % GROUPS) | 0x300;
            std::memcpy(vertex + 12, &group, 4);
        }
    }
    return bytes;
}

std::vector<GrMatrix> RandomMatrices(std::mt19937* random) {
    std::uniform_real_distribution<float> value(-2, 2);
    std::vector<GrMatrix> matrices(256);
    for (GrMatrix& m : matrices) {
        for (auto& row : m.m) {
            for (float& f : row)
                f = value(*random);
        }
        m.flags = GR_MATRIX_ROTATE | GR_MATRIX_SCALE;
    }
    return matrices;
}

void ExpectGroupedTransformed(uint32_t destFormat, uint32_t sourceFormat) {
    std::mt19937 random(7);
    std::vector<uint8_t> source = RandomVertices(sourceFormat, 3, &random);
    std::vector<GrMatrix> matrices = RandomMatrices(&random);
    std::vector<uint8_t> dest(GrFvfGetVertexSize(destFormat) * 3);
    ConvertFvf(dest.data(), 0, destFormat, source.data(), sourceFormat, 3, matrices.data(), false);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint8_t* in = source.data() + i * GrFvfGetVertexSize(sourceFormat);
        GrVec3 p;
        uint32_t group;
        std::memcpy(&p, in, 12);
        std::memcpy(&group, in + 12, 4);
        GrVec3 expected = GrMatrixTransformPoint(matrices[group & 0xFF], p);
        GrVec3 actual;
        std::memcpy(&actual, dest.data() + i * GrFvfGetVertexSize(destFormat), 12);
        EXPECT_FLOAT_EQ(expected.x, actual.x);
        EXPECT_FLOAT_EQ(expected.z, actual.z);
    }
}

// Whether two converted vertices hold the same words, a NaN matching any NaN: which NaN comes out of
// an operation on two (an input's and one that infinities make) follows the operand order that each
// path's compiler picked.
bool SameVertex(const uint8_t* a, const uint8_t* b, uint32_t size) {
    for (uint32_t at = 0; at < size; at += 4) {
        float x, y;
        std::memcpy(&x, a + at, 4);
        std::memcpy(&y, b + at, 4);
        if (std::memcmp(a + at, b + at, 4) != 0 && !(std::isnan(x) && std::isnan(y)))
            return false;
    }
    return true;
}

}  // namespace

TEST(GrFvf, SizesFormatsAndPacking) {
    const struct {
        uint32_t format;
        uint32_t size;
    } sizes[] = {{0xF37, 84}, {0x135, 56}, {0x141, 32}, {0x109, 24}, {0x8001, 20}, {0x0, 0}};
    for (const auto& c : sizes)
        EXPECT_EQ(c.size, GrFvfGetVertexSize(c.format)) << std::hex << c.format;
    uint32_t size = 0;
    EXPECT_EQ(0x305u, GrFvfMake(1, 2, 1, &size));
    EXPECT_EQ(40u, size);
    EXPECT_EQ(0x3u, GrFvfMake(0, 0, 4, &size));
    EXPECT_EQ(16u, size);
    EXPECT_EQ(2u, GR_FVF_TEXCOORD_COUNT(0x305));
    EXPECT_EQ(8u, GR_FVF_TEXCOORD_COUNT(0x8001));

    const struct {
        float c;
        uint32_t byte;
    } bytes[] = {{-1, 0x00},
                 {-0.5f, 0x40},
                 {0, 0x80},
                 {0.5f, 0xBF},
                 {1, 0xFF},
                 // A NaN packs as zero, whatever its payload and sign; infinities as their bits fall.
                 {std::bit_cast<float>(0x7FD12345u), 0x80},
                 {std::bit_cast<float>(0xFF812345u), 0x80},
                 {std::numeric_limits<float>::infinity(), 0x00}};
    for (const auto& b : bytes)
        EXPECT_EQ(b.byte, GrFvfPackVector({0, 0, b.c}) & 0xFF) << b.c;
    EXPECT_EQ(0x008080FFu, GrFvfPackVector({0, 0, 1}));
    EXPECT_EQ(0x00FF8080u, GrFvfPackVector({1, 0, 0}));
}

TEST(GrFvf, FastPathsMatchTheGeneralPath) {
    std::mt19937 random(21);
    std::vector<GrMatrix> matrices = RandomMatrices(&random);
    const uint32_t COUNT = 17;
    for (const auto& path : s_fastPaths) {
        uint32_t dest = path[0];
        uint32_t source = path[1];
        uint32_t transform = path[2];
        SCOPED_TRACE(testing::Message() << std::hex << dest << " from " << source << " transform " << transform);
        EXPECT_TRUE(GrFvfTestHasFastPath(dest, source, transform));
        std::vector<uint8_t> input = RandomVertices(source, COUNT, &random);
        uint32_t size = GrFvfGetVertexSize(dest);
        // Written from vertex 2 of the buffer, with sentinels on both sides.
        std::vector<uint8_t> fast(size * (COUNT + 3), 0xAB);
        std::vector<uint8_t> general(size * COUNT, 0xCD);
        ConvertFvf(fast.data(), 2, dest, input.data(), source, COUNT, matrices.data(), transform != 0);
        GrFvfTestConvertGeneral(general.data(), dest, input.data(), source, COUNT, matrices.data(), transform != 0);
        EXPECT_EQ(0, std::memcmp(fast.data() + 2 * size, general.data(), general.size()));
        EXPECT_EQ(0xAB, fast[2 * size - 1]);
        EXPECT_EQ(0xAB, fast[(COUNT + 2) * size]);
    }
}

// Values at the edges of floating point in every element a fast path reads and in the matrices:
// signed zeros, denormals, infinities, NaNs and magnitudes whose products overflow, where a sum
// taken in another order or a lane that leaks into another shows. Each fast path keeps the
// general path's bytes for them too.
TEST(GrFvf, FastPathsMatchTheGeneralPathAtTheEdgesOfFloatingPoint) {
    const float INF = std::numeric_limits<float>::infinity();
    // One NaN payload, the one infinities make as well: NaNs then differ at most in their sign, which
    // a packed direction's byte does not hold.
    const float edges[] = {0.0f,  -0.0f,  1e-40f, -1e-40f, INF, -INF, std::numeric_limits<float>::quiet_NaN(),
                           3e38f, -3e38f, 1.0f,   -1.0f,   0.5f};
    const uint32_t EDGES = sizeof(edges) / sizeof(edges[0]);
    std::mt19937 random(33);
    std::vector<GrMatrix> matrices = RandomMatrices(&random);
    // Every group's matrix holds edge values as well, in other places.
    for (uint32_t g = 0; g < GROUPS; ++g) {
        matrices[g].m[g % 3][g % 4] = edges[(5 * g + 4) % EDGES];
        matrices[g].m[(g + 1) % 3][3] = edges[(3 * g + 7) % EDGES];
    }
    const uint32_t COUNT = 24;
    for (const auto& path : s_fastPaths) {
        SCOPED_TRACE(testing::Message() << std::hex << path[0] << " from " << path[1] << " transform " << path[2]);
        std::vector<uint8_t> input = RandomVertices(path[1], COUNT, &random);
        uint32_t sourceSize = GrFvfGetVertexSize(path[1]);
        for (uint32_t i = 0; i < COUNT; ++i) {
            for (uint32_t at = 0; at < sourceSize; at += 4) {
                if ((path[1] & GR_FVF_GROUP) && at == 12)
                    continue;
                if (random() % 3 == 0)
                    std::memcpy(&input[size_t(i) * sourceSize + at], &edges[random() % EDGES], 4);
            }
        }
        uint32_t size = GrFvfGetVertexSize(path[0]);
        std::vector<uint8_t> fast(size * COUNT);
        std::vector<uint8_t> general(size * COUNT);
        ConvertFvf(fast.data(), 0, path[0], input.data(), path[1], COUNT, matrices.data(), path[2] != 0);
        GrFvfTestConvertGeneral(general.data(), path[0], input.data(), path[1], COUNT, matrices.data(), path[2] != 0);
        for (uint32_t i = 0; i < COUNT; ++i)
            EXPECT_TRUE(SameVertex(fast.data() + i * size, general.data() + i * size, size)) << "vertex " << i;
    }
}

// NaNs of payloads of their own in the directions, beside infinities that make NaNs of their own
// against the matrices' zeros: which of the NaNs a sum keeps is the compiler's choice in either
// path, so every NaN component packs as zero does, on both.
TEST(GrFvf, EveryNaNPacksAsZeroOnEveryPath) {
    const float INF = std::numeric_limits<float>::infinity();
    const float specials[] = {std::bit_cast<float>(0x7FD12345u),
                              std::bit_cast<float>(0xFFE54321u),
                              std::bit_cast<float>(0x7F812345u),
                              std::numeric_limits<float>::quiet_NaN(),
                              INF,
                              -INF};
    std::mt19937 random(41);
    std::vector<GrMatrix> matrices = RandomMatrices(&random);
    for (uint32_t g = 0; g < GROUPS; ++g)
        matrices[g].m[g % 3][(g + 1) % 3] = 0.0f;
    const uint32_t COUNT = 64;
    for (const auto& path : s_fastPaths) {
        const uint32_t directions = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
        if (!(path[0] & GR_FVF_TANGENT_FRAME) || (path[1] & directions) != directions)
            continue;
        SCOPED_TRACE(testing::Message() << std::hex << path[0] << " from " << path[1] << " transform " << path[2]);
        const uint32_t sourceSize = GrFvfGetVertexSize(path[1]);
        const uint32_t size = GrFvfGetVertexSize(path[0]);
        const uint32_t frameIn = GrFvfGetVertexSize(path[1] & (GR_FVF_POSITION | GR_FVF_GROUP));
        const uint32_t frameOut = GrFvfGetVertexSize(path[0] & ~(GR_FVF_TANGENT_FRAME | GR_FVF_TEXCOORD_MASK));
        std::vector<uint8_t> input = RandomVertices(path[1], COUNT, &random);
        for (uint32_t i = 0; i < COUNT; ++i) {
            for (uint32_t at = frameIn; at < frameIn + 36; at += 4) {
                if (random() % 2)
                    std::memcpy(&input[size_t(i) * sourceSize + at], &specials[random() % std::size(specials)], 4);
            }
        }
        std::vector<uint8_t> fast(size * COUNT);
        std::vector<uint8_t> general(size * COUNT);
        ConvertFvf(fast.data(), 0, path[0], input.data(), path[1], COUNT, matrices.data(), path[2] != 0);
        GrFvfTestConvertGeneral(general.data(), path[0], input.data(), path[1], COUNT, matrices.data(), path[2] != 0);
        int nans = 0;
        for (uint32_t i = 0; i < COUNT; ++i) {
            const uint8_t* in = &input[size_t(i) * sourceSize];
            EXPECT_TRUE(SameVertex(&fast[i * size], &general[i * size], size)) << "vertex " << i;
            uint32_t group = 0;
            if (path[1] & GR_FVF_GROUP)
                std::memcpy(&group, in + 12, 4);
            const GrMatrix& m = matrices[group & 0xFF];
            const bool transformed = path[2] || ((path[1] & GR_FVF_GROUP) && !(path[0] & GR_FVF_GROUP));
            for (uint32_t k = 0; k < 3; ++k) {
                float v[3];
                std::memcpy(v, in + frameIn + 12 * k, 12);
                uint32_t word;
                std::memcpy(&word, &general[i * size + frameOut + 4 * k], 4);
                for (uint32_t r = 0; r < 3; ++r) {
                    // In double no product overflows, so a component is NaN there as it is in float.
                    double c = v[r];
                    if (transformed)
                        c = double(m.m[r][0]) * v[0] + double(m.m[r][1]) * v[1] + double(m.m[r][2]) * v[2];
                    if (std::isnan(c)) {
                        ++nans;
                        EXPECT_EQ(0x80u, (word >> (16 - 8 * r)) & 0xFF) << "vertex " << i << " direction " << k;
                    }
                }
            }
        }
        EXPECT_GT(nans, int(COUNT));
    }
}

TEST(GrFvf, FastPathsStayInsideTheirRun) {
    // The fast paths move sixteen bytes where a vertex goes on past an element. On guarded memory a
    // read past the last source vertex or a write past the last destination vertex faults; 16
    // vertices make every block a multiple of 16 bytes, so that it ends right at its guard page.
    std::mt19937 random(5);
    std::vector<GrMatrix> matrices = RandomMatrices(&random);
    const uint32_t COUNT = 16;
    for (const auto& path : s_fastPaths) {
        SCOPED_TRACE(testing::Message() << std::hex << path[0] << " from " << path[1] << " transform " << path[2]);
        std::vector<uint8_t> input = RandomVertices(path[1], COUNT, &random);
        std::vector<uint8_t> general(GrFvfGetVertexSize(path[0]) * COUNT);
        GrFvfTestConvertGeneral(general.data(), path[0], input.data(), path[1], COUNT, matrices.data(), path[2] != 0);
        MemTestUseGuardPages(true);
        void* source = MemAllocCopy(input.data(), input.size(), 0, __FILE__, __LINE__);
        void* dest = MemAlloc(general.size(), 0, __FILE__, __LINE__);
        ConvertFvf(dest, 0, path[0], source, path[1], COUNT, matrices.data(), path[2] != 0);
        EXPECT_EQ(0, std::memcmp(dest, general.data(), general.size()));
        MemFree(dest);
        MemFree(source);
        MemTestUseGuardPages(false);
    }
}

TEST(GrFvf, GeneralPathFillsMissingElementsAndKeepsOrder) {
    // P N T B +1 to P F +2 (no fast path): the frame is packed, the new set is zero.
    const float vertex[] = {1, 2, 3, 0, 0, 1, 1, 0, 0, 0, -1, 0, 0.25f, 0.75f};
    uint32_t out[3 + 3 + 4] = {};
    ConvertFvf(out, 0, 0x341, vertex, 0x135, 1, nullptr, false);
    EXPECT_EQ(0x008080FFu, out[3]);
    EXPECT_EQ(0x00FF8080u, out[4]);
    EXPECT_EQ(0x00800080u, out[5]);
    float uv[4];
    std::memcpy(uv, out + 6, sizeof(uv));
    EXPECT_EQ(0.25f, uv[0]);
    EXPECT_EQ(0.75f, uv[1]);
    EXPECT_EQ(0.0f, uv[2]);
    EXPECT_EQ(0.0f, uv[3]);

    // A source tangent frame never becomes a normal; a missing diffuse reads 0.
    const uint32_t framed[] = {0, 0, 0, 0x11223344, 0x55667788, 0x99AABBCC};
    float normal[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ConvertFvf(normal, 0, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_DIFFUSE, framed,
               GR_FVF_POSITION | GR_FVF_TANGENT_FRAME, 1, nullptr, false);
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(0.0f, normal[i]);

    // The same format without a transform copies every byte, group indices included.
    std::mt19937 random(3);
    std::vector<uint8_t> grouped = RandomVertices(0x337, 4, &random);
    std::vector<uint8_t> copy(grouped.size());
    ConvertFvf(copy.data(), 0, 0x337, grouped.data(), 0x337, 4, nullptr, false);
    EXPECT_EQ(grouped, copy);

    // A grouped source into an ungrouped destination is transformed even when not asked, by the
    // matrix of the group's low byte: P G N to P N through a fast path, P G +1 to P N through the
    // general path (looked up with the transform forced to 1, where none is registered).
    ExpectGroupedTransformed(0x5, 0x7);
    EXPECT_FALSE(GrFvfTestHasFastPath(0x101, 0x107, 1));
    ExpectGroupedTransformed(0x101, 0x107);
    // P N +2 to itself copies without a transform and uses row 11 with one.
    EXPECT_TRUE(GrFvfTestHasFastPath(0x305, 0x305, 1));
}

TEST(GrFvf, DepthsAndTextureCoordinates) {
    // Group values above 255 pick their plane by the whole value in the depth callback.
    struct {
        float p[3];
        uint32_t group;
    } vertices[2] = {{{1, 2, 3}, 0}, {{1, 2, 3}, 257}};
    std::vector<float> planes(4 * 258, 0);
    planes[0] = 1;
    planes[4 * 257 + 2] = 2;
    planes[4 * 257 + 3] = 1;
    float depths[2];
    GrFvfCalcVertexDepths(depths, vertices, 0x3, 2, planes.data());
    EXPECT_EQ(1.0f, depths[0]);
    EXPECT_EQ(7.0f, depths[1]);

    float uv[2][3 + 2] = {{0, 0, 0, 0.5f, 0.25f}, {0, 0, 0, 1, 1}};
    GrMatrix m;
    GrMatrixIdentity(&m);
    GrFvfTransformTexCoords(uv, 0, 0x101, 0, 2, m);  // identity without translation: untouched
    EXPECT_EQ(0.5f, uv[0][3]);
    m.m[0][3] = 0.5f;
    m.m[1][3] = 0.25f;
    GrFvfTransformTexCoords(uv, 1, 0x101, 0, 1, m);
    EXPECT_EQ(0.5f, uv[0][3]);
    EXPECT_EQ(1.5f, uv[1][3]);
    EXPECT_EQ(1.25f, uv[1][4]);
    m.flags = GR_MATRIX_SCALE;
    m.m[0][0] = 2;
    m.m[1][1] = 4;
    GrFvfTransformTexCoords(uv, 0, 0x101, 0, 1, m);
    EXPECT_EQ(1.5f, uv[0][3]);
    EXPECT_EQ(1.25f, uv[0][4]);
    GrFvfTransformTexCoords(uv, 0, 0x101, 0, 0, m);
    EXPECT_EQ(1.5f, uv[0][3]);
}

TEST(GrFvf, ClothWritersAreFoundByBothFields) {
    // (1, 1) and (2, 0) share a hash; the lookup compares the fields.
    const GrClothWriter* front2 = IGrClothFindWriter(2, 0);
    const GrClothWriter* back1 = IGrClothFindWriter(1, 1);
    ASSERT_NE(nullptr, front2);
    ASSERT_NE(nullptr, back1);
    EXPECT_EQ(2u, front2->key.texCoordCount);
    EXPECT_EQ(0u, front2->key.backSide);
    EXPECT_EQ(1u, back1->key.texCoordCount);
    EXPECT_EQ(nullptr, IGrClothFindWriter(5, 0));

    const GrVec3 position = {1, 2, 3};
    const GrVec3 normal = {0, -1, 0.5f};
    const float texCoords[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float out[10] = {};
    front2->write(out, &position, &normal, texCoords, 1);
    const float front[10] = {1, 2, 3, 0, -1, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(0, std::memcmp(front, out, sizeof(out)));
    IGrClothFindWriter(2, 1)->write(out, &position, &normal, texCoords, 1);
    EXPECT_EQ(0.0f, out[3]);
    EXPECT_EQ(1.0f, out[4]);
    EXPECT_EQ(-0.5f, out[5]);
}

TEST(GrFvf, FontConvertersApplyTheirEffects) {
    std::vector<uint32_t> ramp(FONT_RAMP_ENTRIES);
    for (uint32_t i = 0; i < FONT_RAMP_ENTRIES; ++i)
        ramp[i] = 0x10000 + i;
    // A 4x3 band: one full texel with a lighter neighbour below right.
    const uint8_t band[12] = {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 100, 0};
    uint16_t out[12];
    FontConverterFind(2, 0)->convert(out, 4, band, 4, 3, ramp.data());
    EXPECT_EQ(255u, out[5]);
    EXPECT_EQ(100u, out[10]);
    FontConverterFind(2, GR_FONT_SHADOW)->convert(out, 4, band, 4, 3, ramp.data());
    EXPECT_EQ(256u + 15 * 256 + 100, out[10]);  // 255 behind: blended row 15
    EXPECT_EQ(0u, out[0]);
    FontConverterFind(2, GR_FONT_SHADOW_UP_LEFT)->convert(out, 4, band, 4, 3, ramp.data());
    EXPECT_EQ(256u + 6 * 256 + 255, out[5]);  // 100 below right: row 6
    FontConverterFind(2, GR_FONT_OUTLINE)->convert(out, 4, band, 4, 3, ramp.data());
    EXPECT_EQ(256u + (355 / 32) * 256, out[6]);
    EXPECT_EQ(0u, out[3]);  // nothing near: the plain entry
    FontConverterFind(2, GR_FONT_BOLD)->convert(out, 4, band, 4, 3, ramp.data());
    EXPECT_EQ(255u, out[6]);
    uint32_t wide[12];
    FontConverterFind(4, GR_FONT_INVERT)->convert(wide, 4, band, 4, 3, ramp.data());
    EXPECT_EQ(0x10000u + 155, wide[10]);

    // Combinations nobody registered fall back to the plain converter with a warning.
    CTestLogCapture log;
    const struct {
        uint32_t size;
        uint32_t effects;
        const wchar_t* message;
    } misses[] = {{1, 0x08, L"FontConvert(): No converter available for effects 0x8"},
                  {2, 0x18, L"FontConvert(): No converter available for effects 0x18"},
                  {2, 0x09, L"FontConvert(): No converter available for effects 0x9"}};
    for (const auto& miss : misses) {
        const GrFontConverter* conv = FontConverterFind(miss.size, miss.effects);
        EXPECT_EQ(0u, conv->key.effects);
        EXPECT_EQ(miss.size, conv->key.texelSize);
        EXPECT_TRUE(log.Has(miss.message)) << miss.effects;
    }
    EXPECT_EQ(GR_FONT_INVERT, FontConverterFind(4, GR_FONT_INVERT | 0x2)->key.effects);  // bit 1 is not an effect
}

TEST(GrFvfDeathTest, TransformIntoAGroupedFormatAsserts) {
    uint8_t buffer[64] = {};
    GrMatrix m;
    GrMatrixIdentity(&m);
    EXPECT_ASSERTION(ConvertFvf(buffer, 0, 0x3, buffer, 0x3, 1, &m, true), "!transform || !(destFvf & GR_FVF_GROUP)");
    EXPECT_ASSERTION(GrFvfTransformTexCoords(buffer, 0, 0x101, 1, 1, m), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
}

// Transforms through group matrices and the packing of tangent frames against numpy, in single
// precision as the conversion computes them.
TEST(GrFvf, TransformAndPackingAgreeWithNumpy) {
    const uint32_t count = 64;
    const uint32_t source = 0x0337;  // P G N T B +2
    const uint32_t dest = 0x0341;  // P F +2, through the group's matrix
    const uint32_t sourceSize = GrFvfGetVertexSize(source);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<uint8_t> input(size_t(sourceSize) * count);
    std::vector<GrMatrix> matrices(4);
    std::ostringstream text;
    text.precision(9);
    for (GrMatrix& m : matrices) {
        for (auto& row : m.m)
            for (float& v : row)
                v = unit(random) * 0.5f;
        m.flags = GR_MATRIX_ROTATE;
        for (auto& row : m.m)
            for (float v : row)
                text << v << " ";
    }
    text << "\n";
    for (uint32_t i = 0; i < count; ++i) {
        float f[16];
        for (float& v : f)
            v = unit(random);
        uint32_t group = i % 4;
        uint8_t* p = &input[size_t(i) * sourceSize];
        std::memcpy(p, f, 12);
        std::memcpy(p + 12, &group, 4);
        std::memcpy(p + 16, f + 3, 9 * 4 + 16);
        text << group;
        for (int k = 0; k < 12; ++k)
            text << " " << f[k];
        text << "\n";
    }
    std::vector<uint8_t> out(size_t(GrFvfGetVertexSize(dest)) * count);
    ConvertFvf(out.data(), 0, dest, input.data(), source, count, matrices.data(), false);
    LinuxResult numpy = LinuxRun(
        {"python3", "python3-numpy"},
        "/usr/bin/python3 -c " +
            LinuxQuote("import sys, numpy as np\n"
                       "f = np.float32\n"
                       "lines = sys.stdin.read().split('\\n')\n"
                       "ms = np.array(lines[0].split(), dtype=f).reshape(4, 3, 4)\n"
                       "def pack(v):\n"
                       "    b = (v * f(0.4999995231628418) + f(1.5)).astype(f).view(np.uint32)\n"
                       "    b = (b >> 15) & 0xFF\n"
                       "    return int(b[0]) << 16 | int(b[1]) << 8 | int(b[2])\n"
                       "for line in lines[1:]:\n"
                       "    if not line.strip(): continue\n"
                       "    w = line.split()\n"
                       "    m = ms[int(w[0])]\n"
                       "    e = np.array(w[1:], dtype=f).reshape(4, 3)\n"
                       "    p = m[:, :3] @ e[0] + m[:, 3]\n"
                       "    d = [m[:, :3] @ e[k] for k in (1, 2, 3)]\n"
                       "    print(' '.join('%.9g' % v for v in p), ' '.join(str(pack(v)) for v in d))\n"),
        text.str());
    ASSERT_EQ(0, numpy.exitCode) << numpy.err;
    std::istringstream expected(numpy.out);
    const uint32_t destSize = GrFvfGetVertexSize(dest);
    int packedExact = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* v = &out[size_t(i) * destSize];
        float p[3];
        std::memcpy(p, v, 12);
        for (float c : p) {
            double want = 0;
            expected >> want;
            EXPECT_NEAR(want, c, 1e-5) << "vertex " << i;
        }
        for (int k = 0; k < 3; ++k) {
            uint32_t want = 0;
            expected >> want;
            uint32_t got;
            std::memcpy(&got, v + 12 + 4 * k, 4);
            // numpy may sum the products in another order: a byte may differ by one at a boundary.
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 1) << "vertex " << i;
            packedExact += got == want;
        }
        float uv[4];
        std::memcpy(uv, v + 24, 16);
        float source16[4];
        std::memcpy(source16, &input[size_t(i) * sourceSize + 52], 16);
        EXPECT_EQ(0, std::memcmp(uv, source16, 16));
    }
    EXPECT_GE(packedExact, int(count * 3 * 9 / 10));
}
