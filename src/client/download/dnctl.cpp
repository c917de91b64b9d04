/*
 * Paints the dialog controls into a canvas of three bytes per pixel. The constructors hand text,
 * pattern entries and start values to the DialogControl base, and each Paint draws from them
 * afresh. Images are decompressed once, when the control is made, but their DXT1 blocks are
 * decoded at every paint. The shine and the multiplied image change the pixels they find, so what
 * they show depends on the controls painted before them. Code that writes pixels directly checks
 * each position with OnCanvas first, while the rest draws through the shared Dlg functions.
 */
#include "client/download/dnctl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/compress/compress.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

const uint32_t BUTTON_DOWNLOAD_FLAGS = DLG_FLAG_BUTTON | DLG_FLAG_TAB_STOP;
const uint32_t LINK_FLAGS = DLG_FLAG_BUTTON | DLG_FLAG_HOVER | DLG_FLAG_TAB_STOP;
const uint32_t BLACK = 0xFF000000;
const uint32_t BUTTON_TEXT_STYLE = DLG_TEXT_CENTER | DLG_TEXT_VCENTER;
const uint32_t PERCENT_TEXT_STYLE = DLG_TEXT_CENTER | DLG_TEXT_VCENTER | DLG_TEXT_BOLD;
// DlgShine::Paint also uses 63, 64 and 128 as plain numbers, so a new step count means changing
// those with it.
const uint32_t SHINE_STEPS = 64;
const uint32_t DXT1_BLOCK_BYTES = 8;

// Copies the top bits of each channel into its empty low bits, so that the full range is reached:
// 31 becomes 248 | 7 = 255, and 0 stays 0.
uint32_t Expand565(uint32_t c) {
    uint32_t r = c >> 11 & 0x1F, g = c >> 5 & 0x3F, b = c & 0x1F;
    return 0xFF000000 | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Rounds to nearest in each channel and sets alpha to opaque. White over black at weights 2 and 1
// gives (510 + 1) / 3 = 170. The weights must not both be zero.
uint32_t MixWeighted(uint32_t c0, uint32_t c1, uint32_t w0, uint32_t w1) {
    uint32_t sum = w0 + w1, out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((c0 >> shift & 0xFF) * w0 + (c1 >> shift & 0xFF) * w1 + sum / 2) / sum) << shift;
    return out;
}

// Rows follow each other without padding. The offset is computed in 64 bits and nothing is checked
// here, so callers must ask OnCanvas first.
uint8_t* PixelOf(const DlgCanvas& canvas, int32_t x, int32_t y) {
    return canvas.bits + (int64_t(y) * canvas.width + x) * 3;
}

bool OnCanvas(const DlgCanvas& canvas, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
}

}  // namespace

void DlgDecodeDxt1Block(const uint8_t* block, uint32_t texels[16]) {
    uint32_t e0 = uint32_t(block[0] | block[1] << 8);
    uint32_t e1 = uint32_t(block[2] | block[3] << 8);
    uint32_t colours[4] = {Expand565(e0), Expand565(e1), 0, 0};
    // The order of the two raw 565 values chooses the mode: four opaque colours when the first is
    // larger, otherwise, equal values included, three colours and a transparent fourth.
    if (e0 > e1) {
        colours[2] = MixWeighted(colours[0], colours[1], 2, 1);
        colours[3] = MixWeighted(colours[0], colours[1], 1, 2);
    } else {
        colours[2] = MixWeighted(colours[0], colours[1], 1, 1);
        colours[3] = 0;
    }
    // Two bits per texel, the first texel in the lowest bits: a row byte of 0x44 gives the indices
    // 0, 1, 0, 1. The last byte is widened before its shift so that it cannot reach the sign bit
    // of an int.
    uint32_t indices = uint32_t(block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24);
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = colours[indices >> (2 * i) & 3];
}

DlgTextControl::DlgTextControl(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t style, const char* text)
    : DialogControl(key, rect, 0), m_colour(colour), m_style(style) {
    SetText(text);
}

