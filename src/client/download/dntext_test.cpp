// Text painted by a real paint of the window: a wrapped text that is longer than its rectangle
// draws the lines that start inside it and stops.
#include <gtest/gtest.h>

#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/mem.h"
#include "client/download/dnctl.h"

namespace {

const uint32_t TEXT_WINDOW_W = 200;
const uint32_t TEXT_WINDOW_H = 120;

class TextDialog : public NativeDialog {
public:
    TextDialog() : NativeDialog("Text test", TEXT_WINDOW_W, TEXT_WINDOW_H, false) {}
    void OnCommand(uint32_t) override {}
    void OnPaint(uint8_t* pixels, int width) override {
        NativeDialog::OnPaint(pixels, width);
        m_pixels.assign(pixels, pixels + size_t(width) * TEXT_WINDOW_H * 3);
    }
    std::vector<uint8_t> m_pixels;
};

// The rows from `top` to `bottom` (exclusive) that hold dark pixels.
std::vector<uint32_t> DarkRows(const std::vector<uint8_t>& pixels, uint32_t top, uint32_t bottom) {
    std::vector<uint32_t> rows;
    for (uint32_t y = top; y < bottom; ++y) {
        for (uint32_t x = 0; x < TEXT_WINDOW_W; ++x) {
            const uint8_t* p = &pixels[(y * TEXT_WINDOW_W + x) * 3];
            if (p[0] < 96 && p[1] < 96 && p[2] < 96) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST(DialogText, WrappedTextStopsAtItsRectanglesBottom) {
    TextDialog dialog;
    dialog.AddControls({MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u,
                                                     DlgRect{0, 0, int32_t(TEXT_WINDOW_W), int32_t(TEXT_WINDOW_H)},
                                                     0xFFFFFFFFu),
                        MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{10, 10, 150, 38}, 0xFF000000u,
                                                     DLG_TEXT_WRAP | DLG_TEXT_BOLD,
                                                     "Unable To Install the words of this message run on and on over "
                                                     "many more lines than the box can hold")});
    for (int i = 0; i < 2000 && dialog.m_pixels.empty(); ++i) {
        ASSERT_TRUE(OsWindowPumpMessages(false));
        ExeSleep(1);
    }
    ASSERT_FALSE(dialog.m_pixels.empty());
    // Lines start at 10 and 25 (font height 15); the one that would start at 40 is not drawn.
    EXPECT_FALSE(DarkRows(dialog.m_pixels, 10, 25).empty());
    EXPECT_FALSE(DarkRows(dialog.m_pixels, 26, 40).empty());
    EXPECT_TRUE(DarkRows(dialog.m_pixels, 41, TEXT_WINDOW_H).empty());
    EXPECT_TRUE(DarkRows(dialog.m_pixels, 0, 10).empty());
}

}  // namespace
