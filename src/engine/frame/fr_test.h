// For the frame toolkit's drawing tests only: the fonts every test shares, registered once (the
// registry is never cleared), and text helpers.
#pragma once

#include <string>

#include "engine/frame/frfont.h"
#include "engine/frame/frtext.h"

// Language 0, size 0: font 0 without glyph files (the built-in font, 16 pixels high); font 1
// undefined; font 2 two glyph files, 20 pixels high, layout flags 4. Language 0, size 1: font 0
// 24 pixels high. Language 3, size 0: font 0 18 pixels high. Style 0 uses font 0.
inline void FrameTestRegisterFonts() {
    static bool s_done;
    if (s_done)
        return;
    s_done = true;
    FrameFontRegister(0, 0, 0, 0, Coord2u(10, 16), 0, nullptr, nullptr);
    const wchar_t* names[] = {L"Latin.fnt", nullptr, L"Kana.fnt"};
    const FrameFontRange ranges[] = {{0x20, 0x24F}, {0x300, 0x3FF}, {0x3000, 0x30FF}};
    FrameFontRegister(0, 0, 2, 4, Coord2u(12, 20), 3, names, ranges);
    FrameFontRegister(0, 1, 0, 0, Coord2u(14, 24), 1, names, ranges);
    FrameFontRegister(3, 0, 0, 0, Coord2u(9, 18), 1, names, ranges);
    FrameTextStyleRegister(0, 0, 0, 0xFFC0C0C0, L"body");
    FrameTextStyleRegister(2, 2, 0x100, 0xFF00FF00, L"Title");
}

// The width of `text` in style 0's font, as the layout measures it.
inline float FrameTestTextWidth(const std::wstring& text) {
    HGrFont font = nullptr;
    float height = 0;
    FrameFontGet(0, &font, &height, nullptr);
    float width = 0;
    GrFontMeasure(font, text.c_str(), int32_t(text.size()), 1e9f, height, 0, nullptr, &width);
    HandleClose(font);
    return width;
}
