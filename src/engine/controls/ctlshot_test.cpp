// The controls' own colours as the player sees them: one of each control that paints a colour of
// its own, drawn by Wine's Direct3D 9 device into its window on the X server, photographed there
// by ImageMagick and read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/fr_test.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "testkit/linux.h"

namespace {

// The back buffer matches the test root, one pixel a unit.
const uint32_t SHOT_WIDTH = 1024;
const uint32_t SHOT_HEIGHT = 768;
// What a control leaves unpainted.
const uint32_t SHOT_BACKGROUND = 0xFF0000FF;
// How far a channel may stray: a plain colour by the device's rounding; a text's colour by the
// glyph sheet's four bits a channel as well, still apart from the hover and disabled colours.
const int SHOT_PLAIN_TOLERANCE = 2;
const int SHOT_GLYPH_TOLERANCE = 8;

// The rectangle each frame was last asked to draw, by frame and draw layer, in its own units.
std::map<std::pair<uint32_t, uint32_t>, MathRect>& ShotDrawRects() {
    static std::map<std::pair<uint32_t, uint32_t>, MathRect> s_rects;
    return s_rects;
}

// A control of class `Base` that notes the layers it is asked to draw, and draws them as `Base` does.
template <FrameProc Base>
uint32_t ShotNotingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = Base;
        return 0;
    }
    if (hdr->msgId == FRAME_MSG_DRAW) {
        const auto* request = static_cast<const FrameMsgDrawLayer*>(data);
        ShotDrawRects()[{hdr->frameId, request->value1}] = request->rect;
    }
    return FrameDefProc(hdr, data, result);
}

// A part of the screen in root units that must show `color`: at a point for a plain colour, at
// one pixel at least of an area for a text's colour, whose glyphs' edges blend into the ground.
struct ShotProbe {
    std::string what;
    MathRect area;
    uint32_t color;
    int tolerance = SHOT_PLAIN_TOLERANCE;
};

class CtlShotTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        FrameTestRegisterFonts();
        ShotDrawRects().clear();
        m_device = GrTestWindowedDevice(SHOT_WIDTH, SHOT_HEIGHT);
        ASSERT_NE(nullptr, m_device);
    }
    void TearDown() override {
        CtlTest::TearDown();
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
    }

    template <FrameProc Base>
    uint32_t Make(Vec2 position, Vec2 size, uint32_t style = 0, uint32_t code = 0, void* param = nullptr) {
        uint32_t id = FrameCreate(0, style, code, ShotNotingProc<Base>, param, nullptr);
        FrameSetRect(id, position, size);
        return id;
    }

    // Draws one frame of the interface over the background and shows it in the device window.
    void DrawAndPresent() {
        const uint32_t background = SHOT_BACKGROUND;
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &background);
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        IFrameCacheRender(0.016f);
        GrDeviceEndFrame(m_device);
        GrDevicePresent(m_device);
    }

    // The point of the frame's layer `layer` at `along` of its width and half its height, in root
    // units.
    static MathRect InLayer(uint32_t frameId, uint32_t layer, float along = 0.5f) {
        auto found = ShotDrawRects().find({frameId, layer});
        EXPECT_NE(found, ShotDrawRects().end()) << "frame " << frameId << " drew no layer " << layer;
        if (found == ShotDrawRects().end())
            return MathRect{-1, -1, -1, -1};
        const MathRect& client = IFrameGet(frameId)->rect.client;
        const MathRect& rect = found->second;
        return Spot(client.x1 + rect.x1 + (rect.x2 - rect.x1) * along, client.y1 + (rect.y1 + rect.y2) / 2);
    }
    static MathRect Middle(uint32_t frameId) {
        const MathRect& client = IFrameGet(frameId)->rect.client;
        return Spot((client.x1 + client.x2) / 2, (client.y1 + client.y2) / 2);
    }
    static MathRect Spot(float x, float y) { return MathRect{x, y, x + 1, y + 1}; }
    static MathRect Whole(uint32_t frameId) { return IFrameGet(frameId)->rect.client; }

    // Takes a screenshot of the whole X screen with ImageMagick and checks each probe against its
    // colour, within its tolerance per channel. Wine's GL surface keeps the size the device window
    // was made with, so the picture need not start at the window's client origin: its upper left
    // corner is where the background colour begins. The controls keep off the picture's lower
    // part, which that surface may push out of the window.
    void ExpectScreenshot(const std::vector<ShotProbe>& probes) {
        // Each area as pixel columns and rows, its upper edge first, and the colour sought.
        std::string areas;
        for (const ShotProbe& probe : probes) {
            char line[96];
            std::snprintf(line, sizeof(line), "%d %d %d %d %u\n", int(std::floor(probe.area.x1)),
                          int(std::floor(float(SHOT_HEIGHT) - probe.area.y2)), int(std::ceil(probe.area.x2)),
                          int(std::ceil(float(SHOT_HEIGHT) - probe.area.y1)), unsigned(probe.color & 0xFFFFFF));
            areas += line;
        }
        char background[16];
        std::snprintf(background, sizeof(background), "0x%06X", unsigned(SHOT_BACKGROUND & 0xFFFFFF));
        const std::string read =
            "import sys\nfrom PIL import Image, ImageChops\n"
            "im = Image.open('shot.png').convert('RGB')\n"
            "b = " +
            std::string(background) +
            "\n"
            "ground = Image.new('RGB', im.size, (b >> 16, (b >> 8) & 255, b & 255))\n"
            "same = ImageChops.difference(im, ground).convert('L').point(lambda v: 255 if v == 0 else 0)\n"
            "box = same.getbbox()\n"
            "if not box: sys.exit('no background on the screen')\n"
            "left, top = box[0], box[1]\n"
            "px = im.load()\n"
            "def off(p, c): return max(abs(p[i] - (c >> (16 - 8 * i) & 255)) for i in range(3))\n"
            "for line in sys.stdin:\n"
            "    x1, y1, x2, y2, c = map(int, line.split())\n"
            "    seen = [px[left + x, top + y] for y in range(y1, y2) for x in range(x1, x2)]\n"
            "    print('%02X%02X%02X' % min(seen, key=lambda p: off(p, c)))\n";
        LinuxResult shot = LinuxRun({"imagemagick", "python3", "python3-pil"},
                                    "import -window root shot.png && /usr/bin/python3 -c " + LinuxQuote(read), areas);
        ASSERT_EQ(shot.exitCode, 0) << shot.err;
        size_t at = 0;
        for (const ShotProbe& probe : probes) {
            size_t end = shot.out.find('\n', at);
            ASSERT_NE(end, std::string::npos) << shot.out;
            uint32_t seen = uint32_t(std::stoul(shot.out.substr(at, end - at), nullptr, 16));
            at = end + 1;
            bool close = true;
            for (int shift : {0, 8, 16})
                close = close &&
                        std::abs(int((seen >> shift) & 0xFF) - int((probe.color >> shift) & 0xFF)) <= probe.tolerance;
            char colors[64];
            std::snprintf(colors, sizeof(colors), "%06X, expected %06X", unsigned(seen),
                          unsigned(probe.color & 0xFFFFFF));
            EXPECT_TRUE(close) << probe.what << " shows " << colors;
        }
    }

    HGrDevice m_device = nullptr;
};

