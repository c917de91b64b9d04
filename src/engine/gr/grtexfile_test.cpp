// Texture files as Wine's Direct3D 9 device draws them: uncompressed DDS art of ImageMagick, with
// and without alpha and mip chain, covers the back buffer texel for texel as ImageMagick reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gr/dx9/dx9matdevice_test.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

const uint32_t TEXFILE_SIDE = 64;
// The material flags the interface draws its art with (two-sided and unhazed among them).
const uint32_t TEXFILE_ART_MATERIAL_FLAGS = 0x3E0;
// The texture operation that blends the texture into the frame by its alpha.
const uint32_t TEXFILE_BLEND_OP = 7;

// RGBA bytes of a picture of TEXFILE_SIDE a side whose neighbouring texels all differ, alpha
// varying too.
std::string TexFilePicture() {
    std::string rgba;
    for (uint32_t y = 0; y < TEXFILE_SIDE; ++y) {
        for (uint32_t x = 0; x < TEXFILE_SIDE; ++x) {
            rgba += char(x * 4);
            rgba += char(y * 4);
            rgba += char((x * 7 + y * 13) & 0xFF);
            rgba += char(0x40 + ((x + y) & 0x7F));
        }
    }
    return rgba;
}

// The ARGB pixels ImageMagick reads from the DDS file at `linuxPath`.
std::vector<uint32_t> TexFileMagickPixels(const std::string& linuxPath) {
    LinuxResult read = LinuxRun({"imagemagick"}, "convert " + LinuxQuote(linuxPath) + " -depth 8 rgba:-");
    EXPECT_EQ(0, read.exitCode) << read.err;
    std::vector<uint32_t> pixels(read.out.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(read.out.data()) + 4 * i;
        pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return pixels;
}

// The back buffer (rows from the top) after `texture` is drawn by texture operation `op` over
// black on a square whose texels fall one on each pixel of the view: the square is moved half a
// pixel up and left, where Direct3D 9 puts the pixels' centres.
std::vector<uint32_t> TexFileDraw(HGrDevice device, HGrTexture texture, uint32_t op) {
    const float half = 1.0f / TEXFILE_SIDE;
    const float vertices[4][5] = {{-1 - half, -1 + half, 0, 0, 1},
                                  {1 - half, -1 + half, 0, 1, 1},
                                  {-1 - half, 1 + half, 0, 0, 0},
                                  {1 - half, 1 + half, 0, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    HGrGeometry geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), vertices, 6, indices, 0);
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, TEXFILE_ART_MATERIAL_FLAGS, GR_SORT_DEFAULT);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
        GrTransformIdentity(t);
    GrModelSetTransform(model, 0);
    GrModelSetTexTransform0(model, 0);
    // One unit in front of the eye, where the interface draws its frames.
    GrTransformTranslate(GR_TRANSFORM_VIEW, GrVec3{0, 0, 1});
    GrModelSetFrustum(model);
    const uint32_t clear = 0xFF000000;
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
    GrDeviceDraw(device, 1, &model, 0);
    std::vector<uint32_t> pixels(TEXFILE_SIDE * TEXFILE_SIDE);
    const GrPoint2u dims = {TEXFILE_SIDE, TEXFILE_SIDE};
    EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
    GrDeviceEndFrame(device);
    HandleClose(model);
    HandleClose(material);
    HandleClose(geoset);
    IGrFrustumCacheDestroy();
    return pixels;
}

// The colour of an ARGB `pixel` blended by its alpha over black, rounded.
uint32_t TexFileOverBlack(uint32_t pixel) {
    uint32_t alpha = pixel >> 24, out = 0;
    for (uint32_t shift : {0u, 8u, 16u})
        out |= ((pixel >> shift & 0xFF) * alpha + 127) / 255 << shift;
    return out;
}

// The pixels whose colour (alpha left out) differs from the expected one by more than
// `tolerance` in a channel; the first few fail the test by name.
uint32_t TexFileCountWrong(const std::vector<uint32_t>& drawn, const std::vector<uint32_t>& expected, int tolerance,
                           const char* how) {
    uint32_t wrong = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        bool within = true;
        for (uint32_t shift : {0u, 8u, 16u})
            within = within && std::abs(int(drawn[i] >> shift & 0xFF) - int(expected[i] >> shift & 0xFF)) <= tolerance;
        if (!within && wrong++ < 4)
            ADD_FAILURE() << how << " texel " << i % TEXFILE_SIDE << "," << i / TEXFILE_SIDE << std::hex << ": drawn 0x"
                          << (drawn[i] & 0xFFFFFF) << ", expected 0x" << (expected[i] & 0xFFFFFF);
    }
    return wrong;
}

class GrTexFileDirect3D : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = Dx9TestMaterialDevice(TEXFILE_SIDE);
        ASSERT_NE(nullptr, m_device);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    }
    void TearDown() override {
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        HandleCloseSafe(m_device);
    }

    HGrDevice m_device = nullptr;
};

}  // namespace

// Unblended, the colours are ImageMagick's exactly; blended by alpha over black they show its
// alpha too (to the rounding of the blender).
TEST_F(GrTexFileDirect3D, UncompressedDdsOfImageMagickDrawsAsImageMagickReadsIt) {
    const std::wstring folder = TestScratchFolder();
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"opaque.dds", "-alpha off -define dds:mipmaps=0"},
        {"opaquechain.dds", "-alpha off"},
        {"alpha.dds", "-define dds:mipmaps=0"},
        {"alphachain.dds", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = LinuxPathOf(folder) + "/" + c.name;
        const std::string side = std::to_string(TEXFILE_SIDE);
        LinuxResult made = LinuxRun({"imagemagick"},
                                    "convert -size " + side + "x" + side + " -depth 8 rgba:- " + c.options +
                                        " -define dds:compression=none " + LinuxQuote(path),
                                    TexFilePicture());
        ASSERT_EQ(0, made.exitCode) << made.err;
        const std::vector<uint32_t> expected = TexFileMagickPixels(path);
        ASSERT_EQ(size_t(TEXFILE_SIDE * TEXFILE_SIDE), expected.size());
        const std::wstring file = folder + std::wstring(c.name, c.name + std::char_traits<char>::length(c.name));
        HGrTexture texture = GrTextureCreateFromFile(file.c_str(), 0);
        EXPECT_EQ(0u, TexFileCountWrong(TexFileDraw(m_device, texture, GR_TEXOP_LOAD), expected, 0, "unblended"));
        std::vector<uint32_t> blended(expected.size());
        std::transform(expected.begin(), expected.end(), blended.begin(), TexFileOverBlack);
        EXPECT_EQ(0u, TexFileCountWrong(TexFileDraw(m_device, texture, TEXFILE_BLEND_OP), blended, 1, "blended"));
        HandleClose(texture);
    }
}
