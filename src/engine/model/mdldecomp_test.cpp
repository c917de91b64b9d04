// The codes of downloaded model files against the format's own examples and Eigen, and the vertex
// formats.
#include "engine/model/mdldecomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/mdlfvf.h"
#include "engine/model/mdlrecord.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Each table row gives the bytes, the base they are coded against, and either the value with the
// bytes used or the expected log line. In the first byte 0x80 means another byte follows, 0x40
// makes the delta negative and the low 6 bits start the magnitude; the second byte adds 7 bits and
// the third the last 3. So C5 01 is -(5 + 1 × 64) = -69, and 1000 - 69 = 931. A third byte of 0x08
// lies past the 16 bits and is refused.
TEST(MdlCodes, SignedDeltaDecodesTheFormatsExamplesAndRefusesBadBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t base;
        bool ok;
        uint16_t value;
        size_t used;
        const wchar_t* log;
    } cases[] = {
        {{0xC5, 0x01}, 1000, true, 931, 2, nullptr},
        {{0x05}, 1000, true, 1005, 1, nullptr},
        {{0x45}, 2, true, 65533, 1, nullptr},                 // wraps modulo 65536
        {{0xBF, 0xFF, 0x07}, 0, true, 0xFFFF, 3, nullptr},    // every magnitude bit
        {{}, 0, false, 0, 0, L"ExpandSignedDeltaVLEToWord() parse error lvl(0)"},
        {{0x80}, 0, false, 0, 0, L"ExpandSignedDeltaVLEToWord() parse error lvl(1)"},
        {{0x80, 0x80}, 0, false, 0, 0, L"ExpandSignedDeltaVLEToWord() parse error lvl(2)"},
        {{0x80, 0x80, 0x08}, 0, false, 0, 0, L"ExpandSignedDeltaVLEToWord() parse error lvl(3)"},
    };
    for (const Case& c : cases) {
        // A capture of its own for each row, so a message logged by an earlier row cannot satisfy
        // this one.
        CTestLogCapture log;
        const uint8_t* cursor = c.bytes.data();
        uint16_t value = 0;
        EXPECT_EQ(c.ok, ExpandSignedDeltaVLEToWord(&cursor, c.bytes.data() + c.bytes.size(), &value, c.base));
        if (c.ok) {
            EXPECT_EQ(c.value, value);
            // The cursor must stop right after the code, since the next value of a stream is read
            // from there.
            EXPECT_EQ(c.used, size_t(cursor - c.bytes.data()));
        } else {
            EXPECT_TRUE(log.Has(c.log)) << c.bytes.size();
        }
    }
}

// A code changes the step between values, not the value itself, and here a set 0x40 bit adds to
// the step while a clear one subtracts. 4A makes the step 10, the two 00 bytes keep it (10, 20,
// 30), 05 lowers it to 5 (35), and 0A would lower it to -5, taking 35 back to 30, which is
// refused.
TEST(MdlCodes, DeltaDeltaDecodesTheFormatsExampleAndFailsAFall) {
    const uint8_t bytes[] = {0x4A, 0x00, 0x00, 0x05, 0x0A};
    uint32_t values[5] = {};
    uint32_t* out = values;
    const uint8_t* cursor = bytes;
    // The end is put before the fifth byte, so the four good values must decode without reading
    // the one that falls.
    ASSERT_TRUE(ExpandUnsignedDeltaDeltaVLEToDword(&out, &cursor, bytes + 4, 4));
    EXPECT_EQ(10u, values[0]);
    EXPECT_EQ(20u, values[1]);
    EXPECT_EQ(30u, values[2]);
    EXPECT_EQ(35u, values[3]);
    EXPECT_EQ(values + 4, out);

    CTestLogCapture log;
    out = values;
    cursor = bytes;
    EXPECT_FALSE(ExpandUnsignedDeltaDeltaVLEToDword(&out, &cursor, bytes + 5, 5));
    EXPECT_TRUE(log.Has(L"ExpandUnsignedDeltaDeltaVLEToDword() decomp error 30 35 30 10"));
    EXPECT_TRUE(log.Has(L"ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(5)"));

    // The comparison is unsigned: a fall below 0 is a huge value and passes.
    const uint8_t wrap[] = {0x01};
    // Both pointers are advanced by the decoder, so they are set again before every call that
    // follows.
    out = values;
    cursor = wrap;
    ASSERT_TRUE(ExpandUnsignedDeltaDeltaVLEToDword(&out, &cursor, wrap + 1, 1));
    EXPECT_EQ(0xFFFFFFFFu, values[0]);

    // A lone continuation byte fails at level 0, and each further one moves the failure up a
    // level. The last row is complete but malformed: four bytes hold 6 + 3 × 7 = 27 bits, which
    // leaves 5 for the fifth byte, and 0x20 is a sixth.
    struct Cut {
        std::vector<uint8_t> bytes;
        const wchar_t* log;
    } cuts[] = {
        {{0x80}, L"ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(0)"},
        {{0x80, 0x80}, L"ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(1)"},
        {{0x80, 0x80, 0x80}, L"ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(2)"},
        {{0x80, 0x80, 0x80, 0x80}, L"ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(3)"},
        {{0xC0, 0x80, 0x80, 0x80, 0x20}, L"ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(4)"},
    };
    for (const Cut& c : cuts) {
        CTestLogCapture cutLog;
        out = values;
        cursor = c.bytes.data();
        EXPECT_FALSE(ExpandUnsignedDeltaDeltaVLEToDword(&out, &cursor, c.bytes.data() + c.bytes.size(), 1));
        EXPECT_TRUE(cutLog.Has(c.log)) << c.bytes.size();
    }
    // A missing first byte fails without a word; 0 values succeed at once.
    CTestLogCapture silent;
    out = values;
    cursor = bytes;
    // Here the end equals the start, so there is no byte to read at all.
    EXPECT_FALSE(ExpandUnsignedDeltaDeltaVLEToDword(&out, &cursor, bytes, 1));
    EXPECT_TRUE(ExpandUnsignedDeltaDeltaVLEToDword(&out, &cursor, bytes, 0));
    EXPECT_TRUE(silent.Lines().empty());
}