// The button and its caption, the drop list (body and closed square), the unfocused edit, the
// scroll bar (arrows, track and thumb), the slider (track and thumb), the progress bar's filled
// part (in the toolkit's colour for its content layer; the bar has none of its own), a message
// box's button, a selected row and a text button's text.
TEST_F(CtlShotTest, AScreenshotShowsEachControlsDefaultColoursInsideIt) {
    uint32_t button = Make<CtlBtnProc>(Vec2{20, 680}, Vec2{200, 60});
    uint32_t dropList = Make<CtlDropListProc>(Vec2{260, 690}, Vec2{200, 40});
    uint32_t edit = Make<CtlEditProc>(Vec2{500, 690}, Vec2{200, 40}, 0, 5);
    uint32_t scroll = Make<CtlScrollProc>(Vec2{20, 600}, Vec2{400, 20}, CTLSCROLL_STYLE_HORIZONTAL);
    CtlScrollSetRange(scroll, CtlScrollRange{0, 9});
    CtlScrollSetPageSize(scroll, 3);
    CtlSliderRange range = {0, 10};
    uint32_t slider = Make<CtlSliderProc>(Vec2{500, 600}, Vec2{200, 16}, 0, 0, &range);
    uint32_t progress = Make<CtlProgressProc>(Vec2{20, 520}, Vec2{400, 30});
    FrameSendMessage(progress, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(100)), nullptr);
    FrameSendMessage(progress, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(50)), nullptr);
    uint32_t textButton = Make<CtlTextBtnProc>(Vec2{20, 460}, Vec2{120, 30});
    CtlTextBtnSetText(textButton, L"HHHH", 16);
    uint32_t captioned = Make<CtlBtnProc>(Vec2{160, 460}, Vec2{140, 30});
    CtlBtnSetText(captioned, L"HHHH");
    uint32_t row = Make<CtlTextSelectableProc>(Vec2{20, 400}, Vec2{200, 30});
    FrameSendMessage(row, CTLTEXTSEL_MSG_SET_SELECTABLE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    FrameSendMessage(row, CTLTEXTSEL_MSG_SELECT, nullptr, nullptr);
    uint32_t box = FrameCreate(0, DLG_MSG_STYLE_BTN_5, 0, DlgMsgProc, nullptr, nullptr);
    FrameSetRect(box, Vec2{500, 250}, Vec2{500, 300});

    DrawAndPresent();
    uint32_t boxButton = FrameGetChild(box, DLGMSG_CHILD_BUTTON_5);
    ASSERT_NE(0u, boxButton);
    const MathRect& bar = IFrameGet(progress)->rect.client;
    ExpectScreenshot({
        {"button", Middle(button), 0xFF404040},
        {"drop list body", InLayer(dropList, 0, 0.25f), 0xFF202020},
        {"drop list square", InLayer(dropList, 0, 0.95f), 0xFF404040},
        {"edit", Middle(edit), 0xFF464646},
        {"scroll bar forward arrow", InLayer(scroll, 1), 0xFF606060},
        {"scroll bar back arrow", InLayer(scroll, 2), 0xFF606060},
        {"scroll bar track", InLayer(scroll, 3, 0.75f), 0xFFC8C8C8},
        {"scroll bar thumb", InLayer(scroll, 4), 0xFF808080},
        {"slider track", InLayer(slider, 1, 0.75f), 0xFFC8C8C8},
        {"slider thumb", InLayer(slider, 2), 0xFF808080},
        {"progress bar filled", Spot(bar.x1 + 100, bar.y1 + 15), 0xFF808080},
        {"progress bar empty", Spot(bar.x1 + 300, bar.y1 + 15), SHOT_BACKGROUND},
        {"message box button", Middle(boxButton), 0xFF404040},
        {"selected row", Middle(row), 0xFF808080},
        {"text button's text", Whole(textButton), 0xFF64BEEB, SHOT_GLYPH_TOLERANCE},
        {"button caption", Whole(captioned), 0xFFDCDCDC, SHOT_GLYPH_TOLERANCE},
    });
}

}  // namespace