void DlgTextControl::Paint(const DlgCanvas& canvas) {
    DlgText(canvas, m_colour, m_rect, m_style, Text());
}

DlgButton::DlgButton(uint32_t key, const DlgRect& rect, uint32_t faceColour, uint32_t textColour, uint32_t flags,
                     const char* text)
    : DialogControl(key, rect, flags), m_face(faceColour), m_textColour(textColour) {
    SetText(text);
}

void DlgButton::Paint(const DlgCanvas& canvas) {
    if (m_width < 2 || m_height < 2)
        return;
    bool pressed = m_flags & DLG_FLAG_PRESSED;
    bool look = m_flags & DLG_FLAG_DEFAULT_LOOK;
    DlgRect face = m_rect;
    // Leaves a ring one pixel wide for the black frame drawn below.
    if (look)
        face = {m_rect.left + 1, m_rect.top + 1, m_rect.right - 1, m_rect.bottom - 1};
    // The last four arguments are 1, 2, 64, -64 for a released button, 2, 2, -64, -64 for a
    // pressed one, and 1, 1, -64, -64 for a pressed one with the default look.
    DlgBevel(canvas, m_face, face, pressed && !look ? 2 : 1, pressed && look ? 1 : 2, pressed ? -64 : 64, -64);
    if (look)
        DlgFrame(canvas, BLACK, m_rect, 1);
    DlgRect text = m_rect;
    // Both rectangles have the same size but lie one pixel apart, so the centred text moves right
    // and down while the button is pressed.
    if (pressed) {
        text.left += 1;
        text.top += 1;
    } else {
        text.right -= 1;
        text.bottom -= 1;
    }
    DlgText(canvas, m_textColour, text, BUTTON_TEXT_STYLE, Text());
    // The box lies 4 pixels inside each edge, so a button of 8 pixels or less has no room for it.
    if ((m_flags & DLG_FLAG_FOCUSED) && m_width > 8 && m_height > 8)
        DlgDottedBox(canvas, BLACK, {m_rect.left + 4, m_rect.top + 4, m_rect.right - 4, m_rect.bottom - 4});
}

DlgButton* DlgNewDownloadButton(uint32_t key, const DlgRect& rect, uint32_t faceColour, uint32_t textColour,
                                uint32_t extraFlags, const char* text) {
    // The caller can add flags but cannot leave out the button and tab stop flags.
    return MemNewObject<DlgButton>(__FILE__, __LINE__, key, rect, faceColour, textColour,
                                   extraFlags | BUTTON_DOWNLOAD_FLAGS, text);
}

DlgLinkButton::DlgLinkButton(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t focusedColour,
                             uint32_t style, uint32_t extraFlags, const char* text)
    : DialogControl(key, rect, extraFlags | LINK_FLAGS),
      m_colour(colour),
      m_focusedColour(focusedColour),
      m_style(style) {
    SetText(text);
}

void DlgLinkButton::Paint(const DlgCanvas& canvas) {
    uint32_t colour = m_flags & DLG_FLAG_FOCUSED ? m_focusedColour : m_colour;
    uint32_t style = m_flags & DLG_FLAG_HOT ? m_style | DLG_TEXT_UNDERLINE : m_style;
    DlgText(canvas, colour, m_rect, style, Text());
}

DlgFillControl::DlgFillControl(uint32_t key, const DlgRect& rect, uint32_t colour)
    : DialogControl(key, rect, 0), m_colour(colour) {}

void DlgFillControl::Paint(const DlgCanvas& canvas) {
    DlgFill(canvas, m_colour, m_rect);
}

DlgFrameControl::DlgFrameControl(uint32_t key, const DlgRect& rect, uint32_t colour)
    : DialogControl(key, rect, 0), m_colour(colour) {}

void DlgFrameControl::Paint(const DlgCanvas& canvas) {
    DlgFrame(canvas, m_colour, m_rect, 2);
}

