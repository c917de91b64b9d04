/*
 * Draws the dialogs' pictures from arithmetic instead of loading them, and lays out the parts that
 * download windows share. Each picture is a texel function that EncodeArt samples into DXT1
 * blocks; an ArtImage owns those blocks, and a function-local static keeps it from the first
 * request on. The layout functions below hand newly made controls to the dialog, with the logo's
 * place worked out by DlgLogoRect.
 */
#include "client/download/dnart.h"

#include <algorithm>

#include "base/os/win32/ossysinfo.h"
#include "base/rtl/array.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"

namespace {

const uint32_t BACKGROUND_STRIPES[4] = {0xFF737373, 0xFF737373, 0xFF7D7D7D, 0xFF7D7D7D};
const DlgRect LOGO_AREA = {28, 50, 488, 186};
const uint32_t WHOLE_LOGO_CODE_PAGE_GROUP = 3;
const uint32_t WHOLE_LOGO_LANGUAGE = 6;
// Cannot clash with a drawn colour: Mix leaves the top byte zero, so even white is 0x00FFFFFF.
const uint32_t ART_CLEAR = 0xFFFFFFFF;
const uint32_t TITLE_CHARS = 64;
const DlgRect FAILURE_PANEL = {32, 158, 480, 294};
const DlgRect FAILURE_OK = {388, 258, 468, 282};

// Keeps the top 5, 6 and 5 bits of red, green and blue. For example 0xE0B040 gives 28, 44 and 8,
// packed as 0xE588.
uint32_t To565(uint32_t rgb) {
    return (rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F);
}

// Blends each 8-bit channel on its own, in signed arithmetic so that a channel can fall as well as
// rise. From 0xFF to 0xB8 at step 42 of 84 it is 255 - 35 = 220. `step` must stay within 0 to
// `steps`, or a channel would spill into its neighbours.
uint32_t Mix(uint32_t from, uint32_t to, int32_t step, int32_t steps) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int32_t a = int32_t(from >> shift & 0xFF), b = int32_t(to >> shift & 0xFF);
        out |= uint32_t(a + (b - a) * step / std::max(steps, 1)) << shift;
    }
    return out;
}

// Pictures drawn as functions of the texel: an RGB colour or ART_CLEAR.
typedef uint32_t (*ArtTexel)(int32_t x, int32_t y, int32_t width, int32_t height);

uint32_t LogoTexel(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The middle third carries lighter bars 16 texels wide with gaps as wide; at height 136 that
    // is rows 45 to 89.
    int32_t band = height / 3;
    if (y >= band && y < 2 * band && (x / 16) % 2 == 0)
        return Mix(0x8A9AB0, 0xC8D0DC, x, width);
    return Mix(0x2A3440, 0x5A6A80, x + y, width + height);
}

uint32_t BannerTexel(int32_t, int32_t y, int32_t, int32_t height) {
    return Mix(0xFFFFFF, 0xB8B8B8, y, height);
}

uint32_t FolderTexel(int32_t x, int32_t y, int32_t, int32_t) {
    // Rows 2 and 3 are filled just in columns 1 to 7, which forms the folder's tab; the body fills
    // rows 4 to 13.
    if (y < 2 || y > 13 || x < 1 || x > 14 || (y < 4 && x > 7))
        return ART_CLEAR;
    return y < 4 ? 0xE0B040 : 0xF0D070;
}

uint32_t EmblemTexel(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Doubled distances from the centre keep an even size symmetric in whole numbers: at width 80,
    // columns 39 and 40 both give 1.
    int32_t dx = std::abs(2 * x - width + 1), dy = std::abs(2 * y - height + 1);
    // The diamond's edge is dx / width + dy / height = 1, multiplied out to avoid division.
    if (dx * height + dy * width > width * height)
        return ART_CLEAR;
    return Mix(0x6A6A6A, 0x404040, dx + dy, width + height);
}

// One DXT1 block per 4 x 4 texels, each of one colour (its first texel's) or transparent where
// the picture is: the three-colour mode with both end colours equal.
void EncodeArt(ArtTexel texel, uint32_t width, uint32_t height, TArray<uint8_t>* blocks) {
    // A block packs 16 texels into 8 bytes, half a byte per texel, so 16 x 16 takes 128 bytes.
    // Width and height must be multiples of 4, or the loops below would fill fewer bytes than are
    // set here.
    blocks->SetCount(width * height / 2);
    uint8_t* out = blocks->Ptr();
    for (uint32_t by = 0; by < height / 4; ++by) {
        for (uint32_t bx = 0; bx < width / 4; ++bx, out += 8) {
            // Bit 16 of `colour` marks that a colour was found, so a first texel that packs to 0
            // still counts. Index 0 selects the end colour, so opaque texels need no bits set.
            uint32_t colour = 0, indices = 0;
            for (uint32_t t = 0; t < 16; ++t) {
                uint32_t value = texel(int32_t(bx * 4 + t % 4), int32_t(by * 4 + t / 4), int32_t(width), int32_t(height));
                // In three-colour mode index 3 is the transparent one; each texel has two bits,
                // the first texel the lowest.
                if (value == ART_CLEAR)
                    indices |= 3u << (2 * t);
                else if (!colour)
                    colour = To565(value) | 0x10000;
            }
            // Drops the marker bit. Equal end colours are what selects the three-colour mode, and
            // the values go out low byte first.
            uint32_t end = colour & 0xFFFF;
            const uint8_t block[8] = {uint8_t(end),    uint8_t(end >> 8),      uint8_t(end),           uint8_t(end >> 8),
                                      uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
            std::copy(block, block + 8, out);
        }
    }
}

// An image of the program's own artwork, made once and kept for the process.
struct ArtImage {
    ArtImage(ArtTexel texel, uint32_t width, uint32_t height) {
        EncodeArt(texel, width, height, &blocks);
        // Stored as it is: the compressed stream's stored form has equal sizes.
        image = {width, height, blocks.Count(), blocks.Ptr(), blocks.Count()};
    }
    // `image` points into this array, so it must not be resized, and a copied ArtImage would still
    // point at the blocks of its source.
    TArray<uint8_t> blocks;
    DlgImage image;
};

}  // namespace

