/*
 * Tests the hint popup in two ways: by sending hit tests to its frame and reading its margins, and
 * by drawing the interface and sampling pixels. Both walk a table of class flags and make a fresh
 * hint for each row. The hint is destroyed before the next row, so no earlier one can cover the
 * sampled points.
 */
#include "ui/uictlhint.h"

#include <gtest/gtest.h>

#include "engine/frame/frnonclient.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t HINT_PIXEL_BACKGROUND = 0xFF000000;

uint32_t HintCreate(uint32_t classFlags, Vec2 at, Vec2 size) {
    const uint32_t hint = FrameCreate(0, 0, 0, UiCtlHintProc, nullptr, nullptr);
    // The flags belong to the class entry on the frame, so they are set once the frame exists.
    FrameSetClassFlags(hint, UiCtlHintProc, classFlags, 0);
    FrameSetRect(hint, at, size);
    return hint;
}

uint32_t HintHit(uint32_t hint, Vec2 point) {
    // The procedure writes a part just for the close box, so 1 coming back means it left the value
    // alone.
    uint32_t part = 1;
    FrameMsgHitTest hit = {point, 100, 60, &part};
    IFrameSend(IFrameGet(hint), FRAME_MSG_HIT_WINDOW, &hit, nullptr);
    return part;
}

// Only a hint with a close box has its top right corner as the close part.
TEST(UiCtlHintTest, TheCloseBoxIsTheClosePart) {
    // At 100 x 60 the box spans x 82 to 98 and y 34 to 50: 83,35 is just inside, 81,40 just left
    // of it and 90,51 just above. Flags 6 lack the close bit, 7 have it.
    const struct {
        uint32_t flags;
        Vec2 point;
        uint32_t part;
    } cases[] = {
        {1, {90, 40}, FRAME_NC_CLOSE}, {1, {83, 35}, FRAME_NC_CLOSE}, {1, {81, 40}, 1}, {1, {90, 51}, 1},
        {0, {90, 40}, 1},              {6, {90, 40}, 1},              {7, {90, 40}, FRAME_NC_CLOSE},
    };
    for (const auto& c : cases) {
        const uint32_t hint = HintCreate(c.flags, {0, 0}, {100, 60});
        EXPECT_EQ(HintHit(hint, c.point), c.part) << c.flags << " " << c.point.x << "," << c.point.y;
        const MathRect margins = FrameGetNonClientMargins(hint);
        EXPECT_FLOAT_EQ(margins.y2, c.flags & 1 ? 26 : 12);
        EXPECT_FLOAT_EQ(margins.x1, 10);
        FrameDestroy(hint);
    }
}

class UiCtlHintPixels : public UiPixelTest {};

// Each look draws its own frame art; the warning look wins over the second one.
TEST_F(UiCtlHintPixels, EachLookDrawsItsArt) {
    UiPixelPutArchiveFile(151817, UiPixelFlatArt("#FF0000", 32, "none"));
    UiPixelPutArchiveFile(344369, UiPixelFlatArt("#00FF00", 32, "none"));
    UiPixelPutArchiveFile(151819, UiPixelFlatArt("#0000FF", 32, "none"));
    const Vec2 root = FrameGetRootSize();
    // The hint covers the middle half of the root each way, so the point at an eighth lies outside
    // it and must keep the background.
    const Vec2 at = {root.x / 4, root.y / 4}, size = {root.x / 2, root.y / 2};
    const Vec2 middle = {root.x / 2, root.y / 2};
    const struct {
        uint32_t flags;
        uint32_t colour;
    } cases[] = {{0, 0xFF0000}, {4, 0x00FF00}, {2, 0x0000FF}, {6, 0x0000FF}};
    for (const auto& c : cases) {
        const uint32_t hint = HintCreate(c.flags, at, size);
        const std::vector<uint32_t> pixels = DrawInterface(HINT_PIXEL_BACKGROUND);
        EXPECT_TRUE(NearColour(c.colour, PixelAt(pixels, middle), 8)) << c.flags;
        EXPECT_TRUE(NearColour(HINT_PIXEL_BACKGROUND, PixelAt(pixels, {root.x / 8, root.y / 8}), 8)) << c.flags;
        FrameDestroy(hint);
    }
}

}  // namespace