TEST(MdlCodes, ChecksumOfAbc) {
    EXPECT_EQ(0x105ABCF6u, MdlChunkChecksum("abc", 3));
    EXPECT_EQ(0xA20B56F5u, MdlChunkChecksum("", 0));
}

TEST(MdlCodes, PackedNormalsNearThePoles) {
    // The first word of a pair spans -1 to 1 over 0 to 65535, so 32767 and 32768 are the two
    // values nearest 0, each 1/65535 away. The second word keeps y in its low 15 bits and the sign
    // of z in the top bit: 0xBFFF is 0x3FFF with that bit set, which turns z from 1 to -1. No word
    // gives an exact 0, hence the tolerances.
    const uint16_t packed[] = {32767, 0x3FFF, 32768, 0x3FFF, 32767, 0xBFFF, 65535, 0x3FFF};
    float out[12];
    IMdlDecompNormals(4, packed, out);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(0.0f, out[3 * i], 1e-4f);
        EXPECT_NEAR(0.0f, out[3 * i + 1], 1e-4f);
    }
    EXPECT_NEAR(1.0f, out[2], 1e-4f);
    EXPECT_NEAR(1.0f, out[5], 1e-4f);
    EXPECT_NEAR(-1.0f, out[8], 1e-4f);
    EXPECT_NEAR(1.0f, out[9], 1e-4f);   // x = 1: nothing left for z
    // z comes from what x and y leave of the unit length, and a square root near 0 magnifies
    // rounding, so this tolerance is ten times wider.
    EXPECT_NEAR(0.0f, out[11], 1e-3f);
}

TEST(MdlCodes, RotationKeyOfMiddleAnglesIsTheIdentity) {
    // Time 0, then the three angle words 0x8000 (π/65535 away from 0), each coded against 0.
    const uint8_t bytes[] = {0x40, 0x80, 0x80, 0x04, 0x80, 0x80, 0x04, 0x80, 0x80, 0x04};
    uint32_t out[10] = {};
    uint32_t* cursor = out;
    const uint8_t* in = bytes;
    ASSERT_TRUE(IMdlDecompRotationKeys(&cursor, &in, bytes + sizeof(bytes), 1));
    // One key takes five words: its time, then the four floats of the quaternion, which is why the
    // quaternion is read from out + 1.
    EXPECT_EQ(out + 5, cursor);
    float q[4];
    std::memcpy(q, out + 1, 16);
    EXPECT_NEAR(0.0f, q[0], 1e-4f);
    EXPECT_NEAR(0.0f, q[1], 1e-4f);
    EXPECT_NEAR(0.0f, q[2], 1e-4f);
    EXPECT_NEAR(1.0f, q[3], 1e-4f);
}

// The rotation matrix of the angle words' product Rx × Ry × Rz, as the expansion builds it.
void RotationMatrix(float ax, float ay, float az, float m[9]) {
    // The rows hold the images of the axes, as row vectors need: rx takes the y axis to (0, cos,
    // sin). With the products made in this order a vector is turned about x first, then y, then z.
    const float rx[9] = {1, 0, 0, 0, std::cos(ax), std::sin(ax), 0, -std::sin(ax), std::cos(ax)};
    const float ry[9] = {std::cos(ay), 0, -std::sin(ay), 0, 1, 0, std::sin(ay), 0, std::cos(ay)};
    const float rz[9] = {std::cos(az), std::sin(az), 0, -std::sin(az), std::cos(az), 0, 0, 0, 1};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof(identity));
    IMdlMatrixMul3(m, rx);
    IMdlMatrixMul3(m, ry);
    IMdlMatrixMul3(m, rz);
}