const DlgImage& DlgArtLogo() {
    static const ArtImage s_logo(LogoTexel, 460, 136);
    static const ArtImage s_wholeLogo(LogoTexel, 512, 360);
    // Evaluated on each call, while both logos are encoded on the first one whichever is chosen.
    bool whole = OsGetCodePageGroup() == WHOLE_LOGO_CODE_PAGE_GROUP && OsGetUserLanguage() == WHOLE_LOGO_LANGUAGE;
    return whole ? s_wholeLogo.image : s_logo.image;
}

const DlgImage& DlgArtBanner() {
    static const ArtImage s_banner(BannerTexel, 512, 84);
    return s_banner.image;
}

const DlgImage& DlgArtFolder() {
    static const ArtImage s_folder(FolderTexel, 16, 16);
    return s_folder.image;
}

const DlgImage& DlgArtEmblem() {
    static const ArtImage s_emblem(EmblemTexel, 80, 64);
    return s_emblem.image;
}

DlgRect DlgLogoRect(const DlgImage& logo, int32_t windowWidth, int32_t windowHeight) {
    const int32_t w = int32_t(logo.width), h = int32_t(logo.height);
    // One axis: centred on the area's middle, pushed back inside [0, size).
    auto place = [](int32_t middle, int32_t extent, int32_t size, int32_t* low, int32_t* high) {
        *low = middle - extent / 2;
        *high = *low + extent;
        if (*high > size) {
            *high = size;
            *low = *high - extent;
        }
        // A picture larger than the window ends up cut to it. For a width of 600 in 512, the
        // centre 258 gives -42 to 558, the first push -88 to 512, and this one 0 to 512.
        if (*low < 0) {
            *high = std::min(*high - *low, size);
            *low = 0;
        }
    };
    DlgRect rect;
    place(LOGO_AREA.left + (LOGO_AREA.right - LOGO_AREA.left) / 2, w, windowWidth, &rect.left, &rect.right);
    place(LOGO_AREA.top + (LOGO_AREA.bottom - LOGO_AREA.top) / 2, h, windowHeight, &rect.top, &rect.bottom);
    return rect;
}

DialogControl* DlgNewBackground(const DlgRect& rect) {
    return MemNewObject<DlgPattern>(__FILE__, __LINE__, 0u, rect, 4u, BACKGROUND_STRIPES);
}

void DlgAddBackgroundAndLogo(NativeDialog* dialog, int32_t windowWidth, int32_t windowHeight) {
    const DlgImage& logo = DlgArtLogo();
    dialog->AddControls({DlgNewBackground({0, 0, windowWidth, windowHeight}),
                         MemNewObject<DlgImageControl>(__FILE__, __LINE__, 0u,
                                                       DlgLogoRect(logo, windowWidth, windowHeight), logo, false)});
}

const char* DlgWindowTitle() {
    static char s_title[TITLE_CHARS];
    // An empty first character means the title has not been built yet.
    if (!s_title[0]) {
        const wchar_t* name = ProductGetName();
        // Copies at most 63 characters, so the zero-filled buffer keeps its terminator. Each
        // character is cut to a char, which suits plain ASCII names.
        for (uint32_t i = 0; i + 1 < TITLE_CHARS && name[i]; ++i)
            s_title[i] = char(name[i]);
    }
    return s_title;
}

void DlgAddFailureBox(NativeDialog* dialog, const char* message, uint32_t key, const DlgRect& textRect,
                      const char* okText) {
    // Listed from back to front: panel, frame, text, button. The panel and button have fixed
    // places, so `textRect` must be chosen to fit inside the panel and clear of the button.
    dialog->AddControls(
        {MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u, FAILURE_PANEL, 0xF0804040u),
         MemNewObject<DlgFrameControl>(__FILE__, __LINE__, 0u, FAILURE_PANEL, 0xFF000000u),
         MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, textRect, 0xFFFFFFFFu, DLG_TEXT_WRAP | DLG_TEXT_BOLD,
                                      message),
         DlgNewDownloadButton(key, FAILURE_OK, 0xFFD4D0C8u, 0xFF000000u, 0, okText)});
}
