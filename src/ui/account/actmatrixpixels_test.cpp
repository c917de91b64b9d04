// The matrix card's grid as Wine's Direct3D 9 device draws it: the header colour over row and
// column 0, the challenge colour over the asked fields, blended over what lies below as
// ImageMagick composites the same colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/linux.h"
#include "ui/account/actmatrixdlg.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t MATRIX_BACKGROUND = 0xFF403020;

// The background under the header colour, then under the challenge colour, as ImageMagick blends them.
std::vector<uint32_t> MatrixBlendsByImageMagick() {
    LinuxResult blended =
        LinuxRun({"imagemagick"}, "convert -size 2x1 xc:'#403020' \\( -size 1x1 xc:'#0000FF7F' \\) -geometry +0+0 "
                                  "-composite \\( -size 1x1 xc:'#00FF007F' \\) -geometry +1+0 -composite -depth 8 rgb:-");
    EXPECT_EQ(0, blended.exitCode) << blended.err;
    std::vector<uint32_t> colours;
    for (size_t at = 0; at + 3 <= blended.out.size(); at += 3)
        colours.push_back(0xFF000000u | uint32_t(uint8_t(blended.out[at])) << 16 |
                          uint32_t(uint8_t(blended.out[at + 1])) << 8 | uint8_t(blended.out[at + 2]));
    return colours;
}

class ActMatrixPixels : public UiPixelTest {};

TEST_F(ActMatrixPixels, HeadersAndAskedFieldsInTheirColours) {
    const std::vector<uint32_t> blends = MatrixBlendsByImageMagick();
    ASSERT_EQ(2u, blends.size());
    const uint32_t challenge[3] = {0, 40, 80};  // cells 11, 55 and 99
    const uint32_t grid = FrameCreate(0, 0, 0, ActMatrixCardGridProc, const_cast<uint32_t*>(challenge), nullptr);
    const Vec2 root = FrameGetRootSize();
    FrameSetRect(grid, Vec2{0, 0}, root);
    const std::vector<uint32_t> pixels = DrawInterface(MATRIX_BACKGROUND);
    const Vec2 cell = {root.x / 10, root.y / 10};
    for (uint32_t code = 0; code < 100; ++code) {
        const uint32_t row = code / 10, column = code % 10;
        const bool header = (row == 0) != (column == 0);
        const bool asked = code == 11 || code == 55 || code == 99;
        const uint32_t expected = header ? blends[0] : asked ? blends[1] : MATRIX_BACKGROUND;
        // Near two corners of the cell, away from its centred character.
        const float left = cell.x * column, top = root.y - cell.y * row;
        for (Vec2 at : {Vec2{left + cell.x * 0.15f, top - cell.y * 0.15f}, Vec2{left + cell.x * 0.85f, top - cell.y * 0.85f}})
            EXPECT_TRUE(NearColour(expected, PixelAt(pixels, at))) << "cell " << code << " at " << at.x << ", " << at.y;
    }
    FrameDestroy(grid);
}

}  // namespace