TEST(MdlCodes, MatrixToQuatEqualsEigensQuaternionOfTheTransposedMatrix) {
    // Eigen's quaternion of a column-vector rotation matrix; ours reads row vectors, so Eigen gets
    // the transpose. A small Linux-side program prints Eigen's (x, y, z, w) for each matrix.
    const char* program = R"(
#include <Eigen/Geometry>
#include <cstdio>
int main() {
    float v[9];
    while (std::scanf("%f %f %f %f %f %f %f %f %f", v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8) == 9) {
        Eigen::Matrix3f m;
        m << v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8];
        Eigen::Quaternionf q(Eigen::Matrix3f(m.transpose()));
        std::printf("%.9g %.9g %.9g %.9g\n", q.x(), q.y(), q.z(), q.w());
    }
}
)";
    // A fixed seed gives the same matrices on every run, so a mismatch reported by its matrix
    // number can be reproduced.
    std::mt19937 random(39);
    std::uniform_real_distribution<float> angle(-3.1415927f, 3.1415927f);
    std::ostringstream input;
    // Nine significant digits are enough to restore a float exactly, so both sides convert the
    // same matrices; the program prints its answers with as many.
    input.precision(9);
    std::vector<std::vector<float>> ours;
    for (int i = 0; i < 200; ++i) {
        float m[9];
        // Include the axis-aligned half turns, where each branch of the conversion is taken.
        if (i < 4) {
            // Three half turns, one about each axis, then the identity. At a half turn w is near
            // 0, so the conversion cannot divide by it and has to start from x, y or z instead.
            const float turns[4][3] = {{3.1415927f, 0, 0}, {0, 3.1415927f, 0}, {0, 0, 3.1415927f}, {0, 0, 0}};
            RotationMatrix(turns[i][0], turns[i][1], turns[i][2], m);
        } else {
            RotationMatrix(angle(random), angle(random), angle(random), m);
        }
        for (float value : m)
            input << value << ' ';
        input << '\n';
        float q[4];
        IMdlMatrixToQuat(m, &q[0], &q[1], &q[2], &q[3]);
        ours.push_back({q[0], q[1], q[2], q[3]});
    }
    // The quoted heredoc marker keeps the shell from touching the program text, such as the \n in
    // its format string. The matrices go in through standard input, one a line.
    LinuxResult result = LinuxRun({"g++", "libeigen3-dev"},
                                  "cat > q.cpp <<'EOF'\n" + std::string(program) +
                                      "EOF\ng++ -O1 -I/usr/include/eigen3 q.cpp -o q && ./q",
                                  input.str(), 120000);
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    // Answers are matched to matrices by order alone, so a line missing from the output fails the
    // read here.
    for (size_t i = 0; i < ours.size(); ++i) {
        float eigen[4];
        ASSERT_TRUE(lines >> eigen[0] >> eigen[1] >> eigen[2] >> eigen[3]) << i;
        float dot = 0;
        for (int c = 0; c < 4; ++c)
            dot += ours[i][c] * eigen[c];
        // A quaternion and its negative describe the same rotation, and the two conversions may
        // choose differently, so the sign is aligned by the dot product before components are
        // compared.
        float sign = dot < 0 ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(eigen[c], sign * ours[i][c], 1e-5f) << "matrix " << i << " component " << c;
    }
}

TEST(MdlFvf, ConvertsMakesAndLaysOutVertexFormats) {
    // The low four bits stay, the eight texture-coordinate bits move up by four, and the bits
    // 0x1000 and 0x2000 move down to 0x10 and 0x20. So 0x1017 becomes 0x7 + 0x100 + 0x10 = 0x117.
    EXPECT_EQ(0x117u, MdlFvfToGrFvf(0x1017));
    EXPECT_EQ(0x31u, MdlFvfToGrFvf(0x3001));
    EXPECT_EQ(0xFF05u, MdlFvfToGrFvf(0x0FF5));

    // Sizes add 12 bytes for the position and for each of normal, tangent and bitangent, 4 for the
    // group and 8 for each texture-coordinate set: the first row is 12 + 12 + 2 × 8 = 40. The
    // group appears with more than one group or when forced, so the second row adds 4 bytes and
    // bit 0x2.
    struct Case {
        bool normal, tangent, bitangent, force;
        uint32_t sets, groups, format, size;
    } cases[] = {
        {true, false, false, false, 2, 1, 0x35, 40},
        {true, false, false, false, 2, 2, 0x37, 44},
        {true, false, false, true, 0, 1, 0x07, 28},
        {true, true, true, false, 1, 1, 0x3015, 56},
        {false, false, false, false, 8, 1, 0xFF1, 76},
    };
    for (const Case& c : cases) {
        uint32_t format = 0, size = 0;
        EXPECT_EQ(c.size, MdlFvfMake(c.normal, c.tangent, c.bitangent, c.force, c.sets, c.groups, &format, &size));
        EXPECT_EQ(c.format, format);
        EXPECT_EQ(c.size, size);
    }
    uint32_t format = 0;
    // The size pointer may be null when a caller wants only the format.
    MdlFvfMake(true, false, false, false, 2, 1, &format, nullptr);
    EXPECT_EQ(0x305u, MdlFvfToGrFvf(format));
}