// The arguments come as top, low, high, while the members are declared and initialised as top,
// high, low.
DlgShine::DlgShine(uint32_t key, const DlgRect& rect, uint32_t topColour, uint32_t lowColour, uint32_t highColour)
    : DialogControl(key, rect, 0), m_top(topColour), m_high(highColour), m_low(lowColour) {}

void DlgShine::Paint(const DlgCanvas& canvas) {
    // Zero hides the shine. The signed 64-bit value lets v - 128 go below zero, so the band can
    // enter from the top left corner; it has left the rectangle once v reaches m_width + m_height
    // + 126.
    const int64_t v = Value();
    if (!v)
        return;
    // Row k holds k / 63 of the difference between the top and the high colour, so a pixel of
    // exactly the high colour becomes the top colour at the middle of the band.
    int32_t table[SHINE_STEPS][3];
    for (uint32_t k = 0; k < SHINE_STEPS; ++k)
        for (int c = 0; c < 3; ++c)
            table[k][c] = (int32_t(m_top >> (8 * c) & 0xFF) - int32_t(m_high >> (8 * c) & 0xFF)) * int32_t(k) / 63;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            int64_t sum = x + y;
            if (sum <= v - 128 || sum >= v || !OnCanvas(canvas, m_rect.left + x, m_rect.top + y))
                continue;
            uint8_t* pixel = PixelOf(canvas, m_rect.left + x, m_rect.top + y);
            bool inside = true;
            // Only pixels with every channel between the low and high colour are lit, so other
            // colours below keep theirs. All channels are tested before the first one is changed.
            for (int c = 0; c < 3; ++c)
                inside = inside && pixel[c] >= (m_low >> (8 * c) & 0xFF) && pixel[c] <= (m_high >> (8 * c) & 0xFF);
            if (!inside)
                continue;
            // The distance from the band's middle at v - 64. With v = 200 the sum 136 gives 0 and
            // the full light, while 73 and 199 give 63 and add nothing.
            int64_t d = sum + 64 > v ? sum + 64 - v : v - 64 - sum;
            const int32_t* add = table[63 - std::min<int64_t>(d, 63)];
            for (int c = 0; c < 3; ++c)
                pixel[c] = uint8_t(std::clamp(pixel[c] + add[c], 0, 255));
        }
    }
}

DlgImageControl::DlgImageControl(uint32_t key, const DlgRect& rect, const DlgImage& image, bool multiplied)
    : DialogControl(key, rect, 0), m_imageWidth(image.width), m_imageHeight(image.height), m_multiplied(multiplied) {
    // DXT1 packs 16 texels into 8 bytes, half a byte each. Paint relies on this size when it picks
    // blocks.
    ASSERT(image.decompressedBytes == image.width * image.height / 2);
    m_data.SetCount(image.decompressedBytes);
    bool decoded = CmpDecompress(m_data.Ptr(), image.decompressedBytes, image.compressedData, image.compressedBytes,
                                 nullptr, 0);
    ASSERT(decoded);
}

void DlgImageControl::Paint(const DlgCanvas& canvas) {
    const uint32_t imageBlocksX = m_imageWidth / 4, imageBlocksY = m_imageHeight / 4;
    // An image less than one block wide or high would make the remainders below divide by zero.
    if (!imageBlocksX || !imageBlocksY)
        return;
    // Only whole 4 x 4 blocks are painted, so up to three pixels at the right and bottom edges
    // stay as they were.
    for (int32_t by = 0; by < m_height / 4; ++by) {
        for (int32_t bx = 0; bx < m_width / 4; ++bx) {
            // Wraps in both directions: for a 32 x 16 image, 8 x 4 blocks, block column 9 of row 5
            // takes source block 1 * 8 + 1 = 9.
            uint32_t source = (uint32_t(by) % imageBlocksY) * imageBlocksX + uint32_t(bx) % imageBlocksX;
            uint32_t texels[16];
            DlgDecodeDxt1Block(m_data.Ptr() + source * DXT1_BLOCK_BYTES, texels);
            for (int32_t t = 0; t < 16; ++t) {
                int32_t x = m_rect.left + bx * 4 + t % 4, y = m_rect.top + by * 4 + t / 4;
                if (!OnCanvas(canvas, x, y))
                    continue;
                uint8_t* pixel = PixelOf(canvas, x, y);
                uint32_t texel = texels[t];
                for (int c = 0; c < 3; ++c) {
                    uint32_t channel = texel >> (8 * c) & 0xFF;
                    // Multiplying does not look at alpha, so a transparent texel, stored as 0,
                    // turns the pixel black here, while the plain mode leaves it alone.
                    if (m_multiplied)
                        pixel[c] = uint8_t((pixel[c] * channel + 128) / 255);
                    else if (texel >> 24)
                        pixel[c] = uint8_t(channel);
                }
            }
        }
    }
}

