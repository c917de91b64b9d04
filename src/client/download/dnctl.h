// The kinds of dialog controls: texts, buttons, link buttons, fills, frames, the moving shine,
// block-compressed images, stripe patterns and the two progress bars. Controls are made with
// MemNewObject and handed to a dialog, which deletes them.
#pragma once

#include <cstdint>

#include "client/download/dndlg.h"

// An image built into the program: DXT1 blocks in the compressed stream (stored form allowed).
struct DlgImage {
    uint32_t width;
    uint32_t height;
    uint32_t compressedBytes;
    const uint8_t* compressedData;
    uint32_t decompressedBytes;  // width x height / 2
};

class DlgTextControl : public DialogControl {
public:
    DlgTextControl(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t style, const char* text);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_colour;
    uint32_t m_style;
};

// A button with a bevelled face; `baseFlags` tells the alert (0x19) and the download kind (0x11).
class DlgButton : public DialogControl {
public:
    DlgButton(uint32_t key, const DlgRect& rect, uint32_t faceColour, uint32_t textColour, uint32_t flags,
              const char* text);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_face;
    uint32_t m_textColour;
};

// The download dialogs' button: a tab stop, pressed by keys.
DlgButton* DlgNewDownloadButton(uint32_t key, const DlgRect& rect, uint32_t faceColour, uint32_t textColour,
                                uint32_t extraFlags, const char* text);

// A text that is chosen like a button: the focused colour while focused, underlined while hot.
class DlgLinkButton : public DialogControl {
public:
    DlgLinkButton(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t focusedColour, uint32_t style,
                  uint32_t extraFlags, const char* text);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_colour;
    uint32_t m_focusedColour;
    uint32_t m_style;
};

class DlgFillControl : public DialogControl {
public:
    DlgFillControl(uint32_t key, const DlgRect& rect, uint32_t colour);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_colour;
};

// A blended frame 2 pixels wide.
class DlgFrameControl : public DialogControl {
public:
    DlgFrameControl(uint32_t key, const DlgRect& rect, uint32_t colour);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_colour;
};

// A band of light running diagonally over what lies below, moved by its value.
class DlgShine : public DialogControl {
public:
    DlgShine(uint32_t key, const DlgRect& rect, uint32_t topColour, uint32_t lowColour, uint32_t highColour);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_top;
    uint32_t m_high;
    uint32_t m_low;
};

// A tiled image; multiplied, it darkens what lies below instead of covering it.
class DlgImageControl : public DialogControl {
public:
    DlgImageControl(uint32_t key, const DlgRect& rect, const DlgImage& image, bool multiplied);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_imageWidth;
    uint32_t m_imageHeight;
    bool m_multiplied;
};

class DlgPattern : public DialogControl {
public:
    DlgPattern(uint32_t key, const DlgRect& rect, uint32_t count, const uint32_t* entries);
    void Paint(const DlgCanvas& canvas) override;
};

// The value of a full progress bar.
const uint32_t DN_PROGRESS_WHOLE = 4096;

// Filled from the left by its value, 0 to DN_PROGRESS_WHOLE.
class DlgProgressFill : public DialogControl {
public:
    DlgProgressFill(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t value);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_colour;
};

// A framed bar with its value, 0 to 100, as a percent text.
class DlgPercentBar : public DialogControl {
public:
    DlgPercentBar(uint32_t key, const DlgRect& rect, uint32_t barColour, uint32_t textColour, uint32_t value);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_barColour;
    uint32_t m_textColour;
};

// Decodes the DXT1 block `block` into 16 texels, ARGB, row by row; transparent texels have alpha 0.
void DlgDecodeDxt1Block(const uint8_t* block, uint32_t texels[16]);
