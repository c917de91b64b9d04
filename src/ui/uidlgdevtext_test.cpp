/*
 * Checks the text dialog's two describing functions by their exact output, then builds the whole
 * dialog and counts its list lines. The describing functions need no frame, so only the last test
 * creates one.
 */
#include "ui/uidlgdevtext.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlview.h"
#include "engine/text/text.h"

namespace {

std::wstring Effects(uint32_t flags) {
    TArray<wchar_t> text;
    DlgDevTextDescribeEffects(flags, &text);
    return text.Ptr();
}

// Covers adjacent and separate bits, the highest named bit, a named bit mixed with an unnamed one,
// and an unnamed bit alone.
TEST(DlgDevText, EffectsNameEachSetBitAndMarkTheUnknown) {
    const struct {
        uint32_t flags;
        const wchar_t* text;
    } cases[] = {
        {0x11, L"0x11 (Bold, Shadow)"},
        {0x100, L"0x100 (Underline)"},
        {0x60, L"0x60 (Shadow Inverse, Shadow Soft)"},
        {0x201, L"0x201 (Bold?)"},
        {0x400, L"0x400 (?)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Effects(c.flags), c.text) << c.flags;
}

// Style 13 has a record but no entry among the twelve names. For style 7 the comparison stops
// before the font, whose value depends on the record.
TEST(DlgDevText, StylesBeyondTheNamedOnesShowAQuestionMark) {
    for (uint32_t style : {7u, 13u}) {
        TArray<wchar_t> text;
        DlgDevTextDescribeStyle(style, &text);
        std::wstring head = style == 7 ? L"    * Style: HEADER_1 (7)\n    * Font: " : L"    * Style: ? (13)\n";
        EXPECT_EQ(std::wstring(text.Ptr()).substr(0, head.size()), head);
        EXPECT_NE(std::wstring(text.Ptr()).find(L"    * Color (RGB): 0x"), std::wstring::npos);
    }
}

// Fifteen styles with two lines each plus fifteen colours make 45 lines, counted by walking the
// list's children.
TEST(DlgDevText, ListsASampleAndADescriptionPerStyleThenTheColours) {
    uint32_t dialog = FrameCreate(0, 0, 0, DlgDevTextProc, nullptr, nullptr);
    uint32_t list = CtlViewGetPageFrame(FrameGetChild(dialog, 0));
    uint32_t lines = 0;
    for (uint32_t item = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); item;
         item = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, item))
        ++lines;
    EXPECT_EQ(lines, 15u * 2 + 15u);
    FrameDestroy(dialog);
    TextFlushTempBuffers();
}

}  // namespace