DlgPattern::DlgPattern(uint32_t key, const DlgRect& rect, uint32_t count, const uint32_t* entries)
    : DialogControl(key, rect, 0) {
    // Paint takes the column modulo the count, so an empty pattern is not allowed.
    ASSERT_MSG(count, "patternCount");
    SetData(entries, count * uint32_t(sizeof(uint32_t)));
}

void DlgPattern::Paint(const DlgCanvas& canvas) {
    uint32_t count = m_data.Count() / sizeof(uint32_t);
    const uint32_t* entries = reinterpret_cast<const uint32_t*>(m_data.Ptr());
    for (int32_t y = std::max(m_rect.top, 0); y < std::min(m_rect.bottom, canvas.height); ++y) {
        for (int32_t x = m_rect.left; x < m_rect.right; ++x) {
            if (!OnCanvas(canvas, x, y))
                continue;
            // The entry depends on the column alone, counted from the control's left edge, so each
            // entry makes a vertical stripe that moves with the control.
            uint32_t entry = entries[uint32_t(x - m_rect.left) % count];
            uint8_t* pixel = PixelOf(canvas, x, y);
            pixel[0] = uint8_t(entry);
            pixel[1] = uint8_t(entry >> 8);
            pixel[2] = uint8_t(entry >> 16);
        }
    }
}

DlgProgressFill::DlgProgressFill(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t value)
    : DialogControl(key, rect, 0), m_colour(colour) {
    SetData(&value, sizeof(value));
}

void DlgProgressFill::Paint(const DlgCanvas& canvas) {
    // Values above the whole count as full, and 64 bits keep the product from overflowing. A width
    // of 200 at 1024 fills 200 * 1024 / 4096 = 50 pixels.
    int64_t v = std::min(Value(), DN_PROGRESS_WHOLE);
    DlgFill(canvas, m_colour,
            {m_rect.left, m_rect.top, m_rect.left + int32_t(m_width * v / DN_PROGRESS_WHOLE), m_rect.bottom});
}

DlgPercentBar::DlgPercentBar(uint32_t key, const DlgRect& rect, uint32_t barColour, uint32_t textColour,
                             uint32_t value)
    : DialogControl(key, rect, 0), m_barColour(barColour), m_textColour(textColour) {
    SetData(&value, sizeof(value));
}

void DlgPercentBar::Paint(const DlgCanvas& canvas) {
    uint32_t v = std::min(Value(), 100u);
    DlgFrame(canvas, m_barColour, m_rect, 2);
    // Rounds to the nearest pixel of the space inside the 2-pixel frame: at width 456 and 50
    // percent, (50 * 452 + 50) / 100 = 226.
    int32_t end = std::min(int32_t((int64_t(v) * (m_width - 4) + 50) / 100) + m_rect.left + 2, m_rect.right - 2);
    if (end > m_rect.left + 2 && m_rect.bottom - 2 > m_rect.top + 2)
        DlgFill(canvas, m_barColour, {m_rect.left + 2, m_rect.top + 2, end, m_rect.bottom - 2});
    // Just enough for "100%" and its terminator, which holds because the value is capped at 100
    // above.
    char text[5];
    snprintf(text, sizeof(text), "%u%%", unsigned(v));
    DlgText(canvas, m_textColour, m_rect, PERCENT_TEXT_STYLE, text);
}
