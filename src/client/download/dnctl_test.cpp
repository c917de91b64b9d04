// Image controls against an outside encoder and decoder: ImageMagick writes DXT1 blocks, Pillow
// decodes them, and the control paints the same texels, tiled over a larger rectangle.
#include "client/download/dnctl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "testkit/hex.h"
#include "testkit/linux.h"

namespace {

const uint32_t IMAGE_W = 32;
const uint32_t IMAGE_H = 16;
const uint32_t DDS_HEADER_BYTES = 128;

class ImageDialog : public NativeDialog {
public:
    ImageDialog() : NativeDialog("Image test", IMAGE_W * 2, IMAGE_H, false) {}
    void OnCommand(uint32_t) override {}
};

// ImageMagick's DXT1 file of a seeded plasma, and Pillow's RGBA reading of it, in hex lines.
void EncodeAndDecode(std::string* blocks, std::string* rgba) {
    const char* pillow =
        "import sys\n"
        "from PIL import Image\n"
        "data = open('t.dds', 'rb').read()\n"
        "print(data[128:].hex())\n"
        "print(Image.open('t.dds').convert('RGBA').tobytes().hex())\n";
    LinuxResult result =
        LinuxRun({"imagemagick", "python3", "python3-pil"},
                 "convert -seed 7 -size 32x16 plasma: -define dds:compression=dxt1 -define dds:mipmaps=0 t.dds && "
                 "python3 -c " + LinuxQuote(pillow));
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    std::string blockHex, rgbaHex;
    std::getline(lines, blockHex);
    std::getline(lines, rgbaHex);
    *blocks = TestUnhex(blockHex);
    *rgba = TestUnhex(rgbaHex);
}

TEST(DialogImage, PaintsTheTexelsPillowDecodesAndRepeatsThem) {
    std::string blocks, rgba;
    EncodeAndDecode(&blocks, &rgba);
    ASSERT_EQ(IMAGE_W * IMAGE_H / 2, blocks.size());
    ASSERT_EQ(IMAGE_W * IMAGE_H * 4, rgba.size());
    // The stored form of the compressed stream: as many bytes as it decodes to.
    DlgImage image = {IMAGE_W, IMAGE_H, uint32_t(blocks.size()), reinterpret_cast<const uint8_t*>(blocks.data()),
                      uint32_t(blocks.size())};
    ImageDialog dialog;
    dialog.AddControls({MemNewObject<DlgImageControl>(__FILE__, __LINE__, 0u,
                                                      DlgRect{0, 0, int32_t(IMAGE_W * 2), int32_t(IMAGE_H)}, image,
                                                      false)});
    const uint8_t untouched = 0x5A;
    std::vector<uint8_t> canvas(IMAGE_W * 2 * IMAGE_H * 3, untouched);
    dialog.PaintInto(canvas.data(), int(IMAGE_W * 2));
    uint32_t painted = 0;
    for (uint32_t y = 0; y < IMAGE_H; ++y) {
        for (uint32_t x = 0; x < IMAGE_W * 2; ++x) {
            const uint8_t* ours = &canvas[(y * IMAGE_W * 2 + x) * 3];
            const uint8_t* theirs = reinterpret_cast<const uint8_t*>(&rgba[(y * IMAGE_W + x % IMAGE_W) * 4]);
            for (int c = 0; c < 3; ++c) {
                int expected = theirs[3] ? theirs[2 - c] : untouched;
                // Pillow rounds the blended colours its own way.
                EXPECT_NEAR(expected, ours[c], 1) << x << "," << y;
                painted += ours[c] != untouched;
            }
        }
    }
    EXPECT_GT(painted, IMAGE_W * IMAGE_H);
}

TEST(DialogImage, MultipliedImageDarkensTheCanvas) {
    // One block: both end colours white and black; indices 0 (white) and 1 (black) alternate.
    const uint8_t block[8] = {0xFF, 0xFF, 0x00, 0x00, 0x44, 0x44, 0x44, 0x44};
    DlgImage image = {4, 4, 8, block, 8};
    ImageDialog dialog;
    dialog.AddControls({MemNewObject<DlgImageControl>(__FILE__, __LINE__, 0u, DlgRect{0, 0, 8, 4}, image, true)});
    std::vector<uint8_t> canvas(IMAGE_W * 2 * IMAGE_H * 3, 200);
    dialog.PaintInto(canvas.data(), int(IMAGE_W * 2));
    EXPECT_EQ(200, canvas[0]);
    EXPECT_EQ(0, canvas[3]);
    EXPECT_EQ(200, canvas[4 * 3]);
    EXPECT_EQ(200, canvas[8 * 3]) << "outside the rectangle";
}

}  // namespace
