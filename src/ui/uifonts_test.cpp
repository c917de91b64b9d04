#include <gtest/gtest.h>

#include "engine/frame/frfont.h"
#include "engine/frame/frtext.h"
#include "testkit/child.h"
#include "ui/uiint.h"

namespace {

// The font registry lives as long as the process: the registration runs in a test program of its
// own, so that the other tests keep the toolkit's built-in font.
const wchar_t UI_FONTS_CHILD_VARIABLE[] = L"KV_UI_FONTS_CHILD";

void ExpectRegisteredFontsAndStyles() {
    IUiRegisterFonts();
    FrameFontSetLanguage(0);
    FrameFontSetSize(0);
    // Language 0 at size 0 defines indexes 0 to 4; the cell height is each font's height.
    const struct {
        uint32_t index;
        float height;
        uint32_t flags;
    } fonts[] = {{0, 12, 0}, {1, 37, 1}, {2, 24, 0}, {3, 11, 1}, {4, 38, 0}, {7, 38, 0}};
    for (const auto& font : fonts) {
        float height = 0;
        uint32_t flags = 99;
        FrameFontGet(font.index, nullptr, &height, &flags);
        EXPECT_FLOAT_EQ(height, font.height) << font.index;
        EXPECT_EQ(flags, font.flags) << font.index;
    }
    const struct {
        int32_t style;
        uint32_t font;
        uint32_t flags;
        uint32_t color;
    } styles[] = {{0, 0, 0, 0xFFF0F0F0}, {3, 2, 66, 0xFFFFEAB8}, {12, 0, 0, 0xFF0F0F0F}, {14, 8, 64, 0xFFF0F0F0}};
    for (const auto& style : styles) {
        FrameTextStyle got = FrameTextStyleGet(style.style);
        EXPECT_EQ(got.fontIndex, style.font) << style.style;
        EXPECT_EQ(got.flags, style.flags) << style.style;
        EXPECT_EQ(got.color, style.color) << style.style;
    }
    EXPECT_EQ(FrameTextStyleFind(L"header1"), 7);
    EXPECT_EQ(FrameTextStyleFind(L"BannerSub"), 9);
}

TEST(UiFonts, ConstantFontsAndStylesReachTheToolkit) {
    if (!TestEnvironmentVariable(UI_FONTS_CHILD_VARIABLE).empty()) {
        ExpectRegisteredFontsAndStyles();
        return;
    }
    std::wstring folder = TestScratchFolder();
    TestSetEnvironmentVariable(UI_FONTS_CHILD_VARIABLE, L"1");
    TestChild child;
    bool started = TestChildStart(&child, TestProgramPath(), L"--gtest_filter=UiFonts.*", folder);
    TestSetEnvironmentVariable(UI_FONTS_CHILD_VARIABLE, nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(TestChildWait(&child, 60000), 0u) << TestReadFile(folder + L"stdout.txt");
}

}  // namespace
