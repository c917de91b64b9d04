// Texts as Wine's Direct3D 9 device draws them beside other texts: the letters of every text share
// the font's sheets, so a text drawn while another one lives lies away from the sheet's corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/controls/ctltext.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t TEXT_PIXEL_BACKGROUND = 0xFF203040;

class UiTextPixels : public UiPixelTest {
protected:
    void TearDown() override {
        for (uint32_t control : m_controls)
            FrameDestroy(control);
        UiPixelTest::TearDown();
    }
    // A text control showing `text` over the upper or the lower half of the interface.
    uint32_t Show(const wchar_t* text, bool upper) {
        Vec2 root = FrameGetRootSize();
        uint32_t control = FrameCreate(0, 0, 0, CtlTextProc, nullptr, nullptr);
        FrameSetRect(control, Vec2{0, upper ? root.y / 2 : 0}, Vec2{root.x, root.y / 2});
        CtlTextSetText(control, text);
        m_controls.push_back(control);
        return control;
    }
    void Close(uint32_t control) {
        FrameDestroy(control);
        m_controls.erase(std::find(m_controls.begin(), m_controls.end(), control));
    }
    // The rows of the lower half of the picture.
    static std::vector<uint32_t> LowerHalf(const std::vector<uint32_t>& pixels) {
        return std::vector<uint32_t>(pixels.begin() + pixels.size() / 2, pixels.end());
    }
    static uint32_t Inked(const std::vector<uint32_t>& pixels) {
        return uint32_t(std::count_if(pixels.begin(), pixels.end(),
                                      [](uint32_t p) { return !NearColour(TEXT_PIXEL_BACKGROUND, p, 8); }));
    }

    std::vector<uint32_t> m_controls;
};

// The road's select screen showed its buttons' captions blank, or as the letters of a dialog
// closed before it, while each text alone showed right.
TEST_F(UiTextPixels, ATextBesideAnotherShowsAsItDoesAlone) {
    uint32_t alone = Show(L"Play", false);
    const std::vector<uint32_t> reference = LowerHalf(DrawInterface(TEXT_PIXEL_BACKGROUND));
    ASSERT_GT(Inked(reference), 0u);
    Close(alone);
    Show(L"Please wait.", true);
    DrawInterface(TEXT_PIXEL_BACKGROUND);
    Show(L"Play", false);
    const std::vector<uint32_t> beside = LowerHalf(DrawInterface(TEXT_PIXEL_BACKGROUND));
    uint32_t differing = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        differing += !NearColour(reference[i], beside[i], 8);
    EXPECT_EQ(0u, differing) << Inked(reference) << " inked alone, " << Inked(beside) << " beside the other";
}

}  // namespace