TEST(MdlFvf, InterleavesOnlyContiguousSetsAndNumbersGroups) {
    // Position, group, normal, sets 0 and 2 (set 2 has no set 1 before it): stride 12+4+12+8+8.
    const uint32_t format = 0x1 | 0x2 | 0x4 | 0x100 | 0x400;
    const uint32_t stride = 44;
    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float normals[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    const float set0[6] = {0.5f, 0.25f, 1, 2, 3, 4};
    const float set2[6] = {9, 9, 9, 9, 9, 9};
    const float* sets[3] = {set0, nullptr, set2};
    // Vertices belong to groups by consecutive runs: the first two are in group 0 and the third in
    // group 1, as the reads at byte 12 check.
    const uint32_t groupVertices[2] = {2, 1};
    // The fill of 0xEE shows which bytes the call leaves alone.
    std::vector<uint8_t> out(3 * stride, 0xEE);
    MdlFvfInterleave(out.data(), format, stride, 3, positions, normals, nullptr, nullptr, sets, 2, groupVertices);
    float value;
    uint32_t group;
    std::memcpy(&value, &out[stride * 1 + 0], 4);
    EXPECT_EQ(4.0f, value);
    std::memcpy(&group, &out[stride * 1 + 12], 4);
    EXPECT_EQ(0u, group);
    std::memcpy(&group, &out[stride * 2 + 12], 4);
    EXPECT_EQ(1u, group);
    std::memcpy(&value, &out[stride * 0 + 16 + 8], 4);
    EXPECT_EQ(1.0f, value);
    std::memcpy(&value, &out[stride * 2 + 28], 4);
    EXPECT_EQ(3.0f, value);
    EXPECT_EQ(0xEE, out[stride * 2 + 36]);   // the place of set 2 stays untouched
}

TEST(MdlFvf, TexcoordsMatchWithinOneTwoHundredFiftySixth) {
    const uint32_t format = 0x1 | 0x100;
    const float a[5] = {0, 0, 0, 0.5f, 0.5f};
    // The limit is inclusive, and both 0.5 and 0.5 + 1/256 are exact as floats. So the equal case
    // must match, while the next larger float must not.
    float b[5] = {0, 0, 0, 0.5f + 1.0f / 256.0f, 0.5f};
    EXPECT_TRUE(MdlFvfTexcoordsMatch(format, 20, a, b));
    b[3] = std::nextafter(b[3], 1.0f);
    EXPECT_FALSE(MdlFvfTexcoordsMatch(format, 20, a, b));
    b[3] = 0.5f;
    b[4] = 0.5f - 1.0f / 256.0f;
    EXPECT_TRUE(MdlFvfTexcoordsMatch(format, 20, a, b));
}

TEST(MdlFvf, CylinderDistanceIsClamped) {
    // The distance grows with the larger of the height and twice the radius: radius 500 and height
    // 100 use 1000, radius 100 and height 2000 use 2000. The result is then held between 3000 and
    // 16000.
    struct Case {
        float radius, height, distance;
    } cases[] = {
        {36, 72, 3000},           // 488.7, clamped
        {0, 0, 3000},
        {500, 100, 1000 * 5.2083335f / 0.767327f},
        {100, 2000, 2000 * 5.2083335f / 0.767327f},
        {1e6f, 0, 16000},
    };
    for (const Case& c : cases) {
        CMdlSkel* skel = MdlSkelRecordCreate(L"cylinder");
        skel->m_cylinders[0][0] = c.radius;
        skel->m_cylinders[0][1] = c.height;
        EXPECT_FLOAT_EQ(c.distance, MdlCylinderDistance(skel));
        MdlRecordDestroy(skel);
    }
    // The first row's distance before clamping, kept so that the figure in its comment is checked
    // too.
    float near = 72 * 5.2083335f / 0.767327f;
    EXPECT_NEAR(488.7f, near, 0.05f);
}

}  // namespace
